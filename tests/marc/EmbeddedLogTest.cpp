// The embedded database hands a transaction's log pages to the file in one go. Another connection, one
// that opens the file through SQLite's own file layer as another program would, finds every record
// whole after each save; a log write that fails fails the save and keeps the database as it was.
#include "MarcStoreSupport.h"

#include "core/LibDb.h"
#include "marc/FieldEditing.h"
#include "marc/MarcFamily.h"
#include "marc/RecordSaving.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteFiles.h"

#include <QDir>

#include <sqlite3.h>

namespace {

class EmbeddedLogTest : public MarcStoreTest
{
protected:
    void SetUp() override
    {
        MarcStoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const db::ConnectInfo info = database->connectInfo();
        const QByteArray path = QDir(info.baseFolder).filePath(info.dsn).toUtf8();
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        program = dynamic_cast<db::SqliteConnection&>(gOraDatabase->connection()).handle();
    }
    void TearDown() override
    {
        db::FailLogWriteForTest(-1);
        sqlite3_close_v2(reader);
        MarcStoreTest::TearDown();
    }

    // The rows of a select through one connection, cells joined by "|".
    static QStringList rowsOf(sqlite3* db, const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QStringList out;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                cells << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            out << cells.join(u'|');
        }
        sqlite3_finalize(st);
        return out;
    }
    // Every stored header, and the data and index rows of the record given (all of them without one).
    static QStringList stored(sqlite3* db, const QString& recno = QString())
    {
        const MarcFamily& f = GetMarcFamily(0);
        const QString where
            = recno.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = '%2'").arg(f.recNoColumn, recno);
        QStringList out;
        for (const QString& table : { f.headerTable, f.dataTable, f.indexTable }) {
            const QString sql = QStringLiteral("SELECT * FROM ") + table + (table == f.headerTable ? QString() : where)
                + QStringLiteral(" ORDER BY rowid");
            const QStringList tableRows = rowsOf(db, sql);
            if (!recno.isEmpty()) {
                EXPECT_FALSE(tableRows.isEmpty()) << sql.toStdString();
            }
            out << table << tableRows;
        }
        return out;
    }
    static MarcRecord sample(int n)
    {
        return n % 2 ? fixtureRecord("usmarc.iso", (n / 2) % 2, 0, QStringLiteral("U"))
                     : fixtureRecord("cnmarc.iso", (n / 2) % 2, 0, QStringLiteral("C"));
    }

    sqlite3* reader = nullptr;
    sqlite3* program = nullptr;
};

} // namespace

TEST_P(EmbeddedLogTest, AnotherConnectionSeesEverySavedRecordWhole)
{
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        MarcRecord r = sample(n);
        ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
        EXPECT_EQ(stored(reader, r.recno), stored(program, r.recno));
        if (n % 3 == 0) { // saved again: its rows are deleted and written anew
            DeleteMarcField(r, n % 2 ? u"245" : u"200");
            ASSERT_EQ(SaveMarc(r, 0), 0) << reports.join(u'\n').toStdString();
            EXPECT_EQ(stored(reader, r.recno), stored(program, r.recno));
        }
    }
    // A transaction whose log is larger than what is collected before writing.
    ASSERT_EQ(
        sqlite3_exec(program,
            "BEGIN; CREATE TABLE bulk_rows (n INTEGER, t VARCHAR(2000)); "
            "INSERT INTO bulk_rows WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
            "SELECT n, hex(randomblob(600)) FROM c; COMMIT",
            nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(program);
    const QString bulk = QStringLiteral("SELECT n, t FROM bulk_rows ORDER BY n");
    EXPECT_EQ(rowsOf(reader, bulk), rowsOf(program, bulk));
    EXPECT_EQ(rowsOf(reader, QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
}

TEST_P(EmbeddedLogTest, AFailedLogWriteFailsTheSaveAndKeepsTheDatabase)
{
    if (!db::SqliteFileLayerInUse())
        GTEST_SKIP() << "the broken disk is played by the program's own file layer, left out in this run";
    MarcRecord first = sample(0);
    ASSERT_EQ(SaveMarc(first, 0), 0);
    const QStringList before = stored(reader);
    QStringList numbers { first.recno };
    // The first write is the commit that takes the number, the second the record's own.
    for (int writesBefore : { 0, 1 }) {
        SCOPED_TRACE(writesBefore);
        reports.clear();
        db::FailLogWriteForTest(writesBefore);
        MarcRecord r = sample(1);
        EXPECT_EQ(SaveMarc(r, 0), -1);
        EXPECT_EQ(reports.size(), 1);
        EXPECT_EQ(stored(reader), before);
        EXPECT_EQ(stored(program), before);
        if (writesBefore == 1) { // the number was taken before the record failed, and stays taken
            EXPECT_FALSE(r.recno.isEmpty());
            numbers << r.recno;
        }
    }
    db::FailLogWriteForTest(-1);

    MarcRecord next = sample(1);
    ASSERT_EQ(SaveMarc(next, 0), 0) << reports.join(u'\n').toStdString();
    EXPECT_FALSE(numbers.contains(next.recno));
    EXPECT_EQ(stored(reader, next.recno), stored(program, next.recno));
    EXPECT_EQ(rowsOf(reader, QStringLiteral("PRAGMA integrity_check")), QStringList { QStringLiteral("ok") });
}

INSTANTIATE_TEST_SUITE_P(
    Storage, EmbeddedLogTest, ::testing::Combine(::testing::Values(TestBackend::Sqlite), ::testing::Bool()), StoreName);
