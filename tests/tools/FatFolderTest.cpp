// A library that keeps the program on a USB stick or a small share formatted exFAT or FAT, which knows no
// hard links and no nameless files: the database tool sets the folder up, and the program there runs the
// three-family import, its log written under the log's lock. Both were refused as "no write permission"
// of the writable folder: no lock file could be made there.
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
#include <QProcess>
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
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_HOME"), folder.path());
    env.insert(QStringLiteral("OSTREL_ROOT_PASSWORD"), QStringLiteral("first"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(OSTREL_INITDB_PROGRAM), { QStringLiteral("--dsn"), QStringLiteral("lib.db") });
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(300000));
    const QString said = QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
    ASSERT_EQ(tool.exitCode(), 0) << said.toStdString();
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
    db::ConnectInfo info;
    info.dsn = QStringLiteral("lib.db");
    info.baseFolder = folder.path();
    QString error;
    auto reader = db::Connection::open(info, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    db::RowSet rs;
    ASSERT_TRUE(reader->query(QStringLiteral("SELECT count(*) FROM marc"), rs)) << reader->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), imported);
}
