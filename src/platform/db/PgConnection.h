#pragma once

#include "platform/db/Connection.h"
#include "platform/db/PgParams.h"

#include <QHash>

struct pg_conn;
struct pg_result;

namespace db {

// The shared server: PostgreSQL through libpq. Inside an open transaction every statement runs
// behind a savepoint, so that a failing statement undoes only itself and the transaction goes on,
// as the rest of the program expects of the server.
//
// Transaction control costs no round trip of its own: BEGIN, SAVEPOINT, RELEASE and ROLLBACK TO are
// held back and sent in one pipeline with the next statement (or with COMMIT), so a statement inside
// a transaction, savepoints and all, takes one round trip to the server.
//
// Inside batched(), statements that need no answer but success are sent without waiting, all in one
// pipeline, and answered together when the batch ends or something needs an answer first (or every
// few hundred statements, so that neither side's buffers fill up). A batch that ends its transaction
// (batchedCommit) sends the COMMIT in the same pipeline: the server skips it after any failure.
//
// The connection, its statements, transaction control and errors stand in PgConnection.cpp; the
// batches in PgBatches.cpp, the COPY in PgCopy.cpp, the reading of answers into columns and cells in
// PgResultRows.cpp, and the values as they are sent in PgParams.cpp.
class PgConnection : public Connection
{
public:
    ~PgConnection() override;
    static std::unique_ptr<Connection> open(const ConnectInfo& info, QString* error);

    Backend backend() const override { return Backend::Postgres; }
    bool exec(const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr) override;
    bool queryRows(const QString& sql, RowSink& sink, const QVariantList& params = {}) override;
    bool queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink) override;
    bool queryAll(const QVector<Statement>& statements, RowSink& sink) override;
    // Outside a transaction, once the statement is prepared, it is sent without waiting and its answer
    // read after meanwhile; a lost connection fails it as it fails queryRows().
    bool queryRowsMeanwhile(
        const QString& sql, RowSink& sink, const QVariantList& params, const std::function<void()>& meanwhile) override;
    // One statement for all rows: each column's values go as one array, unnested in the rows' order.
    bool insertTextRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows) override;
    bool execScript(const QString& script) override;
    // Sends rows in COPY's text form: copySql is a "COPY table (columns) FROM STDIN" and next fills
    // *chunk with the next piece of the data (whole rows, or rows split anywhere) and returns false once
    // there is none left. Inside a transaction it is one statement of it, undone alone when it fails.
    // False, with the error set (the server's words name the table, line and column), when the server
    // refused the data or the connection failed. The data goes out piece by piece: what is held at once
    // is one chunk.
    bool copyIn(const QString& copySql, const std::function<bool(QByteArray* chunk)>& next);
    // After a copyIn the server refused: where in the data it stopped, as the server words it ("COPY
    // reader, line 3, column price: ..."): the line counts the rows sent from 1. "" when it said nowhere.
    const QString& copyFailureContext() const { return m_copyContext; }
    QStringList tableNames() override;
    // The schema that holds the system's tables, sequences, views and functions, and is the only schema
    // besides the server's built-ins that this connection's statements resolve names through.
    QString systemSchema() const { return m_schema; }
    // True when the DSN named that schema itself (options=-csearch_path=...), false for the default one.
    bool systemSchemaNamed() const { return m_schemaNamed; }
    bool isBroken() const override;
    // The transaction last ended went with the connection after its COMMIT was sent, before the server's
    // answer came: the server may have committed it. False for one cut before its COMMIT went out, or whose
    // statement before the COMMIT the server answered with a failure (its end of the session among them):
    // the server rolled it back. False too for one whose COMMIT was answered.
    bool commitOutcomeUnknown() const override { return m_commitSent && isBroken(); }
    // After a batch that failed: the statement the server refused when its answer came only at the
    // batch's end ("COMMIT" for its commit); empty when the failure was seen at once.
    QString failedBatchStatement() const { return m_batchFailedStatement; }

    // The server process serving this connection (tests end it to simulate a lost connection).
    int backendPid() const;
    // The value of a connection option in use ("connect_timeout"), "" when it has none.
    QString option(const QString& key) const;
    // The libpq connection itself, for benchmarks that measure what the server does without this layer.
    pg_conn* handle() const { return m_conn; }

protected:
    bool execControl(const QString& sql) override;
    void startBatch() override;
    bool finishBatch() override;
    bool finishBatchAndCommit() override;

private:
    explicit PgConnection(pg_conn* conn);
    pg_result* run(const QString& sql, const QVariantList& params);
    pg_result* runPipeline(const QString& sql, const QVariantList& params, const QByteArray& name, bool prepare);
    bool sendStatement(const QString& sql, const QVariantList& params, const QByteArray& name, bool prepare, int* steps,
        QStringList* stepTexts = nullptr);
    pg_result* readPipeline(int steps, int* passed);
    // The answer to what was sent last (a statement, a script, a pipeline's step, a COPY's end), read
    // once it came: the first failure among its results, else the last; none when the connection failed.
    // A wait past kLockWaitNoticeMs is told to the lock-wait notice (tellWait). A COPY's start ends the
    // reading. In a pipeline only the first step's answer may be awaited so: libpq, asked whether it is
    // busy between two steps, drops the next step's answers that have come meanwhile ("message type 0x32
    // arrived from server while idle"), and the pipeline's reading then loses its place.
    pg_result* awaitResult(bool tellWait = true);
    // The text sent as it stands (one or several statements) and its answer awaited; none when it could
    // not be sent.
    pg_result* sendAndAwait(const QByteArray& sql);
    bool readRows(pg_result* res, RowSink& sink);
    bool sendDeferred();
    bool finishControl(pg_result* res, const QString& sql);
    bool check(pg_result* res, const QString& sql);
    static bool isFailure(const pg_result* res);
    bool runWrapped(const std::function<bool()>& work);
    QByteArray newStatementName();
    bool sendFailed();
    // Whether the server is still at the other end as a COMMIT is about to go out: one that went before it
    // (stopped, restarted, the session ended) has closed the connection, and a COMMIT sent then never
    // reaches it. False marks the connection lost.
    bool serverStillThere();
    // Whether res is the server's own answer (a success, or a failure naming its state), not libpq's word
    // for a connection that ended with no answer.
    static bool serverAnswered(const pg_result* res);
    bool queue(const QString& sql, const QVariantList& params);
    bool drain();
    bool settleBatch();

    pg_conn* m_conn = nullptr;
    QString m_schema;
    bool m_schemaNamed = false;
    QHash<QString, QByteArray> m_prepared; // SQL text -> prepared statement name
    int m_statementNames = 0; // names given so far; a name is never given twice
    // The batch's pipeline: results not yet read, statements prepared in it (known once it is
    // answered), and the first failure among its answers.
    int m_pipelineSteps = 0;
    bool m_pipelineOpen = false;
    QHash<QString, QByteArray> m_pendingPrepared;
    bool m_batchFailed = false;
    QString m_batchError;
    QStringList m_stepTexts; // the statement of every step in the batch's pipeline, in order
    QString m_batchFailedStatement;
    QString m_copyContext;
    QStringList m_deferred; // transaction control not yet sent, in order
    bool m_lost = false;
    bool m_commitInPipeline = false; // the open pipeline ends with the transaction's COMMIT
    bool m_commitSent = false; // the COMMIT of the transaction last ended went out, the server's answer not taken
    // The statement insertTextRows made last, and the table and columns it was made for.
    QString m_rowsTable;
    QStringList m_rowsColumns;
    QString m_rowsSql;
};

// A PostgreSQL connection URI taken apart by libpq's own parser, which knows every form libpq accepts
// (several hosts, IPv6 addresses, socket folders, percent-encoded parts, parameters).
struct PgUriParts
{
    bool ok = false;
    QString error; // libpq's reason when the text is no URI it accepts
    // The same connection as a "postgresql://" URI without the password, and without the user unless
    // it was asked to keep it.
    QString uri;
    QString user; // the user the text named, "" when none
    QString password; // the password the text held, "" when none
    QString sslPassword; // the password of the client's key the text held, "" when none; not in uri either
};
PgUriParts splitPgUri(const QString& dsn, bool keepUser);

// The schema the system's objects stand in when the DSN names none.
inline constexpr const char* kDefaultSystemSchema = "ostrel";
// The schema a libpq "options" value names first in a search_path it sets ("-c search_path=lib,x",
// "-csearch_path=lib", "--search-path=lib"), as the server would name it; "" when it sets none.
QString schemaNamedInOptions(const QString& options);

// The DSN as it may be shown or handed to another program: a PostgreSQL URI without its password (""
// when libpq cannot read it, since it may hold one where no parser sees it), a SQLite file unchanged.
QString dsnWithoutPassword(const QString& dsn);

} // namespace db
