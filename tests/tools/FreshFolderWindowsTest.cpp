// A program folder made by the database tool alone serves the windows that read the program's own files:
// the export wizard's search routes and the table statistics tool's groups, with no file copied by hand.
#include "InitDb.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "maintenance/frmTableOptimize.h"
#include "marc/IndexParams.h"
#include "marcexchange/frmExport02.h"
#include "platform/widgets/LibText.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FreshFolderWindowsTest : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override
    {
        InitDbOptions options;
        options.rootPassword = QStringLiteral("first");
        if (GetParam() == TestBackend::Postgres) {
            if (TestPostgresUri().isEmpty())
                GTEST_SKIP() << "OSTREL_TEST_PG is not set";
            server = TestDatabase::postgresWithSettings({});
            ASSERT_TRUE(server->ok()) << server->error().toStdString();
            options.dsn = server->connectInfo().dsn;
        }
        folder = std::make_unique<TestProgramFolder>(); // the program's folder from here on
        options.programFolder = folder->path();
        const InitDbResult made = InitializeDatabase(options);
        ASSERT_TRUE(made.ok) << made.message.toStdString();
        // The program starts on the folder as it is.
        ASSERT_EQ(GetSysEnvironment(), 0);
        ASSERT_EQ(LIB_DB_Connect(), 0) << gErrDesc.toStdString();
        ASSERT_EQ(InitBaseData(), 0);
        ASSERT_EQ(LoadCodeTables(), 0);
        ASSERT_EQ(LoadMarcIndexParams(), 0);
    }
    void TearDown() override
    {
        gOraDatabase.reset();
        gOraSession.reset();
    }

    std::unique_ptr<TestDatabase> server;
    std::unique_ptr<TestProgramFolder> folder;
};

} // namespace

// Step 2 offers the record numbers, the call number, the cataloguing date and every index group of the
// starting rows but the title's (whose code is the record numbers' route), each with its own fields.
TEST_P(FreshFolderWindowsTest, TheExportWizardOffersEveryRoute)
{
    ScriptedMessages messages;
    frmExport02 step;
    step.show();
    QStringList offered;
    for (int i = 0; i < step.cboConList->count(); ++i)
        offered << step.cboConList->itemText(i);
    EXPECT_EQ(offered,
        (QStringList { "记录号", "索书号（按分类法）", "编目日期", "其他题名", "责任者", "主题词", "ISBN", "ISSN",
            "分类号", "索书号", "出版者", "丛编", "出版年" }));
    ResultShape groups;
    ASSERT_EQ(
        LIB_DB_Select(QStringLiteral("SELECT marc_idx_grp FROM marc_idx_para WHERE use_type = 0 AND marc_type_id = 0 "
                                     "AND marc_idx_grp <> '01' ORDER BY marc_idx_grp"),
            groups),
        0);
    QStringList codes;
    for (const ExportRoute& r : step.ExportRoutes.mid(3))
        codes << r.code;
    QStringList stored;
    for (int i = 0; i < groups.recordCount(); ++i)
        stored << groups.text(0, i);
    EXPECT_EQ(codes, stored) << "one route per index group";

    // Through the list as the operator moves in it: each route shows its own fields.
    const struct
    {
        int index;
        bool range;
        bool scheme;
    } routes[] = { { 0, true, false }, { 1, false, true }, { 2, true, false }, { 4, false, false } };
    step.cboConList->setFocus();
    for (const auto& r : routes) {
        SCOPED_TRACE(r.index);
        while (step.cboConList->currentIndex() < r.index)
            QTest::keyClick(step.cboConList, Qt::Key_Down);
        EXPECT_EQ(step.txtFrom->isVisible(), r.range);
        EXPECT_EQ(step.txtCond->isVisible(), !r.range);
        EXPECT_EQ(step.cboClsID->isVisible(), r.scheme);
    }
    EXPECT_EQ(step.chosenRoute()->code, QStringLiteral("03"));
    EXPECT_EQ(messages.count(), 0);
}

// The default group holds every table of the schema, the other groups make sense, and a run over the
// default group analyses each table without a failure.
TEST_P(FreshFolderWindowsTest, TheStatisticsToolRunsEveryTableOfTheSchema)
{
    ScriptedMessages messages;
    frmTableOptimize tool;
    QStringList analysed;
    QStringList failed;
    QObject::connect(&tool, &frmTableOptimize::tableAnalysed, [&](const QString& table, bool ok) {
        analysed << table;
        if (!ok)
            failed << table;
    });
    tool.show();
    QStringList groups;
    for (int i = 0; i < tool.lstRange->count(); ++i)
        groups << tool.lstRange->item(i)->text();
    EXPECT_EQ(groups, (QStringList { "MARC", "馆藏", "流通", "代码", "馆藏地点", "操作员", "编目辅助" }));

    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.optRange[0], Qt::LeftButton);
    QTest::mouseClick(tool.cmdBegin, Qt::LeftButton);
    QStringList tables = gOraDatabase->connection().tableNames();
    tables.sort();
    QStringList run = analysed;
    run.sort();
    EXPECT_EQ(run, tables);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();

    // Every group's tables are tables of the schema, each group once.
    analysed.clear();
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.optRange[2], Qt::LeftButton);
    for (int i = 0; i < tool.lstRange->count(); ++i)
        tool.lstRange->item(i)->setCheckState(Qt::Checked);
    QTest::mouseClick(tool.cmdBegin, Qt::LeftButton);
    EXPECT_FALSE(analysed.isEmpty());
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();
    for (const QString& t : std::as_const(analysed))
        EXPECT_TRUE(tables.contains(t)) << t.toStdString();
    EXPECT_EQ(messages.count(), 2);
}

OSTREL_BOTH_BACKENDS(FreshFolderWindowsTest);
