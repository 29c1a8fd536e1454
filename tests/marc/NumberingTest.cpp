// Record numbers from two workstations at once: each connection takes the register in a short
// transaction of its own, and no number is handed out twice.
#include "MarcTestSupport.h"

#include "core/LibDb.h"
#include "marc/MarcErrors.h"
#include "marc/RecordSaving.h"
#include "support/OtherWorkstation.h"
#include "support/TestDatabase.h"

#include <QSet>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Plays two workstations against one numbering register: the program's own connection, used
// through GetNewMarcNo, and a second connection, other, that calls the numbering procedure
// directly. SetUp opens both, and each error the program reports is collected in reports and
// cleared, so a test can require that none occurred. A number taken on other stays uncommitted
// until the test commits it, which lets a test hold the register or release it at a chosen moment.
class NumberingTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
        SetMarcErrorReporter([this] {
            reports << gErrDesc;
            ClearErrorRecord();
        });
        db::ConnectInfo info = database->connectInfo();
        info.lockTimeoutMs = 15000; // as long as the program waits
        QString error;
        auto conn = db::Connection::open(info, &error);
        ASSERT_TRUE(conn) << error.toStdString();
        other = std::make_unique<OraDatabase>(std::move(conn));
        // Bound once here; each later call of the procedure writes its number into this output
        // parameter.
        other->Parameters().Add(QStringLiteral("MARCNO"), 0, OraParam::Output, OraParam::ServerNumber);
    }
    void TearDown() override
    {
        // The reporter captures this fixture, so it is removed before the fixture goes away.
        SetMarcErrorReporter(nullptr);
        other.reset();
        BackendTest::TearDown();
    }

    // The second workstation takes a number and keeps its transaction open.
    qint64 otherTakesANumber()
    {
        EXPECT_TRUE(other->connection().begin());
        EXPECT_TRUE(other->DbExecuteSQL(QStringLiteral("Begin SP_reg_marc_number(:MARCNO); end;")))
            << other->LastServerErrText().toStdString();
        return other->Parameters().Value(QStringLiteral("MARCNO")).toLongLong();
    }

    std::unique_ptr<OraDatabase> other;
    QStringList reports;
};

} // namespace

TEST_P(NumberingTest, ANumberWaitsForTheOtherWorkstationsTransaction)
{
    EXPECT_EQ(otherTakesANumber(), 1);
    std::atomic<bool> done { false };
    QString number;
    const ProgramLockWait waits(database->backend());
    std::thread program([&] {
        number = GetNewMarcNo(0);
        done = true;
    });
    // Ends once the program is seen waiting for the lock, or once it has a number; the second case
    // fails the next check instead of looping forever.
    while (!done && !waits.programWaits(other->connection()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done) << "a number was taken while the other workstation held the register row";
    // The commit has to come before the join, because the thread cannot finish while the register
    // row is held.
    ASSERT_TRUE(other->connection().commit());
    program.join();
    EXPECT_EQ(number, QStringLiteral("2"));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_P(NumberingTest, TwoWorkstationsNeverShareANumber)
{
    constexpr int kEach = 40;
    QList<qint64> otherNumbers;
    std::thread second([&] {
        for (int i = 0; i < kEach; ++i) {
            const qint64 n = otherTakesANumber();
            // A number counts only once committed; a failed commit leaves the set below short of
            // 80.
            if (other->connection().commit())
                otherNumbers << n;
        }
    });
    QList<qint64> numbers;
    for (int i = 0; i < kEach; ++i)
        numbers << GetNewMarcNo(0).toLongLong();
    // Only the second thread touches other and otherNumbers until this join.
    second.join();
    numbers += otherNumbers;
    const QSet<qint64> distinct(numbers.cbegin(), numbers.cend());
    EXPECT_EQ(distinct.size(), 2 * kEach);
    // toLongLong gives 0 for text that is no number, so a failed numbering would show up here.
    EXPECT_FALSE(distinct.contains(0));
    // After 2 * 40 = 80 numbers the next is 81, so none was skipped either.
    EXPECT_EQ(GetNewMarcNo(0), QString::number(2 * kEach + 1));
    EXPECT_TRUE(reports.isEmpty());
}

OSTREL_BOTH_BACKENDS(NumberingTest);
