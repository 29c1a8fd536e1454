// Writes guarded by a check inside their transaction, with another workstation writing at the same
// time: the check waits for the other's commit and then sees it, and a refusal is shown only after
// the rollback.
#include "core/GuardedWrite.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

namespace {

// Each test drives a write through the transaction skeleton and then reads the table back, so the
// stored rows are judged as well as the returned GuardedWrite value.
class GuardedWriteTest : public ConnectedBackendTest
{
protected:
    // Stores campus 09 named name unless a campus of that name exists, as a dialog would.
    GuardedWrite storeCampus(const QString& name)
    {
        // The first function checks and the second writes. A negative return from the check means
        // failure, while a return of 0 with refusal filled in means the check worked and the
        // answer is no.
        return WriteChecked(
            [&](WriteRefusal& refusal) -> short {
                // The lock has to come before the SELECT. A campus that is not stored yet has no
                // row to lock, so without the table lock two workstations could both find the name
                // free and both insert it.
                if (LockTableForCheck(QStringLiteral("campus")) < 0)
                    return -1;
                ResultShape found;
                if (LIB_DB_Select(
                        QStringLiteral("SELECT 1 FROM campus WHERE campus_name = ") + QuoteSqlText(name), found)
                    < 0)
                    return -1;
                // Only a function is stored here. It reads the transaction state when it is
                // called, which is how the test learns whether the refusal is shown before or
                // after the rollback.
                if (found.recordCount() > 0)
                    refusal = [this] { inTransactionWhenRefused = gOraDatabase->connection().inTransaction(); };
                return 0;
            },
            [&] {
                return LIB_DB_Execute(QStringLiteral("INSERT INTO campus (campus_code, campus_name) VALUES ('09', %1)")
                                          .arg(QuoteSqlText(name)));
            });
    }

    // Starts as true, so a refusal that is never shown also fails the test's EXPECT_FALSE.
    bool inTransactionWhenRefused = true;
};

} // namespace

TEST_P(GuardedWriteTest, ACheckUnderTheTableLockWaitsForAnotherWorkstationsCommit)
{
    OtherWorkstation other(*database);
    // The other workstation's insert stays uncommitted, so the name is taken but not yet visible
    // when storeCampus starts.
    ASSERT_TRUE(other.hold({ "INSERT INTO campus (campus_code, campus_name) VALUES ('08', '南校区')" }))
        << other.lastError().toStdString();
    GuardedWrite written = GuardedWrite::Written;
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { written = storeCampus(QStringLiteral("南校区")); }));
    EXPECT_EQ(written, GuardedWrite::Refused);
    EXPECT_FALSE(inTransactionWhenRefused) << "the refusal is shown after the rollback";
    // Only 08 has the name: the refused call inserted no 09. That also leaves code 09 free for the
    // next call.
    EXPECT_EQ(column("SELECT campus_code FROM campus WHERE campus_name = '南校区'"), QStringList { "08" });

    EXPECT_EQ(storeCampus(QStringLiteral("北校区")), GuardedWrite::Written);
    EXPECT_EQ(column("SELECT campus_code FROM campus WHERE campus_name = '北校区'"), QStringList { "09" });
}

TEST_P(GuardedWriteTest, LockedRowsAreCountedAndAFailureIsReportedAndRolledBack)
{
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    // The result is the number of rows matched, 1 for '00' and 0 for 'ZZ'. Zero is not an error,
    // so a check that needs the row to exist must test for it.
    EXPECT_EQ(LockRowsForCheck(QStringLiteral("campus"), QStringLiteral("campus_code = '00'")), 1);
    EXPECT_EQ(LockRowsForCheck(QStringLiteral("campus"), QStringLiteral("campus_code = 'ZZ'")), 0);
    // Ends the transaction opened by hand, so that WriteChecked below starts with none open.
    ASSERT_EQ(LIB_DB_Rollback(), 0);

    ScriptedMessages messages;
    // The missing table makes the lock fail, and that result is passed on as the check's own. The
    // DELETE would empty campus, so the row '00' still counted at the end shows that it had no
    // lasting effect.
    const GuardedWrite written = WriteChecked(
        [](WriteRefusal&) { return short(LockRowsForCheck(QStringLiteral("no_such_table"), QStringLiteral("1 = 1"))); },
        [] { return LIB_DB_Execute(QStringLiteral("DELETE FROM campus")); });
    EXPECT_EQ(written, GuardedWrite::Failed);
    EXPECT_EQ(messages.count(), 1) << "the failure is reported";
    EXPECT_FALSE(gOraDatabase->connection().inTransaction());
    EXPECT_EQ(column("SELECT count(*) FROM campus WHERE campus_code = '00'"), QStringList { "1" });
}

// A write nothing guards goes through the same skeleton, by either name: committed whole, or rolled
// back whole with its failure reported once the transaction is closed.
TEST_P(GuardedWriteTest, AnUncheckedWriteIsCommittedOrRolledBackWhole)
{
    // Wraps both entry points as functions that return true on success, so one loop body can test
    // them alike. The empty first argument to WriteChecked means there is no check.
    const std::function<bool(const std::function<short()>&)> skeletons[] = {
        [](const std::function<short()>& writes) { return WriteChecked({}, writes) == GuardedWrite::Written; },
        [](const std::function<short()>& writes) { return WriteOrReport(writes) == 0; },
    };
    for (const auto& write : skeletons) {
        // The first pass leaves 09 committed. Without this delete the second pass would meet that
        // row when it inserts 09 again.
        execute("DELETE FROM campus WHERE campus_code IN ('08', '09')");
        ScriptedMessages messages;
        bool inTransactionWhenShown = true;
        messages.whileShown(
            [&](const MessagePrompt&) { inTransactionWhenShown = gOraDatabase->connection().inTransaction(); });
        // The first INSERT is valid and the second names a missing table, so finding no 08
        // afterwards proves that the earlier statement was undone too.
        EXPECT_FALSE(write([] {
            return ExecuteEach({ QStringLiteral("INSERT INTO campus (campus_code, campus_name) VALUES ('08', 'x')"),
                QStringLiteral("INSERT INTO no_such_table VALUES (1)") });
        }));
        EXPECT_EQ(messages.count(), 1) << "the failure is reported";
        EXPECT_FALSE(inTransactionWhenShown) << "after the rollback";
        EXPECT_EQ(gErrKind, ErrKind::None) << "the report clears the record";
        EXPECT_EQ(column("SELECT count(*) FROM campus WHERE campus_code = '08'"), QStringList { "0" });

        EXPECT_TRUE(write([] {
            return LIB_DB_Execute(QStringLiteral("INSERT INTO campus (campus_code, campus_name) VALUES ('09', 'y')"));
        }));
        // The count is still the 1 from the failed write, so a successful write shows no message.
        EXPECT_EQ(messages.count(), 1);
        EXPECT_FALSE(gOraDatabase->connection().inTransaction());
        EXPECT_EQ(column("SELECT campus_name FROM campus WHERE campus_code = '09'"), QStringList { "y" });
    }
}

// A Modify of campus 09's remark as a dialog makes it: the check compares the row with its load.
TEST_P(GuardedWriteTest, AModifyWritesOnlyOverTheRowItLoaded)
{
    execute(
        "INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES ('09', 'a ', NULL, '')");
    const QString key = QStringLiteral("campus_code = '09'");
    const auto modify = [&](const LoadedRow& loaded) {
        // The UPDATE selects by key alone and would overwrite any newer contents. Comparing the
        // row with its load, inside the same transaction, is what prevents that.
        return WriteChecked([&](WriteRefusal& refusal) { return RequireRowAsLoaded(loaded, "校区“09”", refusal); },
            [] {
                return LIB_DB_Execute(
                    QStringLiteral("UPDATE campus SET campus_remark = 'new' WHERE campus_code = '09'"));
            });
    };
    const auto load = [&] {
        LoadedRow row;
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // LoadedRow cannot do.
        EXPECT_EQ(LoadRowAsStored("campus", "*", key, row), 0);
        return row;
    };

    // What another workstation stores meanwhile, even where a trimmed or NULL-blind reading sees no change.
    struct Meanwhile
    {
        const char* change;
        const char* message;
    };
    // The row starts with name 'a ', remark NULL and location ''. The cases drop the trailing
    // blank, turn NULL into '', turn '' into NULL, and remove the row, which has a message of its
    // own.
    const Meanwhile cases[] = {
        { "UPDATE campus SET campus_name = 'a' WHERE campus_code = '09'", "E校区“09”已被其他工作站修改" },
        { "UPDATE campus SET campus_remark = '' WHERE campus_code = '09'", "E校区“09”已被其他工作站修改" },
        { "UPDATE campus SET take_location = NULL WHERE campus_code = '09'", "E校区“09”已被其他工作站修改" },
        { "DELETE FROM campus WHERE campus_code = '09'", "E校区“09”已被其他工作站删除" },
    };
    for (const Meanwhile& c : cases) {
        SCOPED_TRACE(c.change);
        execute("DELETE FROM campus WHERE campus_code = '09'");
        execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES ('09', 'a ', NULL, "
                "'')");
        // Loaded before the other workstation makes its change, so this copy is out of date by the
        // time modify compares it.
        const LoadedRow loaded = load();
        ASSERT_TRUE(loaded.found);
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold({ c.change })) << other.lastError().toStdString();
        ScriptedMessages messages;
        GuardedWrite written = GuardedWrite::Written;
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { written = modify(loaded); }));
        EXPECT_EQ(written, GuardedWrite::Refused);
        // Comparing the whole list also proves that exactly one message was shown.
        EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_TRUE(column("SELECT campus_remark FROM campus WHERE campus_remark = 'new'").isEmpty());
    }

    // Unchanged since the load: written.
    execute(
        "INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES ('09', 'a ', NULL, '')");
    const LoadedRow loaded = load();
    // Values are indexed in the order of the selected columns: with "*", 1 is campus_name and 2 is
    // campus_remark.
    EXPECT_EQ(loaded.value(2), QVariant()) << "a NULL loads as NULL";
    EXPECT_EQ(loaded.value(1).toString(), QStringLiteral("a ")) << "a trailing blank stays";
    ScriptedMessages messages;
    EXPECT_EQ(modify(loaded), GuardedWrite::Written);
    EXPECT_EQ(column("SELECT campus_remark FROM campus WHERE campus_code = '09'"), QStringList { "new" });
}

OSTREL_BOTH_BACKENDS(GuardedWriteTest);
