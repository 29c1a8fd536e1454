// The yearly counter reset on both backends: the ticked counters in one transaction, and nothing
// at all when one of them fails.
#include "MaintenanceTestSupport.h"
#include "core/LibDb.h"
#include "maintenance/frmynumini.h"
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
        execute("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no, year_circ_times, year_read_times, year_preg_times) "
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

OSTREL_BOTH_BACKENDS(CounterResetTest);
