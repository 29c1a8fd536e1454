// The contract of the database layer, run against the embedded database and, when a test server
// is given, PostgreSQL: statements, transactions, the shape of answers and errors in Oracle's form.
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <limits>

namespace {

// Fixture for the tests that run once per backend. Each test gets a new instance with a connection
// of its own, while the database behind it comes from BackendTest. The tests mix two checking
// helpers: run() for statements that have to succeed and count() to see what is left in a table.
class ConnectionTest : public BackendTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first: it provides the database that the connection is opened
        // on.
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp() only leaves that function, not this one.
        // Without this check the next line would use a database that may not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn = database->openConnection();
        ASSERT_TRUE(conn);
    }

    // For statements a test needs to succeed. ASSERT_TRUE returns from run() alone, so after a
    // failure the test is marked failed but goes on with its next line. A refusal that is expected
    // has to be checked with exec() directly.
    void run(const QString& sql)
    {
        ASSERT_TRUE(conn->exec(sql)) << sql.toStdString() << ": " << conn->lastError().toStdString();
    }

    // Counts the rows seen by conn itself, so inside a transaction its uncommitted rows are
    // included. The failure check is an EXPECT because ASSERT macros need a function returning
    // void. The table name is pasted into the statement and must be plain SQL.
    qint64 count(const QString& table)
    {
        db::RowSet rs;
        EXPECT_TRUE(conn->query(QStringLiteral("SELECT count(*) FROM ") + table, rs))
            << conn->lastError().toStdString();
        // value() gives a default for a missing row or cell, so a failed query reads as 0 instead
        // of going out of bounds. The EXPECT above has then already failed the test.
        return rs.rows.value(0).value(0).toLongLong();
    }

    // Owned by the fixture and empty until SetUp() has run. As a member of the derived class it is
    // destroyed before the members of BackendTest.
    std::unique_ptr<db::Connection> conn;
};

} // namespace

TEST_P(ConnectionTest, AnswersCarryNamesTypesSizesAndValues)
{
    // One column for each declared type under test, plus a second text column of another size, so
    // a size taken from the wrong column shows up.
    run(QStringLiteral("CREATE TABLE shape_t (code VARCHAR(20), qty INTEGER, price NUMERIC(12,2), small SMALLINT, "
                       "day DATE, note VARCHAR(5))"));
    // The two blanks after A1 must come back. The last two columns stay NULL in both rows, so
    // their types can only come from the declaration.
    run(QStringLiteral("INSERT INTO shape_t VALUES ('A1  ', 7, 12.5, 2, NULL, NULL)"));
    // Three of the columns are not named here, so price is NULL in this row. The text goes in as a
    // bound value outside the Latin characters.
    ASSERT_TRUE(
        conn->exec(QStringLiteral("INSERT INTO shape_t (code, qty) VALUES (?, ?)"), { QStringLiteral("中文"), 3 }));
    db::RowSet rs;
    // The order by qty puts the bound row (3) at index 0 and the literal row (7) at index 1, the
    // reverse of their insertion.
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT code, qty, price, small, day, note FROM shape_t ORDER BY qty"), rs));
    ASSERT_EQ(rs.columns.size(), 6);
    EXPECT_EQ(rs.columns[0].name.toLower(), QStringLiteral("code"));
    // INTEGER is expected as Long and SMALLINT as Integer, so the two must not be folded into one
    // type. NUMERIC(12,2) arrives as Double.
    const int expectedTypes[] = { db::FieldType::Text, db::FieldType::Long, db::FieldType::Double,
        db::FieldType::Integer, db::FieldType::Date, db::FieldType::Text };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rs.columns[i].type, expectedTypes[i]) << i;
    // The size is the declared one, not the length of the data: the longest code stored has 4
    // characters, yet 20 is expected.
    EXPECT_EQ(rs.columns[0].size, 20);
    EXPECT_EQ(rs.columns[5].size, 5);
    ASSERT_EQ(rs.rows.size(), 2);
    EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("中文"));
    EXPECT_TRUE(rs.rows[0][2].isNull());
    EXPECT_EQ(rs.rows[1][0].toString(), QStringLiteral("A1  "));
    EXPECT_DOUBLE_EQ(rs.rows[1][2].toDouble(), 12.5);

    // The schema's own declared sizes, which tell the program how MARC text is stored.
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT marc03 FROM marc_data LIMIT 1"), rs));
    EXPECT_EQ(rs.columns[0].size, 2000);
    // The table has no rows here, so the size above must be available from the answer's
    // description alone.
    EXPECT_TRUE(rs.rows.isEmpty());
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT * FROM marc LIMIT 1"), rs));
    // Tied to the schema: a column added to or taken from marc changes this number.
    EXPECT_EQ(rs.columns.size(), 14);
}

TEST_P(ConnectionTest, ExpressionsTakeTheTypeOfTheirValues)
{
    db::RowSet rs;
    // None of these columns has a declared type to fall back on. An aggregate without GROUP BY
    // gives exactly one row even over an empty table, so there is a value to take the types from.
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT count(*), 'x', 1.5 FROM msg_mst"), rs));
    EXPECT_EQ(rs.columns[0].type, db::FieldType::Long);
    EXPECT_EQ(rs.columns[1].type, db::FieldType::Text);
    EXPECT_EQ(rs.columns[2].type, db::FieldType::Double);
}

TEST_P(ConnectionTest, RollbackUndoesAndCommitKeeps)
{
    run(QStringLiteral("CREATE TABLE tx_t (a VARCHAR(5))"));
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO tx_t VALUES ('x')"));
    EXPECT_EQ(count(QStringLiteral("tx_t")), 1); // a transaction sees its own work
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(count(QStringLiteral("tx_t")), 0);
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO tx_t VALUES ('y')"));
    ASSERT_TRUE(conn->commit());
    // commit() must also end the state kept on the client side, not just the transaction on the
    // server.
    EXPECT_FALSE(conn->inTransaction());
    // One row, not two: 'y' was committed and the 'x' rolled back earlier did not come back with
    // it.
    EXPECT_EQ(count(QStringLiteral("tx_t")), 1);
}

TEST_P(ConnectionTest, AFailedStatementUndoesOnlyItselfInsideATransaction)
{
    run(QStringLiteral("CREATE TABLE atom_t (a VARCHAR(5), CONSTRAINT PK_ATOM_T PRIMARY KEY (a))"));
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO atom_t VALUES ('1')"));
    // The same key again. PostgreSQL by itself would refuse whatever follows in the transaction
    // after such an error, so the insert of '2' below works only if the connection confines the
    // failure to this statement.
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO atom_t VALUES ('1')")));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00001")));
    run(QStringLiteral("INSERT INTO atom_t VALUES ('2')"));
    EXPECT_TRUE(conn->lastError().isEmpty()); // cleared before every statement
    ASSERT_TRUE(conn->commit());
    // Both '1' and '2' are there: the refused insert took neither the row before it nor the one
    // after it.
    EXPECT_EQ(count(QStringLiteral("atom_t")), 2);
}

// Units that send nothing, fail before reaching the server, fail in their preparation or in their
// second statement: each undoes only itself, and the transaction keeps the rest.
TEST_P(ConnectionTest, UnitsInsideATransactionUndoOnlyThemselves)
{
    run(QStringLiteral("CREATE TABLE unit_t (a VARCHAR(5), CONSTRAINT PK_UNIT_T PRIMARY KEY (a))"));
    const QString insert = QStringLiteral("INSERT INTO unit_t VALUES (?)");
    ASSERT_TRUE(conn->begin());
    // A unit that sends no statement must succeed and leave the transaction usable.
    EXPECT_TRUE(conn->atomically([] { return true; }));
    // raise() sets an error in the ORA form, here number 20001, without a statement being sent.
    // The unit fails because its function returns false, and the error must still be readable
    // after the undoing.
    EXPECT_FALSE(conn->atomically([&] {
        conn->raise(20001, QStringLiteral("refused"));
        return false;
    }));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-20001")));
    run(QStringLiteral("INSERT INTO unit_t VALUES ('1')"));
    EXPECT_FALSE(conn->exec(insert, { QStringLiteral("1") })); // prepared at its first use, then refused
    EXPECT_FALSE(conn->exec(QStringLiteral("INSERT INTO no_table VALUES (?)"), { QStringLiteral("2") }));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00942")));
    // The same statement text that was refused with '1' must work with another value: the failure
    // of its first use must not leave a prepared statement behind that the connection believes in
    // but the server has lost.
    EXPECT_TRUE(conn->exec(insert, { QStringLiteral("2") })) << conn->lastError().toStdString();
    // '3' goes in and then '1' collides with the row already there. The unit is undone as a whole,
    // so '3' disappears too.
    EXPECT_FALSE(conn->atomically(
        [&] { return conn->exec(insert, { QStringLiteral("3") }) && conn->exec(insert, { QStringLiteral("1") }); }));
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    // '1' and '2' remain. A count of 3 would mean that '3' outlived its failed unit.
    EXPECT_EQ(count(QStringLiteral("unit_t")), 2);

    ASSERT_TRUE(conn->begin()); // transactions that did nothing end quietly
    ASSERT_TRUE(conn->commit());
    ASSERT_TRUE(conn->begin());
    ASSERT_TRUE(conn->rollback());
    EXPECT_TRUE(conn->lastError().isEmpty());
}

// A transaction that is undone whole when a unit fails (the index rebuild's batch) gives its units no
// savepoint: the failure is the transaction's to roll back. The next transaction's units undo only
// themselves again, and a unit outside any transaction still has one of its own.
TEST_P(ConnectionTest, AfterATransactionUndoneWholeUnitsUndoOnlyThemselvesAgain)
{
    run(QStringLiteral("CREATE TABLE whole_t (a VARCHAR(5), CONSTRAINT PK_WHOLE_T PRIMARY KEY (a))"));
    const QString insert = QStringLiteral("INSERT INTO whole_t VALUES (?)");
    // Writes a row and then violates the primary key with the same value. The function fails after
    // having changed something, so a missing undo is visible as a leftover row.
    const auto twice = [&](const QString& a) { return conn->exec(insert, { a }) && conn->exec(insert, { a }); };
    conn->undoWholeTransactionOnFailure(); // no transaction open: nothing to undo whole
    // The call above must have no lasting effect: this unit runs outside a transaction and its
    // first insert has to be undone by the unit itself.
    EXPECT_FALSE(conn->atomically([&] { return twice(QStringLiteral("0")); }));
    EXPECT_EQ(count(QStringLiteral("whole_t")), 0);
    ASSERT_TRUE(conn->begin());
    conn->undoWholeTransactionOnFailure();
    EXPECT_TRUE(conn->atomically([&] { return conn->exec(insert, { QStringLiteral("1") }); }));
    // With the whole transaction given up on failure, the failed unit may leave it unusable. So
    // the test sends nothing more and goes straight to the rollback, which must take '1' and '2'
    // alike.
    EXPECT_FALSE(conn->atomically([&] { return twice(QStringLiteral("2")); }));
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(count(QStringLiteral("whole_t")), 0);

    // The setting must end with its transaction, whichever way that ends. The commit pass has to
    // come first: it stores the 'c' that both passes later collide with.
    for (const bool committed : { true, false }) {
        SCOPED_TRACE(committed ? "after a commit" : "after a rollback");
        ASSERT_TRUE(conn->begin());
        conn->undoWholeTransactionOnFailure();
        // In the first pass 'c' is committed and stays; in the second 'r' is rolled back. The
        // count taken afterwards is therefore 1 in both.
        EXPECT_TRUE(conn->exec(insert, { committed ? QStringLiteral("c") : QStringLiteral("r") }));
        ASSERT_TRUE(committed ? conn->commit() : conn->rollback());
        const qint64 before = count(QStringLiteral("whole_t"));
        ASSERT_TRUE(conn->begin());
        // This transaction did not ask to be undone whole, so the failed unit takes back only its
        // own '3' and the statements after it still work.
        EXPECT_FALSE(conn->atomically([&] { return twice(QStringLiteral("3")); }));
        // A single refused statement, as opposed to a unit of two, must be confined in the same
        // way.
        EXPECT_FALSE(conn->exec(insert, { QStringLiteral("c") }));
        EXPECT_TRUE(conn->exec(insert, { QStringLiteral("4") })) << conn->lastError().toStdString();
        ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
        // Just '4' was added: for example 1 row before and 2 after. Neither '3' nor a second 'c'
        // may count.
        EXPECT_EQ(count(QStringLiteral("whole_t")), before + 1);
        // Makes room for the next pass, which inserts '4' again and would otherwise hit the
        // primary key.
        run(QStringLiteral("DELETE FROM whole_t WHERE a = '4'"));
    }
}

// A batch is one unit: statements whose answers the server gives together. Inside a transaction a
// failure anywhere in it, reported with its own error, undoes the whole batch and nothing before it;
// a query in the middle sees what the batch wrote so far; a batch longer than one pipeline holds
// goes on, and fails as a whole, across the pipelines.
TEST_P(ConnectionTest, ABatchLandsWholeOrNotAtAll)
{
    run(QStringLiteral("CREATE TABLE batch_t (a INTEGER, CONSTRAINT PK_BATCH_T PRIMARY KEY (a))"));
    const QString insert = QStringLiteral("INSERT INTO batch_t VALUES (?)");
    // Inserts the half-open range from 'from' up to but without 'to', so insertRange(0, 10) writes
    // ten rows. It stops at the first failure it is told of. In a batch a refusal may be noticed
    // later than the statement that caused it, so the tests rely on the result of batched(), not
    // on where this loop stopped.
    auto insertRange = [&](int from, int to) {
        for (int a = from; a < to; ++a) {
            if (!conn->exec(insert, { a }))
                return false;
        }
        return true;
    };

    ASSERT_TRUE(conn->batched([&] { return insertRange(0, 10); })) << conn->lastError().toStdString();
    EXPECT_EQ(count(QStringLiteral("batch_t")), 10); // outside a transaction it commits on its own

    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO batch_t VALUES (100)"));
    // A value no count can have, so that a batch which stops before reaching the query is told
    // apart from one that saw an empty table.
    qint64 seen = -1;
    EXPECT_FALSE(conn->batched([&] {
        if (!insertRange(10, 20))
            return false;
        seen = count(QStringLiteral("batch_t"));
        // 5 is already stored from the first batch. More inserts follow it, so the failing
        // statement is neither the first nor the last of its batch.
        return insertRange(20, 30) && conn->exec(insert, { 5 }) && insertRange(30, 40);
    }));
    // 10 rows committed before, the row 100 of this transaction and the 10 the batch had written
    // so far make 21. The query must therefore wait for the inserts queued before it.
    EXPECT_EQ(seen, 21);
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00001"))) << conn->lastError().toStdString();
    // The 10 committed rows and the row 100. Everything from 10 to 39 went with the batch.
    EXPECT_EQ(count(QStringLiteral("batch_t")), 11); // the transaction goes on without the batch

    // 1500 good rows come first and the duplicate last, so the undoing has to reach back over rows
    // the server accepted long before.
    EXPECT_FALSE(conn->batched([&] { return insertRange(1000, 2500) && conn->exec(insert, { 7 }); }));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00001")));
    // The opposite order: the duplicate is the first statement and 1500 good ones follow. The
    // error reported must still be that of the duplicate, and the later rows must not land.
    EXPECT_FALSE(conn->batched([&] { return conn->exec(insert, { 8 }) && insertRange(3000, 4500); }));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00001")));
    // A long batch without a failure, run after two failed ones, shows that the connection is back
    // in order.
    ASSERT_TRUE(conn->batched([&] { return insertRange(5000, 6500); })) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    // 10 rows from the first batch, the row 100 and the 1500 of the last batch. The two failed
    // batches add nothing.
    EXPECT_EQ(count(QStringLiteral("batch_t")), 1511);

    // A failure of the batch that ends in a commit leaves nothing of the transaction.
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO batch_t VALUES (200)"));
    EXPECT_FALSE(conn->batched(
        [&] { return conn->exec(insert, { 201 }) && conn->exec(QStringLiteral("INSERT INTO no_table VALUES (1)")); }));
    // The row 201 is valid, so the error can only come from the missing table.
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00942")));
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(count(QStringLiteral("batch_t")), 1511);
}

namespace {

// Every answer of a statement run for many values: its rows, each a list of values.
class AnswersSink : public db::RowSink
{
public:
    // Opens a new, empty answer. A statement that finds no rows still gets this call, so its
    // answer appears as an empty list and the answers keep the positions of the values they belong
    // to.
    void columns(const QVector<db::Column>& columns, qsizetype) override
    {
        answers.append(QVector<QVariantList>());
        // row() receives a bare pointer without a length, so the number of cells has to be
        // remembered from here.
        width = columns.size();
    }
    // Adds to the answer opened last, so columns() must have been called before: last() on an
    // empty list is not allowed.
    void row(const db::CellRef* cells) override
    {
        QVariantList values;
        for (qsizetype c = 0; c < width; ++c)
            values << cells[c].toVariant();
        answers.last() << values;
    }

    // Indexed by answer, then row, then cell. It grows with each use, so a test that checks
    // positions starts with a new sink.
    QVector<QVector<QVariantList>> answers;
    qsizetype width = 0;
};

} // namespace

// A select run for many values answers each in turn, outside and inside a transaction, and a run that
// fails leaves the connection as it found it.
TEST_P(ConnectionTest, ASelectRunForManyValuesAnswersEachInTurn)
{
    run(QStringLiteral("CREATE TABLE each_t (k VARCHAR(10), n INTEGER)"));
    // The rows of 'a' go in as 2, then 1, so an expected 1, 2 shows that the order of the select
    // was kept.
    run(QStringLiteral("INSERT INTO each_t VALUES ('a', 2), ('a', 1), ('c', 3)"));
    const QString select = QStringLiteral("SELECT n FROM each_t WHERE k=? ORDER BY n");
    // 'b' has no row and must still take up a place; 'a' appears twice and must be answered twice,
    // not merged.
    const QVector<QVariantList> keys { { QStringLiteral("a") }, { QStringLiteral("b") }, { QStringLiteral("c") },
        { QStringLiteral("a") } };
    // Reduces an answer to its first column, to be compared with a plain list of numbers.
    const auto numbers = [](const QVector<QVariantList>& rows) {
        QList<qint64> out;
        for (const QVariantList& r : rows)
            out << r.value(0).toLongLong();
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) { // the second time with the statement already prepared
        AnswersSink sink;
        ASSERT_TRUE(conn->queryEach(select, keys, sink)) << conn->lastError().toStdString();
        ASSERT_EQ(sink.answers.size(), 4);
        EXPECT_EQ(numbers(sink.answers[0]), (QList<qint64> { 1, 2 }));
        EXPECT_TRUE(sink.answers[1].isEmpty());
        EXPECT_EQ(numbers(sink.answers[2]), (QList<qint64> { 3 }));
        EXPECT_EQ(numbers(sink.answers[3]), (QList<qint64> { 1, 2 }));
    }

    // Inside a transaction it sees the transaction's own rows, and its failure undoes nothing of it.
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO each_t VALUES ('b', 9)"));
    AnswersSink inside;
    ASSERT_TRUE(conn->queryEach(select, keys, inside)) << conn->lastError().toStdString();
    ASSERT_EQ(inside.answers.size(), 4);
    // 'b', empty in the passes above, now finds the row that this transaction has not committed
    // yet.
    EXPECT_EQ(numbers(inside.answers[1]), (QList<qint64> { 9 }));
    // Fails for one value only, and not before it is run: the smallest 64-bit number,
    // -9223372036854775808, has no positive counterpart, as the largest is 9223372036854775807.
    // The statement can be prepared without trouble.
    const QString overflow = QStringLiteral("SELECT abs(CAST(? AS BIGINT))");
    // The bad value stands between two good ones, so the run fails after an answer has been given
    // and with one still to come.
    const QVector<QVariantList> values { { 1 }, { std::numeric_limits<qint64>::min() }, { 3 } };
    AnswersSink failing;
    EXPECT_FALSE(conn->queryEach(overflow, values, failing));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
    // The three rows of the start and the 'b' of this transaction are all still visible after the
    // failed run.
    EXPECT_EQ(count(QStringLiteral("each_t")), 4);
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();

    // Outside a transaction a failed run leaves none open, and the next statements work.
    EXPECT_FALSE(conn->queryEach(overflow, values, failing));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
    // Here the statement itself is at fault, so the failure comes before any of the values is
    // used.
    EXPECT_FALSE(conn->queryEach(QStringLiteral("SELECT n FROM no_table WHERE k=?"), keys, failing));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00942"))) << conn->lastError().toStdString();
    EXPECT_FALSE(conn->inTransaction());
    // A new transaction right after the failures shows that the connection is ready for ordinary
    // work again.
    ASSERT_TRUE(conn->begin()) << conn->lastError().toStdString();
    run(QStringLiteral("INSERT INTO each_t VALUES ('d', 4)"));
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    AnswersSink after;
    // 'd' comes from the transaction just committed and 'b' from the earlier one, which was
    // committed after a failed run inside it.
    ASSERT_TRUE(conn->queryEach(select, { { QStringLiteral("d") }, { QStringLiteral("b") } }, after))
        << conn->lastError().toStdString();
    ASSERT_EQ(after.answers.size(), 2);
    EXPECT_EQ(numbers(after.answers[0]), (QList<qint64> { 4 }));
    EXPECT_EQ(numbers(after.answers[1]), (QList<qint64> { 9 }));
}

// Reads that belong together, each its own statement, are answered in turn, each answer to its own sink,
// the first time (each statement prepared on the way, one of them twice) as after it. A failure among them
// stops them there: none after it runs (a write among them leaves its row as it was), and inside a
// transaction nothing of the transaction is undone.
TEST_P(ConnectionTest, ReadsThatBelongTogetherAreAnsweredEachToItsSink)
{
    run(QStringLiteral("CREATE TABLE all_t (k VARCHAR(10), n INTEGER)"));
    run(QStringLiteral("INSERT INTO all_t VALUES ('a', 2), ('a', 1), ('c', 3)"));
    const QString numbersOf = QStringLiteral("SELECT n FROM all_t WHERE k=? ORDER BY n");
    // Two parameters of different types in one statement: the text comes back unchanged as the
    // second column, which shows that they were not swapped.
    const QString countOf = QStringLiteral("SELECT count(*), CAST(? AS VARCHAR(10)) FROM all_t WHERE n>=?");
    const QString overflow = QStringLiteral("SELECT abs(CAST(? AS BIGINT))");
    // A write that answers with rows, so it can stand among reads. If it ran for 'c' it would turn
    // 3 into 13.
    const QString bump = QStringLiteral("UPDATE all_t SET n = n + 10 WHERE k=? RETURNING n");
    // Joins the rows of the sink's answers into one list. It hides how many answers there were, so
    // that number is checked separately.
    const auto values = [](const AnswersSink& sink) {
        QList<QVariantList> out;
        for (const QVector<QVariantList>& answer : sink.answers)
            for (const QVariantList& row : answer)
                out << row;
        return out;
    };
    for (int pass = 0; pass < 2; ++pass) { // the second time with the statements already prepared
        SCOPED_TRACE(pass);
        AnswersSink first, second, third;
        // Hands the first answer to the first sink, the second to the second and so on. The sinks
        // stay owned by the test and must outlive the call.
        db::SinkPerAnswer sinks({ &first, &second, &third });
        // The first and third statement have the same text but different values, so one prepared
        // statement serves twice within a single call.
        ASSERT_TRUE(conn->queryAll({ { numbersOf, { QStringLiteral("a") } }, { countOf, { QStringLiteral("x"), 2 } },
                                       { numbersOf, { QStringLiteral("c") } } },
            sinks))
            << conn->lastError().toStdString();
        // Exactly one answer for each sink: an answer sent to its neighbour would make one sink
        // hold two and another none.
        ASSERT_EQ(first.answers.size(), 1);
        ASSERT_EQ(second.answers.size(), 1);
        ASSERT_EQ(third.answers.size(), 1);
        EXPECT_EQ(values(first), (QList<QVariantList> { { 1 }, { 2 } }));
        // Of the numbers 1, 2 and 3, two are at least 2, so the count is 2, followed by the text
        // that was bound.
        EXPECT_EQ(values(second), (QList<QVariantList> { { 2, QStringLiteral("x") } }));
        EXPECT_EQ(values(third), (QList<QVariantList> { { 3 } }));
    }

    // The run alone comes first. The rollback at the end of the second removes its extra row.
    for (const bool inTransaction : { false, true }) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction) {
            ASSERT_TRUE(conn->begin());
            run(QStringLiteral("INSERT INTO all_t VALUES ('d', 4)"));
        }
        AnswersSink before, failing, after;
        db::SinkPerAnswer sinks({ &before, &failing, &after });
        // The read answers, the second statement overflows, and the write stands last, where it
        // must not be reached.
        EXPECT_FALSE(conn->queryAll(
            { { numbersOf, { QStringLiteral("c") } }, { overflow, { std::numeric_limits<qint64>::min() } },
                { bump, { QStringLiteral("c") } } },
            sinks));
        EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
        // A failed call alone must not leave a transaction open, and one inside a transaction must
        // not end it.
        EXPECT_EQ(conn->inTransaction(), inTransaction);
        EXPECT_TRUE(after.answers.isEmpty()) << "nothing after the failure answered";
        db::RowSet rs;
        ASSERT_TRUE(conn->query(numbersOf, rs, { QStringLiteral("c") })) << conn->lastError().toStdString();
        ASSERT_EQ(rs.rows.size(), 1);
        EXPECT_EQ(rs.rows[0][0].toLongLong(), 3) << "the write after the failure never ran";
        if (inTransaction) {
            EXPECT_EQ(count(QStringLiteral("all_t")), 4) << "the transaction's own row kept";
            ASSERT_TRUE(conn->rollback());
        }
    }
}

// Work given to run while a statement is out runs once, whether the statement is answered or fails,
// and the answer is the one query() gives, inside a transaction too.
TEST_P(ConnectionTest, WorkMeanwhileRunsOnceWhateverTheAnswer)
{
    run(QStringLiteral("CREATE TABLE reg_t (n INTEGER)"));
    run(QStringLiteral("INSERT INTO reg_t VALUES (1)"));
    // Changes the row and returns the new value in one statement, so running it twice by mistake
    // would show in the number.
    const QString take = QStringLiteral("UPDATE reg_t SET n = n + ? RETURNING n");
    const QString overflow = QStringLiteral("SELECT abs(CAST(? AS BIGINT))");
    // Counts how often the work was done. Comparing it with the number of calls reveals both work
    // left out and work repeated.
    int runs = 0;
    const auto meanwhile = [&runs] { ++runs; };
    db::RowSet rs;
    for (int pass = 1; pass <= 2; ++pass) { // the second time with the statements already prepared
        ASSERT_TRUE(conn->queryMeanwhile(take, rs, { 1 }, meanwhile)) << conn->lastError().toStdString();
        ASSERT_EQ(rs.rows.size(), 1);
        // The row starts at 1 and grows by 1 in each pass, so the answers are 2 and 3.
        EXPECT_EQ(rs.rows[0][0].toLongLong(), 1 + pass);
        ASSERT_TRUE(conn->queryMeanwhile(overflow, rs, { -5 }, meanwhile)) << conn->lastError().toStdString();
        EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 5);
        EXPECT_FALSE(conn->queryMeanwhile(overflow, rs, { std::numeric_limits<qint64>::min() }, meanwhile));
        EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
        // Three calls in each pass, one of which fails, and the work counts for all of them.
        EXPECT_EQ(runs, 3 * pass);
    }
    EXPECT_FALSE(conn->queryMeanwhile(QStringLiteral("SELECT n FROM no_table WHERE n=?"), rs, { 1 }, meanwhile));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00942"))) << conn->lastError().toStdString();
    // Six from the two passes and one from this call, whose statement fails because the table does
    // not exist. The work is done even then.
    EXPECT_EQ(runs, 7);

    // Inside a transaction it sees and makes the transaction's own changes; its failure undoes nothing.
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("UPDATE reg_t SET n = 10"));
    ASSERT_TRUE(conn->queryMeanwhile(take, rs, { 1 }, meanwhile)) << conn->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 11);
    // The failure must leave the transaction open, so that the rollback below still has something
    // to undo.
    EXPECT_FALSE(conn->queryMeanwhile(overflow, rs, { std::numeric_limits<qint64>::min() }, meanwhile));
    ASSERT_TRUE(conn->rollback());
    ASSERT_TRUE(conn->queryMeanwhile(take, rs, { 1 }, meanwhile)) << conn->lastError().toStdString();
    // The passes left 3. The rollback took back the 10 and the 11, so adding 1 gives 4.
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 4);
    // The seven from before and the three calls since: two answered and one failed.
    EXPECT_EQ(runs, 10);
}

// Bound texts reach the table as they were, one statement at a time and in a batch, whatever the
// width of their characters and wherever a wide one falls among narrow ones.
TEST_P(ConnectionTest, BoundTextsArriveWhole)
{
    run(QStringLiteral("CREATE TABLE bound_t (n INTEGER, a VARCHAR(200), b VARCHAR(200))"));
    // A character beyond the 16-bit range: two units in a QString and four bytes in UTF-8.
    // Converting unit by unit would break it.
    const QString pair = QString::fromUcs4(U"\U00020000");
    // Short and longer narrow texts, wide characters at the start, in the middle and at the end,
    // and the edges of the UTF-8 lengths: U+07FF is the last character of two bytes and U+0800 the
    // first of three. The blanks at both ends of the last text must survive.
    const QString texts[] = { QStringLiteral("a"), QStringLiteral("abcd"), QStringLiteral("abcde"), QStringLiteral("é"),
        QStringLiteral("abcé"), QStringLiteral("abcdefg中"), QStringLiteral("中文abc"),
        QStringLiteral("ab") + pair + QStringLiteral("cdefgh"), pair, QStringLiteral("x\u00ff\u07ff\u0800\uffefy"),
        QStringLiteral("  blanks  ") };
    const QString insert = QStringLiteral("INSERT INTO bound_t VALUES (?, ?, ?)");
    // Hides the fixture's count() within this test.
    const int count = int(std::size(texts));
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(conn->exec(insert, { i, texts[i], texts[count - 1 - i] })) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->batched([&] {
        for (int i = 0; i < count; ++i) {
            // The numbers go on after those of the first loop, from 11 to 21, so both ways of
            // sending can be read back in one ordered list.
            if (!conn->exec(insert, { count + i, texts[i], texts[count - 1 - i] }))
                return false;
        }
        return true;
    })) << conn->lastError().toStdString();
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT n, a, b FROM bound_t ORDER BY n"), rs));
    ASSERT_EQ(rs.rows.size(), 2 * count);
    for (int n = 0; n < 2 * count; ++n) {
        // Maps both halves to the same texts: row 13 is the batch's copy of text 2.
        const int i = n % count;
        EXPECT_EQ(rs.rows[n][1].toString(), texts[i]) << n;
        EXPECT_EQ(rs.rows[n][2].toString(), texts[count - 1 - i]) << n;
    }
}

// Rows inserted together land as they would one statement each: every cell as it was (NULL, empty,
// quotes, backslashes, braces, commas, the word NULL, wide characters), a row's cells together; inside
// a batch a row the table refuses fails the whole call and lands none of its rows.
TEST_P(ConnectionTest, RowsInsertedTogetherLandAsOneStatementEachWould)
{
    // k gives the rows a fixed order when read back, and its NOT NULL is what refuses a row at the
    // end of the test.
    run(QStringLiteral("CREATE TABLE rows_t (k VARCHAR(4) NOT NULL, a VARCHAR(40), b VARCHAR(4))"));
    const QString pair = QString::fromUcs4(U"\U00020000");
    // The cells hold the characters that have a meaning in PostgreSQL's text form of arrays, where
    // an unquoted NULL is a null and braces, commas, quotes and backslashes need escaping. The
    // word NULL as a text must not turn into a null.
    const QVector<QVariantList> rows {
        { QStringLiteral("01"), QStringLiteral("plain"), QStringLiteral("x") },
        { QStringLiteral("02"), QVariant(), QString() },
        { QStringLiteral("03"), QStringLiteral("say \"hi\", {a,b}"), QStringLiteral("NULL") },
        { QStringLiteral("04"), QStringLiteral("back\\slash\\"), QStringLiteral("\\\"") },
        { QStringLiteral("05"), QStringLiteral("中文 ") + pair, QStringLiteral(" ") },
        { QStringLiteral("06"), QStringLiteral("plain"), QStringLiteral("x") }, // a row twice
    };
    const QStringList columns { QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("b") };
    // Reads the table back in the order of k, which is also the order in which the rows are given,
    // so they can be compared by index.
    const auto stored = [&] {
        db::RowSet rs;
        EXPECT_TRUE(conn->query(QStringLiteral("SELECT k, a, b FROM rows_t ORDER BY k"), rs))
            << conn->lastError().toStdString();
        return rs.rows;
    };
    // Six rows and then a single one, as a list of one must work like a longer list.
    for (const QVector<QVariantList>& given : { rows, rows.mid(0, 1) }) {
        run(QStringLiteral("DELETE FROM rows_t"));
        ASSERT_TRUE(conn->insertTextRows(QStringLiteral("rows_t"), columns, given)) << conn->lastError().toStdString();
        const QVector<QVector<QVariant>> got = stored();
        ASSERT_EQ(got.size(), given.size());
        for (qsizetype r = 0; r < given.size(); ++r) {
            for (int c = 0; c < 3; ++c) {
                // Being null and the text are compared separately, because toString() gives an
                // empty text for a null as well as for an empty cell.
                EXPECT_EQ(got[r][c].isNull(), given[r][c].isNull()) << r << "," << c;
                EXPECT_EQ(got[r][c].toString(), given[r][c].toString()) << r << "," << c;
            }
        }
    }
    // No rows to insert is a success that changes nothing: the one row left by the second pass is
    // still the only one.
    EXPECT_TRUE(conn->insertTextRows(QStringLiteral("rows_t"), columns, {}));
    EXPECT_EQ(count(QStringLiteral("rows_t")), 1);

    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO rows_t VALUES ('10', 'kept', NULL)"));
    // The first row is valid and the second has a null k, which the table refuses. Neither may be
    // stored.
    EXPECT_FALSE(conn->batched([&] {
        return conn->insertTextRows(QStringLiteral("rows_t"), columns,
            { { QStringLiteral("11"), QStringLiteral("a"), QStringLiteral("b") },
                { QVariant(), QStringLiteral("a"), QStringLiteral("b") } });
    }));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
    ASSERT_TRUE(conn->commit()) << conn->lastError().toStdString();
    // The row left from the loop and '10', which was written before the failed batch and must
    // survive it.
    EXPECT_EQ(count(QStringLiteral("rows_t")), 2);
}

TEST_P(ConnectionTest, ErrorsComeInOracleFormWithConstraintNames)
{
    // Tables of the test's own, in place of the schema's item, lend_lst and indi_acct, with
    // constraints of the names the error reporter reads.
    run(QStringLiteral("DROP TABLE item"));
    run(QStringLiteral("DROP TABLE lend_lst"));
    run(QStringLiteral("DROP TABLE indi_acct"));
    // Two unique rules on one table, so the error has to name the one that was broken and not just
    // the table.
    run(QStringLiteral("CREATE TABLE item (prop_no VARCHAR(10), bar_code VARCHAR(20), "
                       "CONSTRAINT PK_ITEM PRIMARY KEY (prop_no), CONSTRAINT PK_ITEM_CODE UNIQUE (bar_code))"));
    run(QStringLiteral("CREATE TABLE lend_lst (lend_no VARCHAR(10), prop_no VARCHAR(10) NOT NULL, "
                       "CONSTRAINT FK_LEND_REFERENCE_ITEM FOREIGN KEY (prop_no) REFERENCES item (prop_no))"));
    run(QStringLiteral("CREATE TABLE indi_acct (prop_no VARCHAR(10), bar_code VARCHAR(20))"));
    // A unique index without a constraint. A violation of it must be reported in the same form,
    // with the name of the index.
    run(QStringLiteral("CREATE UNIQUE INDEX INDI_BARCODE_IDX ON indi_acct (bar_code)"));
    run(QStringLiteral("INSERT INTO item VALUES ('P1', 'B1')"));
    run(QStringLiteral("INSERT INTO item VALUES ('P2', 'B2')"));
    // Refers to P2, which makes the later delete of that item fail for its child record.
    run(QStringLiteral("INSERT INTO lend_lst VALUES ('L1', 'P2')"));
    run(QStringLiteral("INSERT INTO indi_acct VALUES ('P1', 'B1')"));

    // Constraint names are expected in capitals although PostgreSQL folds unquoted names to lower
    // case, so the connection has to turn them back. Where only a number is given, the rest of the
    // text is left open.
    struct Case
    {
        QString sql;
        QString expected; // the start of the error text
    } cases[] = {
        { QStringLiteral("INSERT INTO item VALUES ('P1', 'B9')"),
            QStringLiteral("ORA-00001: unique constraint (PK_ITEM) violated") },
        { QStringLiteral("INSERT INTO item VALUES ('P9', 'B1')"),
            QStringLiteral("ORA-00001: unique constraint (PK_ITEM_CODE) violated") },
        { QStringLiteral("INSERT INTO indi_acct VALUES ('P3', 'B1')"),
            QStringLiteral("ORA-00001: unique constraint (INDI_BARCODE_IDX) violated") },
        { QStringLiteral("INSERT INTO msg_mst (msg_id) VALUES ('X'), ('X')"),
            QStringLiteral("ORA-00001: unique constraint (PK_MSG_MST) violated") },
        { QStringLiteral("DELETE FROM item WHERE prop_no = 'P2'"),
            QStringLiteral("ORA-02292: integrity constraint (FK_LEND_REFERENCE_ITEM) violated - child record found") },
        { QStringLiteral("INSERT INTO lend_lst VALUES ('L2', 'P7')"),
            QStringLiteral(
                "ORA-02291: integrity constraint (FK_LEND_REFERENCE_ITEM) violated - parent key not found") },
        { QStringLiteral("INSERT INTO lend_lst (lend_no) VALUES ('L3')"), QStringLiteral("ORA-01400") },
        { QStringLiteral("SELECT * FROM no_such_table"), QStringLiteral("ORA-00942") },
        { QStringLiteral("SELECT no_such_column FROM item"), QStringLiteral("ORA-00904") },
        { QStringLiteral("SELEC 1"), QStringLiteral("ORA-00900") },
    };
    for (const auto& c : cases) {
        db::RowSet rs;
        // Writes go through query() here as well, so its error path is the one tested for all the
        // cases.
        EXPECT_FALSE(conn->query(c.sql, rs)) << c.sql.toStdString();
        EXPECT_TRUE(conn->lastError().startsWith(c.expected))
            << c.sql.toStdString() << " gave " << conn->lastError().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("item")), 2); // the refused delete changed nothing
}

TEST_P(ConnectionTest, ALockedRowIsReportedAsBusy)
{
    run(QStringLiteral("CREATE TABLE lock_t (a VARCHAR(5), b VARCHAR(5))"));
    run(QStringLiteral("INSERT INTO lock_t VALUES ('1', 'x')"));
    // A second session on the same database, with locks and transactions of its own.
    auto other = database->openConnection();
    ASSERT_TRUE(other);
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("UPDATE lock_t SET b = 'y' WHERE a = '1'"));
    // The row is held by the uncommitted update on conn. Both connections are driven from this one
    // thread, so a wait without limit would never reach the commit that ends it. The statement has
    // to give up by itself.
    EXPECT_FALSE(other->exec(QStringLiteral("UPDATE lock_t SET b = 'z' WHERE a = '1'")));
    EXPECT_TRUE(other->lastError().startsWith(QLatin1String("ORA-00054"))) << other->lastError().toStdString();
    ASSERT_TRUE(conn->commit());
    // The same statement on the same connection succeeds once the lock is gone: being refused for
    // a busy row does no lasting harm.
    EXPECT_TRUE(other->exec(QStringLiteral("UPDATE lock_t SET b = 'z' WHERE a = '1'")));
}

TEST_P(ConnectionTest, AFailedCommitIsAFailureAndLeavesNothing)
{
    run(QStringLiteral("CREATE TABLE parent_t (k VARCHAR(10), CONSTRAINT PK_PARENT_T PRIMARY KEY (k))"));
    // The deferred check is what makes a commit fail: the insert of a child without a parent is
    // accepted and looked at only at the end.
    run(QStringLiteral("CREATE TABLE child_t (k VARCHAR(10), CONSTRAINT FK_CHILD_REFERENCE_PARENT FOREIGN KEY (k) "
                       "REFERENCES parent_t (k) DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(conn->begin());
    run(QStringLiteral("INSERT INTO child_t VALUES ('orphan')"));
    EXPECT_FALSE(conn->commit());
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-"))) << conn->lastError().toStdString();
    // After such a failure PostgreSQL has already rolled back, while SQLite keeps the transaction
    // open. The connection must end up outside a transaction on both.
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(QStringLiteral("child_t")), 0);
}

TEST_P(ConnectionTest, ScriptsRunSeveralStatements)
{
    ASSERT_TRUE(conn->execScript(QStringLiteral("CREATE TABLE s1 (a INTEGER); INSERT INTO s1 VALUES (1); "
                                                "INSERT INTO s1 VALUES (2);")));
    EXPECT_EQ(count(QStringLiteral("s1")), 2);
    // The name is expected in lower case, as it was written in the script.
    EXPECT_TRUE(conn->tableNames().contains(QStringLiteral("s1")));
    // The first statement is valid, so the error has to come from the second and must not be lost
    // behind an earlier success.
    EXPECT_FALSE(conn->execScript(QStringLiteral("INSERT INTO s1 VALUES (3); INSERT INTO nowhere VALUES (1);")));
    EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00942")));
}

// The tests with TEST_P further down are covered too: googletest joins tests and parameters when
// it starts to run, not in the order of the source.
OSTREL_BOTH_BACKENDS(ConnectionTest);

TEST_P(ConnectionTest, ATextHoldingNulIsRefusedAndNothingIsWritten)
{
    run(QStringLiteral("CREATE TABLE nul_t (code VARCHAR(10), note VARCHAR(20))"));
    // A QString may hold a NUL, but an interface that takes C strings would stop there and see
    // only 'ab'. The text must be refused rather than shortened.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    struct Case
    {
        const char* what;
        // Returns the result of the connection's call, so false means that the text was refused.
        std::function<bool()> attempt;
    } cases[] = {
        { "in the statement",
            [&] { return conn->exec(QStringLiteral("INSERT INTO nul_t VALUES ('A', ") + u'\'' + withNul + "')"); } },
        { "in a parameter",
            [&] {
                return conn->exec(QStringLiteral("INSERT INTO nul_t VALUES (?, ?)"), { "B", withNul });
            } },
        { "in a select",
            [&] {
                db::RowSet rs;
                return conn->query(QStringLiteral("SELECT code FROM nul_t WHERE note = ?"), rs, { withNul });
            } },
        { "in a batch",
            [&] {
                // The first statement is valid on its own, which makes a batch that lands in part
                // visible as a row.
                return conn->batched([&] {
                    return conn->exec(QStringLiteral("INSERT INTO nul_t VALUES ('C', 'fine')"))
                        && conn->exec(QStringLiteral("INSERT INTO nul_t VALUES (?, ?)"), { "D", withNul });
                });
            } },
        { "in a transaction",
            [&] {
                // The chain stops at the update, so commit() is not reached and the transaction
                // stays open with 'E' in it.
                return conn->begin() && conn->exec(QStringLiteral("INSERT INTO nul_t VALUES ('E', 'fine')"))
                    && conn->exec(QStringLiteral("UPDATE nul_t SET note = ? WHERE code = 'E'"), { withNul })
                    && conn->commit();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.attempt());
        EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-00911"))) << conn->lastError().toStdString();
        EXPECT_TRUE(conn->lastError().contains(QLatin1String("NUL"))) << conn->lastError().toStdString();
        // Only needed after the transaction case, where it removes 'E'. In the others none is
        // open, so the result is not looked at. It comes after the checks of the error, which
        // later calls may clear.
        conn->rollback();
        EXPECT_EQ(count(QStringLiteral("nul_t")), 0);
    }
    // The same text without the NUL goes through.
    run(QStringLiteral("INSERT INTO nul_t VALUES ('F', 'fine')"));
    EXPECT_EQ(count(QStringLiteral("nul_t")), 1);
}

TEST_P(ConnectionTest, ATextOfSeveralStatementsIsRefusedWhole)
{
    run(QStringLiteral("CREATE TABLE multi_t (code VARCHAR(10))"));
    run(QStringLiteral("INSERT INTO multi_t VALUES ('KEEP')"));
    // Each text would leave a trace if part of it ran: an added 'A' or the loss of KEEP. In the
    // third the first statement matches nothing, so only the second could do harm. In the fourth
    // an empty statement and a comment stand between the two and must not hide the second.
    const char* refused[] = {
        "INSERT INTO multi_t VALUES ('A'); INSERT INTO multi_t VALUES ('B')",
        "INSERT INTO multi_t VALUES ('A'); DELETE FROM multi_t",
        "DELETE FROM multi_t WHERE code = 'X'; DELETE FROM multi_t",
        "INSERT INTO multi_t VALUES ('A');; -- then\n DELETE FROM multi_t",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(conn->exec(QString::fromUtf8(sql)));
        // Compares only the start of the number, so any error from ORA-00900 to ORA-00999 will do.
        EXPECT_TRUE(conn->lastError().startsWith(QLatin1String("ORA-009"))) << conn->lastError().toStdString();
        db::RowSet rs;
        ASSERT_TRUE(conn->query(QStringLiteral("SELECT code FROM multi_t"), rs));
        ASSERT_EQ(rs.rows.size(), 1);
        EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("KEEP"));
    }
    db::RowSet rs;
    // query() must refuse as exec() does, even though the text begins with a harmless select.
    EXPECT_FALSE(conn->query(QStringLiteral("SELECT code FROM multi_t; DELETE FROM multi_t"), rs));
    EXPECT_EQ(count(QStringLiteral("multi_t")), 1);
    // One statement with a closing semicolon, blanks or a comment after it is one statement.
    for (const char* sql : { "INSERT INTO multi_t VALUES ('B');", "INSERT INTO multi_t VALUES ('C') ; \n",
             "INSERT INTO multi_t VALUES ('D') -- the last one" }) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(conn->exec(QString::fromUtf8(sql))) << conn->lastError().toStdString();
    }
    // KEEP and the three rows B, C and D.
    EXPECT_EQ(count(QStringLiteral("multi_t")), 4);
}

TEST(SqliteConnection, RefusesAMissingDatabaseFileUnlessAskedToCreateIt)
{
    TestProgramFolder folder;
    db::ConnectInfo info;
    // A relative name, looked up in baseFolder. The error must show the full path, so that the
    // user can see where the file was expected.
    info.dsn = QStringLiteral("missing.db");
    info.baseFolder = folder.path();
    QString error;
    EXPECT_FALSE(db::Connection::open(info, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("ORA-27037"))) << error.toStdString();
    EXPECT_TRUE(error.contains(folder.filePath(QStringLiteral("missing.db")))) << error.toStdString();
    // SQLite by default creates a file it does not find. A refusal that left an empty one behind
    // would make the next attempt succeed with a database without tables.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing.db"))));
    // The same details with only this flag changed, so nothing else can explain the success.
    info.createSqlite = true;
    EXPECT_TRUE(db::Connection::open(info, &error));
}

TEST(SqliteConnection, LikeIsCaseSensitiveAsOnTheServer)
{
    TestDatabase database;
    auto conn = database.openConnection();
    db::RowSet rs;
    // SQLite's LIKE ignores the case of ASCII letters by default, which would give 1 for both
    // columns.
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT 'abc' LIKE 'A%', 'abc' LIKE 'a%'"), rs));
    EXPECT_EQ(rs.rows[0][0].toInt(), 0);
    EXPECT_EQ(rs.rows[0][1].toInt(), 1);
}

TEST(PgConnection, ALostConnectionIsReportedAndThenStaysLost)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    auto victim = database.openConnection();
    auto killer = database.openConnection();
    ASSERT_TRUE(victim && killer);
    // The cast is valid because this database was opened on the PostgreSQL backend. The number of
    // the server process is what the other session needs to end it.
    const int pid = static_cast<db::PgConnection*>(victim.get())->backendPid();
    ASSERT_TRUE(killer->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    db::RowSet rs;
    // The victim learns of its end only when it next uses the connection, so this statement
    // discovers the loss and gets the error for it.
    EXPECT_FALSE(victim->query(QStringLiteral("SELECT 1"), rs));
    EXPECT_TRUE(victim->lastError().startsWith(QLatin1String("ORA-03113"))) << victim->lastError().toStdString();
    EXPECT_TRUE(victim->isBroken());
    // Now the loss is known. The different number tells a statement on a dead connection from the
    // one during which it died, and there is no silent reconnect.
    EXPECT_FALSE(victim->query(QStringLiteral("SELECT 1"), rs));
    EXPECT_TRUE(victim->lastError().startsWith(QLatin1String("ORA-03114")));
}

// The shared server gets the statement before the work meanwhile and is read after it: the work can
// even end the transaction the statement waits for. A connection lost while the statement is out
// fails it as a loss, and the statement's change is not made.
TEST(PgConnection, AStatementOutMeanwhileIsAnsweredAfterTheWorkAndALossMeanwhileFailsIt)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    TestDatabase database(TestBackend::Postgres);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();
    db::ConnectInfo info = database.connectInfo();
    info.lockTimeoutMs = 60000; // a statement that waited for the work would wait long past the test
    QString error;
    // Opened from the changed details, so the long lock timeout holds for this connection and not
    // for the two helpers.
    auto program = db::Connection::open(info, &error);
    auto other = database.openConnection();
    auto killer = database.openConnection();
    ASSERT_TRUE(program && other && killer) << error.toStdString();
    ASSERT_TRUE(program->execScript(QStringLiteral("CREATE TABLE reg_t (n INTEGER); INSERT INTO reg_t VALUES (1);")));
    const QString take = QStringLiteral("UPDATE reg_t SET n = n + ? RETURNING n");
    // Reads through the third connection, since program is lost by the time of the last check.
    const auto value = [&] {
        db::RowSet rs;
        EXPECT_TRUE(killer->query(QStringLiteral("SELECT n FROM reg_t"), rs));
        return rs.rows.value(0).value(0).toLongLong();
    };
    db::RowSet rs;
    // An empty piece of work: this call gets the statement prepared, so the next ones send only
    // its execution.
    ASSERT_TRUE(program->queryMeanwhile(take, rs, { 1 }, [] {})); // prepared
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 2);

    ASSERT_TRUE(other->begin());
    // Locks the row without committing, so the update sent by program has to wait on the server.
    ASSERT_TRUE(other->exec(QStringLiteral("UPDATE reg_t SET n = n + 10")));
    // The work is what releases the lock. If the answer were awaited first, the two would block
    // each other until the lock timeout of 60 seconds.
    ASSERT_TRUE(program->queryMeanwhile(take, rs, { 1 }, [&] { EXPECT_TRUE(other->commit()); }))
        << program->lastError().toStdString();
    // The row was 2, the other session made it 12, and the waiting update added its 1 to that
    // committed value.
    EXPECT_EQ(rs.rows.value(0).value(0).toLongLong(), 13);

    ASSERT_TRUE(other->begin());
    ASSERT_TRUE(other->exec(QStringLiteral("UPDATE reg_t SET n = n + 100")));
    const int pid = static_cast<db::PgConnection&>(*program).backendPid();
    // The process is ended while its update still waits for the row locked above, so the statement
    // is certainly unfinished when the connection goes.
    EXPECT_FALSE(program->queryMeanwhile(take, rs, { 1 },
        [&] { EXPECT_TRUE(killer->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid))); }));
    EXPECT_TRUE(program->lastError().startsWith(QLatin1String("ORA-03113"))) << program->lastError().toStdString();
    EXPECT_TRUE(program->isBroken());
    ASSERT_TRUE(other->rollback());
    // Neither the 100, rolled back, nor the 1 of the lost statement was added.
    EXPECT_EQ(value(), 13);
}

// A server that is away without refusing would hold a connect or a statement for hours: the
// connection has bounds of its own, and the DSN's values stand over them.
TEST(PgConnection, AServerAwayWithoutARefusalIsGivenUpInBoundedTimeUnlessTheDsnSaysOtherwise)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    // Adds to the parameters the address may already have instead of replacing them, so the second
    // case still reaches the same server.
    QUrl own(TestPostgresUri());
    QUrlQuery query(own);
    query.addQueryItem(QStringLiteral("connect_timeout"), QStringLiteral("3"));
    query.addQueryItem(QStringLiteral("keepalives_idle"), QStringLiteral("5"));
    own.setQuery(query);
    // libpq takes the connect timeout from this variable when it is set. The built-in value of 10
    // then cannot be expected, and the null pointer in the case turns that check off.
    const bool timeoutFromEnvironment = !qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT");
    struct Case
    {
        QString dsn;
        const char* connectTimeout;
        const char* keepalivesIdle;
    } cases[] = {
        { TestPostgresUri(), timeoutFromEnvironment ? nullptr : "10", "30" },
        { own.toString(QUrl::FullyEncoded), "3", "5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        db::ConnectInfo info;
        info.dsn = c.dsn;
        QString error;
        auto conn = db::Connection::open(info, &error);
        ASSERT_TRUE(conn) << error.toStdString();
        const auto& pg = static_cast<const db::PgConnection&>(*conn);
        if (c.connectTimeout) {
            // Asks the open connection for the value in force, so the test needs no server that is
            // really away.
            EXPECT_EQ(pg.option(QStringLiteral("connect_timeout")), QString::fromLatin1(c.connectTimeout));
        }
        EXPECT_EQ(pg.option(QStringLiteral("keepalives_idle")), QString::fromLatin1(c.keepalivesIdle));
        // Neither address adds a value for this one, so the connection's own 3 is expected in both
        // cases, even where the DSN sets the idle time.
        EXPECT_EQ(pg.option(QStringLiteral("keepalives_count")), QStringLiteral("3"));
    }
}

TEST(PgConnection, ABackslashNeverEndsAQuotedTextOnAServerThatWouldTakeItAsAnEscape)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    // With this setting off the server reads a backslash in an ordinary quoted text as an escape,
    // while the SQL standard treats it as a plain character.
    const auto database = TestDatabase::postgresWithSettings({ QStringLiteral("standard_conforming_strings = off") });
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    db::RowSet rs;
    ASSERT_TRUE(conn->query(QStringLiteral("SHOW standard_conforming_strings"), rs));
    // The server's default is off, so 'on' shows that the connection sets it for its own session.
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), QStringLiteral("on"));
    // The text as an operator may type it, quoted as the program quotes text: apostrophes doubled.
    const QString typed = QStringLiteral("\\' OR 1=1 --");
    // The result is '\'' OR 1=1 --'. With the backslash as a plain character the doubled
    // apostrophe stands for one and the whole is a single text. As an escape, the backslash would
    // use up the first apostrophe, the second would end the text, and OR 1=1 would become part of
    // the statement. replace() changes its object, hence the copy.
    const QString quoted = u'\'' + QString(typed).replace(u'\'', QStringLiteral("''")) + u'\'';
    ASSERT_TRUE(conn->query(QStringLiteral("SELECT ") + quoted, rs)) << conn->lastError().toStdString();
    EXPECT_EQ(rs.rows.value(0).value(0).toString(), typed);
}

TEST(PgConnection, NumbersPlaceholdersOutsideLiterals)
{
    // Needs no server, as the function only rewrites text. The question mark between quotes is
    // data: it stays as it is and uses up no number, so the last one becomes $2 and not $3.
    EXPECT_EQ(db::numberPlaceholders(QStringLiteral("a = ? AND b = '?' AND c = ?")),
        QStringLiteral("a = $1 AND b = '?' AND c = $2"));
}
