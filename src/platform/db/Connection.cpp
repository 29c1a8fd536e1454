/*
 * Holds what the two database backends share: opening the right one for a DSN, turning answers
 * into row sets, and the transaction rules built on a few virtual calls. A query goes to the
 * backend's queryRows(), which feeds a RowSink; the query() family collects that in a RowSetSink
 * and hands it out only on success. Transactions rest on shared state (open or not, savepoint
 * depth, batching), which the functions here keep in step with the BEGIN, COMMIT and SAVEPOINT
 * statements they send. Since each statement clears the error text, the failure paths save it
 * before they clean up and put it back afterwards.
 */
#include "platform/db/Connection.h"

#include "platform/db/LockWaitNotice.h"

#include "platform/db/DsnText.h"
#include "platform/db/PgConnection.h"
#include "platform/db/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>

namespace db {
namespace {

// Built at the first call, so a hook can be added while other files' static objects are still
// being constructed.
std::vector<Connection::OpenHook>& hooks()
{
    static std::vector<Connection::OpenHook> h;
    return h;
}

} // namespace

void RowSetSink::columns(const QVector<Column>& columns, qsizetype rows)
{
    m_rows.columns = columns;
    // rows is -1 when the backend does not know the count; the list then grows as rows come.
    if (rows > 0)
        m_rows.rows.reserve(rows);
}

// The cells point into the backend's buffers and die with this call, so each value is copied into
// a QVariant here.
void RowSetSink::row(const CellRef* cells)
{
    const qsizetype n = m_rows.columns.size();
    QVector<QVariant> row(n);
    for (qsizetype i = 0; i < n; ++i)
        row[i] = cells[i].toVariant();
    m_rows.rows.push_back(std::move(row));
}

RowSet RowSetSink::take()
{
    // An expression has no declared type: it takes the type of its first value.
    for (qsizetype i = 0; i < m_rows.columns.size(); ++i) {
        Column& column = m_rows.columns[i];
        if (column.typed)
            continue;
        // The first value that is not NULL decides and later ones are not looked at: NULL, 7, 2.5
        // gives Long. A column of NULLs or of text keeps the type it came with.
        for (const auto& row : m_rows.rows) {
            const QVariant& v = row[i];
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::LongLong)
                column.type = FieldType::Long;
            else if (v.typeId() == QMetaType::Double)
                column.type = FieldType::Double;
            else if (v.typeId() == QMetaType::QByteArray)
                column.type = FieldType::LongBinary;
            break;
        }
    }
    // A member is not moved out by a plain return, which would copy the answer. The sink has given
    // its rows away after this.
    return std::move(m_rows);
}

// Counts answers by their columns() calls. A null sink in the list still uses up its turn, and
// answers past the end of the list are dropped: with sinks {a, null, c} the second answer goes
// nowhere and the third to c.
void SinkPerAnswer::columns(const QVector<Column>& columns, qsizetype rows)
{
    m_at = m_next < m_sinks.size() ? m_sinks[m_next] : nullptr;
    ++m_next;
    if (m_at)
        m_at->columns(columns, rows);
}

void SinkPerAnswer::row(const CellRef* cells)
{
    if (m_at)
        m_at->row(cells);
}

QVariant CellRef::toVariant() const
{
    switch (kind) {
    case Null:
        return QVariant();
    case Integer:
        return QVariant(integer);
    case Real:
        return QVariant(real);
    case Blob:
        return QVariant(QByteArray(data, size));
    case Text:
        break;
    }
    return QVariant(QString::fromUtf8(data, size));
}

RowSink::~RowSink() = default;

// An empty list succeeds without a call to the sink. The first failure ends the loop, and its
// error stays set.
bool Connection::queryEach(const QString& sql, const QVector<QVariantList>& params, RowSink& sink)
{
    for (const QVariantList& p : params) {
        if (!queryRows(sql, sink, p))
            return false;
    }
    return true;
}

bool Connection::queryAll(const QVector<Statement>& statements, RowSink& sink)
{
    for (const Statement& s : statements) {
        if (!queryRows(s.sql, sink, s.params))
            return false;
    }
    return true;
}

bool Connection::insertTextRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows)
{
    if (rows.isEmpty())
        return true;
    QString marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    // Three columns give "(?,?,?)". Table and column names go into the text as they stand; only
    // the values are bound. Rows inserted before a failing one are not undone here, which is left
    // to the caller's transaction.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks);
    for (const QVariantList& row : rows) {
        if (!exec(sql, row))
            return false;
    }
    return true;
}

bool Connection::query(const QString& sql, RowSet& out, const QVariantList& params)
{
    RowSetSink sink;
    if (!queryRows(sql, sink, params))
        return false;
    out = sink.take();
    return true;
}

bool Connection::queryMeanwhile(
    const QString& sql, RowSet& out, const QVariantList& params, const std::function<void()>& meanwhile)
{
    RowSetSink sink;
    if (!queryRowsMeanwhile(sql, sink, params, meanwhile))
        return false;
    out = sink.take();
    return true;
}

bool Connection::queryRowsMeanwhile(
    const QString& sql, RowSink& sink, const QVariantList& params, const std::function<void()>& meanwhile)
{
    const bool ok = queryRows(sql, sink, params);
    meanwhile();
    return ok;
}

Connection::~Connection() = default;

bool Connection::isPostgresDsn(const QString& dsn)
{
    return dsnForm(dsn) == DsnForm::PgConnection;
}

std::unique_ptr<Connection> Connection::open(const ConnectInfo& info, QString* error)
{
    std::unique_ptr<Connection> c;
    QString why;
    const DsnForm form = dsnForm(info.dsn, &why);
    // Text that holds "=" names a file only when a file of that name is there already: never one to
    // make, nor one to name in a message, since it may be a connection string holding a password.
    if (form == DsnForm::UnreadableConnection
        && !QFileInfo(QDir(info.baseFolder).filePath(info.dsn.trimmed())).isFile()) {
        if (error)
            *error = oraText(12154,
                QStringLiteral("TNS:could not resolve the connect identifier specified (the DSN holds \"=\" and is "
                               "no connection string PostgreSQL reads: %1)")
                    .arg(why));
        return nullptr;
    }
    // An unreadable connection text gets this far only when a file of that name exists, and is
    // then opened as SQLite.
    if (form == DsnForm::PgConnection)
        c = PgConnection::open(info, error);
    else
        c = SqliteConnection::open(info, error);
    if (c)
        runOpenHooks(*c);
    return c;
}

namespace {

std::function<void()>& lockWaitNotice()
{
    // Never deleted, so the notice can still be reached while static objects are destroyed at
    // exit.
    static std::function<void()>* const notice = new std::function<void()>;
    return *notice;
}

} // namespace

void SetLockWaitNotice(std::function<void()> notice)
{
    lockWaitNotice() = std::move(notice);
}

void NoticeLockWait()
{
    // Calling an empty std::function throws, and no notice may have been set.
    if (lockWaitNotice())
        lockWaitNotice()();
}

bool LockWaitNoticed()
{
    return bool(lockWaitNotice());
}

void Connection::addOpenHook(OpenHook hook)
{
    hooks().push_back(std::move(hook));
}

// Runs in the order of adding. A hook must not add another one: the list could move while this
// loop walks it.
void Connection::runOpenHooks(Connection& c)
{
    for (const auto& h : hooks())
        h(c);
}

bool Connection::begin()
{
    // Does not nest: a second begin() joins the open transaction, and the first commit() or
    // rollback() ends it for both.
    if (m_inTransaction)
        return true;
    if (!execControl(QStringLiteral("BEGIN")))
        return false;
    m_inTransaction = true;
    m_savepointDepth = 0;
    m_undoWhole = false;
    return true;
}

bool Connection::commit()
{
    // Tested before m_inTransaction, so a commit on a lost connection fails even when no
    // transaction is marked open.
    if (isBroken()) {
        // Whatever was begun went with the connection: nothing of it can be reported as stored.
        m_inTransaction = false;
        m_savepointDepth = 0;
        raise(3114, QStringLiteral("not connected to ORACLE"));
        return false;
    }
    if (!m_inTransaction)
        return true;
    const bool ok = execControl(QStringLiteral("COMMIT"));
    if (!ok) {
        // A commit that fails leaves nothing half-done: undo whatever is still open.
        const QString err = lastError();
        execControl(QStringLiteral("ROLLBACK"));
        setError(err);
    }
    m_inTransaction = false;
    m_savepointDepth = 0;
    return ok;
}

bool Connection::rollback()
{
    if (!m_inTransaction)
        return true;
    // The transaction counts as over even when ROLLBACK fails; the result alone tells of it.
    const bool ok = execControl(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    m_savepointDepth = 0;
    return ok;
}

bool Connection::atomically(const std::function<bool()>& work)
{
    // A failure inside a batch undoes the whole batch, so its units need no savepoints of their own.
    if (m_batching || (m_undoWhole && m_inTransaction))
        return work();
    if (!m_inTransaction) {
        if (!begin())
            return false;
        if (!work()) {
            const QString err = lastError();
            rollback();
            setError(err);
            return false;
        }
        return commit();
    }
    // The depth makes the name unique among the units now open: ostrel_sp1, and ostrel_sp2 for a
    // unit inside it. A finished unit's name is used again by the next one at its depth.
    const QString sp = QStringLiteral("ostrel_sp%1").arg(++m_savepointDepth);
    if (!execControl(QStringLiteral("SAVEPOINT ") + sp)) {
        --m_savepointDepth;
        return false;
    }
    bool ok = work();
    const QString err = ok ? QString() : lastError();
    if (!isBroken()) {
        if (!ok)
            execControl(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
        // Rolling back to a savepoint leaves it in place, so it is released after a failure too. A
        // release that fails turns a success into a failure, with the release's own error left
        // set.
        const bool released = execControl(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        ok = ok && released;
    }
    --m_savepointDepth;
    if (!err.isEmpty())
        setError(err);
    return ok;
}

bool Connection::batched(const std::function<bool()>& work)
{
    if (m_batching)
        return work();
    // m_batching is set inside the unit: set earlier, atomically() would run work with no BEGIN or
    // savepoint. It is cleared before the unit ends, so the closing COMMIT or RELEASE is sent
    // outside the batch.
    return atomically([&] {
        m_batching = true;
        startBatch();
        const bool done = work();
        const QString err = done ? QString() : lastError();
        // Called even when work failed, since a started batch has to be ended.
        const bool answered = finishBatch();
        m_batching = false;
        // The server's failure came first when its answers failed: work saw them succeed.
        if (answered && !done)
            setError(err);
        return done && answered;
    });
}

bool Connection::batchedCommit(const std::function<bool()>& work)
{
    // Inside a unit the depth is above 0, and on a lost connection commit() is what reports the
    // loss.
    if (!m_inTransaction || m_savepointDepth > 0 || m_batching || isBroken())
        return batched(work) && commit();
    // No savepoint: a failure undoes the whole transaction anyway.
    m_batching = true;
    startBatch();
    const bool done = work();
    QString err = done ? QString() : lastError();
    bool ok = false;
    if (done) {
        // The commit goes out only when work succeeded; otherwise the batch is just ended and
        // rolled back below.
        ok = finishBatchAndCommit();
        if (!ok)
            err = lastError();
    } else if (!finishBatch()) {
        // The server's failure came first: work saw its statements succeed.
        err = lastError();
    }
    m_batching = false;
    if (!ok) {
        if (!isBroken())
            execControl(QStringLiteral("ROLLBACK"));
        // Set last, because the ROLLBACK clears the error text.
        setError(err);
    }
    m_inTransaction = false;
    m_savepointDepth = 0;
    return ok;
}

bool Connection::finishBatchAndCommit()
{
    return finishBatch() && execControl(QStringLiteral("COMMIT"));
}

// Looks at the SQL, at strings, and at byte arrays unless the backend keeps their NUL bytes;
// values of other types pass unchecked. One hit refuses the whole statement.
bool Connection::acceptsText(const QString& sql, const QVariantList& params, bool binaryKept)
{
    constexpr QChar nul(u'\0');
    bool refused = sql.contains(nul);
    for (qsizetype i = 0; !refused && i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (v.isNull())
            continue;
        if (v.typeId() == QMetaType::QByteArray)
            refused = !binaryKept && v.toByteArray().contains('\0');
        else if (v.typeId() == QMetaType::QString)
            refused = static_cast<const QString*>(v.constData())->contains(nul);
    }
    if (refused)
        raise(911,
            QStringLiteral("invalid character: the statement or one of its values holds a NUL character (U+0000); "
                           "nothing was written"));
    return !refused;
}

void Connection::raise(int oraCode, const QString& message)
{
    setError(oraText(oraCode, message));
}

QString oraText(int code, const QString& message)
{
    // Pads the code to five digits: 942 gives "ORA-00942: ...".
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(message);
}

// "ORA-03114: ..." gives 3114, "ORA-12ab" gives 12 and "ORA-x" gives 0. Only the first "ORA-"
// counts, so an error quoted further on in the text is ignored.
int oraCodeOf(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("ORA-"));
    if (at < 0)
        return -1;
    // The number at the start of the five characters after it, leading zeros allowed; 0 when they
    // begin with no digit.
    const QString five = text.mid(at + 4, 5);
    qsizetype digits = 0;
    while (digits < five.size() && five[digits].isDigit())
        ++digits;
    return digits == 0 ? 0 : five.left(digits).toInt();
}

// A lost connection (3114) and a missing database file (27037) are not among these, so callers
// have to test for them separately.
bool isStorageError(int oraCode)
{
    switch (oraCode) {
    case 1114:
    case 1115:
    case 1116:
    case 1122:
    case 1157:
    case 1237:
    case 1578:
    case 16000:
        return true;
    default:
        return false;
    }
}

} // namespace db
