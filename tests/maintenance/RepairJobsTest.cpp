// The data repair jobs through their window on both backends: each job's rows, its failures, and
// the Start button that waits for a job to be chosen again.
#include "maintenance/RepairJobs.h"
#include "MaintenanceTestSupport.h"
#include "core/CodeTables.h"
#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "maintenance/frmSomeTool.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/JobLogs.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/CommitAnswerRelay.h"
#include "support/CutDatabases.h"
#include "support/DiskRoom.h"
#include "support/LogStepCuts.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StatementCounts.h"
#include "support/StoredRows.h"
#include "support/TestProgramFolder.h"

#include <QComboBox>
#include <QFileInfo>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <memory>

#include <sqlite3.h>

namespace {

// Rows the database stepped through in reads of whole tables while it is alive: on the embedded
// database the full-scan steps of every statement the connection ran, on the server the sequential
// reads of the tables of the test's schema, by every session that flushed its figures.
class WholeTableReads
{
public:
    explicit WholeTableReads(db::Connection& conn)
        : m_conn(conn)
    {
        if (auto* embedded = dynamic_cast<db::SqliteConnection*>(&conn))
            m_sqlite = std::make_unique<SqliteStatementCounts>(embedded->handle(), SQLITE_STMTSTATUS_FULLSCAN_STEP);
        else
            m_start = serverReads();
    }
    qint64 rows() { return m_sqlite ? m_sqlite->total() : serverReads() - m_start; }

private:
    qint64 serverReads()
    {
        db::RowSet rs;
        const bool read = m_conn.query(QStringLiteral("SELECT pg_stat_force_next_flush()"), rs)
            && m_conn.query(QStringLiteral("SELECT pg_stat_clear_snapshot()"), rs)
            && m_conn.query(QStringLiteral("SELECT COALESCE(sum(seq_tup_read), 0) FROM pg_stat_user_tables WHERE "
                                           "schemaname = current_schema()"),
                rs);
        EXPECT_TRUE(read) << m_conn.lastError().toStdString();
        return read ? rs.rows.value(0).value(0).toLongLong() : -1;
    }

    db::Connection& m_conn;
    std::unique_ptr<SqliteStatementCounts> m_sqlite;
    qint64 m_start = 0;
};

// The copies a success log of the property-number job names as converted.
QStringList convertedNamedIn(const QString& text)
{
    QStringList whole;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.endsWith(JobLog::CutShortEnd())) // a line its run was cut off in, ended so by a later run
            whole << line;
    return ConvertedNamedIn(whole);
}

class RepairJobsTest : public ProgramOnBackendTest
{
protected:
    // Chooses the job in the list by keyboard, as the operator does, and starts it.
    void runJob(RepairJob job)
    {
        tool.show();
        tool.cboSelect->setFocus();
        QTest::keyClick(tool.cboSelect, Qt::Key_Home);
        while (tool.cboSelect->currentData().toInt() != int(job)
            && tool.cboSelect->currentIndex() + 1 < tool.cboSelect->count())
            QTest::keyClick(tool.cboSelect, Qt::Key_Down);
        ASSERT_EQ(tool.cboSelect->currentData().toInt(), int(job));
        ASSERT_TRUE(tool.cmdStart->isEnabled());
        QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    }

    static QString tmpFile(const QString& name)
    {
        QFile file(QDir(GetSysInfo(13).toString()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return gbk::decode(file.readAll());
    }

    frmSomeTool tool;
};

} // namespace

// Every row that holds a reader's id moves with it, in one transaction per reader; an id stored with
// trailing blanks is addressed as it is; an id whose upper case another reader holds is refused and
// logged, and the job goes on and says at its end that it left one.
TEST_P(RepairJobsTest, ReaderIdsGoUpperCaseWithEveryRowThatHoldsThem)
{
    execute("INSERT INTO reader (cert_id) VALUES ('ab12'), ('CD34'), ('xy'), ('XY'), ('pq ')");
    execute("INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, debt_deal_flag) VALUES ('ab12', 'P1', 2, '0'), "
            "('CD34', 'P3', 1, '0'), ('xy', 'P4', 1, '0')");
    execute("INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES ('P1', 'ab12', '0000000001'), "
            "('P5', 'pq ', '0000000001'), ('P4', 'xy', '0000000001')");
    execute("INSERT INTO item (prop_no, cert_id, preg_cert_id, book_lend_flag) VALUES ('P1', 'ab12', NULL, '1'), "
            "('P2', NULL, 'ab12', '0'), ('P5', 'pq ', NULL, '1'), ('P4', 'xy', 'xy', '1')");
    ScriptedMessages messages;
    runJob(RepairJob::UpperCaseReaderIds);
    EXPECT_EQ(column("SELECT cert_id || '.' FROM reader ORDER BY cert_id"),
        (QStringList { "AB12.", "CD34.", "PQ .", "XY.", "xy." }));
    EXPECT_EQ(column("SELECT cert_id FROM exceed_fine_lst ORDER BY prop_no"), (QStringList { "AB12", "CD34", "xy" }));
    EXPECT_EQ(column("SELECT prop_no || ':' || cert_id || '.' FROM lend_lst ORDER BY prop_no"),
        (QStringList { "P1:AB12.", "P4:xy.", "P5:PQ ." }));
    EXPECT_EQ(column("SELECT prop_no || ':' || COALESCE(cert_id, '-') || ':' || COALESCE(preg_cert_id, '-') FROM item "
                     "ORDER BY prop_no"),
        (QStringList { "P1:AB12:-", "P2:-:AB12", "P4:xy:xy", "P5:PQ :-" }));
    // "xy" would take the key of the reader "XY": refused and logged with its reason, nothing of it moved.
    EXPECT_EQ(messages.codes(), QStringList { "EBM010" });
    EXPECT_TRUE(messages.texts().value(0).contains("xy")) << messages.texts().value(0).toStdString();
    EXPECT_EQ(TodaysLogLines().filter(QStringLiteral("已有读者")).size(), 1);
    EXPECT_EQ(tool.lblNum->text(), "0");
    EXPECT_FALSE(tool.cmdStart->isEnabled());
    EXPECT_TRUE(tool.cmdExit->isEnabled());
    EXPECT_TRUE(tool.cboSelect->isEnabled());

    // The same job must be chosen again before Start.
    QTest::keyClick(tool.cboSelect, Qt::Key_Down);
    QTest::keyClick(tool.cboSelect, Qt::Key_Up);
    EXPECT_TRUE(tool.cmdStart->isEnabled());
}

// The columns of the schema that hold a reader id or a property number are the ones the two key
// changes move, and their tables the ones they lock: a table added with such a column must join them.
TEST_P(RepairJobsTest, TheKeyChangesMoveEveryColumnOfTheSchemaThatHoldsTheKey)
{
    QStringList readerIds;
    QStringList propertyNumbers;
    for (const QString& table : gOraDatabase->connection().tableNames()) {
        db::RowSet rs;
        ASSERT_TRUE(gOraDatabase->connection().query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table), rs));
        for (const db::Column& c : rs.columns) {
            const QString column = c.name.toLower();
            if (column == u"cert_id" || column == u"preg_cert_id")
                readerIds << table.toLower() + u'.' + column;
            if (column == u"prop_no")
                propertyNumbers << table.toLower() + u'.' + column;
        }
    }
    readerIds.sort();
    propertyNumbers.sort();
    EXPECT_EQ(readerIds,
        (QStringList {
            "exceed_fine_lst.cert_id", "item.cert_id", "item.preg_cert_id", "lend_lst.cert_id", "reader.cert_id" }));
    EXPECT_EQ(propertyNumbers,
        (QStringList { "exceed_fine_lst.prop_no", "indi_acct.prop_no", "item.prop_no", "lend_lst.prop_no" }));
    // ... and the tables a key change locks before it moves a key.
    const auto tablesOf = [](const QStringList& columns) {
        QStringList tables;
        for (const QString& column : columns)
            if (!tables.contains(column.section(u'.', 0, 0)))
                tables << column.section(u'.', 0, 0);
        tables.sort();
        return tables;
    };
    QStringList locked = KeyHolders(KeyKind::ReaderId);
    locked.sort();
    EXPECT_EQ(locked, tablesOf(readerIds));
    locked = KeyHolders(KeyKind::PropertyNumber);
    locked.sort();
    EXPECT_EQ(locked, tablesOf(propertyNumbers));
}

TEST_P(RepairJobsTest, TheKeyChangeRefusesAReaderThatIsNotThere)
{
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    EXPECT_NE(LIB_DB_CallProc(" LT_UPD_reader_key_only 'nobody','NOBODY'"), 0);
    LIB_DB_Rollback();
    EXPECT_TRUE(gErrDesc.contains("nobody")) << gErrDesc.toStdString();
}

TEST_P(RepairJobsTest, CopiesOnLoanAreMarkedAndDebtsSummed)
{
    execute("INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0'), ('P2', '0'), ('P3', '0')");
    execute("INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1', '0000000001'), ('P3', '0000000001')");
    runJob(RepairJob::SyncItemLendFlags);
    EXPECT_EQ(column("SELECT book_lend_flag FROM item ORDER BY prop_no"), (QStringList { "1", "0", "1" }));

    execute("INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0), ('R2', 9)");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES "
            "('R1', 2.5, '0'), ('R1', 3, '0'), ('R1', 4, '1'), ('R2', 1, '1')");
    runJob(RepairJob::SyncReaderDebtFlags);
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 5.5 THEN 'ok' ELSE 'no' END FROM reader WHERE cert_id = 'R1'"),
        QStringList { "ok" });
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 9 THEN 'kept' ELSE 'no' END FROM reader WHERE cert_id = 'R2'"),
        QStringList { "kept" });
}

// Fines are added up as decimals, the same on both backends: a reader whose fines make exactly a limit
// is at it, never a floating sum's hair over it.
TEST_P(RepairJobsTest, DebtsAreSummedAsDecimalsAlikeOnBothBackends)
{
    execute("INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0), ('R2', 0), ('R3', 0)");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES "
            "('R1', 0.10, '0'), ('R1', 0.20, '0'), ('R2', 0.1, '0'), ('R2', 0.2, '0'), ('R2', 0.3, '0'), "
            "('R3', 1.1, '0'), ('R3', 2.2, '0'), ('R3', 0.03, '0')");
    runJob(RepairJob::SyncReaderDebtFlags);
    EXPECT_EQ(column("SELECT cert_id || ':' || CASE WHEN debt_flag = 0.3 THEN '0.3' WHEN debt_flag = 0.6 THEN '0.6' "
                     "WHEN debt_flag = 3.33 THEN '3.33' ELSE 'other' END || ':' || CASE WHEN debt_flag <= 0.30 OR "
                     "debt_flag = 0.6 OR debt_flag = 3.33 THEN 'within' ELSE 'over' END FROM reader ORDER BY cert_id"),
        (QStringList { "R1:0.3:within", "R2:0.6:within", "R3:3.33:within" }));
}

// Open fines that add up past what the debt column holds are refused for their reader, naming the reader
// and the sum, alike on both backends (the server would refuse the write in its own English, the embedded
// database store it); the other readers' debts are summed, one just below the limit included.
TEST_P(RepairJobsTest, ADebtSumPastItsColumnIsRefusedNamingTheReaderAndTheSum)
{
    execute("INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0), ('R2', 0), ('R3', 7)");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES "
            "('R1', 5000000000, '0'), ('R1', 4999999999.75, '0'), ('R3', 9999999999.75, '0'), "
            "('R3', 0.25, '0'), ('R2', 2.5, '0')");
    ScriptedMessages messages;
    runJob(RepairJob::SyncReaderDebtFlags);
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 9999999999.75 THEN 'summed' ELSE 'no' END FROM reader WHERE "
                     "cert_id = 'R1'"),
        QStringList { "summed" });
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 2.5 THEN 'ok' ELSE 'no' END FROM reader WHERE cert_id = 'R2'"),
        QStringList { "ok" });
    EXPECT_EQ(column("SELECT CASE WHEN debt_flag = 7 THEN 'kept' ELSE 'no' END FROM reader WHERE cert_id = 'R3'"),
        QStringList { "kept" });
    const QStringList log = TodaysLogLines();
    EXPECT_EQ(log.filter(QStringLiteral("读者“R3”的“欠款”的值10000000000.00超出了它能保存的范围"
                                        "（-9999999999.99～9999999999.99），欠款标志没有改动"))
                  .size(),
        1)
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("overflow|out of range"))).isEmpty())
        << log.join(u'\n').toStdString();
}

TEST_P(RepairJobsTest, PropertyNumbersGoUpperCaseOrAreLoggedAsFailed)
{
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
        EXPECT_EQ(messages.texts(), QStringList { "转换成功0条,转换失败0条。" });
        EXPECT_EQ(tmpFile("success.txt"), "");
        EXPECT_EQ(tmpFile("fail.txt"), "");
    }
    // "ab1" on loan with a fine, "ab3 " stored with a trailing blank, "ab2" whose upper case the items
    // hold already, "ab4" without a bar code.
    execute("INSERT INTO indi_acct (prop_no, bar_code, location, price) VALUES ('ab1', 'B1', '01', 12.5), "
            "('ab2', 'B2', '02', 3), ('ab3 ', 'B3', '03', 4), ('ab4', NULL, '04', 5)");
    execute("INSERT INTO item (prop_no, bar_code) VALUES ('ab1', 'B1'), ('ab2', 'B2'), ('AB2', 'X'), ('ab3 ', 'B3')");
    execute("INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES ('ab1', 'R1', '0000000001'), "
            "('ab3 ', 'R1', '0000000001')");
    execute("INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt) VALUES ('R1', 'ab1', 1)");
    ScriptedMessages messages;
    tool.hide();
    runJob(RepairJob::UpperCasePropNos);
    EXPECT_EQ(messages.texts(), QStringList { "转换成功3条,转换失败1条。" });
    EXPECT_EQ(column("SELECT prop_no || '.' || COALESCE(bar_code, '-') || ' ' || location FROM indi_acct "
                     "ORDER BY prop_no"),
        (QStringList { "AB1.B1 01", "AB3 .B3 03", "AB4.- 04", "ab2.B2 02" }));
    EXPECT_EQ(
        column("SELECT prop_no || '.' FROM item ORDER BY prop_no"), (QStringList { "AB1.", "AB2.", "AB3 .", "ab2." }));
    EXPECT_EQ(column("SELECT prop_no || '.' FROM lend_lst ORDER BY prop_no"), (QStringList { "AB1.", "AB3 ." }));
    EXPECT_EQ(column("SELECT prop_no FROM exceed_fine_lst"), QStringList { "AB1" });
    EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), (QStringList { "AB1", "AB3 ", "AB4" }));
    const QString failed = tmpFile("fail.txt");
    EXPECT_TRUE(failed.startsWith("ab2: ")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("AB2")) << failed.toStdString();
    EXPECT_EQ(failed.count("\r\n"), 1);
    for (const char* name : { "success.txt", "fail.txt" })
        EXPECT_FALSE(ReadableByOthers(QDir(GetSysInfo(13).toString()).filePath(QString::fromLatin1(name)))) << name;
}

// As a workstation's role that may not write the run marks (granted before an upgrade added their table):
// the job stops before its first copy, says why with the owner's command that mends it, and converts
// nothing, opening no log.
TEST_P(RepairJobsTest, WithoutTheRightsOnTheRunMarksTheJobStopsBeforeItsFirstCopy)
{
    if (GetParam() != TestBackend::Postgres || TestDeskRole().isEmpty())
        GTEST_SKIP() << "the workstations' role is the shared server's";
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')");
    {
        auto owner = database->openConnection();
        ASSERT_TRUE(owner && owner->exec(QStringLiteral("REVOKE ALL ON job_run_mark FROM %1").arg(TestDeskRole())));
    }
    ScriptedMessages messages;
    runJob(RepairJob::UpperCasePropNos);
    const QString shown = messages.texts().join(u'\n');
    for (const QString& words : { QStringLiteral("job_run_mark"), QStringLiteral("没有改动任何记录"),
             QStringLiteral("ostrel-initdb --grant-to %1").arg(TestDeskRole()) })
        EXPECT_TRUE(shown.contains(words)) << words.toStdString() << " in " << shown.toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList { "ab1" });
    EXPECT_EQ(tmpFile("success.txt"), "<missing>");
}

// The window's run syncs the copies' commits together: the success log says the run finished only once
// they are on the disk, and a sync that fails leaves the log to the next run's settling.
TEST_P(RepairJobsTest, TheLogSaysFinishedOnlyOnceTheCopiesCommitsAreOnTheDisk)
{
    const QString folder = GetSysInfo(13).toString();
    const QString success = QDir(folder).filePath(QStringLiteral("success.txt"));
    for (const bool syncs : { true, false }) {
        SCOPED_TRACE(syncs ? "the sync succeeds" : "the sync fails");
        execute("DELETE FROM indi_acct");
        execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1'), ('ab2', 'B2')");
        int asked = 0;
        bool unfinishedWhenAsked = false;
        JobRows rows;
        rows.synced = [&] {
            ++asked;
            unfinishedWhenAsked = JobLog::LeftUnfinished(success);
            return syncs;
        };
        const RepairJobOutcome outcome = UpperCasePropNos(rows, folder);
        EXPECT_EQ(outcome.succeeded, 2);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(unfinishedWhenAsked) << "the log finished before the commits were on the disk";
        EXPECT_EQ(JobLog::LeftUnfinished(success), !syncs);
        EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), (QStringList { "AB1", "AB2" }));
    }
}

// A copy gone between the job's selection and its own transaction: the statements would touch no row;
// the copy has left the selection, neither converted nor failed, and the log it was named in ahead says it
// was not converted.
TEST_P(RepairJobsTest, ACopyGoneBeforeItsTransactionHasLeftTheSelectionAndIsNeverConverted)
{
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1'), ('ab2', 'B2')");
    QStringList failures;
    JobRows rows;
    rows.row = [&](const QString& key, const std::function<short()>& work) {
        if (key == QLatin1String("ab1"))
            execute("DELETE FROM indi_acct WHERE prop_no = 'ab1'");
        const short status = work();
        if (status != 0)
            failures << key + u':' + QString::number(status);
        ClearErrorRecord();
        return true;
    };
    const QString folder = GetSysInfo(13).toString();
    const RepairJobOutcome outcome = UpperCasePropNos(rows, folder);
    EXPECT_EQ(outcome.succeeded, 1);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(failures, QStringList { QStringLiteral("ab1:%1").arg(kRowLeftSelection) });
    EXPECT_TRUE(tmpFile("success.txt").contains(QStringLiteral("AB1 没有转换")))
        << tmpFile("success.txt").toStdString();
    EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), QStringList { "AB2" });
    EXPECT_EQ(tmpFile("fail.txt"), QString());
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList { "AB2" });
}

// A copy number another client stored shaped like a message's places ("a%1"), whose move a rule of the
// server's passes over: the copy is failed, and the reason names the number whole with the rows the
// statement changed and the rows it should have.
TEST_P(RepairJobsTest, ACopyNumberShapedLikeAMessagesPlacesIsNamedWholeInItsFailure)
{
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('a%1', 'B1')");
    if (GetParam() == TestBackend::Postgres) {
        execute("CREATE FUNCTION pass_over() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$");
        execute("CREATE TRIGGER pass_over BEFORE INSERT ON indi_acct FOR EACH ROW WHEN (NEW.prop_no = 'A%1') "
                "EXECUTE FUNCTION pass_over()");
    } else {
        execute("CREATE TRIGGER pass_over BEFORE INSERT ON indi_acct WHEN NEW.prop_no = 'A%1' "
                "BEGIN SELECT RAISE(IGNORE); END");
    }
    ScriptedMessages messages;
    runJob(RepairJob::UpperCasePropNos);
    EXPECT_EQ(messages.texts(), QStringList { "转换成功0条,转换失败1条。" });
    const QString failed = tmpFile("fail.txt");
    EXPECT_TRUE(failed.startsWith(QStringLiteral("a%1: "))
        && failed.contains(QStringLiteral("财产号“a%1”：语句改动了0行而不是1行，没有转换")))
        << failed.toStdString();
    EXPECT_EQ(column("SELECT prop_no || '.' || bar_code FROM indi_acct"), QStringList { "a%1.B1" });
}

// Jobs 0, 2 and 4 read their rows a page at a time: over more rows than a page each row is worked on
// once, with the results of a run in one page: two loans of one copy on either side of a page's end,
// keys with a trailing blank, a key refused midway, keys converted behind the walk.
TEST_P(RepairJobsTest, AJobOverMoreRowsThanAPageWorksOnEachRowOnce)
{
    SetJobPageRows(2);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    execute("INSERT INTO reader (cert_id) VALUES ('a1'), ('B2'), ('c3'), ('d4 '), ('e5'), ('E6')");
    execute("INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0'), ('P2', '0'), ('P3', '0'), ('P4 ', '0'), "
            "('P5', '0'), ('Q5', '0')");
    execute("INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1', '0000000001'), ('P2', '0000000001'), "
            "('P2', '0000000001'), ('P4 ', '0000000001'), ('P5', '0000000001')");
    // "q5" would take the number "Q5" the items hold: refused.
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('q1', 'B1'), ('q2', 'B2'), ('Q3', 'B3'), "
            "('q4 ', 'B4'), ('q5', 'B5'), ('q6', 'B6')");

    int total = -1;
    QStringList walked;
    JobRows rows;
    rows.started = [&](int n) { total = n; };
    rows.row = [&](const QString& key, const std::function<short()>& work) {
        walked << key + u':' + QString::number(work());
        ClearErrorRecord();
        return true;
    };
    const auto walk = [&](const std::function<void()>& job) {
        total = -1;
        walked.clear();
        job();
        walked.sort();
        return walked;
    };

    EXPECT_EQ(
        walk([&] { UpperCaseReaderIds(rows); }), (QStringList { "B2:1", "E6:1", "a1:0", "c3:0", "d4 :0", "e5:0" }));
    EXPECT_EQ(total, 6);
    EXPECT_EQ(column("SELECT cert_id || '.' FROM reader ORDER BY cert_id"),
        (QStringList { "A1.", "B2.", "C3.", "D4 .", "E5.", "E6." }));

    EXPECT_EQ(walk([&] { SyncItemLendFlags(rows); }), (QStringList { "P1:0", "P2:0", "P2:0", "P4 :0", "P5:0" }));
    EXPECT_EQ(total, 5);
    EXPECT_EQ(column("SELECT prop_no || ':' || book_lend_flag FROM item ORDER BY prop_no"),
        (QStringList { "P1:1", "P2:1", "P3:0", "P4 :1", "P5:1", "Q5:0" }));

    RepairJobOutcome outcome;
    EXPECT_EQ(walk([&] { outcome = UpperCasePropNos(rows, GetSysInfo(13).toString()); }),
        (QStringList { "q1:0", "q2:0", "q4 :0", "q5:-1", "q6:0" }));
    EXPECT_EQ(total, 5);
    EXPECT_EQ(outcome.succeeded, 4);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(column("SELECT prop_no || '.' FROM indi_acct ORDER BY prop_no"),
        (QStringList { "Q1.", "Q2.", "Q3.", "Q4 .", "Q6.", "q5." }));
}

// Another workstation converts and deletes copies while the property-number job walks them, in pages of
// two: one the walk meets converted already (its page read before the other's commit), two on a later page
// it never meets. The run walked its whole selection: a whole run, whose summary counts the copies it
// converted and the three that left its selection, none as failed; its logs name only the copies it
// converted.
TEST_P(RepairJobsTest, CopiesConvertedOrDeletedElsewhereWhileTheJobWalksLeaveAWholeRunWithTrueCounts)
{
    SetJobPageRows(2);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    execute("DELETE FROM indi_acct");
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('q1', 'B1'), ('q2', 'B2'), ('q3', 'B3'), "
            "('q4', 'B4'), ('q5', 'B5'), ('q6', 'B6')");
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.hold({ QStringLiteral("UPDATE indi_acct SET prop_no = 'Q2' WHERE prop_no = 'q2'"),
        QStringLiteral("UPDATE indi_acct SET prop_no = 'Q5' WHERE prop_no = 'q5'"),
        QStringLiteral("DELETE FROM indi_acct WHERE prop_no = 'q6'") }))
        << other.lastError().toStdString();
    ScriptedMessages messages;
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { runJob(RepairJob::UpperCasePropNos); }));

    EXPECT_EQ(column("SELECT prop_no || '.' || bar_code FROM indi_acct ORDER BY prop_no"),
        (QStringList { "Q1.B1", "Q2.B2", "Q3.B3", "Q4.B4", "Q5.B5" }));
    ASSERT_EQ(messages.count(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(
        QStringLiteral("转换成功3条,转换失败0条。另有3条在运行中已由另一工作站转换或已被删除，不算失败。")))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), (QStringList { "Q1", "Q3", "Q4" }));
    EXPECT_TRUE(tmpFile("fail.txt").trimmed().isEmpty()) << tmpFile("fail.txt").toStdString();
}

// Keys stored with a trailing blank beside their trimmed twins: each job addresses the row it selected
// as stored, never the twin.
TEST_P(RepairJobsTest, TheFlagJobsAddressKeysAsStoredBesideTheirTrimmedTwins)
{
    execute("INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0'), ('P1 ', '0')");
    execute("INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1 ', '0000000001')");
    runJob(RepairJob::SyncItemLendFlags);
    EXPECT_EQ(column("SELECT prop_no || '.' || book_lend_flag FROM item ORDER BY prop_no"),
        (QStringList { "P1.0", "P1 .1" }));

    execute("INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0), ('R1 ', 0)");
    execute("INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R1 ', 2.5, '0')");
    runJob(RepairJob::SyncReaderDebtFlags);
    EXPECT_EQ(column("SELECT cert_id || '.' || CASE WHEN debt_flag = 2.5 THEN 'owes' ELSE 'clear' END FROM reader "
                     "ORDER BY cert_id"),
        (QStringList { "R1.clear", "R1 .owes" }));
}

// A key whose upper-case form GBK cannot encode would be stored mangled, or not at all on the
// library's other clients: it is refused and logged, never counted as converted.
TEST_P(RepairJobsTest, AKeyWhoseUpperCaseFormCannotBeStoredIsRefusedAndLogged)
{
    execute(QStringLiteral("INSERT INTO reader (cert_id) VALUES ('caf\u00e91'), ('ok1')"));
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCaseReaderIds);
        EXPECT_EQ(column("SELECT cert_id FROM reader ORDER BY cert_id"),
            (QStringList { "OK1", QStringLiteral("caf\u00e91") }));
        EXPECT_EQ(messages.codes(), QStringList { "EBM010" });
        EXPECT_TRUE(messages.texts().value(0).contains(QStringLiteral("caf\u00e91")))
            << messages.texts().value(0).toStdString();
        EXPECT_EQ(TodaysLogLines().filter(QStringLiteral("GBK")).filter(QStringLiteral("caf\u00e91")).size(), 1)
            << TodaysLogLines().join('\n').toStdString();
    }
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1\u00e9', 'B1'), ('ab2', 'B2')"));
    execute(QStringLiteral("INSERT INTO item (prop_no, bar_code) VALUES ('ab1\u00e9', 'B1'), ('ab2', 'B2')"));
    ScriptedMessages messages;
    tool.hide();
    runJob(RepairJob::UpperCasePropNos);
    EXPECT_EQ(messages.texts(), QStringList { "转换成功1条,转换失败1条。" });
    EXPECT_EQ(
        column("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList { "AB2", QStringLiteral("ab1\u00e9") }));
    EXPECT_EQ(
        column("SELECT prop_no FROM item ORDER BY prop_no"), (QStringList { "AB2", QStringLiteral("ab1\u00e9") }));
    EXPECT_TRUE(tmpFile("fail.txt").startsWith(QStringLiteral("ab1\u00e9: "))) << tmpFile("fail.txt").toStdString();
    EXPECT_EQ(tmpFile("success.txt"), "AB2\r\n");
}

// A success log the device does not take (a full disk): the job stops at the copy the line names and its
// end says so, never promising a log it could not write; that copy's change is rolled back with its line,
// so the log never says less than the database holds.
TEST_P(RepairJobsTest, ASuccessLogTheDeviceDoesNotTakeStopsTheJobAndIsReported)
{
    if (GetParam() != TestBackend::Postgres)
        GTEST_SKIP() << "a disk with no room has none for the embedded database either (the import's case shows it)";
    QStringList values;
    for (int i = 1; i <= 12; ++i)
        values << QStringLiteral("('abcdefghijklmnopqr%1', 'B%1')").arg(i, 2, 10, QChar(u'0'));
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ") + values.join(u','));
    const QString tmp = GetSysInfo(13).toString();
    // Room for the lock beside the log (as large as the one a probe takes) and the run's mark, and for
    // the lines that fit in it; the next line is cut.
    qint64 lockSize = 0;
    {
        const QString probe = QDir(tmp).filePath(QStringLiteral("success.probe"));
        const SharedFileLock lock(probe);
        ASSERT_TRUE(lock.held());
        lockSize = QFileInfo(SharedFileLockPath(probe)).size();
    }
    const qint64 room = lockSize + 8;
    const int fitting = int(room / 22); // "ABCDEFGHIJKLMNOPQR01" and CR LF
    ScriptedMessages messages;
    {
        DiskRoomLimit limit(room);
        ASSERT_TRUE(limit.ok());
        runJob(RepairJob::UpperCasePropNos);
    }
    ASSERT_EQ(messages.texts().size(), 1);
    const QString end = messages.texts()[0];
    // Stopped, with why, where, and the copies done and never tried.
    EXPECT_TRUE(end.startsWith("系统维护小工具已停止（日志文件")) << end.toStdString();
    EXPECT_TRUE(end.contains("success.txt")) << end.toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("停在记录abcdefghijklmnopqr%1。").arg(fitting + 1, 2, 10, QChar(u'0'))))
        << end.toStdString();
    EXPECT_EQ(column("SELECT count(*) FROM indi_acct WHERE prop_no = UPPER(prop_no)"),
        QStringList { QString::number(fitting) })
        << "the copy whose line the log did not take is as it was";
}

// A link someone planted at the log's name: refused before anything is converted, and the file it
// leads to is left as it was.
TEST_P(RepairJobsTest, ALinkPlantedAtASuccessLogsNameIsRefusedAndNothingConverted)
{
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')");
    const QString success = QDir(GetSysInfo(13).toString()).filePath("success.txt");
    const QString victim = QDir(GetSysInfo(13).toString()).filePath("victim.txt");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly) && v.write("kept") == 4);
    v.close();
    QFile::remove(success);
    ASSERT_TRUE(QFile::link(victim, success));
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
        EXPECT_EQ(messages.count(), 1);
    }
    const QStringList refusals = TodaysLogLines().filter(QStringLiteral("请删除它"));
    ASSERT_EQ(refusals.size(), 1) << TodaysLogLines().join(u'\n').toStdString();
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("success.txt"))) << refusals[0].toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList { "ab1" });
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "kept");
    QFile::remove(success);
}

// The property-number job in a program of its own, on the test's database, until the test kills it.
OSTREL_CHILD_JOB(RepairUntilKilled)
{
    if (!StartChildProgram())
        return 1;
    RunPropNoJobInWindow(PromptAnswer::Yes);
    return 0;
}

// Killed in the middle of a slice of copies (named in the log together, then committed one by one), then
// run again: the killed run's log is kept beside and, once settled by the run's mark, names every copy
// it converted, and none it did not; the second run's log names the rest, and no run's mark is left.
TEST_P(RepairJobsTest, AKilledJobsLogIsKeptBesideAndNamesEveryCopyItConverted)
{
    // Enough copies that the job is still going when the kill lands, however late the test sees the
    // copies it waits for.
    constexpr int kCopies = 2000;
    QStringList values;
    QStringList all;
    for (int i = 1; i <= kCopies; ++i) {
        values << QStringLiteral("('ab%1', 'B%1')").arg(i, 4, 10, QChar(u'0'));
        all << QStringLiteral("AB%1").arg(i, 4, 10, QChar(u'0'));
    }
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ") + values.join(u','));
    const QString tmp = GetSysInfo(13).toString();
    const auto text = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    };
    const auto convertedInDatabase
        = [&] { return column("SELECT prop_no FROM indi_acct WHERE prop_no = UPPER(prop_no) ORDER BY prop_no"); };
    int named = 0;
    {
        ChildProgram job(QStringLiteral("RepairUntilKilled"), {});
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        // Into the second slice at least: the first one's copies committed, more named than committed.
        while (convertedInDatabase().size() < 70 && !deadline.hasExpired())
            QThread::msleep(2);
        job.kill();
        ASSERT_FALSE(deadline.hasExpired()) << job.errors().toStdString();
        named = int(convertedNamedIn(text(QDir(tmp).filePath("success.txt"))).size());
    }
    const QStringList converted = convertedInDatabase();
    ASSERT_LT(converted.size(), kCopies) << "killed before its end";
    SCOPED_TRACE(QStringLiteral("named %1, converted %2").arg(named).arg(converted.size()).toStdString());
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    const QStringList kept = QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << "the killed run's log is kept";
    // The copies named ahead whose commits the kill prevented are said not converted beneath.
    const QStringList keptConverted = convertedNamedIn(text(QDir(tmp).filePath(kept[0])));
    EXPECT_EQ(keptConverted, converted) << "the killed run's log names what it converted, no more, no less";
    QStringList both = keptConverted + convertedNamedIn(text(QDir(tmp).filePath("success.txt")));
    both.sort();
    EXPECT_EQ(both, all) << "between them the two logs name every copy once";
    EXPECT_EQ(column("SELECT count(*) FROM job_run_mark"), QStringList { "0" })
        << "the killed run's mark goes with its log, the second run's at its end";
}

// The property-number job in a program of its own, stopped the moment it has moved the success log of an
// earlier run aside (kept beside, still marked), until the test kills it there.
OSTREL_CHILD_JOB(RepairStoppedAtTheLogsMove)
{
    if (!StartChildProgram())
        return 1;
    WatchWholeFileSteps([](const WholeFileStep& step) {
        // The log itself, renamed aside (its mark is written beside it first, as a file of its own).
        const QString name = QFileInfo(step.path).fileName();
        if (step.kind != WholeFileStep::Rename || !name.startsWith("success.unfinished-") || !name.endsWith(".txt"))
            return;
        ChildJobSays(QStringLiteral("moved"));
        for (;;)
            QThread::msleep(1000);
    });
    RunPropNoJobInWindow(PromptAnswer::Yes);
    return 0;
}

// A run killed between a copy's line and its commit left its success log with that line last; the next
// run was killed just after it moved that log aside. The run after them settles the kept log all the
// same (its last copy said not converted, the log no longer marked), and converts every copy, each named
// once by the logs. The kept log stayed marked for good, its last line unsettled, as only a log moved by
// the run itself was settled.
TEST_P(RepairJobsTest, ARunKilledAtItsLogsMoveLeavesTheKeptLogForTheNextRunToSettle)
{
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('AB01', 'B1'), ('ab02', 'B2'), ('ab03', 'B3')");
    const QString tmp = GetSysInfo(13).toString();
    const QString success = QDir(tmp).filePath("success.txt");
    {
        // The first run's log as its kill left it: AB02 logged, its commit never made.
        JobLog log;
        QString why;
        ASSERT_TRUE(log.open(success, &why)) << why.toStdString();
        ASSERT_TRUE(log.writeDurably("AB01\r\nAB02\r\n"));
        log.close();
    }
    {
        ChildProgram job(QStringLiteral("RepairStoppedAtTheLogsMove"), {});
        ASSERT_TRUE(job.waitForLine(QStringLiteral("moved"), 300000)) << job.errors().toStdString();
        job.kill();
    }
    QStringList kept = QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QDir(tmp).filePath(kept[0]);
    ASSERT_TRUE(JobLog::LeftUnfinished(keptPath)) << "killed before it settled the log";
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList { "AB01", "ab02", "ab03" }));

    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    kept = QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    EXPECT_EQ(kept.size(), 1) << "no log is kept twice";
    EXPECT_FALSE(JobLog::LeftUnfinished(keptPath)) << "the kept log is settled";
    const auto lines = [](const QString& path) {
        QFile f(path);
        QStringList list
            = f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()).split(QStringLiteral("\r\n")) : QStringList();
        list.removeAll(QString());
        return list;
    };
    const QStringList keptLines = lines(keptPath);
    ASSERT_EQ(keptLines.size(), 3) << keptLines.join(u'|').toStdString();
    EXPECT_EQ(keptLines[0], QStringLiteral("AB01"));
    EXPECT_EQ(keptLines[1], QStringLiteral("AB02"));
    EXPECT_TRUE(keptLines[2].startsWith(QStringLiteral("AB02 ")) && keptLines[2].contains(QStringLiteral("没有转换")))
        << keptLines[2].toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList { "AB01", "AB02", "AB03" }));
    EXPECT_EQ(lines(success), (QStringList { "AB02", "AB03" }));

    // Run again: nothing is left to settle, and the settled log gets no second line.
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    EXPECT_EQ(lines(keptPath), keptLines);
}

// A kept log whose run left its mark: the run committed its copies in the order its log names them, each
// moving the mark, so every copy named after the marked line was never converted (named ahead in a slice a
// kill or a power cut cut short), whatever the database holds under its number now; a copy named after
// the mark that the log already says was not converted gets no second line. The mark goes with the log.
TEST_P(RepairJobsTest, AKeptLogWhoseRunLeftAMarkIsSettledByTheMark)
{
    // AB01 and AB02 committed; ab03 failed, said so; ab04 named, its commit never made; AB05 named, and a
    // copy another workstation stored under AB05 since (the number taken is no sign of the run's commit);
    // a last line cut short ("AB0"), ended so by an earlier look at the log, names no copy.
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('AB01', 'B1'), ('AB02', 'B2'), ('ab03', 'B3'), "
            "('ab04', 'B4'), ('AB05', 'B5')");
    const QString tmp = GetSysInfo(13).toString();
    const QString success = QDir(tmp).filePath("success.txt");
    const QString notConverted = QStringLiteral(" 没有转换（提交失败或运行中断，已回滚）");
    {
        JobLog log;
        QString why;
        ASSERT_TRUE(log.open(success, &why)) << why.toStdString();
        ASSERT_TRUE(log.writeDurably(gbk::encode(QStringLiteral("AB01\r\nAB02\r\nAB03\r\nAB04\r\nAB03") + notConverted
            + QStringLiteral("\r\nAB05\r\nAB0") + JobLog::CutShortEnd() + QStringLiteral("\r\n"))));
        // The run's mark as the program wrote it: its own role's (another role's marks are out of its reach).
        ASSERT_EQ(
            LIB_DB_Execute(
                QStringLiteral("INSERT INTO job_run_mark (run_id, last_key) VALUES ('%1', '2 AB02')").arg(log.runId())),
            0)
            << gErrDesc.toStdString();
        log.close();
    }
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    const QStringList kept = QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptText = tmpFile(kept[0]);
    EXPECT_EQ(keptText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
        (QStringList { "AB01", "AB02", "AB03", "AB04", "AB03" + notConverted, "AB05", "AB0" + JobLog::CutShortEnd(),
            "AB04" + notConverted, "AB05" + notConverted }));
    EXPECT_EQ(convertedNamedIn(keptText), (QStringList { "AB01", "AB02" }));
    EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), (QStringList { "AB03", "AB04" }));
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"),
        (QStringList { "AB01", "AB02", "AB03", "AB04", "AB05" }));
    EXPECT_EQ(column("SELECT count(*) FROM job_run_mark"), QStringList { "0" });
}

// A kept log whose run's mark is gone from the database (its row deleted) though the log names a slice of
// copies is read neither as a run that converted nothing nor as one that converted all it names: each copy
// it names is settled by its new number, taken or not.
TEST_P(RepairJobsTest, AKeptLogWhoseRunsMarkIsGoneIsSettledByEachCopysNumber)
{
    // AB01 and AB02 converted; ab04 named, its commit never made; AB05 named and converted.
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('AB01', 'B1'), ('AB02', 'B2'), ('ab04', 'B4'), "
            "('AB05', 'B5')");
    const QString tmp = GetSysInfo(13).toString();
    const QString notConverted = QStringLiteral(" 没有转换（提交失败或运行中断，已回滚）");
    {
        JobLog log;
        QString why;
        ASSERT_TRUE(log.open(QDir(tmp).filePath("success.txt"), &why)) << why.toStdString();
        ASSERT_TRUE(log.writeDurably("AB01\r\nAB02\r\nAB04\r\nAB05\r\n"));
        log.close(); // no row in job_run_mark: it was deleted
    }
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    const QStringList kept = QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptText = tmpFile(kept[0]);
    EXPECT_EQ(convertedNamedIn(keptText), (QStringList { "AB01", "AB02", "AB05" })) << keptText.toStdString();
    EXPECT_EQ(convertedNamedIn(tmpFile("success.txt")), QStringList { "AB04" });
}

// A kept log holding zeros where the disk lost its lines (a failed wait for the disk, a power cut) is
// settled all the same, with or without its run's mark: a line holding a NUL is torn and dropped whole (a
// name after the zeros is never read: the copy it named is converted again, which leaves it as it was),
// the lines after it are read on, and the job runs on, and so does every run after it.
TEST_P(RepairJobsTest, AKeptLogHoldingZerosTheDiskLeftIsSettledAndTheJobRuns)
{
    const QString tmp = GetSysInfo(13).toString();
    const struct
    {
        const char* what;
        QByteArray tail; // after the line of AB01
        bool ab04Settled; // the settle says AB04 not converted
    } cases[] = {
        { "a line of zeros", QByteArray(6, '\0') + "\r\nAB04\r\n", true },
        { "a name after zeros", QByteArray(6, '\0') + "AB04\r\n", false },
    };
    for (const auto& c : cases)
        for (const bool marked : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (marked ? ", the run's mark kept" : ", no mark"));
            execute("DELETE FROM indi_acct");
            // AB01 converted; ab04 named, its commit never made.
            execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('AB01', 'B1'), ('ab04', 'B4')");
            {
                JobLog log;
                QString why;
                ASSERT_TRUE(log.open(QDir(tmp).filePath("success.txt"), &why)) << why.toStdString();
                ASSERT_TRUE(log.writeDurably(QByteArray("AB01\r\n") + c.tail));
                if (marked) {
                    ASSERT_EQ(LIB_DB_Execute(
                                  QStringLiteral("INSERT INTO job_run_mark (run_id, last_key) VALUES ('%1', '1 AB01')")
                                      .arg(log.runId())),
                        0)
                        << gErrDesc.toStdString();
                }
                log.close();
            }
            ScriptedMessages messages;
            for (int run = 0; run < 2; ++run)
                runJob(RepairJob::UpperCasePropNos);
            EXPECT_FALSE(messages.texts().join(u'\n').contains(QStringLiteral("停止")))
                << messages.texts().join(u'\n').toStdString();
            EXPECT_EQ(JobLog::Unfinished(tmp, { QStringLiteral("success*.txt") }), QStringList {});
            EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList { "AB01", "AB04" }));
            QByteArray kept;
            for (const QString& name :
                QDir(tmp).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files)) {
                QFile file(QDir(tmp).filePath(name));
                kept += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                QFile::remove(file.fileName());
            }
            EXPECT_EQ(kept.contains(JobLog::LineBytes(QStringLiteral("AB04 没有转换"))), c.ab04Settled) << kept.toStdString();
        }
}

// The answer to a copy's COMMIT lost with the connection, the server having committed (a relay between the
// program and the server keeps it from the program): the success log never says the copy not converted,
// the failures' log and the end say its outcome is unknown, and the next run settles the kept log by the
// run's mark: it names as converted exactly the copies the database holds converted.
TEST_P(RepairJobsTest, ACommitWhoseAnswerWasLostIsOfUnknownOutcomeAndSettledByTheMark)
{
    if (GetParam() != TestBackend::Postgres)
        GTEST_SKIP() << "a connection to a server";
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab01', 'B1'), ('ab02', 'B2'), ('ab03', 'B3'), "
            "('ab04', 'B4'), ('ab05', 'B5'), ('ab06', 'B6')");
    const std::unique_ptr<CommitAnswerRelay> relay = ConnectProgramThroughRelay(*database);
    ASSERT_TRUE(relay);
    QStringList texts;
    {
        ScriptedMessages messages;
        messages.answerUnscriptedWith([](const MessagePrompt& box) {
            return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
        relay->dropCommitAnswer(4); // the run's mark is committed first, then each copy: the third copy's
        runJob(RepairJob::UpperCasePropNos);
        texts = messages.texts();
    }
    ASSERT_EQ(relay->answersDropped(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(tmpFile("fail.txt").contains(QStringLiteral("是否转换不明"))) << tmpFile("fail.txt").toStdString();
    EXPECT_FALSE(tmpFile("success.txt").contains(QStringLiteral("没有转换"))) << tmpFile("success.txt").toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("不明"))) << texts.join(u'\n').toStdString();
    const QStringList converted
        = column("SELECT prop_no FROM indi_acct WHERE prop_no = UPPER(prop_no) ORDER BY prop_no");
    ASSERT_EQ(converted, (QStringList { "AB01", "AB02", "AB03" })) << "committed by the server";
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    const QStringList kept
        = QDir(GetSysInfo(13).toString()).entryList({ QStringLiteral("success.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(convertedNamedIn(tmpFile(kept[0])), converted) << tmpFile(kept[0]).toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"),
        (QStringList { "AB01", "AB02", "AB03", "AB04", "AB05", "AB06" }));
}

// The server ends the job's session while a copy's statements run, before its COMMIT is sent: the copy is
// not converted, and the job says so in its logs and its end, never that whether it was converted is
// unknown; the next run converts it and the copies after it, each once.
TEST_P(RepairJobsTest, ACopyCutBeforeItsCommitIsNotConvertedAndNeverOfUnknownOutcome)
{
    if (GetParam() != TestBackend::Postgres)
        GTEST_SKIP() << "a connection to a server";
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab01', 'B1'), ('ab02', 'B2'), ('ab03', 'B3')");
    // Three writes of indi_acct a copy (the copy under its new number, the old one deleted, its bar code):
    // the session ends at the second copy's delete.
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("indi_acct"), 4));
    QStringList texts;
    {
        ScriptedMessages messages;
        messages.answerUnscriptedWith([](const MessagePrompt& box) {
            return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
        runJob(RepairJob::UpperCasePropNos);
        texts = messages.texts();
    }
    const QString failed = tmpFile("fail.txt");
    EXPECT_TRUE(failed.startsWith(QStringLiteral("ab02: "))) << failed.toStdString();
    EXPECT_FALSE((failed + texts.join(u'\n')).contains(QStringLiteral("不明")))
        << failed.toStdString() << texts.join(u'\n').toStdString();
    EXPECT_TRUE(tmpFile("success.txt").contains(QStringLiteral("AB02 没有转换")))
        << tmpFile("success.txt").toStdString();
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct ORDER BY prop_no"), (QStringList { "AB01", "ab02", "ab03" }))
        << "rolled back by the server";
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
    }
    EXPECT_EQ(column("SELECT prop_no || '.' || bar_code FROM indi_acct ORDER BY prop_no"),
        (QStringList { "AB01.B1", "AB02.B2", "AB03.B3" }));
}

// The property-number job under the power-cut model, in a program of its own (the model is set before
// the database opens): at every step of its success log the disk is cut (LogStepCuts), with none and all
// of the database's writes since its last sync, into the folder given.
OSTREL_CHILD_JOB(RepairUnderPowerCut)
{
    LogStepCuts cuts;
    if (!StartChildProgram())
        return 1;
    cuts.watch(
        QDir(GetSysInfo(13).toString()).filePath(QStringLiteral("success.txt")), arguments.value(0), [](int unsynced) {
            return QList<LogStepCuts::Cut> { { 0 }, { unsynced } };
        });
    RunPropNoJobInWindow(PromptAnswer::Ok);
    LIB_DB_Close();
    return 0;
}

// However a power cut falls over the job (its slices named and synced, their commits, its end), the
// success log names every copy the database holds converted; settled by the run's mark the database
// kept (the copies named after it said not converted), it names exactly those; and it says finished (its
// mark gone) only when it names them all.
TEST_P(RepairJobsTest, APowerCutNeverLeavesALogThatSettledNamesOtherCopiesThanTheDatabase)
{
    if (GetParam() != TestBackend::Sqlite)
        GTEST_SKIP() << "the power-cut model is the embedded database's";
    constexpr int kCopies = 70; // two slices
    QStringList values;
    for (int i = 1; i <= kCopies; ++i)
        values << QStringLiteral("('ab%1', 'B%1')").arg(i, 2, 10, QChar(u'0'));
    execute(QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ") + values.join(u','));
    QTemporaryDir cuts;
    ASSERT_TRUE(cuts.isValid());
    ChildProgram run(QStringLiteral("RepairUnderPowerCut"), { cuts.path() });
    ASSERT_TRUE(run.finish()) << run.errors().toStdString();
    EXPECT_EQ(column("SELECT count(*) FROM indi_acct WHERE prop_no = UPPER(prop_no)"),
        QStringList { QString::number(kCopies) })
        << run.errors().toStdString();

    const QList<LogStepCuts::Step> steps = LogStepCuts::Read(cuts.path(), QFileInfo(database->sqliteFile()).fileName());
    ASSERT_GT(steps.size(), kCopies) << "a moment at least for each copy's line";
    bool sawFinished = false;
    bool sawNamedAhead = false;
    for (const LogStepCuts::Step& step : steps) {
        const QStringList lines = gbk::decode(step.log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const QStringList named = convertedNamedIn(lines.join(QStringLiteral("\r\n")));
        sawFinished = sawFinished || step.finished;
        for (const LogStepCuts::CutDatabase& cut : step.cuts) {
            SCOPED_TRACE(cut.name.toStdString());
            const QString& file = cut.file;
            const QStringList held
                = SelectAfterCut(file, "SELECT prop_no FROM indi_acct WHERE prop_no = UPPER(prop_no)");
            for (const QString& n : held)
                EXPECT_TRUE(named.contains(n)) << "the database holds " << n.toStdString() << ", the log names it not";
            // The settle: the copies the log names up to the marked line.
            const QStringList mark = SelectAfterCut(file, "SELECT last_key FROM job_run_mark");
            const int marked = mark.isEmpty() ? 0 : mark[0].section(u' ', 0, 0).toInt();
            EXPECT_EQ(convertedNamedIn(lines.mid(0, marked).join(QStringLiteral("\r\n"))), held)
                << "settled by the mark, the log names what the database holds";
            sawNamedAhead = sawNamedAhead || int(named.size()) > int(held.size());
            if (step.finished && cut.keptNone) {
                EXPECT_EQ(held, named) << "a log that says finished names what the database holds";
            }
        }
    }
    EXPECT_TRUE(sawFinished);
    EXPECT_TRUE(sawNamedAhead) << "a cut fell between a slice's lines and their commits";
}

namespace {

struct RepairCase
{
    const char* what;
    RepairJob job;
    QStringList seed;
    QString key; // the row before whose work the other workstation writes
    QString meanwhile;
    QString reason; // of the row's failure; empty when the row is worked on or has left the selection
    QString query;
    QStringList expected;
    // False for a write that takes no lock the job waits for on the shared server (a fine inserted for a
    // reader): held open, it is a write after the job's, which the next run counts.
    bool seenWhenHeld = true;
    // The row was deleted, or done by the other workstation: it has left the job's selection, neither done
    // nor failed.
    bool left = false;
};

const RepairCase kRepairCases[] = {
    { "reader ids: the reader deleted", RepairJob::UpperCaseReaderIds,
        { "INSERT INTO reader (cert_id) VALUES ('ab1')" }, "ab1", "DELETE FROM reader WHERE cert_id = 'ab1'", "",
        "SELECT cert_id FROM reader", {}, true, true },
    { "reader ids: the reader's id made upper case by another workstation", RepairJob::UpperCaseReaderIds,
        { "INSERT INTO reader (cert_id) VALUES ('ab1')" }, "ab1",
        "UPDATE reader SET cert_id = 'AB1' WHERE cert_id = 'ab1'", "", "SELECT cert_id FROM reader", { "AB1" }, true,
        true },
    { "reader ids: its upper case taken", RepairJob::UpperCaseReaderIds,
        { "INSERT INTO reader (cert_id) VALUES ('ab1')" }, "ab1", "INSERT INTO reader (cert_id) VALUES ('AB1')",
        "已有读者", "SELECT cert_id FROM reader ORDER BY cert_id", { "AB1", "ab1" } },
    { "lend flags: the loan returned", RepairJob::SyncItemLendFlags,
        { "INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0')",
            "INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1', '0000000001')" },
        "P1", "DELETE FROM lend_lst WHERE prop_no = 'P1'", "", "SELECT book_lend_flag FROM item", { "0" }, true, true },
    { "lend flags: the copy deleted", RepairJob::SyncItemLendFlags,
        { "INSERT INTO item (prop_no, book_lend_flag) VALUES ('P1', '0')",
            "INSERT INTO lend_lst (prop_no, rule_no_f) VALUES ('P1', '0000000001')" },
        "P1", "DELETE FROM item WHERE prop_no = 'P1'", "没有复本", "SELECT prop_no FROM item", {} },
    { "debt flags: the reader deleted", RepairJob::SyncReaderDebtFlags,
        { "INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0)",
            "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R1', 2, '0')" },
        "R1", "DELETE FROM reader WHERE cert_id = 'R1'", "", "SELECT cert_id FROM reader", {}, true, true },
    { "debt flags: the reader given another id by another workstation", RepairJob::SyncReaderDebtFlags,
        { "INSERT INTO reader (cert_id, debt_flag) VALUES ('r1', 0)",
            "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('r1', 2, '0')" },
        "r1", "UPDATE reader SET cert_id = 'R1' WHERE cert_id = 'r1'", "",
        "SELECT cert_id || ':' || CASE WHEN debt_flag = 0 THEN 'untouched' ELSE 'other' END FROM reader",
        { "R1:untouched" }, true, true },
    { "debt flags: fines whose reader was missing before the run", RepairJob::SyncReaderDebtFlags,
        { "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R9', 2, '0')" }, "R9",
        "INSERT INTO reader (cert_id, debt_flag) VALUES ('R2', 0)", "已不存在", "SELECT cert_id FROM reader", { "R2" },
        false },
    { "debt flags: a fine added", RepairJob::SyncReaderDebtFlags,
        { "INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 0)",
            "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R1', 2, '0')" },
        "R1", "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R1', 3, '0')", "",
        "SELECT CASE WHEN debt_flag = 5 THEN 'sum of both' ELSE 'other' END FROM reader", { "sum of both" }, false },
    { "debt flags: the fines settled", RepairJob::SyncReaderDebtFlags,
        { "INSERT INTO reader (cert_id, debt_flag) VALUES ('R1', 7)",
            "INSERT INTO exceed_fine_lst (cert_id, fine_amt, debt_deal_flag) VALUES ('R1', 2, '0')" },
        "R1", "UPDATE exceed_fine_lst SET debt_deal_flag = '1'", "",
        "SELECT CASE WHEN debt_flag = 7 THEN 'kept' ELSE 'other' END FROM reader", { "kept" }, true, true },
    { "property numbers: the copy deleted", RepairJob::UpperCasePropNos, { "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')" }, "ab1",
        "DELETE FROM indi_acct WHERE prop_no = 'ab1'", "", "SELECT prop_no FROM indi_acct", {}, true, true },
    { "property numbers: the copy converted by another workstation", RepairJob::UpperCasePropNos,
        { "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')" }, "ab1",
        "UPDATE indi_acct SET prop_no = 'AB1' WHERE prop_no = 'ab1'", "",
        "SELECT prop_no || '.' || bar_code FROM indi_acct", { "AB1.B1" }, true, true },
    { "property numbers: its upper case taken", RepairJob::UpperCasePropNos,
        { "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')" }, "ab1",
        "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('AB1', 'X')", "AB1",
        "SELECT prop_no || '.' || bar_code FROM indi_acct ORDER BY prop_no", { "AB1.X", "ab1.B1" } },
};

} // namespace

// Another workstation changes or deletes, between a job's selection and its work on one row, the row
// the job selected or the row its key would move to: the job works on the rows as stored then; a row
// deleted, or done by the other workstation, has left the selection (neither done nor failed); a row it
// cannot work on is failed with its reason, never counted as done or written back.
TEST_P(RepairJobsTest, ARowDeletedChangedOrTakenMeanwhileIsFailedWithItsReasonOrWorkedOnAsStored)
{
    for (const RepairCase& c : kRepairCases) {
        SCOPED_TRACE(c.what);
        for (const char* table : { "reader", "item", "lend_lst", "exceed_fine_lst", "indi_acct" })
            execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        for (const QString& sql : c.seed)
            execute(sql);
        OtherWorkstation other(*database);
        QStringList failures;
        QStringList left;
        JobRows rows;
        rows.row = [&](const QString& key, const std::function<short()>& work) {
            if (key == c.key) {
                EXPECT_TRUE(other.run({ c.meanwhile })) << other.lastError().toStdString();
            }
            const short status = work();
            if (status < 0)
                failures << key + u':' + gErrDesc;
            if (status == kRowLeftSelection)
                left << key;
            ClearErrorRecord();
            return true;
        };
        RunRepairJob(c.job, rows, GetSysInfo(13).toString());
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        } else {
            ASSERT_EQ(failures.size(), 1);
            EXPECT_TRUE(failures[0].startsWith(c.key + u':') && failures[0].contains(c.reason))
                << failures[0].toStdString();
        }
        EXPECT_EQ(left, c.left ? QStringList { c.key } : QStringList());
        EXPECT_EQ(column(c.query), c.expected);
    }
}

// The same cases through the window: the other workstation's write is still open when the operator clicks
// 开始, so the job selects the row as it was committed; the job's lock on the row waits for the write, and
// once it is committed the job works on the row as stored then, or fails it with its reason and writes
// nothing over what the other workstation left.
TEST_P(RepairJobsTest, AWriteHeldOpenWhileTheJobWaitsIsSeenUnderItsLock)
{
    const QStringList tables = { "reader", "item", "lend_lst", "exceed_fine_lst", "indi_acct" };
    for (const RepairCase& c : kRepairCases) {
        if (!c.seenWhenHeld)
            continue;
        SCOPED_TRACE(c.what);
        for (const QString& table : tables)
            execute(QStringLiteral("DELETE FROM ") + table);
        for (const QString& sql : c.seed)
            execute(sql);
        QFile::remove(QDir(GetSysInfo(13).toString()).filePath(QStringLiteral("fail.txt")));
        const int logged = int(TodaysLogLines().size());
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold({ c.meanwhile })) << other.lastError().toStdString();
        const QStringList left = StoredTables(other.connection(), tables);
        ScriptedMessages messages;
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { runJob(c.job); }));
        const QString failures = TodaysLogLines().mid(logged).join(u'\n') + tmpFile("fail.txt");
        if (c.reason.isEmpty()) {
            // A row that left the selection is named so in the day's log, never as failed.
            EXPECT_EQ(failures.contains(c.key), c.left) << failures.toStdString();
            EXPECT_EQ(failures.contains(c.key + QStringLiteral("在运行中已不在所选范围")), c.left)
                << failures.toStdString();
            // A row that left the selection is said so at the end, as a whole run's.
            EXPECT_EQ(messages.texts().join(u'\n').contains(QStringLiteral("另一工作站")), c.left)
                << messages.texts().join(u'\n').toStdString();
            EXPECT_FALSE(messages.texts().join(u'\n').contains(QStringLiteral("已停止")))
                << messages.texts().join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(failures.contains(c.reason)) << failures.toStdString();
            EXPECT_EQ(StoredTables(*database, tables), left) << "nothing is written";
        }
        EXPECT_EQ(column(c.query), c.expected);
        tool.hide();
    }
}

// Another workstation stores a loan, a fine or an item under the key a job moves, and commits only once
// the job waits for it: the job's transaction holds every table of the key, so the rows are stored
// before the job reads them and move with the key; none is left under the old key, pointing at nothing.
TEST_P(RepairJobsTest, RowsStoredUnderTheOldKeyWhileTheJobMovesItMoveWithIt)
{
    const struct
    {
        const char* what;
        RepairJob job;
        QString seed;
        QStringList meanwhile;
        QString query;
        QStringList expected;
    } cases[] = {
        { "reader ids: a loan, a fine and an item of the reader", RepairJob::UpperCaseReaderIds,
            "INSERT INTO reader (cert_id) VALUES ('ab1')",
            { "INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES ('P1', 'ab1', '0000000001')",
                "INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, debt_deal_flag) VALUES ('ab1', 'P1', 2, '0')",
                "INSERT INTO item (prop_no, cert_id, preg_cert_id) VALUES ('P1', 'ab1', 'ab1')" },
            "SELECT 'lend:' || cert_id FROM lend_lst UNION ALL SELECT 'fine:' || cert_id FROM exceed_fine_lst "
            "UNION ALL SELECT 'item:' || cert_id || ':' || preg_cert_id FROM item ORDER BY 1",
            { "fine:AB1", "item:AB1:AB1", "lend:AB1" } },
        { "property numbers: a loan, a fine and an item of the copy", RepairJob::UpperCasePropNos,
            "INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')",
            { "INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES ('ab1', 'R1', '0000000001')",
                "INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, debt_deal_flag) VALUES ('R1', 'ab1', 2, '0')",
                "INSERT INTO item (prop_no, cert_id) VALUES ('ab1', 'R1')" },
            "SELECT 'lend:' || prop_no FROM lend_lst UNION ALL SELECT 'fine:' || prop_no FROM exceed_fine_lst "
            "UNION ALL SELECT 'item:' || prop_no FROM item UNION ALL SELECT 'copy:' || prop_no FROM indi_acct "
            "ORDER BY 1",
            { "copy:AB1", "fine:AB1", "item:AB1", "lend:AB1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : { "reader", "item", "lend_lst", "exceed_fine_lst", "indi_acct" })
            execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        execute(c.seed);
        OtherWorkstation other(*database);
        ASSERT_TRUE(other.hold(c.meanwhile)) << other.lastError().toStdString();
        QStringList failures;
        JobRows rows;
        rows.row = [&](const QString& key, const std::function<short()>& work) {
            if (work() < 0)
                failures << key + u':' + gErrDesc;
            ClearErrorRecord();
            return true;
        };
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { RunRepairJob(c.job, rows, GetSysInfo(13).toString()); }))
            << other.lastError().toStdString();
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        EXPECT_EQ(column(c.query), c.expected);
    }
}

// The job on another workstation working in the same program folder, its success log open.
OSTREL_CHILD_JOB(RepairLogOpen)
{
    const SharedFileLock lock(arguments.value(0));
    QFile log(arguments.value(0));
    if (!lock.held() || !log.open(QIODevice::WriteOnly) || log.write("OTHER\r\n") < 0 || !log.flush())
        return 1;
    ChildJobReady();
    return 0;
}

TEST_P(RepairJobsTest, ALogAnotherWorkstationsJobIsWritingIsLeftToItAndThisJobRefused)
{
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES ('ab1', 'B1')");
    ChildProgram other(
        QStringLiteral("RepairLogOpen"), { QDir(GetSysInfo(13).toString()).filePath(QStringLiteral("success.txt")) });
    ASSERT_TRUE(other.waitReady()) << other.errors().toStdString();
    {
        ScriptedMessages messages;
        runJob(RepairJob::UpperCasePropNos);
        EXPECT_EQ(messages.count(), 1);
    }
    // The report's details, in the day's log, name the log and who holds it.
    const QStringList refusals = TodaysLogLines().filter(QStringLiteral("正被另一个程序"));
    ASSERT_EQ(refusals.size(), 1) << TodaysLogLines().join(u'\n').toStdString();
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("success.txt"))) << refusals[0].toStdString();
    EXPECT_EQ(column("SELECT prop_no FROM indi_acct"), QStringList { "ab1" });
    other.go();
    EXPECT_TRUE(other.finish()) << other.errors().toStdString();
    EXPECT_EQ(tmpFile("success.txt"), QStringLiteral("OTHER\r\n"));
}

// Each job works row by row, and each row's statements find the loans, items, fines and copies that hold
// its key through an index: a job over n rows reads its tables whole a few times, never once per row.
TEST_P(RepairJobsTest, EachRowOfAJobFindsTheRowsThatHoldItsKeyWithoutReadingWholeTables)
{
    // n rows each job works on, and rows of a library around them that no job changes (keys in upper
    // case, fines settled): tables of a size the server reads through an index rather than whole.
    constexpr int n = 100;
    constexpr int others = 2000;
    QStringList readers, items, loans, fines, copies;
    for (int i = 0; i < n + others; ++i) {
        const bool worked = i < n;
        const QString r = QString::fromLatin1(worked ? "'r%1'" : "'F%1'").arg(i);
        const QString p = QString::fromLatin1(worked ? "'p%1'" : "'Q%1'").arg(i);
        readers << QStringLiteral("(%1)").arg(r);
        items << QStringLiteral("(%1, %2, %2, '0')").arg(p, r);
        loans << QStringLiteral("(%1, %2, '0000000001')").arg(p, r);
        fines << QStringLiteral("(%1, %2, 1, '%3')").arg(r, p, worked ? QStringLiteral("0") : QStringLiteral("1"));
        copies << QStringLiteral("(%1, 'B%2')").arg(p).arg(i);
    }
    execute("INSERT INTO reader (cert_id) VALUES " + readers.join(u','));
    execute("INSERT INTO item (prop_no, cert_id, preg_cert_id, book_lend_flag) VALUES " + items.join(u','));
    execute("INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES " + loans.join(u','));
    execute("INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, debt_deal_flag) VALUES " + fines.join(u','));
    execute("INSERT INTO indi_acct (prop_no, bar_code) VALUES " + copies.join(u','));
    db::Connection& conn = gOraDatabase->connection();
    // The server plans by the tables' statistics, as a library's database has them.
    if (conn.backend() == db::Backend::Postgres) {
        ASSERT_TRUE(conn.exec(QStringLiteral("ANALYZE reader, item, lend_lst, exceed_fine_lst, indi_acct")))
            << conn.lastError().toStdString();
    }

    // Each job reads the five tables whole at most twice; a row's statement reading one whole table
    // would read it n times at least.
    const qint64 limit = 2 * 5 * (n + others);
    struct Case
    {
        RepairJob job;
        const char* done; // a count that is n once the job has worked on every row
    };
    const Case cases[] = {
        { RepairJob::UpperCaseReaderIds,
            "SELECT count(*) FROM item WHERE cert_id LIKE 'R%' AND preg_cert_id LIKE 'R%'" },
        { RepairJob::SyncItemLendFlags, "SELECT count(*) FROM item WHERE book_lend_flag = '1' AND prop_no LIKE 'p%'" },
        { RepairJob::SyncReaderDebtFlags, "SELECT count(*) FROM reader WHERE debt_flag = 1" },
        { RepairJob::UpperCasePropNos, "SELECT count(*) FROM exceed_fine_lst WHERE prop_no LIKE 'P%'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.job));
        ScriptedMessages messages;
        WholeTableReads reads(conn);
        runJob(c.job);
        EXPECT_LE(reads.rows(), limit);
        EXPECT_EQ(scalar(QString::fromLatin1(c.done)), QString::number(n));
        tool.hide();
    }
    EXPECT_EQ(
        scalar("SELECT count(*) FROM lend_lst WHERE prop_no LIKE 'P%' AND cert_id LIKE 'R%'"), QString::number(n));
}

OSTREL_BOTH_BACKENDS(RepairJobsTest);
