#include "MoveDatabase.h"

#include "MoveSource.h"
#include "TableDigest.h"

#include "platform/db/PgConnection.h"
#include "server/DatabaseBuilder.h"

#include <QHash>
#include <QSet>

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

// Reads a table back from the server, a page of rows at a time, every value as the server writes it as
// text, into its digest.
class DigestSink : public db::RowSink
{
public:
    DigestSink(const QVector<TargetColumn>& columns, TableDigest* digest)
        : m_columns(columns)
        , m_digest(digest)
    {
    }
    void columns(const QVector<db::Column>&, qsizetype) override { m_rows = 0; }
    void row(const db::CellRef* cells) override
    {
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            if (cells[c].kind == db::CellRef::Null) {
                m_digest->addNull();
            } else if (cells[c].kind == db::CellRef::Text) {
                m_digest->addValue(m_columns[c].kind, cells[c].data, cells[c].size);
            } else { // the query casts every column to text: not reached
                const QByteArray text = cells[c].toVariant().toString().toUtf8();
                m_digest->addValue(m_columns[c].kind, text.constData(), text.size());
            }
        }
        m_digest->endRow();
        ++m_rows;
    }
    qsizetype fetched() const { return m_rows; }

private:
    const QVector<TargetColumn>& m_columns;
    TableDigest* m_digest;
    qsizetype m_rows = 0;
};

bool serverDigest(db::Connection& conn, const QString& table, const QVector<TargetColumn>& columns, TableDigest* digest)
{
    QStringList values;
    for (const TargetColumn& c : columns)
        values << pgName(c.name) + QStringLiteral("::text");
    if (!conn.exec(QStringLiteral("DECLARE move_check NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                       .arg(values.join(u','), pgName(table))))
        return false;
    DigestSink sink(columns, digest);
    do {
        if (!conn.queryRows(QStringLiteral("FETCH FORWARD %1 FROM move_check").arg(kFetchRows), sink))
            return false;
    } while (sink.fetched() == kFetchRows);
    return conn.exec(QStringLiteral("CLOSE move_check"));
}

// Copies one table and digests what it sent; false with *message set when it failed.
bool copyTable(const MoveSource& source, db::PgConnection& target, const QString& table,
    const QVector<TargetColumn>& columns, TableDigest* digest, QString* message)
{
    QStringList names;
    for (const TargetColumn& c : columns)
        names << c.name;
    MoveSource::Rows rows(source, table, names);
    bool more = true;
    const auto next = [&](QByteArray* chunk) {
        while (more && chunk->size() < kChunkBytes) {
            more = rows.next();
            if (!more)
                break;
            const MoveSource::Cell* cells = rows.cells();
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
    if (!copied) {
        *message = QStringLiteral("服务器没有收下表 %1 的行：%2").arg(table, target.lastError());
        return false;
    }
    return true;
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
    if (!target.exec(QStringLiteral("TRUNCATE %1").arg(all.join(u',')))) {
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
            *message = QStringLiteral("表 %1 在服务器上和嵌入式数据库中不一样：嵌入式数据库 %2 行（摘要 %3），"
                                      "服务器 %4 行（摘要 %5）。")
                           .arg(table, QString::number(sent.rows()), sent.hex(), QString::number(stored.rows()),
                               stored.hex());
            return false;
        }
        moved->append({ table, sent.rows(), sent.hex() });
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
        return QStringLiteral("数据库 %1 不是空的，里面已有另一个程序的表（%2）：整库搬移只搬进一个新建的、空的数据库，"
                              "没有写入任何东西。请在服务器上新建一个空的数据库（createdb），用 --dsn 指向它。")
            .arg(database, found.mid(0, 8).join(QStringLiteral("、")) + (found.size() > 8 ? QStringLiteral(" 等") : QString()));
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
    if (!target.commit()) {
        *message = QStringLiteral("搬移的提交失败，服务器上的数据库没有任何改动：%1").arg(target.lastError());
        moved->clear();
        return false;
    }
    return true;
}
