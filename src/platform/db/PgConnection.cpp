#include "platform/db/PgConnection.h"

#include "platform/db/DsnText.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/db/PgErrorStates.h"
#include "platform/db/PgParams.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <poll.h>

#include <utility>
#include <vector>

namespace db {
namespace {

// The server's error in Oracle's form, by SQLSTATE.
QString translate(const PGresult* res, const char* connMessage)
{
    const char* stateP = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* constraintP = res ? PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    return PgStatementError(stateP ? QString::fromLatin1(stateP) : QString(),
        QString::fromUtf8(primary ? primary : connMessage).trimmed(),
        QString::fromUtf8(constraintP ? constraintP : "").toUpper());
}

// A number libpq reads for an option only once it connects (and then gives up on the connect as it
// would for a server that is not there): refused before, in libpq's words, so that it is reported as the
// setting it is. "" when every one is a number.
QString badNumberOption(PGconn* conn)
{
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("\\s*[-+]?[0-9]+\\s*")));
    QString why;
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword && why.isEmpty(); ++o) {
        const QString keyword = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val ? o->val : "");
        if (value.isEmpty())
            continue;
        if (keyword == QLatin1String("port")) {
            for (const QString& one : value.split(u','))
                if (!one.isEmpty()
                    && (!integer.match(one).hasMatch() || one.trimmed().toInt() < 1 || one.trimmed().toInt() > 65535))
                    why = QStringLiteral("invalid port number: \"%1\"").arg(one);
        } else if (keyword == QLatin1String("connect_timeout") || keyword.startsWith(QLatin1String("keepalives"))
            || keyword == QLatin1String("tcp_user_timeout")) {
            if (!integer.match(value).hasMatch())
                why = QStringLiteral("invalid integer value \"%1\" for connection option \"%2\"").arg(value, keyword);
        }
    }
    PQconninfoFree(options);
    return why;
}

// Connects as PQconnectdbParams does (each host in turn, each within its own time limit), with libpq told
// to word errors in full, so that a refusal carries the server's SQLSTATE: the verbosity can be set only
// on a connection that exists, so the connect is begun, and begun again blocking once it is set. Settings
// libpq refuses before it tries any server leave *unusable holding why.
PGconn* connectTellingStates(const char* const* keys, const char* const* values, QString* unusable)
{
    PGconn* conn = PQconnectStartParams(keys, values, 1);
    if (!conn || PQstatus(conn) == CONNECTION_BAD) {
        *unusable = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
        return conn;
    }
    *unusable = badNumberOption(conn);
    if (!unusable->isEmpty())
        return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    PQreset(conn);
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    return conn;
}

// A connect that failed, in Oracle's words, by the state the server refused it with.
QString connectFailure(const PGconn* conn)
{
    QString message = QString::fromUtf8(PQerrorMessage(conn));
    const QString state = TakeStateFromVerboseMessage(message);
    return PgConnectError(state, message.trimmed(), PQconnectionNeedsPassword(conn));
}

} // namespace

bool PgConnection::isFailure(const pg_result* res)
{
    const ExecStatusType st = PQresultStatus(res);
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}

PgConnection::PgConnection(pg_conn* conn)
    : m_conn(conn)
{
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

std::unique_ptr<Connection> PgConnection::open(const ConnectInfo& info, QString* error)
{
    const QByteArray dsn = info.dsn.trimmed().toUtf8();
    const QByteArray user = info.user.toUtf8();
    const QByteArray password = info.password.toUtf8();
    const QByteArray sslPassword = info.sslPassword.toUtf8();
    const QByteArray appName("ostrel-sysadmin");
    // A server that is away without refusing (its host down, the network cut) would hold the program
    // at a connect, or at a statement waiting for an answer, for as long as the system's TCP waits:
    // hours. These bounds stand before the DSN, so that the DSN's own values, read after them, win;
    // PGCONNECT_TIMEOUT, when set, is left to say how long a connect may take.
    std::vector<const char*> keys { "keepalives_idle", "keepalives_interval", "keepalives_count" };
    std::vector<const char*> values { "30", "10", "3" };
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    keys.push_back("dbname");
    values.push_back(dsn.constData());
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    if (!sslPassword.isEmpty()) {
        keys.push_back("sslpassword");
        values.push_back(sslPassword.constData());
    }
    keys.push_back("application_name");
    values.push_back(appName.constData());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname = 1: the DSN is a connection URI or "key=value" string whose parts the other keys may
    // override.
    QString unusable;
    PGconn* conn = connectTellingStates(keys.data(), values.data(), &unusable);
    if (!unusable.isEmpty() || PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = unusable.isEmpty() ? connectFailure(conn) : PgUnusableSettingsError(unusable);
        PQfinish(conn);
        return nullptr;
    }
    PQsetClientEncoding(conn, "UTF8");
    std::unique_ptr<PgConnection> c(new PgConnection(conn));
    // Quoted text doubles only its apostrophes: a server that took a backslash as an escape would
    // let a typed backslash end the literal. The session must read backslashes as they stand.
    const QString settings = QStringLiteral(
        "SET lock_timeout = %1; SET client_min_messages = warning; SET standard_conforming_strings = on;")
                                 .arg(info.lockTimeoutMs);
    if (!c->execScript(settings)) {
        if (error)
            *error = c->lastError();
        return nullptr;
    }
    // Names resolve through the server's built-ins (pg_catalog, which the server searches first when the
    // path does not name it) and the system's own schema, nothing else: a function or table another role
    // put in a schema it may write (public, on servers before 15) would otherwise be chosen over ours
    // wherever it matches a call better.
    c->m_schema = schemaNamedInOptions(c->option(QStringLiteral("options")));
    c->m_schemaNamed = !c->m_schema.isEmpty();
    if (!c->m_schemaNamed)
        c->m_schema = QLatin1String(kDefaultSystemSchema);
    if (!c->exec(QStringLiteral("SET search_path = \"%1\"")
                     .arg(QString(c->m_schema).replace(u'"', QLatin1String("\"\""))))) {
        if (error)
            *error = c->lastError();
        return nullptr;
    }
    RowSet conforming;
    if (!c->query(QStringLiteral("SHOW standard_conforming_strings"), conforming) || conforming.rows.size() != 1
        || conforming.rows[0].value(0).toString() != QLatin1String("on")) {
        if (error)
            *error = oraText(2248,
                QStringLiteral("invalid option for ALTER SESSION: the server keeps standard_conforming_strings off, "
                               "so quoted text is not safe on it"));
        return nullptr;
    }
    return c;
}

QString schemaNamedInOptions(const QString& options)
{
    // libpq splits the value at blanks; a backslash keeps the character after it.
    QStringList words(1);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QChar ch = options[i];
        if (ch == u'\\' && i + 1 < options.size())
            words.back() += options[++i];
        else if (ch.isSpace()) {
            if (!words.back().isEmpty())
                words << QString();
        } else
            words.back() += ch;
    }
    QString path;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString setting;
        if (words[i] == QLatin1String("-c"))
            setting = words.value(i + 1);
        else if (words[i].startsWith(QLatin1String("--")))
            setting = words[i].mid(2);
        else if (words[i].startsWith(QLatin1String("-c")))
            setting = words[i].mid(2);
        const qsizetype eq = setting.indexOf(u'=');
        if (eq > 0
            && setting.left(eq).replace(u'-', u'_').compare(QLatin1String("search_path"), Qt::CaseInsensitive) == 0)
            path = setting.mid(eq + 1); // the last setting stands
    }
    for (QString name : path.split(u',')) {
        name = name.trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        else
            name = name.toLower();
        // "$user" and the built-ins are not where the system's tables stand.
        if (!name.isEmpty() && name != QLatin1String("$user") && name != QLatin1String("pg_catalog")
            && name != QLatin1String("pg_temp"))
            return name;
    }
    return QString();
}

bool PgConnection::isBroken() const
{
    return m_lost || PQstatus(m_conn) != CONNECTION_OK;
}

int PgConnection::backendPid() const
{
    return PQbackendPID(m_conn);
}

QString PgConnection::option(const QString& key) const
{
    QString value;
    PQconninfoOption* options = PQconninfo(m_conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (key == QLatin1String(o->keyword) && o->val)
            value = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    return value;
}

pg_result* PgConnection::run(const QString& sql, const QVariantList& params)
{
    QByteArray name = params.isEmpty() ? QByteArray() : m_prepared.value(sql);
    const bool prepare = !params.isEmpty() && name.isEmpty();
    if (prepare)
        name = newStatementName();
    if (!m_deferred.isEmpty() || prepare)
        return runPipeline(sql, params, name, prepare);
    // Sent and then awaited, so that a statement that meets another workstation's lock says so while it
    // waits, as one in a pipeline does.
    bool sent = false;
    if (params.isEmpty()) {
        sent = PQsendQueryParams(m_conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
        const PgParamValues values(params);
        sent = PQsendQueryPrepared(m_conn, name.constData(), values.count(), values.data(), nullptr, nullptr, 0);
    }
    return sent ? awaitResult() : nullptr;
}

// The control statements held back, the statement's preparation when it needs one and the statement
// are sent together and read after one sync. The result is the statement's, or that of the first
// step that failed (the server skips the steps after it); none when a step could not be sent.
pg_result* PgConnection::runPipeline(
    const QString& sql, const QVariantList& params, const QByteArray& name, bool prepare)
{
    if (!PQenterPipelineMode(m_conn))
        return nullptr;
    int steps = 0;
    const bool sent = sendStatement(sql, params, name, prepare, &steps);
    PQpipelineSync(m_conn);
    int passed = 0;
    pg_result* res = readPipeline(steps, &passed);
    if (!sent) {
        PQclear(res);
        res = nullptr;
    } else if (prepare && passed >= steps - 1) {
        m_prepared.insert(sql, name);
    }
    if (!PQexitPipelineMode(m_conn))
        m_lost = true; // results the connection never gave: it cannot be trusted any more
    return res;
}

// Sends the transaction control held back and then the statement into the open pipeline: as text
// when it has no parameters, else by its prepared name, preceded by its preparation when prepare
// says so. *steps counts what was sent, and stepTexts (when given) receives each step's statement;
// false when libpq could not send a step.
bool PgConnection::sendStatement(const QString& sql, const QVariantList& params, const QByteArray& name, bool prepare,
    int* steps, QStringList* stepTexts)
{
    for (const QString& c : std::exchange(m_deferred, QStringList())) {
        if (!PQsendQueryParams(m_conn, c.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
        ++*steps;
        if (stepTexts)
            *stepTexts << c;
    }
    if (params.isEmpty()) {
        if (!PQsendQueryParams(m_conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
    } else {
        if (prepare) {
            if (!PQsendPrepare(m_conn, name.constData(), numberPlaceholders(sql).toUtf8().constData(),
                    int(params.size()), nullptr))
                return false;
            ++*steps;
            if (stepTexts)
                *stepTexts << sql;
        }
        const PgParamValues values(params);
        if (!PQsendQueryPrepared(m_conn, name.constData(), values.count(), values.data(), nullptr, nullptr, 0))
            return false;
    }
    ++*steps;
    if (stepTexts)
        *stepTexts << sql;
    return true;
}

namespace {

// Waits for the next answer of what was sent, telling the lock-wait notice once it has waited
// kLockWaitNoticeMs (another workstation holds what the statement needs); the answer is then read as
// usual.
void awaitAnswer(PGconn* conn)
{
    if (!LockWaitNoticed() || PQflush(conn) != 0 || !PQconsumeInput(conn) || !PQisBusy(conn))
        return;
    pollfd answer { PQsocket(conn), POLLIN, 0 };
    if (poll(&answer, 1, kLockWaitNoticeMs) == 0)
        NoticeLockWait();
}

bool isCopyState(const pg_result* res)
{
    const ExecStatusType st = PQresultStatus(res);
    return st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH;
}

} // namespace

pg_result* PgConnection::awaitResult(bool tellWait)
{
    if (tellWait)
        awaitAnswer(m_conn);
    pg_result* failure = nullptr;
    pg_result* last = nullptr;
    while (pg_result* res = PQgetResult(m_conn)) {
        const bool copying = isCopyState(res);
        if (!failure && isFailure(res) && !copying) {
            failure = res;
        } else if (!failure) {
            PQclear(last);
            last = res;
        } else {
            PQclear(res);
        }
        if (copying) // the data goes next: no more answers until it ended
            break;
    }
    if (failure)
        PQclear(last);
    return failure ? failure : last;
}

pg_result* PgConnection::sendAndAwait(const QByteArray& sql)
{
    if (!PQsendQuery(m_conn, sql.constData()))
        return nullptr;
    return awaitResult();
}

// The results of a pipeline of steps queries and the sync that ends it: the last query's result, or
// the first one that failed. *passed counts the queries that passed before the first failure.
pg_result* PgConnection::readPipeline(int steps, int* passed)
{
    pg_result* failure = nullptr;
    pg_result* last = nullptr;
    for (int i = 0; i < steps; ++i) {
        pg_result* res = awaitResult(i == 0);
        if (!res) // the connection failed: nothing more comes
            return failure;
        if (!failure && isFailure(res))
            failure = res;
        else if (i == steps - 1 && !failure)
            last = res;
        else
            PQclear(res);
        if (!failure)
            ++*passed;
    }
    if (pg_result* sync = PQgetResult(m_conn))
        PQclear(sync);
    return failure ? failure : last;
}

QByteArray PgConnection::newStatementName()
{
    return "ostrel_st" + QByteArray::number(++m_statementNames);
}

bool PgConnection::check(pg_result* res, const QString& sql)
{
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return true;
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The first failure after a loss says so; later calls find no connection at all.
        setError(m_lost ? oraText(3114, QStringLiteral("not connected to ORACLE"))
                        : oraText(3113,
                            QStringLiteral("end-of-file on communication channel (%1)")
                                .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed())));
        m_lost = true;
        return false;
    }
    setError(translate(res, PQerrorMessage(m_conn)));
    return false;
}

bool PgConnection::runWrapped(const std::function<bool()>& work)
{
    if (m_lost) {
        setError(oraText(3114, QStringLiteral("not connected to ORACLE")));
        return false;
    }
    // Only a statement of its own needs the savepoint; inside a unit the unit has one.
    if (m_inTransaction && m_savepointDepth == 0)
        return atomically(work);
    return work();
}

bool PgConnection::exec(const QString& sql, const QVariantList& params, qint64* affected)
{
    clearError();
    if (!acceptsText(sql, params, false))
        return false;
    if (m_batching && !affected && !m_lost)
        return queue(sql, params);
    if (!settleBatch())
        return false;
    return runWrapped([&] {
        PGresult* res = run(sql, params);
        const bool ok = check(res, sql);
        if (ok && affected) {
            const char* n = PQcmdTuples(res);
            *affected = (n && *n) ? QByteArray(n).toLongLong() : 0;
        }
        PQclear(res);
        return ok;
    });
}

bool PgConnection::queryRows(const QString& sql, RowSink& sink, const QVariantList& params)
{
    clearError();
    if (!acceptsText(sql, params, false))
        return false;
    if (!settleBatch())
        return false;
    return runWrapped([&] {
        PGresult* res = run(sql, params);
        if (!check(res, sql)) {
            PQclear(res);
            return false;
        }
        return readRows(res, sink);
    });
}

bool PgConnection::queryRowsMeanwhile(
    const QString& sql, RowSink& sink, const QVariantList& params, const std::function<void()>& meanwhile)
{
    // A statement inside a transaction runs behind a savepoint, and one not yet prepared is prepared
    // in the same round trip: both go the usual way.
    const QByteArray name = params.isEmpty() ? QByteArray() : m_prepared.value(sql);
    if (name.isEmpty() || m_inTransaction || m_batching || m_pipelineOpen || !m_deferred.isEmpty() || m_lost)
        return Connection::queryRowsMeanwhile(sql, sink, params, meanwhile);
    clearError();
    if (!acceptsText(sql, params, false)) {
        meanwhile();
        return false;
    }
    const PgParamValues values(params);
    const bool sent = PQsendQueryPrepared(m_conn, name.constData(), values.count(), values.data(), nullptr, nullptr, 0);
    meanwhile();
    if (!sent)
        return check(nullptr, sql);
    pg_result* res = awaitResult();
    if (!check(res, sql)) {
        PQclear(res);
        return false;
    }
    return readRows(res, sink);
}

bool PgConnection::execScript(const QString& script)
{
    clearError();
    if (!acceptsText(script, {}, false))
        return false;
    if (m_lost) {
        setError(oraText(3114, QStringLiteral("not connected to ORACLE")));
        return false;
    }
    if (!settleBatch() || (!m_deferred.isEmpty() && !sendDeferred()))
        return false;
    PGresult* res = sendAndAwait(script.toUtf8());
    const bool ok = check(res, script);
    PQclear(res);
    return ok;
}

bool PgConnection::sendDeferred()
{
    const QString text = std::exchange(m_deferred, QStringList()).join(QStringLiteral("; "));
    return finishControl(sendAndAwait(text.toUtf8()), text);
}

bool PgConnection::finishControl(pg_result* res, const QString& sql)
{
    bool ok = check(res, sql);
    // COMMIT of a transaction the server had already given up ends it as a rollback, without an error.
    if (ok && sql == QLatin1String("COMMIT") && qstrcmp(PQcmdStatus(res), "COMMIT") != 0) {
        setError(oraText(2091, QStringLiteral("transaction rolled back")));
        ok = false;
    }
    PQclear(res);
    return ok;
}

bool PgConnection::execControl(const QString& sql)
{
    static const QString begin = QStringLiteral("BEGIN");
    static const QString savepoint = QStringLiteral("SAVEPOINT ");
    static const QString release = QStringLiteral("RELEASE SAVEPOINT ");
    static const QString rollbackTo = QStringLiteral("ROLLBACK TO SAVEPOINT ");
    clearError();
    // A new transaction, begun or refused: what the last one's COMMIT did is no longer asked.
    if (sql == begin)
        m_commitSent = false;
    if (m_lost) {
        setError(oraText(3114, QStringLiteral("not connected to ORACLE")));
        return false;
    }
    if (sql == begin || sql.startsWith(savepoint)) {
        m_deferred << sql;
        return true;
    }
    if (sql.startsWith(release)) {
        if (!m_deferred.isEmpty() && m_deferred.last() == savepoint + sql.mid(release.size()))
            m_deferred.removeLast(); // the unit sent nothing
        else
            m_deferred << sql;
        return true;
    }
    if (sql.startsWith(rollbackTo)) {
        const qsizetype at = m_deferred.lastIndexOf(savepoint + sql.mid(rollbackTo.size()));
        if (at >= 0)
            m_deferred.resize(at + 1); // nothing since the savepoint reached the server
        else
            m_deferred << sql;
        return true;
    }
    // The end of a transaction comes after the answers of its batch; a rollback goes on regardless.
    const bool settled = settleBatch();
    if (sql == QLatin1String("ROLLBACK")) {
        m_batchFailed = false;
        m_batchError.clear();
    } else if (!settled) {
        return false;
    }
    // A transaction whose BEGIN is still held back sent nothing: there is nothing to end.
    const bool nothingSent = m_deferred.value(0) == begin;
    if (sql == QLatin1String("ROLLBACK")) {
        m_deferred.clear();
        return nothingSent || finishControl(sendAndAwait("ROLLBACK"), sql);
    }
    if (sql == QLatin1String("COMMIT") && nothingSent) {
        m_deferred.clear();
        return true;
    }
    if (sql != QLatin1String("COMMIT"))
        return finishControl(run(sql, {}), sql);
    if (!serverStillThere()) {
        setError(oraText(3113,
            QStringLiteral("end-of-file on communication channel (%1)")
                .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed())));
        return false;
    }
    m_commitSent = true;
    pg_result* res = run(sql, {});
    if (serverAnswered(res))
        m_commitSent = false;
    return finishControl(res, sql);
}

QStringList PgConnection::tableNames()
{
    RowSet rs;
    QStringList out;
    if (!query(QStringLiteral("SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"),
            rs))
        return out;
    for (const auto& row : rs.rows)
        out << row[0].toString().toLower();
    return out;
}

} // namespace db
