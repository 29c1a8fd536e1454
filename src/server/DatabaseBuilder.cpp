#include "server/DatabaseBuilder.h"

#include "server/EmbeddedSql.h"

#include <QRegularExpression>
#include <QSet>

namespace server {
namespace {

struct SeedBlock
{
    QString table;
    bool always = false;
    QString sql;
};

QVector<SeedBlock> seedBlocks()
{
    QVector<SeedBlock> blocks;
    static const QRegularExpression headerRx(QStringLiteral("^--\\s*@seed\\s+(\\w+)(\\s+always)?\\s*$"));
    for (const QString& line : QString::fromUtf8(kSeedSql).split(u'\n')) {
        const auto m = headerRx.match(line.trimmed());
        if (m.hasMatch()) {
            blocks.push_back({ m.captured(1).toLower(), m.hasCaptured(2), QString() });
            continue;
        }
        if (!blocks.isEmpty())
            blocks.back().sql += line + u'\n';
    }
    return blocks;
}

// Keys renamed since databases were first made. The error reporter tells a duplicate by the key's
// name, and the reader-type key's first name held the name of the readers' key, so a duplicate
// reader type was reported as a duplicate reader's card.
struct KeyRename
{
    const char* table;
    const char* oldName;
    const char* newName;
};

const KeyRename kKeyRenames[] = {
    { "reader_type", "PK_READER_TYPE", "PK_REDR_TYPE" },
};

bool renameKeyPg(db::Connection& conn, const KeyRename& key)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT 1 FROM information_schema.table_constraints WHERE constraint_schema = "
                                   "current_schema() AND lower(table_name) = lower(?) AND lower(constraint_name) = "
                                   "lower(?)"),
            rs, { QString::fromLatin1(key.table), QString::fromLatin1(key.oldName) }))
        return false;
    if (rs.rows.isEmpty())
        return true;
    return conn.exec(QStringLiteral("ALTER TABLE %1 RENAME CONSTRAINT %2 TO %3")
                         .arg(QLatin1String(key.table), QLatin1String(key.oldName), QLatin1String(key.newName)));
}

// SQLite keeps a table constraint's name only in the table's definition: the table is made again
// under the new name of the key and takes its rows over.
bool renameKeySqlite(db::Connection& conn, const KeyRename& key)
{
    const QString table = QString::fromLatin1(key.table);
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"), rs,
            { table }))
        return false;
    if (rs.rows.isEmpty())
        return true;
    QString definition = rs.rows[0][0].toString();
    const QRegularExpression oldKey(QStringLiteral("\\bCONSTRAINT\\s+%1\\b").arg(QLatin1String(key.oldName)),
        QRegularExpression::CaseInsensitiveOption);
    if (!definition.contains(oldKey))
        return true;
    const QString rebuilt = table + QStringLiteral("_rekeyed");
    definition.replace(oldKey, QStringLiteral("CONSTRAINT ") + QLatin1String(key.newName));
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?[\\w\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    definition.replace(head, QStringLiteral("CREATE TABLE ") + rebuilt);
    return conn.exec(definition) && conn.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(rebuilt, table))
        && conn.exec(QStringLiteral("DROP TABLE %1").arg(table))
        && conn.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table));
}

bool renameKeys(db::Connection& conn)
{
    for (const KeyRename& key : kKeyRenames) {
        const bool ok = conn.backend() == db::Backend::Postgres ? renameKeyPg(conn, key) : renameKeySqlite(conn, key);
        if (!ok)
            return false;
    }
    return true;
}

bool build(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables)
{
    const QStringList before = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    if (!conn.execScript(SchemaText(options)) || !renameKeys(conn))
        return false;
    if (conn.backend() == db::Backend::Postgres && !conn.execScript(QString::fromUtf8(kPgFunctionsSql)))
        return false;
    const QSet<QString> existing(before.cbegin(), before.cend());
    QStringList created;
    for (const QString& t : conn.tableNames()) {
        if (!existing.contains(t))
            created << t;
    }
    for (const SeedBlock& block : seedBlocks()) {
        if ((block.always || created.contains(block.table)) && !conn.execScript(block.sql))
            return false;
    }
    if (createdTables)
        *createdTables = created;
    return true;
}

} // namespace

QString SchemaText(const SchemaOptions& options)
{
    QString text = QString::fromUtf8(kSchemaSql);
    text.replace(QLatin1String("@MARC_CHUNK@"), options.wideMarc ? QStringLiteral("4000") : QStringLiteral("2000"));
    text.replace(QLatin1String("@IDX_TERM@"), options.wideMarc ? QStringLiteral("120") : QStringLiteral("60"));
    return text;
}

bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables)
{
    if (!conn.begin())
        return false;
    if (!build(conn, options, createdTables)) {
        const QString error = conn.lastError();
        conn.rollback();
        conn.setLastError(error);
        return false;
    }
    return conn.commit();
}

} // namespace server
