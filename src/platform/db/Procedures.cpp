/*
 * Turns the text of an anonymous block into a name and arguments, then runs the C++ body
 * registered under that name through Connection::atomically. parseProcedureBlock cuts the argument
 * list apart and reads each piece, asking the database just for expressions it has no rule for.
 * runProcedure checks name and argument count with callable, lends the arguments to the body in a
 * ProcContext and copies its outputs back; runProcedureRows does so for many rows, without
 * outputs. Parsing reports failure in *error, running raises it on the connection. A procedure
 * must be in the shared registry before a call can find it.
 */
#include "platform/db/Procedures.h"

#include "platform/text/PlainNumbers.h"

#include <QRegularExpression>

#include <cmath>

namespace db {
namespace {

// Splits the argument list at commas outside literals and parentheses.
QStringList splitArguments(QStringView list, bool* ok)
{
    QStringList out;
    qsizetype start = 0;
    int depth = 0;
    bool inQuote = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == u'\'') {
            // A doubled quote flips the flag twice, so 'it''s, ok' stays one argument without
            // looking ahead.
            inQuote = !inQuote;
        } else if (!inQuote) {
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            } else if (c == u',' && depth == 0) {
                out << list.mid(start, i - start).trimmed().toString();
                start = i + 1;
            }
        }
    }
    *ok = !inQuote && depth == 0;
    const QStringView last = list.mid(start).trimmed();
    // Once a comma has been seen, an empty last piece counts as an argument: "1," gives "1" and
    // "", while a blank list gives none.
    if (!last.isEmpty() || !out.isEmpty())
        out << last.toString();
    return out;
}

// A whole quoted literal: 'it''s' -> it's. Nothing when the text is not exactly one literal.
std::optional<QString> readLiteral(QStringView t)
{
    // The size test comes first because a lone quote would pass as both the opening and the
    // closing one.
    if (t.size() < 2 || t.front() != u'\'' || t.back() != u'\'')
        return std::nullopt;
    const QStringView body = t.mid(1, t.size() - 2);
    QString out;
    out.reserve(body.size());
    qsizetype from = 0;
    for (qsizetype q = body.indexOf(u'\''); q >= 0; q = body.indexOf(u'\'', from)) {
        // A quote in the body must be the first of a pair; the first is copied and the second
        // skipped. For it''s, q is 2, "it'" is taken and from becomes 4.
        if (q + 1 >= body.size() || body[q + 1] != u'\'')
            return std::nullopt; // two literals side by side, or junk between
        out += body.mid(from, q + 1 - from);
        from = q + 2;
    }
    out += body.mid(from);
    return out;
}

std::optional<ProcArg> readArgument(const QString& t, Connection& conn, QString* error)
{
    static const QRegularExpression numberRx(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression paramRx(QStringLiteral("^:(\\w+)$"));
    static const QRegularExpression unistrRx(QStringLiteral("^unistr\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    ProcArg arg;
    if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return arg;
    if (t.startsWith(u'\'')) {
        auto lit = readLiteral(t);
        if (!lit) { // two literals side by side ('O' 'Brien'), or junk after one
            *error
                = oraText(6550, QStringLiteral("line 1, column 7:\nPLS-00103: Encountered the symbol \"%1\"").arg(t));
            return std::nullopt;
        }
        if (!lit->isEmpty()) // Oracle takes the empty literal as NULL
            arg.value = *lit;
        return arg;
    }
    if (numberRx.match(t).hasMatch()) {
        bool isInt = false;
        // toLongLong refuses a decimal point, an exponent or a value beyond 64 bits, and those
        // become doubles: 42 stays a qint64, 4.2 and 1e3 do not.
        const qint64 n = t.toLongLong(&isInt);
        arg.value = isInt ? QVariant(n) : QVariant(t.toDouble());
        return arg;
    }
    if (const auto m = paramRx.match(t); m.hasMatch()) {
        // Upper case makes :svrdate and :SVRDATE the same key in the outValues that runProcedure
        // fills.
        arg.outParam = m.captured(1).toUpper();
        return arg;
    }
    if (const auto m = unistrRx.match(t); m.hasMatch()) {
        // The pattern is greedy, so unistr('a') || unistr('b') matches it too; readLiteral then
        // refuses the inside, and the whole text falls through to the database.
        if (auto lit = readLiteral(m.captured(1).trimmed())) {
            if (auto text = decodeUnistr(*lit)) {
                if (!text->isEmpty())
                    arg.value = *text;
                return arg;
            }
        }
    }
    // Any other expression: the database works it out.
    RowSet rs;
    // A query that succeeds without a row is a failure here as well, and as it may leave no error
    // text, a general one stands in.
    if (!conn.query(QStringLiteral("SELECT (") + t + u')', rs) || rs.rows.isEmpty() || rs.columns.isEmpty()) {
        *error = conn.lastError().isEmpty() ? oraText(900, QStringLiteral("invalid SQL statement")) : conn.lastError();
        return std::nullopt;
    }
    arg.value = rs.rows[0][0];
    return arg;
}

} // namespace

std::optional<QString> decodeUnistr(const QString& escaped)
{
    auto hexDigit = [](char16_t c) {
        return (c >= u'0' && c <= u'9') ? c - u'0'
            : (c >= u'a' && c <= u'f')  ? c - u'a' + 10
            : (c >= u'A' && c <= u'F')  ? c - u'A' + 10
                                        : -1;
    };
    QString out;
    out.reserve(escaped.size() / 5 + 1);
    const qsizetype n = escaped.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = escaped[i].unicode();
        if (c != u'\\') {
            out += QChar(c);
            continue;
        }
        // This test must come before the hex digits are read, or the second backslash would be
        // refused as a bad digit.
        if (i + 1 < n && escaped[i + 1] == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        // i + 4 is the place of the last hex digit, so an escape cut short by the end of the text
        // makes the whole text unreadable.
        if (i + 4 >= n)
            return std::nullopt;
        int code = 0;
        for (qsizetype k = i + 1; k <= i + 4; ++k) {
            const int d = hexDigit(escaped[k].unicode());
            if (d < 0)
                return std::nullopt;
            // For \4E2D the code grows 4, 78, 1250, 20013. It is one UTF-16 unit, so a character
            // beyond the basic plane takes two escapes in a row.
            code = code * 16 + d;
        }
        out += QChar(char16_t(code));
        i += 4;
    }
    return out;
}

bool isProcedureBlock(const QString& text)
{
    static const QRegularExpression beginRx(QStringLiteral("^\\s*begin\\b"), QRegularExpression::CaseInsensitiveOption);
    return beginRx.match(text).hasMatch();
}

std::optional<ProcCallText> parseProcedureBlock(const QString& text, Connection& conn, QString* error)
{
    // The list runs to the last closing parenthesis before "; end", which keeps nested calls and
    // line breaks inside it. The parentheses may be left out altogether.
    static const QRegularExpression blockRx(
        QStringLiteral("^\\s*begin\\s+(\\w+)\\s*(?:\\((.*)\\))?\\s*;\\s*end\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = blockRx.match(text);
    if (!m.hasMatch()) {
        *error = oraText(6550, QStringLiteral("line 1, column 1:\nPLS-00103: the block cannot be read"));
        return std::nullopt;
    }
    ProcCallText call;
    call.name = m.captured(1);
    const QString list = m.captured(2);
    if (list.trimmed().isEmpty())
        return call;
    bool balanced = false;
    const QStringList parts = splitArguments(list, &balanced);
    if (!balanced) {
        *error = oraText(6550, QStringLiteral("line 1, column 7:\nPLS-00103: unbalanced quotes or parentheses"));
        return std::nullopt;
    }
    // Arguments are read in order and the first bad one ends the parse, with *error already set by
    // readArgument.
    for (const QString& p : parts) {
        auto arg = readArgument(p, conn, error);
        if (!arg)
            return std::nullopt;
        call.args << *arg;
    }
    return call;
}

// The context keeps references, not copies, so both the connection and the argument vector must
// outlive it.
ProcContext::ProcContext(Connection& conn, const QVector<ProcArg>& args)
    : m_conn(conn)
    , m_args(args)
{
}

const QVariant& ProcContext::value(int i) const
{
    // An index outside the arguments gives this shared null, so a body can ask for an optional
    // argument that was not passed and sees NULL.
    static const QVariant none;
    return i >= 0 && i < m_args.size() ? m_args[i].value : none;
}

QString ProcContext::text(int i) const
{
    const QVariant& v = value(i);
    if (v.isNull())
        return QString();
    // Fifteen digits drop the binary remainder: 0.1 + 0.2 reads 0.3, not 0.30000000000000004.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool ProcContext::isNull(int i) const
{
    return value(i).isNull();
}

void ProcContext::setOut(int i, const QVariant& v)
{
    m_out[i] = v;
}

std::optional<qint64> ProcContext::exactWhole(int i) const
{
    // From 2^53 on, neighbouring whole numbers can share one double, so the bound itself is left
    // out: 9007199254740991 passes, 9007199254740992 does not.
    constexpr qint64 kExact = qint64(1) << 53;
    const QVariant& v = value(i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        if (n > -kExact && n < kExact)
            return n;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

bool ProcContext::number(int i, double& out)
{
    if (const std::optional<qint64> whole = exactWhole(i)) {
        out = double(*whole);
        return true;
    }
    // A double whose text of fifteen digits reads back as itself needs no text made and read.
    if (const QVariant& v = value(i); v.typeId() == QMetaType::Double && IsNearestToCents(v.toDouble())) {
        out = v.toDouble();
        return true;
    }
    bool ok = false;
    out = text(i).trimmed().toDouble(&ok);
    return (ok && std::isfinite(out)) || fail(1722, QStringLiteral("invalid number"));
}

bool ProcContext::fail(int oraCode, const QString& message)
{
    m_conn.raise(oraCode, message);
    return false;
}

ProcedureRegistry& ProcedureRegistry::instance()
{
    static ProcedureRegistry r;
    return r;
}

void ProcedureRegistry::add(const QString& name, int minArgs, int maxArgs, ProcBody body)
{
    const QString key = name.toUpper();
    // Adding a name again replaces its whole definition, row work included, so addRows has to
    // follow add; for an unknown name addRows does nothing.
    m_defs.insert(key, ProcedureDef { name, minArgs, maxArgs, std::move(body), {} });
    m_keys.insert(name, key);
}

void ProcedureRegistry::addRows(const QString& name, ProcRowsBody rows)
{
    const auto def = m_defs.find(name.toUpper());
    if (def != m_defs.end())
        def->rows = std::move(rows);
}

const ProcedureDef* ProcedureRegistry::find(const QString& name) const
{
    const auto known = m_keys.constFind(name);
    auto it = m_defs.constFind(known == m_keys.cend() ? name.toUpper() : known.value());
    // The pointer leads into the registry's own map: callers must not delete it.
    return it == m_defs.cend() ? nullptr : &it.value();
}

namespace {

// The procedure of that name, when it exists and takes that many arguments; else null, the server's
// error raised.
const ProcedureDef* callable(Connection& conn, const QString& name, qsizetype argCount)
{
    const ProcedureDef* def = ProcedureRegistry::instance().find(name);
    if (!def) {
        conn.raise(
            6550, QStringLiteral("line 1, column 7:\nPLS-00201: identifier '%1' must be declared").arg(name.toUpper()));
        return nullptr;
    }
    if (argCount < def->minArgs || argCount > def->maxArgs) {
        conn.raise(6550,
            QStringLiteral("line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '%1'")
                .arg(name.toUpper()));
        return nullptr;
    }
    return def;
}

} // namespace

bool runProcedureRows(Connection& conn, const QString& name, const QVector<QVariantList>& rows)
{
    // With no rows the name is not even looked up, so an unknown procedure succeeds here. Past
    // this point def is set by the first row.
    if (rows.isEmpty())
        return true;
    // Rows mostly have as many arguments each: the name is looked up once for a count.
    const ProcedureDef* def = nullptr;
    // No row has a size of -1, so the first is checked for certain; sizes 3, 3, 2 cost two
    // lookups. Every row's count is checked before any work starts.
    qsizetype checked = -1;
    for (const QVariantList& row : rows) {
        if (row.size() != checked && !(def = callable(conn, name, row.size())))
            return false;
        checked = row.size();
    }
    if (def->rows)
        return conn.atomically([&] { return def->rows(conn, rows); });
    return conn.atomically([&] {
        for (const QVariantList& row : rows) {
            QVector<ProcArg> args(row.size());
            for (qsizetype i = 0; i < row.size(); ++i)
                args[i].value = row[i];
            ProcContext ctx(conn, args);
            // One failing row ends the loop, and its false becomes the result of the whole batch.
            if (!def->body(ctx))
                return false;
        }
        return true;
    });
}

bool runProcedure(Connection& conn, const ProcCallText& call, QMap<QString, QVariant>* outValues)
{
    const ProcedureDef* def = callable(conn, call.name, call.args.size());
    if (!def)
        return false;
    ProcContext ctx(conn, call.args);
    const bool ok = conn.atomically([&] { return def->body(ctx); });
    if (ok && outValues) {
        for (auto it = ctx.outValues().cbegin(); it != ctx.outValues().cend(); ++it) {
            const int i = it.key();
            // An output set for an argument that is not a parameter is dropped. With ('A',
            // :SVRDATE), setOut(1, d) arrives as outValues["SVRDATE"] = d; a failed call leaves
            // outValues untouched.
            if (i >= 0 && i < call.args.size() && call.args[i].isOut())
                outValues->insert(call.args[i].outParam, it.value());
        }
    }
    return ok;
}

} // namespace db
