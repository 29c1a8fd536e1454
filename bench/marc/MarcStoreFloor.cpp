/*
 * Measures how fast the database can take the stored bibliographic rows back. RewriteFloorRows
 * copies the three tables aside, picks the writer that matches the open connection, and lets
 * rewrite loop over chunks: ScratchCopy reads one back, SqliteFloor or PgFloor writes it, and the
 * times are added to the FloorRun. Both writers offer the same start and write, which is all the
 * template asks of them. The copy must exist before start runs, because start empties the real
 * tables and the copy is then the source of the rows. Reading and writing share one connection, so
 * a writer has to leave it idle between chunks.
 */
#include "MarcStoreFloor.h"

#include "BenchSupport.h"
#include "core/LibDb.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <tuple>

namespace {

// The returned number is thrown away, as the copied rows carry their stored numbers. RETURNING
// makes this update yield a row, so both writers must accept rows as well as plain completion.
const char* const kNumber = "UPDATE marc_number SET marc_number = marc_number + 1 RETURNING marc_number";

// For columns a and b of marc this gives "INSERT INTO marc (a,b) VALUES (?,?)", or "($1,$2)" with
// dollars. The values are later bound by position, so the columns must stand in the order of the
// values in a FloorRow.
QByteArray insertText(const char* table, const QVector<QByteArray>& columns, bool dollars)
{
    QByteArray sql = QByteArray("INSERT INTO ") + table + " (";
    QByteArray values;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        sql += (i ? "," : "") + columns[i];
        values += (i ? "," : "") + (dollars ? "$" + QByteArray::number(i + 1) : QByteArray("?"));
    }
    return sql + ") VALUES (" + values + ")";
}

// SQLite: statements prepared once, each row bound and stepped.
class SqliteFloor
{
public:
    explicit SqliteFloor(sqlite3* db)
        : m_db(db)
    {
    }
    ~SqliteFloor()
    {
        // Finalizing a null statement does nothing, so this also holds after a start that stopped
        // halfway.
        for (sqlite3_stmt* s : { m_begin, m_commit, m_number, m_header, m_data, m_index })
            sqlite3_finalize(s);
    }

    // Empties the tables and prepares the statements for rows of the columns given.
    bool start(const FloorRows& columns)
    {
        // The chain stops at the first failure. BEGIN and COMMIT are prepared too, so that write
        // parses no SQL at all.
        return run("DELETE FROM marc_idx") && run("DELETE FROM marc_data") && run("DELETE FROM marc")
            && prepare("BEGIN", m_begin) && prepare("COMMIT", m_commit) && prepare(kNumber, m_number)
            && prepare(insertText("marc", columns.headerColumns, false), m_header)
            && prepare(insertText("marc_data", columns.dataColumns, false), m_data)
            && prepare(insertText("marc_idx", columns.indexColumns, false), m_index);
    }

    bool write(const FloorRows& rows)
    {
        for (const FloorRecord& r : rows.records) {
            // The register's update is committed before the record's own transaction begins, so a
            // record costs two commits here.
            if (!step(m_begin) || !step(m_number) || !step(m_commit) || !step(m_begin) || !insert(m_header, r.header))
                return false;
            for (const FloorRow& row : r.data) {
                if (!insert(m_data, row))
                    return false;
            }
            for (const FloorRow& row : r.index) {
                if (!insert(m_index, row))
                    return false;
            }
            if (!step(m_commit))
                return false;
        }
        return true;
    }

private:
    bool report()
    {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(m_db));
        return false;
    }
    bool run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || report(); }
    bool prepare(const QByteArray& sql, sqlite3_stmt*& stmt)
    {
        return sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            == SQLITE_OK
            || report();
    }
    bool step(sqlite3_stmt* stmt)
    {
        // The statement is run to its end even when it returns a row, as the number's update does,
        // and then reset so that it can be run again for the next record.
        int rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || report();
    }
    bool insert(sqlite3_stmt* stmt, const FloorRow& row)
    {
        // Parameters count from 1. A reset keeps the old bindings, so a NULL has to be bound
        // explicitly or the previous row's value would be stored again. SQLITE_STATIC makes SQLite
        // use the row's bytes in place, without a copy; the row must therefore stay unchanged
        // until step returns.
        for (qsizetype i = 0; i < row.size(); ++i) {
            const FloorValue& v = row[i];
            if (v.null)
                sqlite3_bind_null(stmt, int(i + 1));
            else
                sqlite3_bind_text(stmt, int(i + 1), v.text.constData(), int(v.text.size()), SQLITE_STATIC);
        }
        return step(stmt);
    }

    // Borrowed from the connection, which closes it; the statements must be finalized before that.
    sqlite3* m_db;
    sqlite3_stmt *m_begin = nullptr, *m_commit = nullptr, *m_number = nullptr, *m_header = nullptr, *m_data = nullptr,
                 *m_index = nullptr;
};

// PostgreSQL: statements prepared once; a record's statements go in one pipeline and are answered
// together at its commit, the number before them in a round trip of its own.
class PgFloor
{
public:
    explicit PgFloor(PGconn* conn)
        : m_conn(conn)
    {
    }
    ~PgFloor()
    {
        // PQexec is refused in pipeline mode, which a failed write can leave switched on.
        if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(m_conn);
        // The names live as long as the server session and would clash with a later PgFloor on the
        // same connection. They are freed in the order start prepares them: if start stopped
        // early, the prepared ones go first and the first unknown name ends the script. That error
        // is dropped with the result.
        PQclear(PQexec(m_conn,
            "DEALLOCATE floor_number; DEALLOCATE floor_header; DEALLOCATE floor_data; "
            "DEALLOCATE floor_index"));
    }

    // Empties the tables and prepares the statements for rows of the columns given.
    bool start(const FloorRows& columns)
    {
        return run("TRUNCATE marc_idx, marc_data, marc") && prepare("floor_number", kNumber)
            && prepare("floor_header", insertText("marc", columns.headerColumns, true))
            && prepare("floor_data", insertText("marc_data", columns.dataColumns, true))
            && prepare("floor_index", insertText("marc_idx", columns.indexColumns, true));
    }

    // The chunk goes in pipeline mode; the connection leaves it afterwards, so that the next chunk
    // can be read through it.
    bool write(const FloorRows& rows)
    {
        if (!PQenterPipelineMode(m_conn))
            return report();
        for (const FloorRecord& r : rows.records) {
            // The first sync closes the number's implicit transaction, which commits it apart from
            // the record. A record with 25 data rows and 60 index rows then sends 88 statements
            // (BEGIN, the header, 85 rows, COMMIT) and waits once for all their answers.
            if (!send("floor_number", {}) || !sync() || !control("BEGIN") || !send("floor_header", r.header))
                return false;
            for (const FloorRow& row : r.data) {
                if (!send("floor_data", row))
                    return false;
            }
            for (const FloorRow& row : r.index) {
                if (!send("floor_index", row))
                    return false;
            }
            if (!control("COMMIT") || !sync())
                return false;
        }
        return PQexitPipelineMode(m_conn) || report();
    }

private:
    bool report(PGresult* res = nullptr)
    {
        // Takes over the result and frees it; PQclear accepts null. The constant false lets
        // callers write "|| report()".
        std::fprintf(stderr, "floor: %s\n", res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
        PQclear(res);
        return false;
    }
    bool run(const char* sql)
    {
        PGresult* res = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        return ok ? (PQclear(res), true) : report(res);
    }
    bool prepare(const char* name, const QByteArray& sql)
    {
        PGresult* res = PQprepare(m_conn, name, sql.constData(), 0, nullptr);
        return PQresultStatus(res) == PGRES_COMMAND_OK ? (PQclear(res), true) : report(res);
    }
    bool send(const char* name, const FloorRow& row)
    {
        const char* values[32];
        const int n = int(row.size());
        for (int i = 0; i < n && i < 32; ++i)
            values[i] = row[i].null ? nullptr : row[i].text.constData();
        ++m_sent;
        // Without lengths and formats the values go as zero-terminated text, and a null pointer
        // stands for NULL, so an empty text stays distinct from it.
        return PQsendQueryPrepared(m_conn, name, n, values, nullptr, nullptr, 0) || report();
    }
    bool control(const char* sql)
    {
        ++m_sent;
        // Sent with the extended query protocol, which a pipeline requires, even though there are
        // no parameters.
        return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) || report();
    }
    // Ends what was sent with a sync and reads every answer.
    bool sync()
    {
        if (!PQpipelineSync(m_conn))
            return report();
        bool ok = true;
        // In a pipeline PQgetResult returns null after the results of one statement, so the inner
        // loop reads one statement and the outer one counts them off. Reading goes on after an
        // error, because the unread answers would otherwise be taken for those of later
        // statements. The server skips what follows a failed statement up to the sync, and those
        // skipped answers count as failures too.
        for (; m_sent > 0; --m_sent) {
            while (PGresult* res = PQgetResult(m_conn)) {
                const ExecStatusType s = PQresultStatus(res);
                if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                    ok = report(res);
                else
                    PQclear(res);
            }
        }
        // The sync answers with one result of its own, with no null after it.
        PGresult* res = PQgetResult(m_conn);
        if (PQresultStatus(res) != PGRES_PIPELINE_SYNC)
            return report(res);
        PQclear(res);
        return ok;
    }

    PGconn* m_conn;
    // Statements sent since the last sync; sync must read exactly as many groups of answers, and
    // it brings the count back to 0.
    int m_sent = 0;
};

// How many records are read back and written at a time.
constexpr int kChunkRecords = 500;

const char* const kTables[] = { "marc", "marc_data", "marc_idx" };

bool fail(db::Connection& conn)
{
    std::fprintf(stderr, "floor: %s\n", qPrintable(conn.lastError()));
    return false;
}

// The three tables copied aside (floor_marc ...), each with an index on the record number to read
// them back by ranges of numbers; dropped again when it goes.
class ScratchCopy
{
public:
    explicit ScratchCopy(db::Connection& conn)
        : m_conn(conn)
    {
    }
    ~ScratchCopy()
    {
        for (const char* table : kTables)
            m_conn.execScript(QStringLiteral("DROP TABLE IF EXISTS floor_%1").arg(QLatin1String(table)));
    }

    // Drops what an interrupted run may have left before copying. CREATE TABLE AS takes over no
    // indexes, hence the new one, such as floor_marc_rec on floor_marc.
    bool make()
    {
        for (const char* table : kTables) {
            const QString t = QLatin1String(table);
            if (!m_conn.execScript(QStringLiteral("DROP TABLE IF EXISTS floor_%1").arg(t))
                || !m_conn.execScript(
                    QStringLiteral("CREATE TABLE floor_%1 AS SELECT * FROM %1 ORDER BY marc_rec_no").arg(t))
                || !m_conn.execScript(QStringLiteral("CREATE INDEX floor_%1_rec ON floor_%1 (marc_rec_no)").arg(t)))
                return fail(m_conn);
        }
        return true;
    }

    // The next chunk of records, those numbered after the last one read; an empty chunk at the end.
    bool read(FloorRows& rows)
    {
        // Empty records with a true result mean the end, while false means a failure. With 1,200
        // records the calls give 500, 500, 200 and then none.
        rows.records.clear();
        db::RowSet headers;
        if (!m_conn.query(QStringLiteral("SELECT * FROM floor_marc WHERE marc_rec_no > ? ORDER BY marc_rec_no LIMIT %1")
                              .arg(kChunkRecords),
                headers, { m_last }))
            return fail(m_conn);
        if (headers.rows.isEmpty())
            return true;
        const QString first = m_last;
        // The record number must be the first column of all three tables: it is taken by position
        // here and for the rows below.
        m_last = headers.rows.last().value(0).toString();
        QHash<QByteArray, qsizetype> at;
        take(headers, rows.headerColumns);
        rows.records.resize(headers.rows.size());
        for (qsizetype i = 0; i < headers.rows.size(); ++i) {
            rows.records[i].header = values(headers.rows[i]);
            at.insert(rows.records[i].header[0].text, i);
        }
        // The last member of each tuple points to the list in FloorRecord that receives the rows,
        // so one loop serves both tables. The range excludes first and includes m_last, so it
        // covers the same numbers as the headers just read: after 0000000500, the second chunk of
        // an unbroken run takes 0000000501 to 0000001000.
        for (auto [table, columns, target] : { std::tuple { "marc_data", &rows.dataColumns, &FloorRecord::data },
                 std::tuple { "marc_idx", &rows.indexColumns, &FloorRecord::index } }) {
            db::RowSet rs;
            if (!m_conn.query(QStringLiteral("SELECT * FROM floor_%1 WHERE marc_rec_no > ? AND marc_rec_no <= ? "
                                             "ORDER BY marc_rec_no")
                                  .arg(QLatin1String(table)),
                    rs, { first, m_last }))
                return fail(m_conn);
            take(rs, *columns);
            for (const auto& r : rs.rows) {
                FloorRow row = values(r);
                const auto it = at.constFind(row[0].text);
                // A row whose number has no header in the chunk belongs to no record, and the
                // rewrite ends.
                if (it == at.cend())
                    return false;
                (rows.records[*it].*target) << std::move(row);
            }
        }
        return true;
    }

private:
    static void take(const db::RowSet& rs, QVector<QByteArray>& columns)
    {
        columns.clear();
        for (const db::Column& c : rs.columns)
            columns << c.name.toUtf8();
    }
    static FloorRow values(const QVector<QVariant>& r)
    {
        FloorRow row;
        row.reserve(r.size());
        // A null value becomes the default FloorValue, which is NULL; other values become their
        // text.
        for (const QVariant& v : r)
            row << (v.isNull() ? FloorValue {} : FloorValue { v.toString().toUtf8(), false });
        return row;
    }

    db::Connection& m_conn;
    // The highest record number read so far, where the next chunk starts.
    QString m_last;
};

// Empties the tables and writes the copied rows again chunk by chunk, timing the writing alone.
template <class Floor> bool rewrite(ScratchCopy& scratch, Floor& floor, FloorRun& run)
{
    FloorRows rows;
    // The first chunk is read before start because the insert statements are built from its column
    // names. Later chunks reuse those statements.
    if (!scratch.read(rows) || !floor.start(rows))
        return false;
    QElapsedTimer timer;
    while (!rows.records.isEmpty()) {
        // Both processor clocks are read before the timer starts, and the wall time is taken
        // before they are read again, so asking for them adds nothing to the seconds.
        const qint64 server = ServerCpuNs();
        const qint64 cpu = ProcessCpuNs();
        timer.start();
        if (!floor.write(rows))
            return false;
        const double seconds = timer.nsecsElapsed() / 1e9;
        run.writeCpuNs += ProcessCpuNs() - cpu;
        // The total starts at -1 for "not measured" and is raised to 0 at the first valid pair of
        // readings: chunks of 40 and 35 ms give 40, then 75. Without readings it stays -1.
        if (const qint64 after = ServerCpuNs(); server >= 0 && after >= 0)
            run.writeServerCpuNs = std::max<qint64>(run.writeServerCpuNs, 0) + after - server;
        run.writeSeconds += seconds;
        run.records += int(rows.records.size());
        run.chunks.append({ int(rows.records.size()), seconds });
        if (!scratch.read(rows))
            return false;
    }
    return true;
}

} // namespace

bool RewriteFloorRows(FloorRun& run)
{
    if (!gOraDatabase)
        return false;
    db::Connection& conn = gOraDatabase->connection();
    // Declared before the writer, so it is destroyed after it: the scratch tables are dropped once
    // the statements are finalized or the pipeline has been left.
    ScratchCopy scratch(conn);
    if (!scratch.make())
        return false;
    if (auto* lite = dynamic_cast<db::SqliteConnection*>(&conn)) {
        // Synced as the save phase syncs its commits: together, at the end (OSTREL_BENCH_SYNC_EACH=1:
        // every commit).
        const bool held = qEnvironmentVariableIntValue("OSTREL_BENCH_SYNC_EACH") != 1 && conn.holdCommitSyncs(true);
        SqliteFloor floor(lite->handle());
        const bool rewritten = rewrite(scratch, floor, run);
        // The hold is released first, so that this happens after a failed rewrite too; a failed
        // release fails the whole run.
        return (!held || conn.holdCommitSyncs(false)) && rewritten;
    }
    if (auto* pg = dynamic_cast<db::PgConnection*>(&conn)) {
        PgFloor floor(pg->handle());
        return rewrite(scratch, floor, run);
    }
    return false;
}
