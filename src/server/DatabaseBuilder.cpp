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
            blocks.push_back({m.captured(1).toLower(), m.hasCaptured(2), QString()});
            continue;
        }
        if (!blocks.isEmpty())
            blocks.back().sql += line + u'\n';
    }
    return blocks;
}

bool build(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables)
{
    const QStringList before = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    if (!conn.execScript(SchemaText(options)))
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
