#include "platform/db/PgConnection.h"

#include "platform/db/PgParams.h"

#include <libpq-fe.h>

#include <algorithm>
#include <utility>

// The batches that save a record in one round trip: inside batched(), statements that need no answer
// but success go into one pipeline, answered together when the batch ends or something needs an
// answer first; a select run for many lists of values goes in one pipeline too; a table's rows go as
// one statement of arrays.

namespace db {

// A statement libpq could not send: the connection is gone.
bool PgConnection::sendFailed()
{
    setError(oraText(3113,
        QStringLiteral("end-of-file on communication channel (%1)")
            .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed())));
    m_lost = true;
    m_batchFailed = true;
    m_batchError = lastError();
    return false;
}

bool PgConnection::serverStillThere()
{
    // What has come is read: a server that went said its last words (an ended session's notice) and
    // then closed the connection, which libpq finds on the read after them.
    for (int read = 0; read < 2 && !m_lost; ++read)
        if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK)
            m_lost = true;
    return !m_lost;
}

bool PgConnection::serverAnswered(const pg_result* res)
{
    return res && (!isFailure(res) || PQresultErrorField(res, PG_DIAG_SQLSTATE));
}

void PgConnection::startBatch()
{
    m_batchFailed = false;
    m_batchError.clear();
    m_batchFailedStatement.clear();
}

bool PgConnection::finishBatch()
{
    const bool answered = settleBatch();
    const bool ok = answered && !m_batchFailed;
    if (!ok)
        setError(m_batchError.isEmpty() ? lastError() : m_batchError);
    m_batchFailed = false;
    m_batchError.clear();
    return ok;
}

bool PgConnection::finishBatchAndCommit()
{
    // Nothing in flight, or already failed: the batch's answers first, then the commit on its own.
    if (!m_pipelineOpen || m_batchFailed || m_lost)
        return Connection::finishBatchAndCommit();
    if (!serverStillThere()
        || !sendStatement(QStringLiteral("COMMIT"), {}, QByteArray(), false, &m_pipelineSteps, &m_stepTexts)) {
        sendFailed();
    } else {
        m_commitInPipeline = true;
        m_commitSent = true;
    }
    const bool ok = finishBatch();
    m_commitInPipeline = false;
    return ok;
}

// Sends the statement into the batch's pipeline, with the transaction control held back before it.
bool PgConnection::queue(const QString& sql, const QVariantList& params)
{
    if (m_batchFailed) {
        setError(m_batchError);
        return false;
    }
    if (!m_pipelineOpen) {
        if (!PQenterPipelineMode(m_conn))
            return sendFailed();
        m_pipelineOpen = true;
    }
    QByteArray name;
    bool prepare = false;
    if (!params.isEmpty()) {
        name = m_prepared.value(sql);
        if (name.isEmpty())
            name = m_pendingPrepared.value(sql);
        prepare = name.isEmpty();
        if (prepare) {
            name = newStatementName();
            m_pendingPrepared.insert(sql, name);
        }
    }
    if (!sendStatement(sql, params, name, prepare, &m_pipelineSteps, &m_stepTexts))
        return sendFailed();
    constexpr int kMostSteps = 500;
    return m_pipelineSteps < kMostSteps || drain();
}

// Ends the batch's pipeline and reads its answers. A failure is kept as the batch's: the server
// skipped everything after it, and the transaction can only be rolled back.
bool PgConnection::drain()
{
    const int steps = std::exchange(m_pipelineSteps, 0);
    m_pipelineOpen = false;
    if (!PQpipelineSync(m_conn))
        return sendFailed();
    int passed = 0;
    pg_result* res = readPipeline(steps, &passed);
    const QStringList& texts = m_stepTexts; // emptied below, keeping its room for the next batch
    bool ok = res && !isFailure(res);
    // The server's own answer to a statement of the batch, a failure among them (its end of the session
    // too, which names its state): it skipped what followed the failure, its COMMIT with it, or answered
    // the COMMIT itself. A connection that ended with no answer from the server (libpq's own failure, with
    // no state) leaves a COMMIT sent without knowing whether it ran.
    if (m_commitInPipeline && serverAnswered(res))
        m_commitSent = false;
    if (!ok) {
        check(res, QString());
        if (lastError().isEmpty())
            setError(oraText(3113, QStringLiteral("end-of-file on communication channel")));
        m_batchFailed = true;
        m_batchError = lastError();
        m_batchFailedStatement = texts.value(passed);
    } else if (m_commitInPipeline && qstrcmp(PQcmdStatus(res), "COMMIT") != 0) {
        // COMMIT of a transaction the server had already given up ends it as a rollback, without an error.
        ok = false;
        setError(oraText(2091, QStringLiteral("transaction rolled back")));
        m_batchFailed = true;
        m_batchError = lastError();
        m_batchFailedStatement = texts.value(steps - 1);
    }
    PQclear(res);
    m_stepTexts.clear();
    if (!PQexitPipelineMode(m_conn))
        m_lost = true;
    // A statement prepared in a failed pipeline may or may not exist: its name is simply not used again.
    if (ok)
        m_prepared.insert(m_pendingPrepared);
    m_pendingPrepared.clear();
    return ok;
}

// Reads the batch's answers before anything that needs an answer of its own.
bool PgConnection::settleBatch()
{
    if (m_pipelineOpen)
        drain();
    if (!m_batchFailed)
        return true;
    setError(m_batchError);
    return false;
}

// A record's index rows go as one statement, which a batch queues as it queues any other.
bool PgConnection::insertTextRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows)
{
    if (rows.size() < 2)
        return Connection::insertTextRows(table, columns, rows);
    // A save writes the same table's rows every time: its statement is made once.
    if (table != m_rowsTable || columns != m_rowsColumns) {
        QStringList arrays;
        for (qsizetype c = 0; c < columns.size(); ++c)
            arrays << QStringLiteral("?::text[]");
        m_rowsSql = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                        .arg(table, columns.join(u','), arrays.join(u','));
        m_rowsTable = table;
        m_rowsColumns = columns;
    }
    QVariantList params;
    params.reserve(columns.size());
    for (qsizetype c = 0; c < columns.size(); ++c)
        params << columnAsTextArray(rows, c);
    // A text array element goes into its column as a value of the column's type would: a value too
    // long for it is refused alike.
    return exec(m_rowsSql, params);
}

// A select run for many lists of values is a run of the same statement many times.
bool PgConnection::queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink)
{
    if (params.size() < 2 || params[0].isEmpty())
        return Connection::queryEach(sql, params, sink);
    QVector<Statement> statements;
    statements.reserve(params.size());
    for (const QVariantList& p : params)
        statements.push_back({ sql, p });
    return queryAll(statements, sink);
}

// Every statement goes into one pipeline behind its preparation (when it needs one, once for all its
// runs) and the transaction control held back; the answers are read after one sync. The server skips
// what follows a failure, whose error is the one kept.
bool PgConnection::queryAll(const QVector<Statement>& statements, RowSink& sink)
{
    const auto unbound = [](const Statement& s) { return s.params.isEmpty(); };
    if (statements.size() < 2 || std::any_of(statements.cbegin(), statements.cend(), unbound))
        return Connection::queryAll(statements, sink);
    clearError();
    for (const Statement& s : statements) {
        if (!acceptsText(s.sql, s.params, false))
            return false;
    }
    if (!settleBatch())
        return false;
    return runWrapped([&] {
        // What could not be sent went with the connection.
        const auto lost = [this] {
            setError(oraText(3113,
                QStringLiteral("end-of-file on communication channel (%1)")
                    .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed())));
            m_lost = true;
            return false;
        };
        if (!PQenterPipelineMode(m_conn))
            return lost();
        QHash<QString, QByteArray> preparing;
        QList<int> answers; // the step of each statement's answer; the others are control and preparation
        answers.reserve(statements.size());
        int steps = 0;
        bool sent = true;
        for (qsizetype i = 0; sent && i < statements.size(); ++i) {
            const QString& sql = statements[i].sql;
            QByteArray name = m_prepared.value(sql, preparing.value(sql));
            const bool prepare = name.isEmpty();
            if (prepare) {
                name = newStatementName();
                preparing.insert(sql, name);
            }
            sent = sendStatement(sql, statements[i].params, name, prepare, &steps);
            answers << steps - 1;
        }
        sent = PQpipelineSync(m_conn) && sent;
        bool ok = true;
        for (int i = 0, next = 0; i < steps; ++i) {
            pg_result* res = awaitResult(i == 0);
            if (!res) { // the connection failed: nothing more comes
                ok = ok && check(nullptr, QString());
                break;
            }
            if (ok && isFailure(res))
                ok = check(res, QString());
            const bool answer = next < answers.size() && answers[next] == i;
            if (answer)
                ++next;
            if (ok && answer)
                readRows(res, sink);
            else
                PQclear(res);
        }
        if (pg_result* sync = PQgetResult(m_conn))
            PQclear(sync);
        if (!PQexitPipelineMode(m_conn))
            m_lost = true; // results the connection never gave: it cannot be trusted any more
        if (ok && !sent)
            return lost();
        if (ok)
            m_prepared.insert(preparing);
        return ok;
    });
}
} // namespace db
