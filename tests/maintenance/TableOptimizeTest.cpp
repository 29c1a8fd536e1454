// The table statistics tool: which tables a range takes from the table-group file, the run with
// its Stop, lines that must never reach SQL, and the statement on both backends.
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/TableGroups.h"
#include "maintenance/frmTableOptimize.h"
#include "platform/text/Gbk.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// The empty line after each group matters, because it is what ends the group. lend_grd stands in
// two groups, so a range that covers both shows whether a repeated name is kept.
const QString kExample = QStringLiteral("[缺省]\nreader\nitem\ncall_no_lst\n\n"
                                        "[流通]\ncirc_type_code\nlend_grd\n\n"
                                        "[编目]\nmarc\nlend_grd\n");

// Takes a text apart the way the file reader is expected to deliver it. A text ending in a line
// break splits into one empty piece too many, and only that piece is dropped: kExample splits into
// 13 pieces and gives 12 lines, with the empty lines between the groups kept. An empty text gives
// an empty list.
QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Puts the text where the tool looks for it, in GBK, making the folder first. The file closes when
// the helper returns, so the content is on disk before a window reads it. A failed ASSERT here
// leaves only the helper, and the calling test goes on.
void writeTableGroupFile(const QString& text)
{
    const QString path = TableGroupFilePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(gbk::encode(text));
}

} // namespace

TEST(TableGroupsTest, RangesTakeTheirTablesFromTheFile)
{
    // One row per rule. The ticked names in chosen are filled only for TableRange::Chosen; the
    // other ranges pass an empty list.
    struct Case
    {
        const char* what;
        QString file;
        TableRange range;
        QStringList chosen;
        QStringList tables;
    };
    // No empty line stands between reader and [流通]. The default group therefore reads on past that
    // header, skips the header itself and takes circ_type_code, stopping at the empty line before
    // [编目].
    const QString merged = QStringLiteral("[缺省]\nreader\n[流通]\ncirc_type_code\n\n[编目]\nmarc\n");
    // Tables come in the order of the file, not of the ticks: ticking 编目 before 流通 still gives
    // circ_type_code first. Repeats stay, so lend_grd appears twice when both groups are taken.
    const QList<Case> cases = {
        { "default group", kExample, TableRange::Default, {}, { "reader", "item", "call_no_lst" } },
        { "all groups, a table named twice runs twice", kExample, TableRange::All, {},
            { "reader", "item", "call_no_lst", "circ_type_code", "lend_grd", "marc", "lend_grd" } },
        { "one ticked group", kExample, TableRange::Chosen, { "流通" }, { "circ_type_code", "lend_grd" } },
        { "two ticked groups", kExample, TableRange::Chosen, { "编目", "流通" },
            { "circ_type_code", "lend_grd", "marc", "lend_grd" } },
        { "nothing ticked", kExample, TableRange::Chosen, {}, {} },
        { "a missing empty line merges the next group into the default", merged, TableRange::Default, {},
            { "reader", "circ_type_code" } },
        { "the merged group still runs on its own", merged, TableRange::Chosen, { "流通" }, { "circ_type_code" } },
        { "a line of blanks is a table line", QStringLiteral("[缺省]\n  \nreader\n"), TableRange::Default, {},
            { "  ", "reader" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TablesOfRange(linesOf(c.file), c.range, c.chosen), c.tables) << c.what;
    // The default group is left out of the names, since it has an option of its own and is not
    // offered for ticking.
    EXPECT_EQ(TableGroupNames(linesOf(kExample)), (QStringList { "流通", "编目" }));
    EXPECT_EQ(TableGroupNames({}), QStringList());
}

TEST(TableGroupsTest, OnlyPlainIdentifiersAreTableNames)
{
    for (const char* name : { "reader", "call_no_lst", "_x1", "T2" })
        EXPECT_TRUE(IsPlainIdentifier(QString::fromUtf8(name))) << name;
    // The last entry is easy to break: a regular expression that ends in $ also matches before a
    // final line break and would let "reader\n" through. The blank after "reader " must not be
    // trimmed away either.
    for (const char* name :
        { "", "1abc", "press;drop table reader", "reader ", "a.b", "\"reader\"", "读者", "a-b", "reader\n" })
        EXPECT_FALSE(IsPlainIdentifier(QString::fromUtf8(name))) << name;
}

TEST(TableGroupsTest, TheFileIsGbkWithAnyLineEnding)
{
    TestProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("groups.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixes CR LF with a lone CR after [流通]. Both must end a line exactly once: a CR LF counted as
    // two breaks would add empty lines, and an empty line ends a group.
    file.write(gbk::encode(QStringLiteral("[缺省]\r\nreader\r\n\r\n[流通]\rlend_grd\r\n")));
    file.close();
    QStringList lines;
    ASSERT_TRUE(ReadTableGroupFile(path, &lines));
    EXPECT_EQ(lines, (QStringList { "[缺省]", "reader", "", "[流通]", "lend_grd" }));
    // The list still holds the five lines read before, so the next check shows that a failed read
    // empties it instead of leaving old tables to be run.
    EXPECT_FALSE(ReadTableGroupFile(folder.filePath(QStringLiteral("missing.txt")), &lines));
    EXPECT_TRUE(lines.isEmpty());

    // Bytes that are no GBK (a lone lead byte before a line break, 0x80, 0xFF) spoil only their own
    // line: the breaks after them still end lines, and the tables of the other lines stay.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The lead byte B9 must not swallow the CR behind it, or reader and the next line would run
    // together. The \n\r near the end is two breaks, not one, which gives the empty fourth line
    // and a total of five.
    file.write(QByteArray("[\xC8\xB1\xCA\xA1]\r\nreader\xB9\r\n\x80\xFFx\n\rlend_grd\r\n"));
    file.close();
    ASSERT_TRUE(ReadTableGroupFile(path, &lines));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("[缺省]"));
    // Only the start is compared, because what the stray byte decodes to is left open. It must
    // leave some trace, though, or the spoiled name would pass as reader below.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("reader")));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QStringLiteral("lend_grd"));
    EXPECT_FALSE(IsPlainIdentifier(lines[1])) << "a name spoiled by a byte is no table name";
    // A folder where the file should be reads as no file.
    EXPECT_FALSE(ReadTableGroupFile(folder.path(), &lines));
}

namespace {

// Drives one dialog and records what its run reports. The dialog is built before the test body
// writes the table-group file, so these tests rely on the file being read later than the
// constructor.
class TableOptimizeTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterMaintenanceWindows();
        watchRun();
    }

    // The slot runs inside the dialog's loop, once per line of the range, failed ones included.
    // The name is added before afterTable is called, so the hook's number counts the current
    // table: 1 after the first.
    void watchRun()
    {
        QObject::connect(&dialog, &frmTableOptimize::tableAnalysed, [this](const QString& table, bool ok) {
            analysed << table;
            if (!ok)
                failed << table;
            if (afterTable)
                afterTable(int(analysed.size()));
        });
    }

    // Chooses a range by its option button and runs it, answering the question with OK.
    void run(ScriptedMessages& messages, int range)
    {
        // The answer has to be queued before the click, because the question comes up inside it.
        // The click returns only when the run is over, so tests can check results right after
        // run().
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(dialog.optRange[range], Qt::LeftButton);
        QTest::mouseClick(dialog.cmdBegin, Qt::LeftButton);
    }

    frmTableOptimize dialog;
    QStringList analysed;
    QStringList failed;
    // Empty unless a test sets it. It is called while the run is in progress, so anything that
    // should act on the run as a user would is posted from here, not called directly.
    std::function<void(int)> afterTable;
};

} // namespace

TEST_F(TableOptimizeTest, TheDefaultGroupRunsFromTheLauncherAndACustomChoiceNeedsATick)
{
    writeTableGroupFile(kExample);
    ScriptedMessages messages;
    QStringList groups;
    QStringList run;
    bool beginWithoutTick = true;
    bool beginWithTick = false;
    // The launcher shows a window of its own, not the fixture's dialog. The call blocks while the
    // window is open, so everything about the tool is done in the second function and kept in
    // locals for the checks below.
    WithModalDialog([&] { mainWindow().LaunchTool(QStringLiteral("frmTableOptimize")); },
        [&](QDialog* shown) {
            auto* tool = qobject_cast<frmTableOptimize*>(shown);
            ASSERT_NE(tool, nullptr);
            for (int i = 0; i < tool->lstRange->count(); ++i)
                groups << tool->lstRange->item(i)->text();
            EXPECT_TRUE(tool->optRange[0]->isChecked());
            EXPECT_FALSE(tool->cmdStop->isEnabled());
            QObject::connect(tool, &frmTableOptimize::tableAnalysed, [&](const QString& t) { run << t; });
            messages.answer(PromptAnswer::Ok);
            QTest::mouseClick(tool->cmdBegin, Qt::LeftButton);

            QTest::mouseClick(tool->optRange[2], Qt::LeftButton);
            beginWithoutTick = tool->cmdBegin->isEnabled();
            // Ticking the item alone must enable the button, with no further click: the dialog has
            // to follow the list's change signal.
            tool->lstRange->item(0)->setCheckState(Qt::Checked);
            beginWithTick = tool->cmdBegin->isEnabled();
        });
    EXPECT_EQ(groups, (QStringList { "流通", "编目" }));
    EXPECT_EQ(run, (QStringList { "reader", "item", "call_no_lst" }));
    EXPECT_FALSE(beginWithoutTick);
    EXPECT_TRUE(beginWithTick);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("优化过程需要的时间较长，您是否要继续？"));
    EXPECT_EQ(messages.last().title, ApplicationTitle());
}

TEST_F(TableOptimizeTest, ALineThatIsNoPlainNameNeverReachesTheDatabase)
{
    writeTableGroupFile(QStringLiteral("[缺省]\npress;drop table reader\nno_such_table\nreader\n"));
    // The row is the proof that the drop never ran: had the line reached SQL, the query below
    // would find no table or no row.
    execute("INSERT INTO reader (cert_id) VALUES ('R1')");
    ScriptedMessages messages;
    dialog.show();
    run(messages, 0);
    // A rejected line is still reported and counted, so the bar can reach its end. no_such_table
    // is a plain name and fails only in the database, whereas the first line is refused for its
    // form; neither keeps reader from running.
    EXPECT_EQ(analysed, (QStringList { "press;drop table reader", "no_such_table", "reader" }));
    EXPECT_EQ(failed, (QStringList { "press;drop table reader", "no_such_table" }));
    EXPECT_EQ(column("SELECT cert_id FROM reader"), QStringList { "R1" });
    EXPECT_EQ(messages.count(), 1); // the question only: failures are skipped without a word
    // A run that reaches its end leaves this label filled and the bar full. A stopped run clears
    // both, as the next test shows.
    EXPECT_EQ(dialog.lblOptimize[2]->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.pbOptimize->value(), dialog.pbOptimize->maximum());
    EXPECT_TRUE(dialog.cmdBegin->isEnabled());
    EXPECT_TRUE(dialog.cmdExit->isEnabled());
    EXPECT_FALSE(dialog.cmdStop->isEnabled());
}

TEST_F(TableOptimizeTest, StopAnsweredOkEndsTheRunBeforeTheNextTable)
{
    writeTableGroupFile(QStringLiteral("[缺省]\nreader\nitem\ncall_no_lst\nlend_grd\nmarc\n"));
    ScriptedMessages messages;
    dialog.show();
    QStringList remainingWhileRunning;
    // Starts as true and is combined with each reading, so the check also fails if no table was
    // ever reported.
    bool exitDuringRun = true;
    afterTable = [&](int done) {
        remainingWhileRunning << dialog.lblOptimize[3]->text();
        exitDuringRun = exitDuringRun && dialog.cmdExit->isEnabled();
        // Posting the click lets the signal return first. It is then delivered when the run next
        // handles events, before the third table. A run that handled no events between tables
        // would go through all five.
        if (done == 2)
            QTimer::singleShot(0, [&] { QTest::mouseClick(dialog.cmdStop, Qt::LeftButton); });
    };
    messages.answer(PromptAnswer::Ok); // the Stop question; run() queues the first one
    run(messages, 0);
    EXPECT_EQ(analysed, (QStringList { "reader", "item" }));
    // The label is already counted down when the signal comes: five tables, 4 left after the first
    // and 3 after the second.
    EXPECT_EQ(remainingWhileRunning, (QStringList { "4", "3" }));
    EXPECT_FALSE(exitDuringRun);
    EXPECT_EQ(messages.texts(), (QStringList { "优化过程需要的时间较长，您是否要继续？", "是否确定退出？" }));
    EXPECT_TRUE(dialog.lblOptimize[2]->text().isEmpty());
    EXPECT_TRUE(dialog.lblOptimize[3]->text().isEmpty());
    EXPECT_EQ(dialog.pbOptimize->value(), 0);
    EXPECT_TRUE(dialog.cmdBegin->isEnabled());
    EXPECT_FALSE(dialog.cmdStop->isEnabled());
    EXPECT_FALSE(dialog.isRunning());
}

TEST_F(TableOptimizeTest, TwoHundredAndTwoTablesAllRunAndMoveTheBar)
{
    QString file = QStringLiteral("[缺省]\n");
    for (int i = 0; i < 202; ++i)
        file += QStringLiteral("reader\n");
    writeTableGroupFile(file);
    ScriptedMessages messages;
    dialog.show();
    QList<int> bar;
    // Reads the bar inside the signal, where it is still one step behind: 0 at the first table,
    // 201 at the last, and 202 only after the run.
    afterTable = [&](int) { bar << dialog.pbOptimize->value(); };
    run(messages, 0);
    EXPECT_TRUE(dialog.isVisible());
    // This also guards the bar checks, since value() gives 0 for an index that is not there and
    // bar.value(0) would pass on an empty list.
    EXPECT_EQ(analysed.size(), 202);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(dialog.pbOptimize->maximum(), 202);
    EXPECT_EQ(bar.value(0), 0); // the bar moves after each table's signal
    EXPECT_EQ(bar.value(1), 1);
    EXPECT_EQ(bar.value(201), 201);
    EXPECT_EQ(dialog.pbOptimize->value(), 202);
}

namespace {

// The program as the owner role, the one docs/postgresql.md has run the optimisation on the server (the
// workstations' role is told that it may not: ServerRolesByHand).
class AnalyzeTest : public ProgramOnBackendTest
{
protected:
    void SetUp() override
    {
        ProgramOnBackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this test the code would go on to use a connection that may not have been made.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgramAsOwner()) << gErrDesc.toStdString();
    }
};

} // namespace

TEST_P(AnalyzeTest, GathersStatisticsInATransactionOfItsOwn)
{
    execute("INSERT INTO reader (cert_id) VALUES ('R1')");
    execute("INSERT INTO reader (cert_id) VALUES ('R2')");
    EXPECT_EQ(AnalyzeTable(QStringLiteral("reader")), 0) << gErrDesc.toStdString();
    // Each backend keeps its statistics in its own catalogue. SQLite must have one row for the
    // table, while PostgreSQL must have counted the two rows inserted above.
    if (GetParam() == TestBackend::Sqlite)
        EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'reader'"), QStringLiteral("1"));
    else
        EXPECT_EQ(scalar("SELECT reltuples FROM pg_class WHERE oid = 'reader'::regclass"), QStringLiteral("2"));

    // The name is well formed, so the failure comes from the database and sets gOraCode. The name
    // in the third call is no plain identifier and gives -1 as well.
    EXPECT_EQ(AnalyzeTable(QStringLiteral("no_such_table")), -1);
    EXPECT_NE(gOraCode, 0);
    EXPECT_EQ(AnalyzeTable(QStringLiteral("reader; drop table reader")), -1);
    // Nothing was left open: the next transaction starts and the table is still there.
    EXPECT_EQ(LIB_DB_BeginTrans(), 0);
    EXPECT_EQ(LIB_DB_Rollback(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM reader"), QStringLiteral("2"));
}

// A TEST_P runs only once it is instantiated; this line supplies the backends that GetParam()
// returns.
OSTREL_BOTH_BACKENDS(AnalyzeTest);

// Escape and the close box during a run ask as the stop button does; answered OK, the run ends before
// the next table and the window closes.
TEST_F(TableOptimizeTest, EscapeAndTheCloseBoxDuringARunStopItAndCloseTheWindow)
{
    writeTableGroupFile(QStringLiteral("[缺省]\nreader\nitem\ncall_no_lst\nlend_grd\nmarc\n"));
    // Escape goes to a child widget and has to travel up to the dialog. The close box is played
    // through the native window, which exists only once the dialog has been shown.
    const struct
    {
        const char* name;
        std::function<void(frmTableOptimize&)> close;
    } ways[] = {
        { "Escape", [](frmTableOptimize& d) { QTest::keyClick(d.pbOptimize, Qt::Key_Escape); } },
        { "the close box", [](frmTableOptimize& d) { d.windowHandle()->close(); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // The hook counts by the size of this list. Without clearing it, the second pass would
        // start at 3, never meet done == 2 and never ask to stop.
        analysed.clear();
        ScriptedMessages messages;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        bool visibleAfterAsking = false;
        afterTable = [&](int done) {
            if (done == 2)
                QTimer::singleShot(0, [&] {
                    way.close(dialog);
                    // Read as soon as the close request returns: the window must still be there,
                    // because it may go only after the run has ended.
                    visibleAfterAsking = dialog.isVisible();
                });
        };
        messages.answer(PromptAnswer::Ok); // the Stop question; run() queues the first one
        run(messages, 0);
        EXPECT_EQ(analysed, (QStringList { "reader", "item" }));
        EXPECT_EQ(messages.texts(), (QStringList { "优化过程需要的时间较长，您是否要继续？", "是否确定退出？" }));
        EXPECT_TRUE(visibleAfterAsking);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.isRunning());
    }
}
