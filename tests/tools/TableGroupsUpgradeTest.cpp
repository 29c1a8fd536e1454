// A library's folder made by an older program keeps the statistics tool's table groups it had (the
// database tool never replaces them): a run of the tool brings them up to date with the schema, and the
// statistics tool then meets the tables made since, with every line the library wrote kept.
#include "InitDb.h"

#include "app/ByHandSupport.h"
#include "maintenance/TableGroups.h"
#include "maintenance/frmSysTool.h"
#include "platform/text/Gbk.h"
#include "server/DatabaseBuilder.h"
#include "shell/frmMain.h"
#include "support/TestDatabase.h"
#include "support/TestProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class TableGroupsUpgrade : public BackendTest
{
protected:
    TableGroupsUpgrade() { ownDatabase = true; }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_P(TableGroupsUpgrade, TheStatisticsToolMeetsTheTablesMadeSinceTheFolderWasWritten)
{
    const QStringList schema = server::SchemaTables();
    ASSERT_GT(schema.size(), 20);
    // The older program's groups: the first tables of the schema as the default group, and a group of
    // the library's own that names two later tables, one of them in capitals.
    const QStringList older = schema.mid(0, 12);
    const QString ownGroup = QStringLiteral("[本馆常用]\r\n%1\r\n%2\r\n").arg(schema[15].toUpper(), schema[16]);
    const QByteArray libraryFile = gbk::encode(
        QStringLiteral("[缺省]\r\n") + older.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + ownGroup);
    QStringList expectedDefault = older;
    for (const QString& table : schema)
        if (!older.contains(table) && table != schema[15] && table != schema[16])
            expectedDefault << table;
    const QByteArray expectedFile = gbk::encode(QStringLiteral("[缺省]\r\n")
        + expectedDefault.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + ownGroup);

    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("CFG/sys/TableOptimize.txt"), libraryFile);
    InitDbOptions options;
    options.programFolder = folder.path();
    options.dsn = database->connectInfo().dsn;
    options.rootPassword = QStringLiteral("pw");
    options.changeBackend = true;
    const QString groups = folder.filePath(QStringLiteral("CFG/sys/TableOptimize.txt"));
    for (int run = 1; run <= 2; ++run) {
        const InitDbResult result = InitializeDatabase(options);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(gbk::decode(bytesOf(groups)), gbk::decode(expectedFile)) << "run " << run;
        EXPECT_EQ(bytesOf(groups), expectedFile) << "run " << run;
    }

    ProgramByHand program(ProgramByHand::FolderDatabase {}, {});
    ASSERT_NE(program.main(), nullptr);
    ClickSideBarNode(program.main()->tvTools, QStringLiteral("OtherTools"));
    auto* panel = qobject_cast<frmSysTool*>(program.main()->ActiveChildForm());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(AnalyseTablesByHand(panel, program.messages), expectedDefault);
}

OSTREL_BOTH_BACKENDS(TableGroupsUpgrade);
