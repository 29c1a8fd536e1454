#include "core/LibDb.h"

#include "core/LogFile.h"
#include "core/SysEnvironment.h"
#include "core/TextHelpers.h"
#include "platform/db/PgConnection.h"
#include "platform/db/Procedures.h"
#include "server/DatabaseBuilder.h"
#include "server/WorkstationRights.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

std::shared_ptr<OraSession> gOraSession;
std::shared_ptr<OraDatabase> gOraDatabase;

short gResult = 0;
ResultShape gRs;

namespace {

std::function<void(int)>& exitHandler()
{
    // Whatever the way out, the database is closed before the process ends (quietly here: a failure
    // that ends the program at once has been reported already).
    static std::function<void(int)> h = [](int code) {
        LIB_DB_Close();
        std::exit(code);
    };
    return h;
}

// A statement needs a database; without one it fails as the server would without a session.
bool haveDatabase(const QString& source, int kind)
{
    if (gOraDatabase && gOraSession && gOraDatabase->connection().isConnected())
        return true;
    FillErrorRecord(kind, 3114, QStringLiteral("ORA-03114: not connected to ORACLE"), source);
    return false;
}

// The record keeps the statement with its passwords and hashes masked: it is there to be logged.
void fail(int kind, const QString& source, const QString& statement)
{
    FillErrorRecord(kind, GetOraErrorCode(), gOraDatabase ? gOraDatabase->LastServerErrText() : QString(), source,
        MaskSecrets(statement));
}

// The database the schema probes read: the one being connected, else the current one.
OraDatabase* probedDatabase = nullptr;
// The probe that failed, for the connect's error record.
QString failedProbe;

bool probe(const QString& sql, const std::function<void(OraDynaset&)>& read)
{
    OraDatabase* database = probedDatabase ? probedDatabase : gOraDatabase.get();
    auto ds = database->CreateDynaset(sql, 0);
    if (!ds) {
        failedProbe = sql;
        return false;
    }
    read(*ds);
    ds->Close();
    return true;
}

} // namespace

bool HasWideMarcData(bool* ok)
{
    bool wide = false;
    *ok = probe(
        QStringLiteral("select marc03 from marc_data limit 1"), [&](OraDynaset& ds) { wide = ds.FieldSize(0) > 2000; });
    return wide;
}

bool HasMarcSummaryColumns(bool* ok)
{
    bool summary = false;
    *ok = probe(QStringLiteral("select * from marc limit 1"), [&](OraDynaset& ds) { summary = ds.FieldCount() > 10; });
    return summary;
}

bool HasClassGroupColumns(bool* ok)
{
    bool groups = false;
    *ok = probe(QStringLiteral("select * from max_class_serial limit 1"),
        [&](OraDynaset& ds) { groups = ds.FieldCount() > 5; });
    return groups;
}

short GetIdxContLength(bool* ok)
{
    short length = 30;
    *ok = probe(QStringLiteral("select marc_idx_cont from marc_idx limit 1"), [&](OraDynaset& ds) {
        const int size = ds.FieldSize(0);
        length = ((!gUnicodeMarc && size > 30) || (gUnicodeMarc && size > 60)) ? 60 : 30;
    });
    return length;
}

// Reads what the schema offers from a database not yet current; false when a probe failed.
bool probeSchema(OraDatabase& database)
{
    probedDatabase = &database;
    bool ok = true;
    const bool wide = HasWideMarcData(&ok);
    if (ok)
        gUnicodeMarc = wide;
    bool summary = ok && HasMarcSummaryColumns(&ok);
    if (ok)
        gMarcSummary = summary;
    const short idxLen = ok ? GetIdxContLength(&ok) : gIdxContLen;
    if (ok)
        gIdxContLen = idxLen;
    const bool groups = ok && HasClassGroupColumns(&ok);
    if (ok)
        gClassGroup = groups;
    probedDatabase = nullptr;
    return ok;
}

// On the shared server the role the program logs in with holds every right the program's work uses on the
// system's tables (a workstation's rights, docs/postgresql.md): a table an upgrade added after the grants
// would otherwise fail every job that writes it, record after record. Fills the error record with what is
// missing and the fix when not.
bool rightsHeld(db::Connection& conn)
{
    QStringList missing;
    db::RowSet role;
    if (!server::MissingWorkstationRights(conn, server::SchemaTables(), &missing)
        || (!missing.isEmpty() && !conn.query(QStringLiteral("SELECT current_user"), role))) {
        const QString text = conn.lastError();
        FillErrorRecord(ErrKind::Connect, db::oraCodeOf(text), text, QStringLiteral("LIB_DB_Connect"));
        return false;
    }
    if (missing.isEmpty())
        return true;
    FillErrorRecord(ErrKind::Connect, 1031,
        server::MissingRightsText(role.rows.value(0).value(0).toString(), missing, QStringLiteral("程序不能启动")),
        QStringLiteral("LIB_DB_Connect"));
    return false;
}

// The program works only on the version of the schema it was built for: an older database is to be
// upgraded by ostrel-initdb first, and a newer one needs a newer program. Fills the error record when not.
bool versionFits(OraDatabase& database)
{
    db::Connection& conn = database.connection();
    server::DatabaseState state;
    QString refusal;
    if (!server::InspectDatabase(conn, &state)) {
        const QString text = conn.lastError();
        FillErrorRecord(ErrKind::Connect, db::oraCodeOf(text), text, QStringLiteral("LIB_DB_Connect"));
        return false;
    }
    refusal = server::WorkRefusal(state);
    if (refusal.isEmpty())
        return rightsHeld(conn);
    // A right withheld from the role is the server's refusal of a right (ORA-01031), said in the program's words.
    FillErrorRecord(ErrKind::Connect, state.withheld.isEmpty() ? 0 : 1031, refusal, QStringLiteral("LIB_DB_Connect"));
    return false;
}

// What a connect that failed leaves the program: a database that is not connected, whose every
// statement fails as on a lost connection. The old connection is the one that was lost, and no
// statement may go on running on it half-way; and code that reaches for the program's connection
// finds one that says the database is away (and so offers to reconnect), never none.
static void holdNoConnection()
{
    auto session = std::make_shared<OraSession>();
    gOraDatabase = session->AttachDatabase(db::Connection::notConnected(
        db::Connection::isPostgresDsn(gDbName) ? db::Backend::Postgres : db::Backend::Sqlite));
    gOraSession = std::move(session);
}

// The session and database become current together, and only once the new connection is open and
// has answered the probes.
short LIB_DB_Connect()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto restoreCursor = [gui] {
        if (gui)
            QGuiApplication::restoreOverrideCursor();
    };

    auto session = std::make_shared<OraSession>();
    QString error;
    auto database = session->OpenDatabase(gDbName, gDbUser + u'/' + gDbPassword, 0, gPaths[PathIndex::Program], &error);
    restoreCursor();
    if (!database) {
        holdNoConnection();
        FillErrorRecord(ErrKind::Connect, db::oraCodeOf(error), error, QStringLiteral("LIB_DB_Connect"));
        return -1;
    }
    if (!versionFits(*database)) {
        holdNoConnection();
        return -1;
    }
    if (!probeSchema(*database)) {
        holdNoConnection();
        const QString text = database->LastServerErrText();
        FillErrorRecord(ErrKind::Connect, db::oraCodeOf(text), text, QStringLiteral("LIB_DB_Connect"), failedProbe);
        return -1;
    }
    gOraSession = std::move(session);
    gOraDatabase = std::move(database);
    return 0;
}

// The connection ends here, not when the process ends: a static object destroyed at the end may be
// gone by then (the lock holders of the embedded database's files), and the end of a process that left
// its database open is left to the order in which such objects go.
short LIB_DB_Close()
{
    if (gOraDatabase)
        gOraDatabase->Close();
    return 0;
}

void ExitSystem(int exitCode)
{
    LIB_DB_Close();
    EndProgram(exitCode);
}

void EndProgram(int exitCode)
{
    exitHandler()(exitCode);
}

void SetExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

short LIB_DB_BeginTrans()
{
    if (!haveDatabase(QStringLiteral("LIB_DB_BeginTrans"), ErrKind::Execute))
        return -1;
    gOraSession->BeginTrans();
    return 0;
}

short LIB_DB_CommitTrans()
{
    if (!haveDatabase(QStringLiteral("LIB_DB_CommitTrans"), ErrKind::Execute))
        return -1;
    if (gOraSession->CommitTrans())
        return 0;
    fail(ErrKind::Execute, QStringLiteral("LIB_DB_CommitTrans"), QStringLiteral("COMMIT"));
    return -1;
}

short LIB_DB_Rollback()
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Rollback"), ErrKind::Execute))
        return -1;
    gOraSession->Rollback();
    return 0;
}

QString BlankEmptyLiterals(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i] != u'\'') {
            out += sql[i++];
            continue;
        }
        // A literal: from this apostrophe to the one that closes it; '' inside stays as written.
        const qsizetype start = i++;
        while (i < n) {
            if (sql[i] == u'\'') {
                if (i + 1 < n && sql[i + 1] == u'\'') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        const qsizetype end = qMin(i + 1, n);
        if (end - start == 2)
            out += QLatin1String("' '");
        else
            out += QStringView(sql).mid(start, end - start);
        i = end;
    }
    return out;
}

short LIB_DB_Execute(const QString& sql, short mode)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Execute"), ErrKind::Execute))
        return -1;
    QString text = sql.trimmed();
    if (mode == 1)
        text = BlankEmptyLiterals(text);
    if (!gOraDatabase->ExecuteSQL(text)) {
        fail(ErrKind::Execute, QStringLiteral("LIB_DB_Execute"), text);
        return -1;
    }
    return 0;
}

short LIB_DB_ExecuteAlone(const QString& sql)
{
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    if (LIB_DB_Execute(sql) != 0) {
        LIB_DB_Rollback();
        return -1;
    }
    return LIB_DB_CommitTrans() == 0 ? 0 : -1;
}

short LIB_DB_CallProc(const QString& call, short mode)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_CallProc"), ErrKind::Execute))
        return -1;
    const QString text = call.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0) {
        gOraDatabase->LastServerErrReset();
        FillErrorRecord(ErrKind::Execute, -1, QStringLiteral("Invalid procedure call or argument: ") + text,
            QStringLiteral("LIB_DB_CallProc"));
        return -1;
    }
    QString body = text.left(blank) + u'(' + text.mid(blank + 1) + u')';
    if (mode == 1)
        body = BlankEmptyLiterals(body);
    if (!gOraDatabase->ExecuteSQL(QStringLiteral("Begin ") + body + QStringLiteral("; end;"))) {
        fail(ErrKind::Execute, QStringLiteral("LIB_DB_CallProc"), text);
        return -1;
    }
    return 0;
}

namespace {

bool isEmptyText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isEmpty();
}

// An argument as a procedure gets it: the empty literal is NULL.
QVariant procArgument(const QVariant& v)
{
    return isEmptyText(v) ? QVariant() : v;
}

// The call as it would have been written, for whoever shows a failure with its statement.
QString callText(const QString& name, const QVariantList& args)
{
    QStringList literals;
    for (const QVariant& v : args)
        literals << (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? v.toString()
                                                                                       : QuoteSqlText(v));
    return name + u' ' + literals.join(u',');
}

} // namespace

short LIB_DB_CallProcArgs(const QString& name, const QVariantList& args)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_CallProc"), ErrKind::Execute))
        return -1;
    db::ProcCallText call;
    call.name = name;
    call.args.resize(args.size());
    for (qsizetype i = 0; i < args.size(); ++i)
        call.args[i].value = procArgument(args[i]);
    if (!gOraDatabase->CallProcedure(call)) {
        fail(ErrKind::Execute, QStringLiteral("LIB_DB_CallProc"), callText(name, args));
        return -1;
    }
    return 0;
}

short LIB_DB_CallProcRows(const QString& name, const QVector<QVariantList>& rows)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_CallProc"), ErrKind::Execute))
        return -1;
    // Rows without an empty text go as they are: a record's index rows have none, and tens of them.
    const auto holdsEmptyText
        = [](const QVariantList& row) { return std::any_of(row.begin(), row.end(), isEmptyText); };
    QVector<QVariantList> values;
    if (std::any_of(rows.begin(), rows.end(), holdsEmptyText)) {
        values.resize(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            values[r].reserve(rows[r].size());
            for (const QVariant& v : rows[r])
                values[r] << procArgument(v);
        }
    }
    if (!gOraDatabase->CallProcedureRows(name, values.isEmpty() ? rows : values)) {
        QStringList calls;
        for (const QVariantList& row : rows)
            calls << callText(name, row);
        fail(ErrKind::Execute, QStringLiteral("LIB_DB_CallProc"), calls.join(u'\n'));
        return -1;
    }
    return 0;
}

short LIB_DB_ExecuteArgs(const QString& sql, const QVariantList& args, qint64* affected)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Execute"), ErrKind::Execute))
        return -1;
    gOraDatabase->LastServerErrReset();
    if (!gOraDatabase->connection().exec(sql, args, affected)) {
        fail(ErrKind::Execute, QStringLiteral("LIB_DB_Execute"), sql);
        return -1;
    }
    return 0;
}

namespace {

short runEach(const QStringList& texts, short (*run)(const QString&, short))
{
    for (const QString& text : texts) {
        if (run(text, 0) < 0)
            return -1;
    }
    return 0;
}

} // namespace

short ExecuteEach(const QStringList& statements)
{
    return runEach(statements, LIB_DB_Execute);
}

short CallEach(const QStringList& calls)
{
    return runEach(calls, LIB_DB_CallProc);
}

namespace {

short runBatch(const QString& caller, const std::function<short()>& work, bool commit)
{
    if (!haveDatabase(caller, ErrKind::Execute))
        return -1;
    short status = 0;
    const auto body = [&] {
        status = work();
        return status >= 0;
    };
    db::Connection& c = gOraDatabase->connection();
    if (commit ? c.batchedCommit(body) : c.batched(body))
        return 0;
    // A call that failed at once filled the record itself; the server's answers fail here, with the
    // statement the server refused when its answer said so (perhaps only to a later call).
    if (status >= 0) {
        const auto* pg = dynamic_cast<const db::PgConnection*>(&c);
        fail(ErrKind::Execute, caller, pg ? pg->failedBatchStatement() : QString());
    }
    return -1;
}

} // namespace

short LIB_DB_Batch(const std::function<short()>& work)
{
    return runBatch(QStringLiteral("LIB_DB_Batch"), work, false);
}

short LIB_DB_BatchCommit(const std::function<short()>& work)
{
    return runBatch(QStringLiteral("LIB_DB_BatchCommit"), work, true);
}

bool ServerTakesBatches()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
}

QString QuoteSqlText(const QString& value)
{
    // Whole runs between apostrophes are copied at once: MARC data chunks of 2000 characters pass here.
    const QStringView text(value);
    QString out;
    out.reserve(value.size() + 2);
    out += u'\'';
    qsizetype from = 0;
    for (qsizetype q = text.indexOf(u'\''); q >= 0; q = text.indexOf(u'\'', from)) {
        out += text.mid(from, q + 1 - from);
        out += u'\'';
        from = q + 1;
    }
    out += text.mid(from);
    out += u'\'';
    return out;
}

QString QuoteSqlText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("''");
    if (value.typeId() == QMetaType::Double)
        return QuoteSqlText(QString::number(value.toDouble(), 'g', 15));
    return QuoteSqlText(value.toString());
}

int GetOraErrorCode()
{
    if (!gOraDatabase)
        return -1;
    return db::oraCodeOf(gOraDatabase->LastServerErrText());
}

short LIB_DB_Select(const QString& sql, ResultShape& result)
{
    return LIB_DB_SelectRows(sql, result);
}

QString SelectedCellText(const QVariant& value)
{
    QString t = value.toString();
    qsizetype end = t.size();
    while (end > 0 && t[end - 1] == u' ')
        --end;
    t.truncate(end);
    return t;
}

short LIB_DB_SelectAsStored(const QString& sql, ResultShape& result)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Select"), ErrKind::Select))
        return -1;
    gOraDatabase->LastServerErrReset();
    db::RowSet rs;
    if (!gOraDatabase->connection().query(sql, rs)) {
        fail(ErrKind::Select, QStringLiteral("LIB_DB_Select"), sql);
        return -1;
    }
    const int fields = int(rs.columns.size());
    ResultShape shape;
    shape.reset(int(rs.rows.size()), fields);
    for (int c = 0; c < fields; ++c) {
        shape.setCell(c, 0, rs.columns[c].name);
        shape.setCell(c, 1, rs.columns[c].type);
        for (int r = 0; r < rs.rows.size(); ++r)
            shape.setCell(c, r + 2, rs.rows[r][c]);
    }
    result = std::move(shape);
    return 0;
}

namespace {

bool isNumericType(int type)
{
    return type == db::FieldType::Integer || type == db::FieldType::Long || type == db::FieldType::Double;
}

// Fills a result shape as the backend reads the answer, without the answer held as values first. Text
// cells are right-trimmed (NULL as ""), cells of numeric columns numbers (whole numbers exactly, NULL as
// the integer 0, a text as the number it begins with), cells of any other type empty.
class ShapeFiller : public db::RowSink
{
public:
    ShapeFiller(ResultShape& shape, const TextCellFilter& filter)
        : m_shape(shape)
        , m_filter(filter)
    {
    }

    void columns(const QVector<db::Column>& columns, qsizetype) override
    {
        m_columns = columns;
        m_shape.reset(0, int(columns.size()));
        m_waiting.assign(columns.size(), 0);
        m_last.assign(columns.size(), Last());
    }

    void row(const db::CellRef* cells) override
    {
        for (int c = 0; c < int(m_columns.size()); ++c)
            put(c, cells[c]);
        ++m_rows;
    }

    void finish()
    {
        // A column of expressions that were all NULL stays text.
        for (int c = 0; c < int(m_columns.size()); ++c) {
            if (!m_columns[c].typed)
                settle(c, db::FieldType::Text);
        }
        m_shape.endAppend(m_rows);
        for (int c = 0; c < int(m_columns.size()); ++c) {
            m_shape.setCell(c, 0, m_columns[c].name);
            m_shape.setCell(c, 1, m_columns[c].type);
        }
    }

private:
    // The last text put in a column, as the backend gave it (trailing blanks cut).
    struct Last
    {
        std::string bytes;
        bool set = false;
    };

    // An expression column takes the type of its first value; the NULLs before it become what a NULL
    // of that type becomes.
    void settle(int c, int type)
    {
        db::Column& column = m_columns[c];
        column.type = type;
        column.typed = true;
        for (int i = m_waiting[c]; i > 0; --i)
            putNull(c, type);
        m_waiting[c] = 0;
    }

    void putNull(int c, int type)
    {
        if (type == db::FieldType::Text) {
            m_shape.appendNullText(c);
            m_last[c].set = false;
        } else if (isNumericType(type)) {
            m_shape.appendNullNumber(c);
        }
    }

    void put(int c, const db::CellRef& v)
    {
        db::Column& column = m_columns[c];
        if (!column.typed) {
            if (v.kind == db::CellRef::Null) {
                ++m_waiting[c];
                return;
            }
            settle(c,
                v.kind == db::CellRef::Integer    ? db::FieldType::Long
                    : v.kind == db::CellRef::Real ? db::FieldType::Double
                    : v.kind == db::CellRef::Blob ? db::FieldType::LongBinary
                                                  : db::FieldType::Text);
        }
        if (v.kind == db::CellRef::Null) {
            putNull(c, column.type);
            return;
        }
        if (column.type == db::FieldType::Text) {
            putText(c, v);
        } else if (isNumericType(column.type)) {
            if (v.kind == db::CellRef::Integer)
                m_shape.appendInteger(c, v.integer);
            else if (v.kind == db::CellRef::Real)
                m_shape.appendNumber(c, v.real);
            else
                m_shape.appendNumber(c, LeadingNumber(v.toVariant().toString()));
        }
    }

    void putText(int c, const db::CellRef& v)
    {
        if (v.kind != db::CellRef::Text) {
            QString t = SelectedCellText(v.toVariant());
            if (m_filter)
                m_filter(t);
            m_shape.appendText(c, t);
            m_last[c].set = false;
            return;
        }
        // Trailing blanks cut from the bytes: a blank byte is a blank character in UTF-8.
        qsizetype size = v.size;
        while (size > 0 && v.data[size - 1] == ' ')
            --size;
        Last& last = m_last[c];
        // A value repeated down the column is held once, unless a filter may make it another.
        if (!m_filter && last.set && qsizetype(last.bytes.size()) == size
            && std::memcmp(last.bytes.data(), v.data, size_t(size)) == 0) {
            m_shape.appendRepeatedText(c);
            return;
        }
        if (m_filter) {
            QString t = QString::fromUtf8(v.data, size);
            m_filter(t);
            m_shape.appendText(c, t);
            return;
        }
        last.bytes.assign(v.data, size_t(size));
        last.set = true;
        m_shape.appendUtf8(c, v.data, size);
    }

    ResultShape& m_shape;
    const TextCellFilter& m_filter;
    QVector<db::Column> m_columns;
    std::vector<int> m_waiting; // NULLs of an expression column not yet typed
    std::vector<Last> m_last;
    int m_rows = 0;
};

// Fills one result shape for each answer of a statement run several times.
class ShapesFiller : public db::RowSink
{
public:
    explicit ShapesFiller(QVector<ResultShape>& shapes)
        : m_shapes(shapes)
    {
    }
    void columns(const QVector<db::Column>& columns, qsizetype rows) override
    {
        finish();
        m_filler.emplace(m_shapes[m_next++], m_noFilter);
        m_filler->columns(columns, rows);
    }
    void row(const db::CellRef* cells) override { m_filler->row(cells); }
    void finish()
    {
        if (m_filler)
            m_filler->finish();
        m_filler.reset();
    }

private:
    QVector<ResultShape>& m_shapes;
    const TextCellFilter m_noFilter;
    std::optional<ShapeFiller> m_filler;
    qsizetype m_next = 0;
};

} // namespace

short LIB_DB_SelectRows(const QString& sql, ResultShape& result, const TextCellFilter& textFilter)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Select"), ErrKind::Select))
        return -1;
    ResultShape shape;
    ShapeFiller filler(shape, textFilter);
    if (!gOraDatabase->connection().queryRows(sql, filler)) {
        fail(ErrKind::Select, QStringLiteral("LIB_DB_Select"), sql);
        return -1;
    }
    filler.finish();
    result = std::move(shape);
    return 0;
}

short LIB_DB_QueryAll(const QVector<db::Statement>& statements, const QVector<db::RowSink*>& sinks)
{
    if (statements.isEmpty())
        return 0;
    if (!haveDatabase(QStringLiteral("LIB_DB_Select"), ErrKind::Select))
        return -1;
    db::SinkPerAnswer sink(sinks);
    if (!gOraDatabase->connection().queryAll(statements, sink)) {
        fail(ErrKind::Select, QStringLiteral("LIB_DB_Select"), statements.front().sql);
        return -1;
    }
    return 0;
}

short LIB_DB_SelectEach(const QString& sql, const QVector<QVariantList>& args, QVector<ResultShape>& results)
{
    if (!haveDatabase(QStringLiteral("LIB_DB_Select"), ErrKind::Select))
        return -1;
    QVector<ResultShape> shapes(args.size());
    ShapesFiller filler(shapes);
    if (!gOraDatabase->connection().queryEach(sql, args, filler)) {
        fail(ErrKind::Select, QStringLiteral("LIB_DB_Select"), sql);
        return -1;
    }
    filler.finish();
    results = std::move(shapes);
    return 0;
}
