#include "MarcStoreFloor.h"

#include "core/LibDb.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"

#include <QHash>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

const char* const kNumber = "UPDATE marc_number SET marc_number = marc_number + 1 RETURNING marc_number";

bool captureTable(db::Connection& conn, const char* table, QVector<QByteArray>& columns, QVector<FloorRow>& rows)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY marc_rec_no").arg(QLatin1String(table)), rs)) {
        std::fprintf(stderr, "floor: %s\n", qPrintable(conn.lastError()));
        return false;
    }
    for (const db::Column& c : rs.columns)
        columns << c.name.toUtf8();
    rows.reserve(rs.rows.size());
    for (const auto& r : rs.rows) {
        FloorRow row;
        row.reserve(r.size());
        for (const QVariant& v : r)
            row << (v.isNull() ? FloorValue {} : FloorValue { v.toString().toUtf8(), false });
        rows << row;
    }
    return true;
}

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
        for (sqlite3_stmt* s : { m_begin, m_commit, m_number, m_header, m_data, m_index })
            sqlite3_finalize(s);
    }

    bool write(const FloorRows& rows)
    {
        if (!run("DELETE FROM marc_idx") || !run("DELETE FROM marc_data") || !run("DELETE FROM marc")
            || !prepare("BEGIN", m_begin) || !prepare("COMMIT", m_commit) || !prepare(kNumber, m_number)
            || !prepare(insertText("marc", rows.headerColumns, false), m_header)
            || !prepare(insertText("marc_data", rows.dataColumns, false), m_data)
            || !prepare(insertText("marc_idx", rows.indexColumns, false), m_index))
            return false;
        for (const FloorRecord& r : rows.records) {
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
        int rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || report();
    }
    bool insert(sqlite3_stmt* stmt, const FloorRow& row)
    {
        for (qsizetype i = 0; i < row.size(); ++i) {
            const FloorValue& v = row[i];
            if (v.null)
                sqlite3_bind_null(stmt, int(i + 1));
            else
                sqlite3_bind_text(stmt, int(i + 1), v.text.constData(), int(v.text.size()), SQLITE_STATIC);
        }
        return step(stmt);
    }

    sqlite3* m_db;
    sqlite3_stmt *m_begin = nullptr, *m_commit = nullptr, *m_number = nullptr, *m_header = nullptr,
                 *m_data = nullptr, *m_index = nullptr;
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
        if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(m_conn);
        PQclear(PQexec(m_conn, "DEALLOCATE floor_number; DEALLOCATE floor_header; DEALLOCATE floor_data; "
                               "DEALLOCATE floor_index"));
    }

    bool write(const FloorRows& rows)
    {
        if (!run("TRUNCATE marc_idx, marc_data, marc") || !prepare("floor_number", kNumber)
            || !prepare("floor_header", insertText("marc", rows.headerColumns, true))
            || !prepare("floor_data", insertText("marc_data", rows.dataColumns, true))
            || !prepare("floor_index", insertText("marc_idx", rows.indexColumns, true)))
            return false;
        if (!PQenterPipelineMode(m_conn))
            return report();
        for (const FloorRecord& r : rows.records) {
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
        return PQsendQueryPrepared(m_conn, name, n, values, nullptr, nullptr, 0) || report();
    }
    bool control(const char* sql)
    {
        ++m_sent;
        return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) || report();
    }
    // Ends what was sent with a sync and reads every answer.
    bool sync()
    {
        if (!PQpipelineSync(m_conn))
            return report();
        bool ok = true;
        for (; m_sent > 0; --m_sent) {
            while (PGresult* res = PQgetResult(m_conn)) {
                const ExecStatusType s = PQresultStatus(res);
                if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                    ok = report(res);
                else
                    PQclear(res);
            }
        }
        PGresult* res = PQgetResult(m_conn);
        if (PQresultStatus(res) != PGRES_PIPELINE_SYNC)
            return report(res);
        PQclear(res);
        return ok;
    }

    PGconn* m_conn;
    int m_sent = 0;
};

} // namespace

bool CaptureFloorRows(FloorRows& rows)
{
    if (!gOraDatabase)
        return false;
    db::Connection& conn = gOraDatabase->connection();
    QVector<FloorRow> headers, data, index;
    if (!captureTable(conn, "marc", rows.headerColumns, headers)
        || !captureTable(conn, "marc_data", rows.dataColumns, data)
        || !captureTable(conn, "marc_idx", rows.indexColumns, index))
        return false;
    QHash<QByteArray, qsizetype> at;
    rows.records.resize(headers.size());
    for (qsizetype i = 0; i < headers.size(); ++i) {
        at.insert(headers[i][0].text, i);
        rows.records[i].header = std::move(headers[i]);
    }
    for (auto [source, target] : { std::pair { &data, &FloorRecord::data }, std::pair { &index, &FloorRecord::index } }) {
        for (FloorRow& row : *source) {
            const auto it = at.constFind(row[0].text);
            if (it == at.cend())
                return false;
            (rows.records[*it].*target) << std::move(row);
        }
    }
    return true;
}

bool WriteFloorRows(const FloorRows& rows)
{
    if (!gOraDatabase)
        return false;
    db::Connection& conn = gOraDatabase->connection();
    if (auto* lite = dynamic_cast<db::SqliteConnection*>(&conn))
        return SqliteFloor(lite->handle()).write(rows);
    if (auto* pg = dynamic_cast<db::PgConnection*>(&conn))
        return PgFloor(pg->handle()).write(rows);
    return false;
}
