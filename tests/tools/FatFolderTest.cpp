// A library that keeps the program on a USB stick or a small share formatted exFAT or FAT, which knows no
// hard links and no nameless files: the database tool sets the folder up, and the program there runs the
// three-family import, its log written under the log's lock. Both were refused as "no write permission"
// of the writable folder: no lock file could be made there.
#include "ToolRuns.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "marc/IndexParams.h"
#include "marctools/ImportResume.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "platform/db/Connection.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"
#include "support/FatVolume.h"
#include "support/ScriptedMessages.h"
#include "support/TestDataFolder.h"
#include "support/TestProgramFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(ProgramFolderOnAFatVolume, TheSetUpAndTheThreeFamilyImportWorkThere)
{
    const FatVolume volume;
    if (!volume.ok())
        GTEST_SKIP() << volume.skipReason().toStdString();
    SCOPED_TRACE(volume.kind().toStdString());
    const TestProgramFolder folder(volume.path());

    // The tool as an administrator runs it.
    const ToolRun tool = runTool({ QStringLiteral("--dsn"), QStringLiteral("lib.db") },
        { { "OSTREL_HOME", folder.path() }, { "OSTREL_ROOT_PASSWORD", "first" } });
    const QString said = tool.out + tool.err;
    ASSERT_EQ(tool.exitCode, 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("没有写入权限"))) << said.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("ostrel.ini"))));

    // The program on the folder: the three-family import of a file there.
    ASSERT_EQ(GetSysEnvironment(), 0);
    ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
    ASSERT_EQ(LoadMarcIndexParams(), 0) << gErrDesc.toStdString();
    gOperator = QStringLiteral("ROOT");
    const QString records = folder.filePath(QStringLiteral("records.iso"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/marc/cnmarc.iso"), records));
    ScriptedMessages messages;
    int imported = 0;
    {
        frmMarcData w;
        PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
            ASSERT_TRUE(box.chooser->setFolder(folder.path()));
            ASSERT_TRUE(box.chooser->selectFile(QStringLiteral("records.iso")));
            QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
        ASSERT_TRUE(w.cmdImport->isEnabled());
        w.optMarcLib[0]->setChecked(true);
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        EXPECT_EQ(messages.codes().value(1), QStringLiteral("ICM300")) << messages.arguments().join(u',').toStdString();
        EXPECT_EQ(w.lblErrNum->text(), QStringLiteral("0"));
        imported = w.lblTotalNum->text().toInt();
    }
    ASSERT_GT(imported, 0);
    QFile log(MarcImportLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseImportLog(log.readAll()).stored.size(), imported) << "each record named as stored";
    gOraDatabase.reset();
    gOraSession.reset();
    // The record in the database, as another program opening it finds it.
    const auto reader = openFolderDatabase(folder.path());
    ASSERT_TRUE(reader);
    db::RowSet rs;
    ASSERT_TRUE(reader->query(QStringLiteral("SELECT count(*) FROM marc"), rs)) << reader->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), imported);
}

// On such a volume every file shows the modes the volume was mounted with, whatever the program gave it:
// the warnings about a database and an ostrel.ini that others may read say that the volume keeps no
// modes, and ask for another volume rather than for a chmod that changes nothing there. Beside it, on
// the system's own volume, a readable database still asks for the chmod.
TEST(ProgramFolderOnAFatVolume, ReadableFilesAreNamedForTheVolumeNotForAChmod)
{
    const FatVolume volume;
    if (!volume.ok())
        GTEST_SKIP() << volume.skipReason().toStdString();
    SCOPED_TRACE(volume.kind().toStdString());
    const TestProgramFolder onVolume(volume.path());
    const TestProgramFolder onSystem;
    for (const TestProgramFolder* folder : { &onVolume, &onSystem }) {
        const bool fat = folder == &onVolume;
        SCOPED_TRACE(fat ? "on the volume" : "on the system's volume");
        const QStringList setUp = { QStringLiteral("--dsn"), QStringLiteral("lib.db") };
        const QMap<QString, QString> env = { { QStringLiteral("OSTREL_HOME"), folder->path() },
            { QStringLiteral("OSTREL_ROOT_PASSWORD"), QStringLiteral("first") } };
        ASSERT_EQ(runTool(setUp, env).exitCode, 0);
        const QString database = folder->filePath(QStringLiteral("lib.db"));
        if (!fat) {
            ASSERT_TRUE(QFile::setPermissions(
                database, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        }
        ASSERT_TRUE(ReadableByOthers(database)) << "the volume shows every file readable";
        EXPECT_EQ(KeepsNoFileModes(folder->path()), fat);

        // The tool run again on the folder names the database as it finds it.
        const ToolRun again = runTool(setUp, env);
        const QString said = again.out + again.err;
        ASSERT_EQ(again.exitCode, 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(database))) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("不保存文件权限")), fat) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("chmod")), !fat) << said.toStdString();

        // An ostrel.ini holding a server's user and password, made as the program makes it.
        const QString config = folder->filePath(QStringLiteral("ostrel.ini"));
        ASSERT_TRUE(WriteConfigFile(folder->path(), QStringLiteral("LIB"), QStringLiteral("host=db.example"),
            QStringLiteral("reader"), QStringLiteral("Geheim99")));
        if (!fat) {
            ASSERT_TRUE(QFile::setPermissions(
                config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        }
        const QString warning = ReadableConfigWarning(config);
        EXPECT_TRUE(warning.contains(QStringLiteral("用户名和密码"))) << warning.toStdString();
        EXPECT_EQ(warning.contains(QStringLiteral("不保存文件权限")), fat) << warning.toStdString();
        EXPECT_EQ(warning.contains(QStringLiteral("chmod")), !fat) << warning.toStdString();
    }
}
