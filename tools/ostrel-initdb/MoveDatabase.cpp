#include "MoveDatabase.h"

#include "MoveSource.h"
#include "TableDigest.h"

#include "platform/db/PgConnection.h"
#include "server/DatabaseBuilder.h"
#include "server/EmbeddedSql.h"
#include "server/SchemaTriggers.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <limits>
#include <optional>

namespace {

// How much COPY data is put together before it goes to the server.
constexpr qsizetype kChunkBytes = 1 << 20;
// Rows read back from the server at a time.
constexpr int kFetchRows = 5000;

QString pgName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

struct TargetColumn
{
    QString name;
    TableDigest::Kind kind = TableDigest::Kind::Exact;
};

bool targetColumns(db::Connection& conn, const QString& table, QVector<TargetColumn>* columns)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT lower(column_name), data_type FROM information_schema.columns "
                                   "WHERE table_schema = current_schema() AND lower(table_name) = ? "
                                   "ORDER BY ordinal_position"),
            rs, { table }))
        return false;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        columns->append({ row[0].toString(),
            row[1].toString() == QLatin1String("numeric") ? TableDigest::Kind::Decimal : TableDigest::Kind::Exact });
    return true;
}

// A value in COPY's text form: the backslash and the characters that end a value or a row escaped.
void appendCopyValue(QByteArray& out, const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// One row's values as text, in the order of the columns read: no value for NULL.
using RowValues = QVector<std::optional<QByteArray>>;

// Reads a table back from the server, a page of rows at a time, every value as the server writes it as
// text, handing each row on.
class ServerRowSink : public db::RowSink
{
public:
    explicit ServerRowSink(const std::function<void(const db::CellRef* cells)>& take)
        : m_take(take)
    {
    }
    void columns(const QVector<db::Column>&, qsizetype) override { m_rows = 0; }
    void row(const db::CellRef* cells) override
    {
        m_take(cells);
        ++m_rows;
    }
    qsizetype fetched() const { return m_rows; }

private:
    const std::function<void(const db::CellRef* cells)>& m_take;
    qsizetype m_rows = 0;
};

// The text of a cell the server gave back (every column is read cast to text).
QByteArray cellText(const db::CellRef& cell)
{
    if (cell.kind == db::CellRef::Text)
        return QByteArray(cell.data, cell.size);
    return cell.toVariant().toString().toUtf8(); // the query casts every column to text: not reached
}

bool serverRows(db::Connection& conn, const QString& table, const QVector<TargetColumn>& columns,
    const std::function<void(const db::CellRef* cells)>& take)
{
    QStringList values;
    for (const TargetColumn& c : columns)
        values << pgName(c.name) + QStringLiteral("::text");
    if (!conn.exec(QStringLiteral("DECLARE move_check NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                       .arg(values.join(u','), pgName(table))))
        return false;
    ServerRowSink sink(take);
    do {
        if (!conn.queryRows(QStringLiteral("FETCH FORWARD %1 FROM move_check").arg(kFetchRows), sink))
            return false;
    } while (sink.fetched() == kFetchRows);
    return conn.exec(QStringLiteral("CLOSE move_check"));
}

bool serverDigest(db::Connection& conn, const QString& table, const QVector<TargetColumn>& columns, TableDigest* digest)
{
    const std::function<void(const db::CellRef*)> take = [&](const db::CellRef* cells) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (cells[c].kind == db::CellRef::Null) {
                digest->addNull();
            } else {
                const QByteArray text = cellText(cells[c]);
                digest->addValue(columns[c].kind, text.constData(), text.size());
            }
        }
        digest->endRow();
    };
    return serverRows(conn, table, columns, take);
}

// A column that holds a password (its hash): its value is never shown.
bool secretColumn(const QString& column)
{
    return column.contains(QLatin1String("password")) || column == QLatin1String("pwd");
}

// A value as stored, for a message: in quotes, with the characters that cannot be seen or that would
// end the line written as escapes (\t, \n, \r, \\, a control character as \xNN), and every byte that is not UTF-8 as
// \xNN; a long value cut, saying how long it is.
QString shownValue(const QString& column, const std::optional<QByteArray>& value)
{
    if (!value)
        return QStringLiteral("NULL");
    if (secretColumn(column))
        return QStringLiteral("（密码，不显示）");
    constexpr qsizetype kShown = 60; // characters
    QString out = QStringLiteral("'");
    const QByteArray& bytes = *value;
    qsizetype chars = 0;
    qsizetype i = 0;
    while (i < bytes.size() && chars < kShown) {
        const uchar b = uchar(bytes[i]);
        qsizetype length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length > 1 && (i + length > bytes.size() || !QByteArrayView(bytes.constData() + i, length).isValidUtf8()))
            length = 0;
        if (length == 0) {
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
            ++i;
        } else if (length == 1) {
            switch (b) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\'':
                out += QStringLiteral("''");
                break;
            default:
                if (b < 0x20 || b == 0x7F)
                    out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
                else
                    out += QChar(b);
            }
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
        ++chars;
    }
    out += u'\'';
    if (i < bytes.size())
        out += QStringLiteral("……（共 %1 字节）").arg(bytes.size());
    return out;
}

// The values of the row of a table read at the given place (from 1) in the order the move reads it.
std::optional<RowValues> sourceRow(
    const MoveSource& source, const QString& table, const QStringList& columns, qint64 at)
{
    MoveSource::Rows rows(source, table, columns);
    for (qint64 n = 1; rows.next(); ++n) {
        if (n < at)
            continue;
        RowValues values;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const MoveSource::Cell& cell = rows.cells()[c];
            values << (cell.data ? std::optional<QByteArray>(QByteArray(cell.data, cell.size)) : std::nullopt);
        }
        return values;
    }
    return std::nullopt;
}

// A row for a message: its place as the move reads it and its key (every column, for a table without
// one), e.g. "第 3 行（redr_no = 'R001'）".
QString rowName(qint64 at, const QStringList& keys, const QStringList& columns, const RowValues& values)
{
    QStringList named;
    for (const QString& key : keys.isEmpty() ? columns : keys) {
        const qsizetype c = columns.indexOf(key);
        if (c >= 0 && c < values.size())
            named << key + QStringLiteral(" = ") + shownValue(key, values[c]);
    }
    const QString place = at > 0 ? QStringLiteral("第 %1 行").arg(at) : QStringLiteral("一行");
    return named.isEmpty() ? place : place + QStringLiteral("（%1）").arg(named.join(QStringLiteral("，")));
}

// Why the server refused a table's rows, naming the row and the column its words name (the line of the
// data counts the rows sent), with the value as stored; the server's words alone when they name none.
QString copyRefusal(const MoveSource& source, db::PgConnection& target, const QString& table, const QStringList& names)
{
    const QString why = target.lastError();
    QString context = target.copyFailureContext();
    const qsizetype named = context.indexOf(table);
    if (named >= 0)
        context = context.mid(named + table.size());
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch line = number.match(context);
    const qint64 at = line.hasMatch() ? line.captured(1).toLongLong() : 0;
    const std::optional<RowValues> values = at > 0 ? sourceRow(source, table, names, at) : std::nullopt;
    if (!values)
        return QStringLiteral("服务器没有收下表 %1 的行：%2").arg(table, why);
    // The column is the first of the table's names the words give after the line.
    const QString after = context.mid(line.capturedEnd(1));
    qsizetype column = -1;
    qsizetype first = after.size();
    for (qsizetype c = 0; c < names.size(); ++c) {
        const QRegularExpression word(
            QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])").arg(QRegularExpression::escape(names[c])));
        const QRegularExpressionMatch m = word.match(after);
        if (m.hasMatch() && m.capturedStart() < first) {
            first = m.capturedStart();
            column = c;
        }
    }
    const QString row = rowName(at, source.keyColumns(table), names, *values);
    if (column < 0)
        return QStringLiteral("服务器没有收下表 %1 的%2：%3").arg(table, row, why);
    return QStringLiteral("服务器没有收下表 %1 的%2：列 %3 的值 %4 —— %5")
        .arg(table, row, names[column], shownValue(names[column], (*values)[column]), why);
}

// Why a text value cannot go onto the server as it is, "" when it can: the server keeps text in UTF-8
// and has no NUL character.
QString unsendable(const char* data, qsizetype size)
{
    const QByteArrayView text(data, size);
    if (text.contains('\0'))
        return QStringLiteral("值里有一个 NUL 字符（\\x00），服务器上的文本不能有它");
    if (!text.isValidUtf8())
        return QStringLiteral("值里有不是 UTF-8 的字节，服务器上的文本只能是 UTF-8");
    return QString();
}

// Copies one table and digests what it sent; false with *message set when it failed, naming the row, the
// column and the value the server could not take.
bool copyTable(const MoveSource& source, db::PgConnection& target, const QString& table,
    const QVector<TargetColumn>& columns, TableDigest* digest, QString* message)
{
    QStringList names;
    for (const TargetColumn& c : columns)
        names << c.name;
    MoveSource::Rows rows(source, table, names);
    bool more = true;
    qint64 read = 0;
    QString refused; // a value that cannot be sent, as the row and column are named
    const auto next = [&](QByteArray* chunk) {
        while (more && chunk->size() < kChunkBytes) {
            more = rows.next();
            if (!more)
                break;
            ++read;
            const MoveSource::Cell* cells = rows.cells();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (cells[c].data) {
                    if (const QString why = unsendable(cells[c].data, cells[c].size); !why.isEmpty()) {
                        RowValues values;
                        for (qsizetype v = 0; v < columns.size(); ++v)
                            values << (cells[v].data
                                    ? std::optional<QByteArray>(QByteArray(cells[v].data, cells[v].size))
                                    : std::nullopt);
                        refused = QStringLiteral("表 %1 的%2：列 %3 的值 %4 —— %5。")
                                      .arg(table, rowName(read, source.keyColumns(table), names, values), names[c],
                                          shownValue(names[c], values[c]), why);
                        more = false;
                        chunk->clear(); // the row goes no further
                        return false;
                    }
                }
            }
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    *chunk += '\t';
                if (!cells[c].data) {
                    *chunk += "\\N";
                    digest->addNull();
                } else {
                    appendCopyValue(*chunk, cells[c].data, cells[c].size);
                    digest->addValue(columns[c].kind, cells[c].data, cells[c].size);
                }
            }
            *chunk += '\n';
            digest->endRow();
        }
        return !chunk->isEmpty();
    };
    QStringList quotedNames;
    for (const QString& n : std::as_const(names))
        quotedNames << pgName(n);
    const bool copied = target.copyIn(
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(pgName(table), quotedNames.join(u',')), next);
    if (!rows.error().isEmpty()) {
        *message = rows.error();
        return false;
    }
    if (!refused.isEmpty()) {
        *message = refused;
        return false;
    }
    if (!copied) {
        *message = copyRefusal(source, target, table, names);
        return false;
    }
    return true;
}

// Where a table the server stores differs from the embedded database's, found once their digests
// differ: the first row, in the order the move reads the embedded database, that the server does not
// hold as it is (each column that differs with both values), or a row only the server holds. A row is
// found on the other side by its key (by all its values in a table without one).
QString firstDifference(const MoveSource& source, db::Connection& target, const QString& table,
    const QVector<TargetColumn>& columns, const TableDigest& sent, const TableDigest& stored)
{
    QStringList names;
    for (const TargetColumn& c : columns)
        names << c.name;
    const QStringList keys = source.keyColumns(table);
    QVector<qsizetype> keyAt;
    for (const QString& k : keys)
        keyAt << names.indexOf(k);
    const auto keyOf = [&](const auto& valueAt) {
        QByteArray key;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (!keyAt.isEmpty() && !keyAt.contains(c))
                continue;
            const std::optional<QByteArray> v = valueAt(c);
            if (v)
                TableDigest::appendValue(&key, columns[c].kind, v->constData(), v->size());
            else
                TableDigest::appendNull(&key);
        }
        return key;
    };
    const QString counts = QStringLiteral("表 %1 在服务器上和嵌入式数据库中不一样（嵌入式数据库 %2 行，服务器 %3 行）")
                               .arg(table, QString::number(sent.rows()), QString::number(stored.rows()));

    // Each row of the embedded database: its place and its digest, by its key.
    struct Here
    {
        qint64 at = 0;
        QByteArray hash;
        int count = 0; // rows of the same key (of the same values, in a table without a key)
    };
    QHash<QByteArray, Here> here;
    {
        MoveSource::Rows rows(source, table, names);
        for (qint64 at = 1; rows.next(); ++at) {
            const MoveSource::Cell* cells = rows.cells();
            TableDigest row;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (cells[c].data)
                    row.addValue(columns[c].kind, cells[c].data, cells[c].size);
                else
                    row.addNull();
            }
            const QByteArray key = keyOf([&](qsizetype c) {
                return cells[c].data ? std::optional<QByteArray>(QByteArray(cells[c].data, cells[c].size))
                                     : std::nullopt;
            });
            Here& h = here[key];
            if (h.count++ == 0) {
                h.at = at;
                h.hash = row.endRow();
            }
        }
    }
    // The server's rows against them: the first place that differs, with the server's row there.
    qint64 firstAt = std::numeric_limits<qint64>::max();
    std::optional<RowValues> serverRow;
    std::optional<RowValues> extraRow; // a row of a key the embedded database has not
    const std::function<void(const db::CellRef*)> take = [&](const db::CellRef* cells) {
        RowValues values;
        TableDigest row;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (cells[c].kind == db::CellRef::Null) {
                values << std::nullopt;
                row.addNull();
            } else {
                values << cellText(cells[c]);
                row.addValue(columns[c].kind, values.last()->constData(), values.last()->size());
            }
        }
        const QByteArray key = keyOf([&](qsizetype c) { return values[c]; });
        auto it = here.find(key);
        if (it == here.end()) {
            if (!extraRow)
                extraRow = values;
            return;
        }
        const QByteArray hash = row.endRow();
        if (hash != it->hash && it->at < firstAt) {
            firstAt = it->at;
            serverRow = values;
        }
        if (--it->count <= 0)
            here.erase(it);
    };
    if (!serverRows(target, table, columns, take))
        return counts + QStringLiteral("：") + target.lastError();
    // A row of the embedded database the server has not (or has fewer of) stands before any later one.
    for (auto it = here.cbegin(); it != here.cend(); ++it) {
        if (it->at < firstAt) {
            firstAt = it->at;
            serverRow.reset();
        }
    }
    if (firstAt == std::numeric_limits<qint64>::max()) {
        if (extraRow)
            return counts + QStringLiteral("：服务器上多出%1。").arg(rowName(0, keys, names, *extraRow));
        return counts + QStringLiteral("：两边的行相同，摘要却不同。");
    }
    const std::optional<RowValues> ours = sourceRow(source, table, names, firstAt);
    if (!ours)
        return counts + QStringLiteral("。");
    const QString row = rowName(firstAt, keys, names, *ours);
    if (!serverRow)
        return counts + QStringLiteral("：第一处不同是嵌入式数据库的%1，服务器上没有这一行。").arg(row);
    QStringList differ;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        QByteArray a;
        QByteArray b;
        const std::optional<QByteArray>& mine = (*ours)[c];
        const std::optional<QByteArray>& theirs = (*serverRow)[c];
        if (mine)
            TableDigest::appendValue(&a, columns[c].kind, mine->constData(), mine->size());
        else
            TableDigest::appendNull(&a);
        if (theirs)
            TableDigest::appendValue(&b, columns[c].kind, theirs->constData(), theirs->size());
        else
            TableDigest::appendNull(&b);
        if (a != b)
            differ << QStringLiteral("列 %1 在嵌入式数据库中是 %2，服务器上是 %3")
                          .arg(names[c], shownValue(names[c], mine), shownValue(names[c], theirs));
    }
    return counts + QStringLiteral("：第一处不同是%1：%2。").arg(row, differ.join(QStringLiteral("；")));
}

// Both sides hold the same tables with the same columns; else why not, naming them.
QString shapeDifference(const MoveSource& source, const QStringList& targetTables,
    const QHash<QString, QVector<TargetColumn>>& columns, QString* readError)
{
    const QSet<QString> here(source.tables().cbegin(), source.tables().cend());
    const QSet<QString> there(targetTables.cbegin(), targetTables.cend());
    QStringList onlyHere = (here - there).values();
    QStringList onlyThere = (there - here).values();
    onlyHere.sort();
    onlyThere.sort();
    if (!onlyHere.isEmpty())
        return QStringLiteral("嵌入式数据库里有这个版本的表结构没有的表：%1（升级时留在一旁的行，或别的程序建的表）。"
                              "请先处理它们（见 docs/postgresql.md 的“升级与重新运行”），再搬。")
            .arg(onlyHere.join(QStringLiteral("、")));
    if (!onlyThere.isEmpty())
        return QStringLiteral("嵌入式数据库缺少表：%1。请先对它运行一次 ostrel-initdb（它会补上缺少的表），再搬。")
            .arg(onlyThere.join(QStringLiteral("、")));
    for (const QString& table : source.tables()) {
        QStringList theirs;
        for (const TargetColumn& c : columns.value(table))
            theirs << c.name;
        QStringList ours = source.columns(table, readError);
        if (!readError->isEmpty())
            return *readError;
        ours.sort();
        theirs.sort();
        if (ours != theirs)
            return QStringLiteral("表 %1 的列在嵌入式数据库（%2）和这个版本的表结构（%3）中不一样。请先对它运行一次 "
                                  "ostrel-initdb，再搬。")
                .arg(table, ours.join(u','), theirs.join(u','));
    }
    return QString();
}

// The columns the schema this tool builds gives a default, as "table.column", lower case: in the schema's
// text, and those the server's functions text gives one on the shared server.
QSet<QString> builtDefaults(const server::SchemaOptions& schema)
{
    QSet<QString> out;
    static const QRegularExpression setDefault(
        QStringLiteral("ALTER\\s+TABLE\\s+(\\w+)\\s+ALTER\\s+COLUMN\\s+(\\w+)\\s+SET\\s+DEFAULT"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = setDefault.globalMatch(QString::fromUtf8(server::kPgFunctionsSql)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1).toLower() + u'.' + m.captured(2).toLower());
    }
    static const QRegularExpression createTable(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    // A column's line (one column a line, as the schema is written), its words before any comment.
    static const QRegularExpression defaulted(QStringLiteral("^\\s+(\\w+)\\s+[^-]*\\bDEFAULT\\b"));
    QString table;
    for (const QString& line : server::SchemaText(schema).split(u'\n')) {
        if (const QRegularExpressionMatch m = createTable.match(line); m.hasMatch()) {
            table = m.captured(1).toLower();
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String(");")))
            table.clear();
        else if (const QRegularExpressionMatch m = defaulted.match(line); m.hasMatch() && !table.isEmpty())
            out.insert(table + u'.' + m.captured(1).toLower());
    }
    return out;
}

// The triggers on the system's tables, as rows of (table, trigger), lower case.
bool triggersOn(db::PgConnection& target, db::RowSet* triggers)
{
    return target.query(QStringLiteral("SELECT lower(c.relname), lower(t.tgname) FROM pg_catalog.pg_trigger t "
                                       "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = ? AND NOT t.tgisinternal ORDER BY 1, 2"),
        *triggers, { target.systemSchema() });
}

// Whether the server made the tables as the build asked, "" when it did, else what it added, naming the
// table: a trigger the schema does not make, which would change the rows as they arrive and as the program
// writes them, or a column's default the schema does not give, which would change what the program's
// inserts store. (An event trigger of the database's does such things to every table made in it.)
QString buildChanged(db::PgConnection& target, const server::SchemaOptions& schema)
{
    db::RowSet triggers;
    if (!triggersOn(target, &triggers))
        return target.lastError();
    const QStringList ours = server::SchemaTriggers();
    triggers.rows.removeIf([&ours](const QVector<QVariant>& row) { return ours.contains(row[1].toString()); });
    if (!triggers.rows.isEmpty())
        return QStringLiteral(
            "服务器在建表时给表 %1 加上了触发器 %2（数据库里的事件触发器所为？）：它会改动搬进来的行和程序以后"
            "写的行。请在一个没有事件触发器的新数据库里搬（createdb），或先去掉事件触发器。")
            .arg(triggers.rows[0][0].toString(), triggers.rows[0][1].toString());
    db::RowSet defaults;
    if (!target.query(QStringLiteral("SELECT lower(table_name) || '.' || lower(column_name), column_default "
                                     "FROM information_schema.columns WHERE table_schema = ? "
                                     "AND column_default IS NOT NULL ORDER BY 1"),
            defaults, { target.systemSchema() }))
        return target.lastError();
    const QSet<QString> built = builtDefaults(schema);
    for (const QVector<QVariant>& row : std::as_const(defaults.rows)) {
        const QString column = row[0].toString();
        if (built.contains(column))
            continue;
        const qsizetype dot = column.indexOf(u'.');
        return QStringLiteral(
            "服务器在建表时给表 %1 的列 %2 加上了默认值 %3（数据库里的事件触发器所为？）：它会改动程序以后写"
            "的行。请在一个没有事件触发器的新数据库里搬（createdb），或先去掉事件触发器。")
            .arg(column.left(dot), column.mid(dot + 1), row[1].toString());
    }
    return QString();
}

// The schema's own triggers keep rules for the rows other programs write from then on (a record stored new
// takes away its number's import origin): the library's rows arrive as they stand, whatever order the
// tables are copied in, and the triggers work again once they are all there. hold: set them aside, or
// back to work. Only the schema's triggers are there (buildChanged).
bool holdTriggers(db::PgConnection& target, bool hold)
{
    db::RowSet triggers;
    if (!triggersOn(target, &triggers))
        return false;
    QSet<QString> tables;
    for (const QVector<QVariant>& row : std::as_const(triggers.rows))
        tables.insert(row[0].toString());
    for (const QString& table : std::as_const(tables)) {
        if (!target.exec(QStringLiteral("ALTER TABLE %1 %2 TRIGGER USER")
                             .arg(pgName(table), hold ? QStringLiteral("DISABLE") : QStringLiteral("ENABLE"))))
            return false;
    }
    return true;
}

// The text of the mark a move leaves on the system's schema, in the transaction that moves the rows.
const QString kMarkStart = QStringLiteral("ostrel-initdb --move-from\n");

bool moveWithin(const MoveSource& source, db::PgConnection& target, QVector<MovedTable>* moved, QStringList* warnings,
    QString* message)
{
    server::SchemaOptions schema;
    schema.wideMarc = source.wideMarc();
    server::BuildReport report;
    if (!server::BuildDatabaseInTransaction(target, schema, &report)) {
        *message = target.lastError();
        return false;
    }
    *warnings << report.warnings;
    if (const QString changed = buildChanged(target, schema); !changed.isEmpty()) {
        *message = changed;
        return false;
    }
    QStringList tables = target.tableNames();
    if (!target.lastError().isEmpty()) {
        *message = target.lastError();
        return false;
    }
    tables.sort();
    QHash<QString, QVector<TargetColumn>> columns;
    for (const QString& table : std::as_const(tables)) {
        if (!targetColumns(target, table, &columns[table])) {
            *message = target.lastError();
            return false;
        }
    }
    QString readError;
    if (const QString differs = shapeDifference(source, tables, columns, &readError); !differs.isEmpty()) {
        *message = differs;
        return false;
    }
    // The starting rows the build wrote make way for the library's own.
    QStringList all;
    for (const QString& table : std::as_const(tables))
        all << pgName(table);
    if (!target.exec(QStringLiteral("TRUNCATE %1").arg(all.join(u','))) || !holdTriggers(target, true)) {
        *message = target.lastError();
        return false;
    }
    for (const QString& table : std::as_const(tables)) {
        TableDigest sent;
        if (!copyTable(source, target, table, columns[table], &sent, message))
            return false;
        TableDigest stored;
        if (!serverDigest(target, table, columns[table], &stored)) {
            *message = target.lastError();
            return false;
        }
        if (stored != sent) {
            *message = firstDifference(source, target, table, columns[table], sent, stored);
            return false;
        }
        moved->append({ table, sent.rows(), sent.hex() });
    }
    if (!holdTriggers(target, false)) {
        *message = target.lastError();
        return false;
    }
    // The mark of what was moved, committed with it: a run that finds it knows the move went through.
    const QString mark = kMarkStart + QStringLiteral("file: %1\ndigest: %2").arg(source.file(), SourceDigest(*moved));
    if (!target.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'")
                         .arg(pgName(target.systemSchema()), QString(mark).replace(u'\'', QStringLiteral("''"))))) {
        *message = target.lastError();
        return false;
    }
    return true;
}

} // namespace

QString MoveTargetRefusal(db::Connection& target, const QString& database)
{
    server::DatabaseState state;
    if (!server::InspectDatabase(target, &state))
        return target.lastError();
    if (!state.withheld.isEmpty())
        return server::BuildRefusal(state, {}, database);
    if (state.kind == server::DatabaseKind::Empty) {
        // Empty as createdb leaves it: no table, view or sequence in any schema, the system's or another.
        db::RowSet rs;
        if (!target.query(QStringLiteral("SELECT n.nspname || '.' || c.relname FROM pg_catalog.pg_class c "
                                         "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f') "
                                         "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                                         "AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1 LIMIT 9"),
                rs))
            return target.lastError();
        if (rs.rows.isEmpty())
            return QString();
        QStringList found;
        for (const QVector<QVariant>& row : std::as_const(rs.rows))
            found << row[0].toString();
        return QStringLiteral(
            "数据库 %1 不是空的，里面已有另一个程序的表、视图或序列（%2）：整库搬移只搬进一个新建的、空的数据库，"
            "没有写入任何东西。请在服务器上新建一个空的数据库（createdb），用 --dsn 指向它。")
            .arg(database,
                found.mid(0, 8).join(QStringLiteral("、")) + (found.size() > 8 ? QStringLiteral(" 等") : QString()));
    }
    if (state.kind == server::DatabaseKind::Foreign)
        return server::BuildRefusal(state, {}, database);
    return QStringLiteral(
        "数据库 %1 里已经有本系统的表（版本 %2）：整库搬移只搬进一个新建的、空的数据库，不会覆盖或"
        "合并已有的库，没有写入任何东西。请在服务器上新建一个空的数据库（createdb），用 --dsn 指向它。")
        .arg(database, QString::number(state.version));
}

bool MoveDatabase(const MoveSource& source, db::Connection& target, QVector<MovedTable>* moved,
    QStringList* warnings, QString* message)
{
    auto* server = dynamic_cast<db::PgConnection*>(&target);
    if (!server) {
        *message = QStringLiteral("整库搬移只搬到 PostgreSQL 服务器上：--dsn 要给服务器上的数据库。没有写入任何东西。");
        return false;
    }
    moved->clear();
    if (!target.begin()) {
        *message = target.lastError();
        return false;
    }
    if (!moveWithin(source, *server, moved, warnings, message)) {
        target.rollback();
        moved->clear();
        *message = QStringLiteral("搬移没有完成，服务器上的数据库没有任何改动：%1").arg(*message);
        return false;
    }
    // A connection lost before the commit was sent leaves nothing on the server; one lost while the server
    // had it leaves the outcome unknown: the server may have committed before it could answer.
    const bool lostBefore = target.isBroken();
    if (!target.commit()) {
        if (!lostBefore && target.isBroken())
            *message = QStringLiteral(
                "搬移的提交发出后，和服务器的连接断了，没有得到回答：服务器可能已经收下了整个库，也可能没有任何改动，无"
                "从得知。"
                "要知道是哪一种，请再运行一次同样的命令：已经提交了的，它会认出自己的搬移，写好程序文件夹并说搬移完成；"
                "没有提交的，它会重新搬一次。（%1）")
                           .arg(target.lastError());
        else
            *message = QStringLiteral("搬移的提交失败，服务器上的数据库没有任何改动：%1").arg(target.lastError());
        moved->clear();
        return false;
    }
    return true;
}

QString SourceDigest(const QVector<MovedTable>& moved)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const MovedTable& t : moved)
        hash.addData(QStringLiteral("%1\t%2\t%3\n").arg(t.table, QString::number(t.rows), t.digest).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool ReadMoveMark(db::Connection& target, MoveMark* mark)
{
    *mark = MoveMark();
    auto* server = dynamic_cast<db::PgConnection*>(&target);
    if (!server)
        return true;
    db::RowSet rs;
    if (!target.query(QStringLiteral("SELECT obj_description(oid, 'pg_namespace') FROM pg_catalog.pg_namespace "
                                     "WHERE nspname = ?"),
            rs, { server->systemSchema() }))
        return false;
    const QString text = rs.rows.value(0).value(0).toString();
    if (!text.startsWith(kMarkStart))
        return true;
    for (const QString& line : text.mid(kMarkStart.size()).split(u'\n')) {
        if (line.startsWith(QLatin1String("file: ")))
            mark->file = line.mid(6);
        else if (line.startsWith(QLatin1String("digest: ")))
            mark->digest = line.mid(8);
    }
    return true;
}

bool DigestSource(const MoveSource& source, db::Connection& target, QVector<MovedTable>* digests, QString* message)
{
    digests->clear();
    QStringList tables = source.tables();
    tables.sort();
    for (const QString& table : std::as_const(tables)) {
        QVector<TargetColumn> columns;
        if (!targetColumns(target, table, &columns)) {
            *message = target.lastError();
            return false;
        }
        QStringList names;
        for (const TargetColumn& c : columns)
            names << c.name;
        TableDigest digest;
        MoveSource::Rows rows(source, table, names);
        while (rows.next()) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const MoveSource::Cell& cell = rows.cells()[c];
                if (cell.data)
                    digest.addValue(columns[c].kind, cell.data, cell.size);
                else
                    digest.addNull();
            }
            digest.endRow();
        }
        if (!rows.error().isEmpty()) {
            *message = rows.error();
            return false;
        }
        digests->append({ table, digest.rows(), digest.hex() });
    }
    return true;
}
