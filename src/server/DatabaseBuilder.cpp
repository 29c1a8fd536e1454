#include "server/DatabaseBuilder.h"

#include "server/EmbeddedSql.h"
#include "server/SqliteTableRemake.h"
#include "server/WholeRangeColumns.h"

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

// The sessions of other programs on this database of the shared server, as "program (address)".
bool otherSessions(db::Connection& conn, QStringList* sessions)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT COALESCE(NULLIF(application_name, ''), '?'), "
                                   "COALESCE(host(client_addr), 'local') FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                   "AND backend_type = 'client backend' ORDER BY backend_start"),
            rs))
        return false;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        *sessions << QStringLiteral("%1 (%2)").arg(row.value(0).toString(), row.value(1).toString());
    return true;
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
    if (!RequireNoOtherSessions(conn, QStringLiteral("表 %1 的主键要改名").arg(QLatin1String(key.table))))
        return false;
    return conn.exec(QStringLiteral("ALTER TABLE %1 RENAME CONSTRAINT %2 TO %3")
                         .arg(QLatin1String(key.table), QLatin1String(key.oldName), QLatin1String(key.newName)));
}

// SQLite keeps a table constraint's name only in the table's definition: the table is made again
// under the new name of the key and takes its rows over.
bool renameKeySqlite(db::Connection& conn, const KeyRename& key)
{
    const QRegularExpression oldKey(QStringLiteral("\\bCONSTRAINT\\s+%1\\b").arg(QLatin1String(key.oldName)),
        QRegularExpression::CaseInsensitiveOption);
    return RemakeSqliteTable(conn, QString::fromLatin1(key.table), [&](QString& definition) {
        definition.replace(oldKey, QStringLiteral("CONSTRAINT ") + QLatin1String(key.newName));
    });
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

// The call-number table was first keyed by call number and record. A call number stands once under a
// classification scheme (and may stand under two), so the table is keyed by call number and scheme,
// its columns in the order of the import's insert. A table of the first shape is made again in the
// present one: its rows are copied, and a row that does not fit the new key (a call number given
// twice under one scheme, a row without a scheme) stays behind in call_no_lst_prev.
const KeepAsideStep kCallNumbersKept { "call_no_lst", "call_no_lst_prev",
    "INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, lend_grd, circ_type_code, year_circ_times, "
    "year_read_times, year_preg_times, circ_times, read_times, preg_times) SELECT marc_rec_no, call_no, cls_id, "
    "lend_grd, circ_type_code, year_circ_times, year_read_times, year_preg_times, circ_times, read_times, preg_times "
    "FROM call_no_lst_prev WHERE cls_id IS NOT NULL ON CONFLICT DO NOTHING",
    "c.call_no = p.call_no AND c.cls_id = p.cls_id AND COALESCE(c.marc_rec_no, '') = COALESCE(p.marc_rec_no, '')",
    "同一分类法下重复的索书号，或没有分类法的索书号" };

// Renames a table of the first shape aside and makes the table in the present one; the rows move at
// the settling of kCallNumbersKept.
bool reshapeCallNumbers(db::Connection& conn, const SchemaOptions& options)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT * FROM call_no_lst WHERE 1 = 0"), rs))
        return false;
    if (rs.columns.isEmpty() || rs.columns[0].name.compare(QLatin1String("call_no"), Qt::CaseInsensitive) != 0)
        return true;
    if (!RequireNoOtherSessions(conn, QStringLiteral("表 call_no_lst 要换成新的表结构")))
        return false;
    const bool pg = conn.backend() == db::Backend::Postgres;
    if (!conn.exec(QStringLiteral("ALTER TABLE call_no_lst RENAME TO call_no_lst_prev"))
        || (pg
            && !conn.exec(QStringLiteral("ALTER TABLE call_no_lst_prev RENAME CONSTRAINT PK_CALL_NO_LST TO "
                                         "PK_CALL_NO_LST_PREV"))))
        return false;
    for (const char* index : { "CALL_NO_LST_REC", "CALL_NO_LST_CLS", "CALL_NO_LST_NO" })
        if (!conn.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index))))
            return false;
    return conn.execScript(SchemaText(options));
}

// The steps that keep rows aside, each settled at every build.
const KeepAsideStep* const kKeepAsideSteps[] = { &kCallNumbersKept };

bool build(db::Connection& conn, const SchemaOptions& options, BuildReport* report)
{
    const QStringList before = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    if (!conn.execScript(SchemaText(options)) || !renameKeys(conn) || !reshapeCallNumbers(conn, options))
        return false;
    if (!WidenWholeRangeColumns(conn))
        return false;
    for (const KeepAsideStep* step : kKeepAsideSteps) {
        if (!SettleKeptAsideRows(conn, *step, &report->heldBack))
            return false;
    }
    if (conn.backend() == db::Backend::Postgres && !conn.execScript(QString::fromUtf8(kPgFunctionsSql)))
        return false;
    QSet<QString> existing(before.cbegin(), before.cend());
    for (const HeldBackRows& held : std::as_const(report->heldBack))
        existing.insert(held.keptIn.toLower()); // the old table under a new name: nothing was created
    QStringList created;
    for (const QString& t : conn.tableNames()) {
        if (!existing.contains(t))
            created << t;
    }
    for (const SeedBlock& block : seedBlocks()) {
        if ((block.always || created.contains(block.table)) && !conn.execScript(block.sql))
            return false;
    }
    report->createdTables = created;
    return true;
}

} // namespace

QString HeldBackRowsText(const HeldBackRows& held)
{
    return QStringLiteral("表 %1 的 %2 行没能移入新的表结构（%3），留在表 %4 中。请在 %4 中改正或删除这些行，"
                          "然后再运行一次 ostrel-initdb：改正后能移入的行会移过去。")
        .arg(held.table)
        .arg(held.rows)
        .arg(held.reason, held.keptIn);
}

bool SettleKeptAsideRows(db::Connection& conn, const KeepAsideStep& step, QVector<HeldBackRows>* heldBack)
{
    const QString table = QString::fromLatin1(step.table);
    const QString keptIn = QString::fromLatin1(step.keptIn);
    const QStringList tables = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    if (!tables.contains(keptIn.toLower()))
        return true;
    if (!RequireNoOtherSessions(conn, QStringLiteral("表 %1 中留下的行要移入表 %2").arg(keptIn, table)))
        return false;
    // What reached the table is there: the table aside keeps only what did not.
    db::RowSet left;
    if (!conn.exec(QString::fromLatin1(step.copyRows))
        || !conn.exec(QStringLiteral("DELETE FROM %1 AS p WHERE EXISTS (SELECT 1 FROM %2 c WHERE %3)")
                          .arg(keptIn, table, QString::fromLatin1(step.sameRow)))
        || !conn.query(QStringLiteral("SELECT count(*) FROM %1").arg(keptIn), left))
        return false;
    const qint64 rows = left.rows.value(0).value(0).toLongLong();
    if (rows == 0)
        return conn.exec(QStringLiteral("DROP TABLE %1").arg(keptIn));
    heldBack->append({ table, keptIn, rows, QString::fromUtf8(step.reason) });
    return true;
}

bool RequireNoOtherSessions(db::Connection& conn, const QString& change)
{
    if (conn.backend() != db::Backend::Postgres)
        return true;
    QStringList sessions;
    if (!otherSessions(conn, &sessions))
        return false;
    if (sessions.isEmpty())
        return true;
    const QString shown
        = sessions.mid(0, 5).join(QStringLiteral("、")) + (sessions.size() > 5 ? QStringLiteral(" 等") : QString());
    conn.setLastError(QStringLiteral("%1，而数据库还有 %2 个其他连接：%3。正在运行的工作站和其他程序会在表结构改变时"
                                     "读写出错，请先关闭它们，再运行一次。数据库没有任何改动。")
                          .arg(change)
                          .arg(sessions.size())
                          .arg(shown));
    return false;
}

QString SchemaText(const SchemaOptions& options)
{
    QString text = QString::fromUtf8(kSchemaSql);
    text.replace(QLatin1String("@MARC_CHUNK@"), options.wideMarc ? QStringLiteral("4000") : QStringLiteral("2000"));
    text.replace(QLatin1String("@IDX_TERM@"), options.wideMarc ? QStringLiteral("120") : QStringLiteral("60"));
    return text;
}

bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables)
{
    BuildReport report;
    const bool ok = BuildDatabase(conn, options, &report);
    if (ok && createdTables)
        *createdTables = report.createdTables;
    return ok;
}

bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, BuildReport* report)
{
    *report = BuildReport();
    if (!conn.begin())
        return false;
    if (!build(conn, options, report)) {
        const QString error = conn.lastError();
        conn.rollback();
        conn.setLastError(error);
        return false;
    }
    return conn.commit();
}

} // namespace server
