// The yearly counter reset on both backends: the ticked counters in one transaction, and nothing
// at all when one of them fails.
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "maintenance/frmynumini.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

class CounterResetTest : public ProgramOnBackendTest
{
protected:
    void SetUp() override
    {
        ProgramOnBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execute("INSERT INTO item (prop_no, year_circ_times) VALUES ('P1', 3)");
        execute(
            "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no, year_circ_times, year_read_times, year_preg_times) "
            "VALUES ('I247/1', '01', '0000000001', 4, 5, 6)");
        execute("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 7)");
    }

    // The counters in box order; the readers' one unless it is left out.
    QStringList counters(bool withReaders = true)
    {
        QStringList values = { scalar("SELECT year_circ_times FROM item"),
            scalar("SELECT year_circ_times FROM call_no_lst"), scalar("SELECT year_read_times FROM call_no_lst"),
            scalar("SELECT year_preg_times FROM call_no_lst") };
        if (withReaders)
            values << scalar("SELECT year_lend_qty FROM reader");
        return values;
    }

    void run(std::initializer_list<int> boxes)
    {
        tool.show();
        for (int box : boxes)
            QTest::mouseClick(tool.chkType[box], Qt::LeftButton, {}, QPoint(6, tool.chkType[box]->height() / 2));
        QTest::mouseClick(tool.cmdOk, Qt::LeftButton);
    }

    frmynumini tool;
};

} // namespace

TEST_P(CounterResetTest, NothingTickedChangesNothing)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    run({});
    EXPECT_EQ(counters(), (QStringList { "3", "4", "5", "6", "7" }));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定进行流通数据初始化？"));
}

TEST_P(CounterResetTest, TheTickedCountersBecomeZero)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    run({ 1, 4 });
    EXPECT_EQ(counters(), (QStringList { "3", "4", "5", "6", "7" }));

    messages.answer(PromptAnswer::Ok);
    QTest::mouseClick(tool.cmdOk, Qt::LeftButton);
    EXPECT_EQ(counters(), (QStringList { "3", "0", "5", "6", "0" }));
    EXPECT_EQ(messages.count(), 2);
}

TEST_P(CounterResetTest, AFailureAtTheLastBoxUndoesTheOthers)
{
    execute("DROP TABLE reader");
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    run({ 0, 1, 2, 3, 4 });
    EXPECT_EQ(messages.arguments().last(), QStringLiteral("数据更新失败！"));
    EXPECT_EQ(messages.last().icon, PromptIcon::Error);
    EXPECT_EQ(counters(false), (QStringList { "3", "4", "5", "6" }));
}

// Another workstation is lending while the reset runs: it counts a loan on a call number and stores a new
// reader, its transaction still open when the operator confirms. The reset waits for it and then sets
// every ticked counter to zero on every row as stored then, the new reader's included, and leaves every
// other column as the other workstation stored it.
TEST_P(CounterResetTest, AWriteOfAnotherWorkstationIsWaitedForAndOnlyTheTickedCountersChange)
{
    execute("UPDATE reader SET redr_name = 'Ann ', redr_type_code = 'a1', debt_flag = 2.5");
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Ok);
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ "UPDATE call_no_lst SET year_circ_times = year_circ_times + 1, circ_times = 9",
        "INSERT INTO reader (cert_id, redr_name, year_lend_qty) VALUES ('R2', NULL, 2)" }))
        << other.lastError().toStdString();
    const QString others = QStringLiteral("SELECT call_no || '|' || cls_id || '|' || marc_rec_no || '|' || "
                                          "CAST(circ_times AS VARCHAR(10)) || '|' || "
                                          "CAST(year_read_times AS VARCHAR(10)) FROM call_no_lst");
    const QString readers = QStringLiteral(
        "SELECT cert_id || '|' || COALESCE(redr_name, '-') || '|' || COALESCE(redr_type_code, '-') || '|' || "
        "CAST(COALESCE(debt_flag, 0) * 10 AS INTEGER) FROM reader ORDER BY cert_id");
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { run({ 1, 4 }); }));
    EXPECT_FALSE(messages.arguments().contains(QStringLiteral("数据更新失败！")))
        << messages.arguments().join(u',').toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT year_circ_times FROM call_no_lst")), QStringList { "0" });
    EXPECT_EQ(column(QStringLiteral("SELECT year_lend_qty FROM reader ORDER BY cert_id")), (QStringList { "0", "0" }));
    EXPECT_EQ(column(others), QStringList { "I247/1|01|0000000001|9|5" });
    EXPECT_EQ(column(readers), (QStringList { "R1|Ann |a1|25", "R2|-|-|0" }));
    EXPECT_EQ(counters(false), (QStringList { "3", "0", "5", "6" })) << "the boxes left alone";
}

OSTREL_BOTH_BACKENDS(CounterResetTest);
