// A virtual branch at the limits of its columns, on both backends: the id holds four digits, the name
// sixty GBK bytes.
#include "LocationWindowFixture.h"

#include "support/ScriptedMessages.h"

namespace {

class BranchLimitsTest : public LocationWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    BranchLimitsTest()
        : LocationWindowTest(GetParam())
    {
    }
};

// With 0001 to 9999 taken, New proposes no fifth digit: it says so, naming the code, and stores nothing.
TEST_P(BranchLimitsTest, NewStopsWhenEveryFourDigitIdIsTaken)
{
    execute("DELETE FROM loca_group");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
            "INSERT INTO loca_group (group_id, group_name, use_flag) SELECT CASE WHEN i < 10 THEN '000' || i "
            "WHEN i < 100 THEN '00' || i WHEN i < 1000 THEN '0' || i ELSE '' || i END, 'B' || i, '1' FROM n");
    ScriptedMessages messages;
    open();
    clickNode("R");
    click("New");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("虚拟分馆代码0001～9999都已使用，不能再新增虚拟分馆。") });
    EXPECT_EQ(column("SELECT count(*) FROM loca_group"), QStringList { "9999" });
    EXPECT_EQ(column("SELECT group_id FROM loca_group WHERE length(group_id) > 4"), QStringList {});
}

// The name is counted as its column counts it, in GBK bytes: thirty Chinese characters fill the sixty
// bytes and are stored, thirty-one are refused naming the field, and the branch keeps its name.
TEST_P(BranchLimitsTest, ANameIsMeasuredInTheBytesOfItsColumn)
{
    ScriptedMessages messages;
    open();
    const struct
    {
        QString name;
        bool stored;
    } cases[] = { { QString(31, QChar(u'馆')), false }, { QString(30, QChar(u'馆')), true },
        { QString(59, u'a') + QChar(u'馆'), false }, { QString(60, u'a'), true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString before = column("SELECT group_name FROM loca_group WHERE group_id = '0001'").value(0);
        messages.clearShown();
        clickNode("T0001");
        click("Modify");
        finishLabel(c.name);
        EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id = '0001'"),
            QStringList { c.stored ? c.name : before });
        EXPECT_EQ(messages.count(), c.stored ? 0 : 1);
        if (!c.stored) {
            EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("虚拟分馆名称")))
                << messages.texts().join(u'\n').toStdString();
        }
    }
}

} // namespace

OSTREL_BOTH_BACKENDS(BranchLimitsTest);
