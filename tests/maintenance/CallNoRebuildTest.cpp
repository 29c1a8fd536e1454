// The circulation-type and loan-grade rebuild through its window, on both backends: which call
// numbers a condition selects, what each box changes, and rows that share a call number.
#include "MaintenanceTestSupport.h"
#include "core/CodeTables.h"
#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "maintenance/frmRebuiltCallNo.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

namespace {

class CallNoRebuildTest : public ProgramOnBackendTest
{
protected:
    void SetUp() override
    {
        ProgramOnBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Pages of two rows: every run reads its selection across pages, one of them between the two
        // rows of a call number under two schemes.
        SetJobPageRows(2);
        execute("DELETE FROM circ_type_sort");
        execute("DELETE FROM lend_grd");
        execute(
            "INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('01', '普通', '1'), ('02', '特藏', '1')");
        // The rebuild gives a row only a type that is stored.
        execute("DELETE FROM circ_type_code WHERE circ_type_code IN ('10', '20', '30')");
        execute("INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES "
                "('10', '文学', '1'), ('20', '历史', '1'), ('30', '计算机', '1')");
        execute("INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES "
                "('01', '10', 'TP,I'), ('01', '20', 'H'), ('02', '30', 'TP')");
        // One call number under two schemes, one whose class no rule covers.
        execute("INSERT INTO call_no_lst (call_no, cls_id, circ_type_code, lend_grd, marc_rec_no) VALUES "
                "('A1/1', '01', 'xx', 'yy', '0000000001'), ('H31/3', '01', 'xx', 'yy', '0000000002'), "
                "('I247/2', '01', 'xx', 'yy', '0000000003'), ('TP311/1', '01', 'xx', 'yy', '0000000004'), "
                "('TP311/1', '02', 'xx', 'yy', '0000000005'), ('TQ1/1', '01', 'xx', 'yy', '0000000006')");
        execute("UPDATE sys_comm_para SET sys_para_value = '/' WHERE sys_para_code = '20'");
        ASSERT_EQ(ReloadCodeTable(CodeTable::LendGrades), 0);
    }

    void TearDown() override
    {
        SetJobPageRows(0);
        ProgramOnBackendTest::TearDown();
    }

    void useScheme(const QString& value)
    {
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '13'").arg(value));
        ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
    }

    // "call_no scheme type grade" of every row.
    QStringList stored()
    {
        ResultShape rows;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT call_no || ' ' || cls_id || ' ' || circ_type_code || ' ' || "
                                               "lend_grd FROM call_no_lst ORDER BY call_no, cls_id"),
                      rows),
            0);
        QStringList out;
        for (int i = 0; i < rows.recordCount(); ++i)
            out << rows.text(0, i);
        return out;
    }

    // Every update of the call number fails on the server from now on.
    void refuseUpdatesOf(const QString& callNo)
    {
        if (GetParam() == TestBackend::Sqlite) {
            execute(QStringLiteral("CREATE TRIGGER refuse_call_no BEFORE UPDATE ON call_no_lst WHEN NEW.call_no = '%1' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                        .arg(callNo));
            return;
        }
        execute("CREATE FUNCTION refuse_call_no() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by test'; END "
                "$$ LANGUAGE plpgsql");
        execute(QStringLiteral("CREATE TRIGGER refuse_call_no BEFORE UPDATE ON call_no_lst FOR EACH ROW "
                               "WHEN (NEW.call_no = '%1') EXECUTE FUNCTION refuse_call_no()")
                    .arg(callNo));
    }

    static void click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    frmRebuiltCallNo tool;
};

} // namespace

TEST_P(CallNoRebuildTest, EachChoiceChangesWhatItSaysOnTheRowsItSelects)
{
    struct Case
    {
        const char* what;
        QString scheme;
        bool circType, grade;
        bool condition;
        QString start, end;
        QStringList expected;
    } cases[] = {
        { "the grade only, all", "01", false, true, false, "", "",
            { "A1/1 01 xx 02", "H31/3 01 xx 02", "I247/2 01 xx 02", "TP311/1 01 xx 02", "TP311/1 02 xx 02",
                "TQ1/1 01 xx 02" } },
        { "both, all; no rule gives 00; each scheme its own type", "01", true, true, false, "", "",
            { "A1/1 01 00 02", "H31/3 01 20 02", "I247/2 01 10 02", "TP311/1 01 10 02", "TP311/1 02 30 02",
                "TQ1/1 01 00 02" } },
        { "a prefix typed in lower case", "01", true, false, true, " tp", "",
            { "A1/1 01 xx yy", "H31/3 01 xx yy", "I247/2 01 xx yy", "TP311/1 01 10 yy", "TP311/1 02 30 yy",
                "TQ1/1 01 xx yy" } },
        { "an empty prefix selects all", "01", true, false, true, "", "",
            { "A1/1 01 00 yy", "H31/3 01 20 yy", "I247/2 01 10 yy", "TP311/1 01 10 yy", "TP311/1 02 30 yy",
                "TQ1/1 01 00 yy" } },
        { "a range includes both ends", "02", true, false, true, "H31/3", "TP311/1",
            { "A1/1 01 xx yy", "H31/3 01 20 yy", "I247/2 01 10 yy", "TP311/1 01 10 yy", "TP311/1 02 30 yy",
                "TQ1/1 01 xx yy" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute("UPDATE call_no_lst SET circ_type_code = 'xx', lend_grd = 'yy'");
        useScheme(c.scheme);
        tool.show();
        EXPECT_EQ(tool.txtEnd->isVisibleTo(&tool), c.scheme == "02");
        EXPECT_FALSE(tool.cmdStart->isEnabled());
        EXPECT_FALSE(tool.cboLendGrd->isEnabled());
        if (c.circType)
            click(tool.chkCircType);
        if (c.grade) {
            click(tool.chkLendGrd);
            EXPECT_TRUE(tool.cboLendGrd->isEnabled());
            tool.cboLendGrd->setFocus();
            QTest::keyClick(tool.cboLendGrd, Qt::Key_Down); // 特藏
        }
        EXPECT_TRUE(tool.cmdStart->isEnabled());
        if (c.condition) {
            click(tool.optArea[1]);
            EXPECT_TRUE(tool.txtStart->hasFocus() || !tool.isActiveWindow());
            tool.txtStart->setFocus();
            QTest::keyClicks(tool.txtStart, c.start);
            if (c.scheme == "02") {
                tool.txtEnd->setFocus();
                QTest::keyClicks(tool.txtEnd, c.end);
            }
        }
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
        EXPECT_EQ(messages.arguments(), QStringList { "QBM007" });
        EXPECT_EQ(stored(), c.expected);
        EXPECT_EQ(tool.lblNum->text(), "0");
        EXPECT_FALSE(tool.cmdStart->isEnabled()) << "a new run waits for a box to be clicked";
        EXPECT_TRUE(tool.cmdExit->isEnabled());
        tool.hide();
    }
}

TEST_P(CallNoRebuildTest, CancelChangesNothingAndKeepsTheButtons)
{
    useScheme("01");
    tool.show();
    click(tool.chkCircType);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(stored().filter(" xx yy").size(), 6);
    EXPECT_TRUE(tool.cmdStart->isEnabled());
    EXPECT_TRUE(tool.cmdExit->isEnabled());
    EXPECT_EQ(tool.lblNum->text(), "0000000000");
}

TEST_P(CallNoRebuildTest, WithoutAnyGradeTheGradeBoxCannotStartARun)
{
    execute("DELETE FROM lend_grd");
    ASSERT_EQ(ReloadCodeTable(CodeTable::LendGrades), 0);
    useScheme("01");
    tool.show();
    click(tool.chkLendGrd);
    EXPECT_FALSE(tool.cmdStart->isEnabled()) << "it would blank every grade";
    click(tool.chkCircType);
    EXPECT_FALSE(tool.cmdStart->isEnabled());
    click(tool.chkLendGrd);
    EXPECT_TRUE(tool.cmdStart->isEnabled());
}

TEST_P(CallNoRebuildTest, ARowTheServerRefusesIsLoggedAndCountedWhileTheOthersGoOn)
{
    useScheme("01");
    refuseUpdatesOf("H31/3");
    tool.show();
    click(tool.chkCircType);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(stored(),
        (QStringList { "A1/1 01 00 yy", "H31/3 01 xx yy", "I247/2 01 10 yy", "TP311/1 01 10 yy", "TP311/1 02 30 yy",
            "TQ1/1 01 00 yy" }));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.arguments().last().startsWith("EBM010")) << messages.arguments().last().toStdString();
    EXPECT_TRUE(messages.arguments().last().contains("1条记录（H31/3）"));
    const QString log = TodaysLogLines().join('\n');
    EXPECT_TRUE(log.contains("H31/3没有处理")) << log.toStdString();
    EXPECT_TRUE(log.contains("refused by test")) << log.toStdString();
}

TEST_P(CallNoRebuildTest, ATypedConditionIsOnlyEverACallNumber)
{
    useScheme("01");
    tool.show();
    click(tool.chkCircType);
    click(tool.optArea[1]);
    tool.txtStart->setFocus();
    QTest::keyClicks(tool.txtStart, "x'; DELETE FROM call_no_lst; --\\");
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(messages.arguments(), QStringList { "QBM007" }) << "no error: the text selected nothing";
    EXPECT_EQ(stored().filter(" xx yy").size(), 6);
}

// The prefix is a call number's beginning taken literally on both backends: a backslash, "_" and
// "%" match only themselves.
TEST_P(CallNoRebuildTest, APrefixIsTakenLiterally)
{
    execute("INSERT INTO call_no_lst (call_no, cls_id, circ_type_code, lend_grd, marc_rec_no) VALUES "
            "('C\\D/1', '01', 'xx', 'yy', '0000000011'), ('CD/1', '01', 'xx', 'yy', '0000000012'), "
            "('C_1/1', '01', 'xx', 'yy', '0000000013'), ('C%/1', '01', 'xx', 'yy', '0000000014')");
    useScheme("01");
    const struct
    {
        const char* typed;
        const char* changed;
    } cases[] = { { "c\\", "C\\D/1" }, { "c_", "C_1/1" }, { "c%", "C%/1" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        execute("UPDATE call_no_lst SET circ_type_code = 'xx', lend_grd = 'yy'");
        tool.show();
        click(tool.chkCircType);
        click(tool.optArea[1]);
        tool.txtStart->setFocus();
        tool.txtStart->clear();
        QTest::keyClicks(tool.txtStart, QString::fromLatin1(c.typed));
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
        EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^C.* 01 00 yy$"))),
            QStringList { QString::fromLatin1(c.changed) + QStringLiteral(" 01 00 yy") });
        tool.hide();
    }
}

// A call number stored with a trailing blank beside its trimmed twin is a row of its own: each gets the
// type of its class, addressed as stored.
TEST_P(CallNoRebuildTest, ACallNumberWithATrailingBlankIsARowOfItsOwn)
{
    execute("INSERT INTO call_no_lst (call_no, cls_id, circ_type_code, lend_grd, marc_rec_no) VALUES "
            "('TP3', '01', 'xx', 'yy', '0000000021'), ('TP3 ', '01', 'xx', 'yy', '0000000022')");
    useScheme("01");
    tool.show();
    click(tool.chkCircType);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(messages.arguments(), QStringList { "QBM007" });
    EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^TP3 "))),
        (QStringList { "TP3 01 10 yy", "TP3  01 10 yy" }));
}

// Another workstation deletes, while the rebuild runs, the call number it selected or the type or
// grade it gives the row. A call number deleted has left the selection: the run is a whole run, whose end
// says so and whose log names it. A code deleted leaves the row as stored, named in the end message and
// logged with its reason. The other rows are done.
TEST_P(CallNoRebuildTest, ARowOrACodeDeletedMeanwhileIsLoggedAndNeverCountedAsDone)
{
    const struct
    {
        const char* what;
        const char* deletion;
        const char* reason;
        QStringList stored; // afterwards
        const char* failed; // what the end message says of them
    } cases[] = {
        { "the call number", "DELETE FROM call_no_lst WHERE call_no = 'H31/3'", "H31/3在运行中已不在所选范围",
            { "A1/1 01 00 02" }, "其中1条在运行中已不在所选范围" },
        { "its type", "DELETE FROM circ_type_code WHERE circ_type_code = '20'", "流通类型“20”已被删除",
            { "A1/1 01 00 02", "H31/3 01 xx yy" }, "1条记录（H31/3）" },
        { "the grade both rows get", "DELETE FROM lend_grd WHERE lend_grd = '02'", "借阅等级“02”已被删除",
            { "A1/1 01 xx yy", "H31/3 01 xx yy" }, "2条记录（A1/1、H31/3）" },
    };
    useScheme("01");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        execute("DELETE FROM call_no_lst WHERE call_no IN ('A1/1', 'I247/2', 'TP311/1', 'TQ1/1')");
        execute("DELETE FROM call_no_lst WHERE call_no = 'H31/3'");
        execute("INSERT INTO call_no_lst (call_no, cls_id, circ_type_code, lend_grd, marc_rec_no) VALUES "
                "('A1/1', '01', 'xx', 'yy', '0000000001'), ('H31/3', '01', 'xx', 'yy', '0000000002')");
        execute("DELETE FROM circ_type_code WHERE circ_type_code = '20'");
        execute(
            "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('20', '历史', '1')");
        execute("DELETE FROM lend_grd WHERE lend_grd = '02'");
        execute("INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('02', '特藏', '1')");
        ASSERT_EQ(ReloadCodeTable(CodeTable::LendGrades), 0);
        tool.show();
        click(tool.chkCircType);
        click(tool.chkLendGrd);
        tool.cboLendGrd->setFocus();
        QTest::keyClick(tool.cboLendGrd, Qt::Key_Down); // 特藏
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold({ QString::fromUtf8(c.deletion) })) << other.lastError().toStdString();
        ASSERT_TRUE(other.commitWhileProgramWaits([&] { QTest::mouseClick(tool.cmdStart, Qt::LeftButton); }));
        EXPECT_EQ(stored(), c.stored);
        ASSERT_EQ(messages.count(), 2) << messages.arguments().join('\n').toStdString();
        EXPECT_TRUE(messages.arguments().last().contains(QString::fromUtf8(c.failed)))
            << messages.arguments().last().toStdString();
        const QString log = TodaysLogLines().join('\n');
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.reason))) << log.toStdString();
        tool.hide();
    }
}

// Another workstation deletes call numbers while the rebuild walks them: one the walk meets gone (its
// page read before the delete was committed) and two on a page read after it, which the walk never meets.
// The run walked its whole selection: it ends as a whole run, never as one stopped with rows left undone,
// and says how many of the rows it counted left the selection; the rows still there are done.
TEST_P(CallNoRebuildTest, RowsDeletedWhileTheRunWalksLeaveAWholeRunThatSaysHowManyLeft)
{
    useScheme("01");
    tool.show();
    click(tool.chkLendGrd);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ QStringLiteral("DELETE FROM call_no_lst WHERE call_no = 'H31/3'"),
        QStringLiteral("DELETE FROM call_no_lst WHERE call_no = 'TQ1/1'"),
        QStringLiteral("DELETE FROM call_no_lst WHERE call_no = 'TP311/1' AND cls_id = '02'") }))
        << other.lastError().toStdString();
    ASSERT_TRUE(other.commitWhileProgramWaits([&] { QTest::mouseClick(tool.cmdStart, Qt::LeftButton); }));

    const QStringList left = stored();
    EXPECT_EQ(left.size(), 3) << left.join('\n').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral(" yy")).isEmpty()) << "every row still there is done";
    ASSERT_EQ(messages.count(), 2) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("开始时统计6条记录，其中3条在运行中已不在所选范围")))
        << messages.texts().last().toStdString();
    EXPECT_FALSE(messages.texts().join('\n').contains(QStringLiteral("已停止")));
    EXPECT_FALSE(messages.texts().join('\n').contains(QStringLiteral("条没有处理")));
    tool.hide();
}

// Another workstation moves class H to another type after the window opened and read the ranges: the
// run classifies by the ranges as they are stored when it starts.
TEST_P(CallNoRebuildTest, AClassMovedAfterTheWindowOpenedIsClassifiedAsStoredWhenTheRunStarts)
{
    useScheme("01");
    tool.show();
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.run({ "UPDATE circ_type_sort SET class = 'TP,I,H' WHERE cls_id = '01' AND circ_type_code = '10'",
        "DELETE FROM circ_type_sort WHERE cls_id = '01' AND circ_type_code = '20'" }))
        << other.lastError().toStdString();
    click(tool.chkCircType);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^H31/3 "))), QStringList { "H31/3 01 10 yy" });
}

// A class list ends at its first empty item, as every client reads it: "A,,B" never gives a call
// number of class B the list's type.
TEST_P(CallNoRebuildTest, AClassListEndsAtItsFirstEmptyItem)
{
    execute("INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES ('01', '30', 'A,,B')");
    execute("INSERT INTO call_no_lst (call_no, cls_id, circ_type_code, lend_grd, marc_rec_no) VALUES "
            "('B7/1', '01', 'xx', 'yy', '0000000031')");
    useScheme("01");
    tool.show();
    click(tool.chkCircType);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^(A1|B7)/1 "))),
        (QStringList { "A1/1 01 30 yy", "B7/1 01 00 yy" }));
}

OSTREL_BOTH_BACKENDS(CallNoRebuildTest);
