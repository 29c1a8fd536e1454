#include "server/DatabaseBuilder.h"

#include "server/EmbeddedSql.h"
#include "server/SchemaTriggers.h"
#include "server/SqliteTableRemake.h"
#include "server/WholeRangeColumns.h"
#include "server/WorkstationRights.h"

#include "platform/db/PgConnection.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>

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

// Who a session of the shared server is, as "program (address)". A role that is neither a superuser nor
// holds pg_read_all_stats sees another role's session with its address, state and start left empty:
// then it is named by the role it runs as, which every role may see.
const char* const kSessionWho = "COALESCE(NULLIF(a.application_name, ''), '?'), "
                                "CASE WHEN a.backend_type IS NULL THEN '数据库用户 ' || COALESCE(a.usename::text, '?') "
                                "ELSE COALESCE(host(a.client_addr), 'local') END";

// The other sessions of this database of the shared server, as "program (address)": every client's,
// whatever its role. A session the role may not look into is counted too (its kind is hidden, and only a
// client or a worker it started runs as a role); the server's own processes (autovacuum) run as none.
bool otherSessions(db::Connection& conn, QStringList* sessions)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT %1 FROM pg_stat_activity a "
                                   "WHERE a.datname = current_database() AND a.pid <> pg_backend_pid() "
                                   "AND (a.backend_type = 'client backend' "
                                   "OR (a.backend_type IS NULL AND a.usesysid IS NOT NULL)) "
                                   "ORDER BY a.backend_start, a.pid")
                        .arg(QString::fromUtf8(kSessionWho)),
            rs))
        return false;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        *sessions << QStringLiteral("%1 (%2)").arg(row.value(0).toString(), row.value(1).toString());
    return true;
}

// Where a database of the shared server made before the system had a schema of its own keeps its
// tables: the schema every role's default search path created them in.
constexpr const char* kSchemaBeforeItsOwn = "public";

// The shared server's schema of the system ("" on the embedded database), and whether the DSN named it.
QString systemSchema(db::Connection& conn)
{
    const auto* pg = dynamic_cast<const db::PgConnection*>(&conn);
    return pg ? pg->systemSchema() : QString();
}

bool systemSchemaNamed(db::Connection& conn)
{
    const auto* pg = dynamic_cast<const db::PgConnection*>(&conn);
    return pg && pg->systemSchemaNamed();
}

QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// The base tables of a schema of the shared server, in lower case.
bool tablesIn(db::Connection& conn, const QString& schema, QStringList* tables)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.lower(c.relname) FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = ? AND c.relkind IN ('r', 'p')"),
            rs, { schema }))
        return false;
    tables->clear();
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        *tables << row.value(0).toString();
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

// The run marks of a database made before they named their role: those already there name none, and
// stay readable to every role as before.
bool addRunRole(db::Connection& conn)
{
    if (!conn.tableNames().contains(QLatin1String("job_run_mark")))
        return conn.lastError().isEmpty();
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT * FROM job_run_mark WHERE 1 = 0"), rs))
        return false;
    for (const db::Column& column : std::as_const(rs.columns))
        if (column.name.compare(QLatin1String("run_role"), Qt::CaseInsensitive) == 0)
            return true;
    return conn.exec(QStringLiteral("ALTER TABLE job_run_mark ADD COLUMN run_role VARCHAR(63)"));
}

// The upgrade steps, in the order of their versions; the last one's version is the program's. A
// database of version n runs every step above n, in this order, inside the build's one transaction,
// and then the schema's text creates what is still missing. Any change of an existing database's
// schema (a column, a key, an index, a table made again, the shared server's functions) is a new step
// at the end. A step may meet a database of any older version, made before the version mark existed
// too: it looks at the shape it finds and changes only what is still older.
struct UpgradeStep
{
    int version;
    bool (*run)(db::Connection& conn, const SchemaOptions& options);
};

const UpgradeStep kUpgradeSteps[] = {
    // Call numbers keyed by call number and scheme; the reader types' key under its own name.
    { 2,
        [](db::Connection& conn, const SchemaOptions& options) {
            return renameKeys(conn) && reshapeCallNumbers(conn, options);
        } },
    // The record-number registers and the counters hold 64 bits on the shared server too.
    { 3, [](db::Connection& conn, const SchemaOptions&) { return WidenWholeRangeColumns(conn); } },
    // The database holds its version (the table comes with the schema's text); the shared server's
    // functions are installed again, as after every step.
    { 4, [](db::Connection&, const SchemaOptions&) { return true; } },
    // Indexes on the columns the repair jobs look loans, items and fines up by, one row at a time: the
    // schema's text, which runs after the steps, creates them.
    { 5, [](db::Connection&, const SchemaOptions&) { return true; } },
    // On the shared server, the system's tables, views and functions stand in a schema of its own, which
    // every connection's search path names alone besides the server's built-ins: nothing another role
    // creates in public is reached. A database in public is moved into it (moveIntoSystemSchema) before
    // any step runs, since every step works in the system's schema; the database's default search path
    // then names the schema for other clients (setDatabaseSearchPath, with every build that changes).
    { 6, [](db::Connection&, const SchemaOptions&) { return true; } },
    // The jobs that log their records mark, in each record's transaction, the last record their run
    // committed (job_run_mark): the schema's text creates the table.
    { 7, [](db::Connection&, const SchemaOptions&) { return true; } },
    // A run's mark names the role that wrote it (run_role): on the shared server a workstation's role
    // reads and changes only its own marks (the server's functions text turns the row security on).
    { 8, [](db::Connection& conn, const SchemaOptions&) { return addRunRole(conn); } },
    // The import wizard keeps where each record it stored came from (marc_origin): the schema's text creates
    // the table.
    { 9, [](db::Connection&, const SchemaOptions&) { return true; } },
    // A record stored new in marc by any client takes away its number's import origin: the database's
    // triggers text, which runs after the schema's (InstallFunctionsAndTriggers), creates the trigger.
    { 10, [](db::Connection&, const SchemaOptions&) { return true; } },
};

// Tables that every database of the system has held since its first version: a database without a
// version mark that holds them all is the system's, made before the mark.
const char* const kFirstTables[] = { "msg_mst", "sys_comm_para", "lib_worker", "marc_data", "call_no_lst" };

// A brief wait for a lock an upgrade meets on the shared server: a session connected after the check
// for others, whose reads of the table would otherwise queue behind the upgrade's wait.
constexpr int kUpgradeLockWaitMs = 3000;

// The version of a database of the system's made before the version mark, by its shape.
bool versionByShape(db::Connection& conn, int* version)
{
    db::RowSet callNumbers;
    db::RowSet oldKey;
    const bool pg = conn.backend() == db::Backend::Postgres;
    if (!conn.query(QStringLiteral("SELECT * FROM call_no_lst WHERE 1 = 0"), callNumbers)
        || !conn.query(pg ? QStringLiteral("SELECT 1 FROM information_schema.table_constraints WHERE "
                                           "constraint_schema = current_schema() AND lower(constraint_name) = "
                                           "'pk_reader_type'")
                          : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = "
                                           "'reader_type' AND instr(upper(sql), 'PK_READER_TYPE') > 0"),
            oldKey))
        return false;
    if (callNumbers.columns.value(0).name.compare(QLatin1String("call_no"), Qt::CaseInsensitive) == 0
        || !oldKey.rows.isEmpty()) {
        *version = 1;
        return true;
    }
    bool narrow = false;
    if (!HasNarrowWholeRangeColumns(conn, &narrow))
        return false;
    *version = narrow ? 2 : 3;
    return true;
}

// The schema text's tables, lower case.
QStringList schemaTables(const SchemaOptions& options)
{
    static const QRegularExpression createRx(QStringLiteral("CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"));
    QStringList tables;
    for (auto it = createRx.globalMatch(SchemaText(options)); it.hasNext();)
        tables << it.next().captured(1).toLower();
    return tables;
}

// The schema's tables that the database lacks.
QStringList missingTables(const QStringList& tables, const SchemaOptions& options)
{
    QStringList missing;
    for (const QString& table : schemaTables(options))
        if (!tables.contains(table))
            missing << table;
    return missing;
}

// On the shared server, after a lock wait ran out: the tables other sessions hold, with who holds
// them, as "table: program (address)".
QStringList heldTables(db::Connection& conn)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT DISTINCT c.relname, %1 FROM pg_locks l "
                                   "JOIN pg_class c ON c.oid = l.relation "
                                   "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "JOIN pg_stat_activity a ON a.pid = l.pid "
                                   "WHERE l.granted AND l.pid <> pg_backend_pid() AND c.relkind = 'r' "
                                   "AND n.nspname = current_schema() AND a.datname = current_database() ORDER BY 1")
                        .arg(QString::fromUtf8(kSessionWho)),
            rs))
        return {};
    QStringList held;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        held << QStringLiteral("%1（%2 (%3)）")
                    .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString());
    return held;
}

// The system's schema, made (owned by this role, no right granted to any other) when it is not there.
bool ensureSystemSchema(db::Connection& conn)
{
    db::RowSet rs;
    if (!conn.query(
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?"), rs, { systemSchema(conn) }))
        return false;
    return !rs.rows.isEmpty() || conn.exec(QStringLiteral("CREATE SCHEMA %1").arg(quotedName(systemSchema(conn))));
}

// The functions and views the shared server holds for the program, as functions.pg.sql makes them.
const char* const kServerFunctions[] = { "nvl(text, text)", "nvl(numeric, numeric)", "instr(text, text)",
    "to_number(text)", "dump_code_unit(integer, integer)", "dump(text, integer)" };
const char* const kServerViews[] = { "v$session", "v$lock" };

// Moves the system's tables (their rows, keys, indexes and sequences with them), views and functions
// from the schema a database made before the system had its own kept them in, into the system's
// schema. Other programs' objects there stay where they are.
bool moveIntoSystemSchema(db::Connection& conn, const DatabaseState& state, const SchemaOptions& options)
{
    const QString from = quotedName(state.outsideSchema);
    const QString to = quotedName(systemSchema(conn));
    if (!RequireNoOtherSessions(
            conn, QStringLiteral("数据库的表要从 schema %1 移入本系统自己的 schema %2").arg(from, to))
        || !conn.exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kUpgradeLockWaitMs))
        || !ensureSystemSchema(conn))
        return false;
    QStringList ours = schemaTables(options);
    ours << QStringLiteral("sys_schema_version");
    for (const KeepAsideStep* step : kKeepAsideSteps)
        ours << QString::fromLatin1(step->keptIn);
    QStringList present;
    if (!tablesIn(conn, state.outsideSchema, &present))
        return false;
    for (const QString& table : std::as_const(present)) {
        if (ours.contains(table) && !conn.exec(QStringLiteral("ALTER TABLE %1.%2 SET SCHEMA %3").arg(from, table, to)))
            return false;
    }
    for (const char* view : kServerViews) {
        if (!conn.exec(QStringLiteral("ALTER VIEW IF EXISTS %1.%2 SET SCHEMA %3").arg(from, QLatin1String(view), to)))
            return false;
    }
    for (const char* function : kServerFunctions) {
        // Only the program's own: a function of that name and arguments another role made stays its own.
        const QString name = from + u'.' + QLatin1String(function);
        db::RowSet rs;
        if (!conn.query(QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc WHERE oid = pg_catalog.to_regprocedure(?) "
                                       "AND pg_catalog.pg_has_role(proowner, 'USAGE')"),
                rs, { name }))
            return false;
        if (!rs.rows.isEmpty() && !conn.exec(QStringLiteral("ALTER FUNCTION %1 SET SCHEMA %2").arg(name, to)))
            return false;
    }
    return true;
}

// Other clients of the shared database name the tables as they always did, without a schema: the
// database's default search path names the system's schema before public. Left to the administrator,
// with a warning, when this role does not own the database.
// A database that held the system already and lost the path (restored without its settings) is told of.
bool setDatabaseSearchPath(db::Connection& conn, bool existing, QStringList* warnings)
{
    if (systemSchemaNamed(conn))
        return true; // a schema the DSN chose; the database's default is the administrator's to set
    const QString schema = systemSchema(conn);
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.pg_has_role(d.datdba, 'USAGE'), d.datname, "
                                   "(SELECT c FROM pg_catalog.pg_db_role_setting s, pg_catalog.unnest(s.setconfig) c "
                                   "WHERE s.setdatabase = d.oid AND s.setrole = 0 AND c LIKE 'search\\_path=%') "
                                   "FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database()"),
            rs))
        return false;
    const QVector<QVariant> row = rs.rows.value(0);
    const QString setting = row.value(2).toString();
    QStringList path = setting.isEmpty() ? QStringList { QStringLiteral("\"$user\""), QStringLiteral("public") }
                                         : setting.mid(setting.indexOf(u'=') + 1).split(u',');
    for (QString& name : path) {
        name = name.trimmed();
        const QString plain = name.startsWith(u'"') ? name.mid(1, name.size() - 2) : name.toLower();
        if (plain == schema)
            return true;
    }
    path.insert(path.value(0).contains(QLatin1String("$user")) ? 1 : 0, quotedName(schema));
    const QString value = path.join(QStringLiteral(", "));
    if (row.value(0).toBool()) {
        if (!conn.exec(QStringLiteral("ALTER DATABASE %1 SET search_path = %2")
                           .arg(quotedName(row.value(1).toString()), value)))
            return false;
        if (existing)
            *warnings << QStringLiteral("数据库 %1 的默认 search_path 没有本系统的 schema %2（从不带数据库设置的备份"
                                        "恢复的数据库会这样），已重新设为 %3。")
                             .arg(quotedName(row.value(1).toString()), quotedName(schema), value);
        return true;
    }
    *warnings << QStringLiteral(
        "警告：本系统的表在 schema %1 中，而数据库的默认 search_path 没有它，这个用户又不是数据库的"
        "所有者，改不了：不带 schema 写表名的其他程序会找不到表。请数据库的所有者执行："
        "ALTER DATABASE %2 SET search_path = %3（见 docs/postgresql.md）。")
                     .arg(quotedName(schema), quotedName(row.value(1).toString()), value);
    return true;
}

bool writeVersion(db::Connection& conn)
{
    return conn.exec(QStringLiteral("DELETE FROM sys_schema_version"))
        && conn.exec(QStringLiteral("INSERT INTO sys_schema_version (version) VALUES (%1)").arg(SchemaVersion()));
}

// Runs the steps a database of the given version calls for, then the schema's text.
bool upgrade(db::Connection& conn, const DatabaseState& state, const SchemaOptions& options)
{
    if (state.kind == DatabaseKind::System
        && !RequireNoOtherSessions(conn,
            QStringLiteral("数据库要从版本 %1 升级到版本 %2，表结构会改变").arg(state.version).arg(SchemaVersion())))
        return false;
    if (conn.backend() == db::Backend::Postgres
        && !conn.exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kUpgradeLockWaitMs)))
        return false;
    if (state.kind == DatabaseKind::System) {
        for (const UpgradeStep& step : kUpgradeSteps) {
            if (step.version > state.version && !step.run(conn, options))
                return false;
        }
    }
    return conn.execScript(SchemaText(options));
}

// A database whose session views were made before they counted the clients' sessions alone: the
// list of sessions would show the server's own processes (autovacuum) as other users'. Its views are made
// again, as after an upgrade step.
bool sessionViewsOutdated(db::Connection& conn, bool* outdated)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.pg_get_viewdef(c.oid) FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = ? AND c.relname = 'v$session'"),
            rs, { systemSchema(conn) }))
        return false;
    *outdated = !rs.rows.isEmpty() && !rs.rows[0].value(0).toString().contains(QLatin1String("client backend"));
    return true;
}

// An upgrade changes the tables, which on the shared server only their owner (or a member of the owner's
// role) may do: any other role is refused before anything is changed, naming the owner, rather than by the
// server's "permission denied" halfway. schema: where the system's tables stand now.
bool requireOwnerForUpgrade(db::Connection& conn, const QString& schema, const QString& change)
{
    db::RowSet rs;
    if (!conn.query(
            QStringLiteral("SELECT pg_catalog.pg_get_userbyid(c.relowner), "
                           "pg_catalog.pg_has_role(c.relowner, 'USAGE'), current_user "
                           "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = ? AND c.relname = 'sys_comm_para'"),
            rs, { schema }))
        return false;
    if (rs.rows.isEmpty() || rs.rows[0].value(1).toBool())
        return true;
    const QVector<QVariant>& row = rs.rows[0];
    conn.setLastError(QStringLiteral("%1：升级要用本系统的表的所有者 %2 运行 ostrel-initdb（见 docs/postgresql.md），"
                                     "数据库用户 %3 是工作站的用户，不能改动表结构。数据库没有任何改动。"
                                     "在这台计算机上升级而不改动程序文件夹：ostrel-initdb --user %2 --database-only"
                                     "（程序文件夹仍用数据库用户 %3）。")
                          .arg(change, row.value(0).toString(), row.value(2).toString()));
    return false;
}

// On a database of this version: false, naming what the connection's role lacks on the system's tables
// and the owner's command that gives it, when it lacks any right a workstation is given.
bool refuseMissingRights(db::Connection& conn)
{
    QStringList missing;
    db::RowSet role;
    if (!MissingWorkstationRights(conn, SchemaTables(), &missing)
        || !conn.query(QStringLiteral("SELECT current_user"), role))
        return false;
    if (missing.isEmpty())
        return true;
    conn.setLastError(db::oraText(
        1031, MissingRightsText(role.rows.value(0).value(0).toString(), missing, QStringLiteral("没有写入任何东西"))));
    return false;
}

// Whether the connection's role may insert into the system's table.
bool mayInsertInto(db::Connection& conn, const QString& table, bool* may)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.has_table_privilege(c.oid, 'INSERT') FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = ? AND c.relname = ?"),
            rs, { systemSchema(conn), table }))
        return false;
    *may = rs.rows.isEmpty() || rs.rows[0].value(0).toBool();
    return true;
}

bool build(db::Connection& conn, const SchemaOptions& asked, BuildReport* report)
{
    DatabaseState state;
    if (!InspectDatabase(conn, &state))
        return false;
    if (const QString refusal = BuildRefusal(state, asked, QString()); !refusal.isEmpty()) {
        conn.setLastError(refusal);
        return false;
    }
    // A database keeps the MARC storage it was made with.
    SchemaOptions options = asked;
    if (state.kind == DatabaseKind::System)
        options.wideMarc = state.wideMarc;
    const bool pg = conn.backend() == db::Backend::Postgres;
    const bool builtBefore = state.kind == DatabaseKind::System && state.outsideSchema.isEmpty();
    const QString upgradeText
        = QStringLiteral("数据库要从版本 %1 升级到版本 %2").arg(state.version).arg(SchemaVersion());
    if (pg && state.kind == DatabaseKind::System && (!state.outsideSchema.isEmpty() || state.version < SchemaVersion())
        && !requireOwnerForUpgrade(
            conn, state.outsideSchema.isEmpty() ? systemSchema(conn) : state.outsideSchema, upgradeText))
        return false;
    if (!state.outsideSchema.isEmpty()) {
        if (!moveIntoSystemSchema(conn, state, options) || !InspectDatabase(conn, &state))
            return false;
    } else if (pg && !ensureSystemSchema(conn))
        return false;
    // A role that may not read or write some of the system's tables sees them missing and would be taken
    // for a run that must add them: it is told what it lacks instead, and the owner's command that gives it.
    if (pg && state.kind == DatabaseKind::System && state.version == SchemaVersion() && !refuseMissingRights(conn))
        return false;
    const QStringList before = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    bool outdatedViews = false;
    if (pg && state.kind == DatabaseKind::System && !sessionViewsOutdated(conn, &outdatedViews))
        return false;
    const bool changes = state.kind != DatabaseKind::System || state.version < SchemaVersion()
        || !missingTables(before, options).isEmpty() || outdatedViews;
    if (pg && changes && state.kind == DatabaseKind::System
        && !requireOwnerForUpgrade(conn, systemSchema(conn),
            state.version < SchemaVersion() ? upgradeText : QStringLiteral("数据库缺少这个版本的表或视图，要补上")))
        return false;
    if (changes && !upgrade(conn, state, options))
        return false;
    for (const KeepAsideStep* step : kKeepAsideSteps) {
        if (!SettleKeptAsideRows(conn, *step, &report->heldBack))
            return false;
    }
    if (changes && !InstallFunctionsAndTriggers(conn))
        return false;
    // The workstations keep every right the page gave them, on what the upgrade added or made anew too.
    if (changes && pg && state.kind == DatabaseKind::System
        && !(WorkstationRoles(conn, &report->regranted) && RegrantWorkstations(conn, report->regranted)))
        return false;
    // At every run: a database restored without its settings (a dump restored into a database made
    // anew) has lost the default path, and nothing else would say so.
    if (pg && !setDatabaseSearchPath(conn, builtBefore, &report->warnings))
        return false;
    // Every role of the server may connect to a database createdb made, and make temporary tables there.
    QString publicRights;
    if (pg && !PublicDatabaseRightsWarning(conn, &publicRights))
        return false;
    if (!publicRights.isEmpty())
        report->warnings << publicRights;
    if (changes && !writeVersion(conn))
        return false;
    QSet<QString> existing(before.cbegin(), before.cend());
    for (const HeldBackRows& held : std::as_const(report->heldBack))
        existing.insert(held.keptIn.toLower()); // the old table under a new name: nothing was created
    existing.insert(QStringLiteral("sys_schema_version")); // the mark, not a table of the library's
    QStringList created;
    for (const QString& t : conn.tableNames()) {
        if (!existing.contains(t))
            created << t;
    }
    for (const SeedBlock& block : seedBlocks()) {
        if (!block.always && !created.contains(block.table))
            continue;
        // The program's own rows of a table a workstation's role only reads (the messages) are the
        // owner's to add: its runs add them; the role's re-run leaves them.
        bool mayWrite = true;
        if (pg && !created.contains(block.table) && !mayInsertInto(conn, block.table, &mayWrite))
            return false;
        if (mayWrite && !conn.execScript(block.sql))
            return false;
    }
    report->createdTables = created;
    return true;
}

// A shared server's database whose system schema holds no tables: the system's tables made before it had
// a schema of its own stand in public. Another program's tables there are none of the system's business.
bool inspectOutsideSchema(db::Connection& conn, DatabaseState* state)
{
    const QString outside = QLatin1String(kSchemaBeforeItsOwn);
    if (systemSchema(conn) == outside)
        return true;
    QStringList tables;
    if (!tablesIn(conn, outside, &tables))
        return false;
    const bool mark = tables.contains(QLatin1String("sys_schema_version"));
    const bool firstTables = std::all_of(std::begin(kFirstTables), std::end(kFirstTables),
        [&tables](const char* t) { return tables.contains(QLatin1String(t)); });
    if (!mark && !firstTables)
        return true;
    const QString from = quotedName(outside);
    db::RowSet version;
    if (mark && !conn.query(QStringLiteral("SELECT max(version) FROM %1.sys_schema_version").arg(from), version))
        return false;
    state->kind = DatabaseKind::System;
    state->outsideSchema = outside;
    state->marked = !version.rows.value(0).value(0).isNull();
    state->version = version.rows.value(0).value(0).toInt(); // 0: made before the mark, older than any
    if (!tables.contains(QLatin1String("marc_data")))
        return true;
    db::RowSet marc;
    if (!conn.query(QStringLiteral("SELECT marc03 FROM %1.marc_data WHERE 1 = 0").arg(from), marc))
        return false;
    state->wideMarc = marc.columns.value(0).size > 2000;
    return true;
}

// The server's catalogue shows every role which tables a schema holds, while the role sees the tables
// themselves only with the use of the schema and a right on them: a role the owner has not granted them
// finds no table and would be told the database is empty.
bool inspectWithheldRights(db::Connection& conn, DatabaseState* state)
{
    const QString schema = systemSchema(conn);
    QStringList tables;
    if (schema.isEmpty())
        return true;
    if (!tablesIn(conn, schema, &tables))
        return false;
    if (!std::all_of(std::begin(kFirstTables), std::end(kFirstTables),
            [&tables](const char* t) { return tables.contains(QLatin1String(t)); }))
        return true;
    db::RowSet rs;
    if (!conn.query(
            QStringLiteral("SELECT current_user, pg_catalog.has_schema_privilege(n.oid, 'USAGE'), "
                           "pg_catalog.has_table_privilege(c.oid, 'SELECT') "
                           "FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid "
                           "WHERE n.nspname = ? AND c.relname = 'sys_comm_para'"),
            rs, { schema }))
        return false;
    const QVector<QVariant> row = rs.rows.value(0);
    const QString role = row.value(0).toString();
    if (!row.value(1).toBool())
        state->withheld = QStringLiteral("数据库用户 %1 没有模式 %2 的使用权（USAGE）：本系统的表在这个模式里，这个用户"
                                         "看不到它们。请表的所有者按 docs/postgresql.md 给它授权"
                                         "（GRANT USAGE ON SCHEMA %2 TO %1; 和表、序列、函数的权限）。")
                              .arg(role, schema);
    else if (!row.value(2).toBool())
        state->withheld = QStringLiteral("数据库用户 %1 没有读模式 %2 中本系统的表的权限：请表的所有者按 "
                                         "docs/postgresql.md 给它授权（GRANT SELECT, INSERT, UPDATE, DELETE ON ALL "
                                         "TABLES IN SCHEMA %2 TO %1; 和序列、函数的权限）。")
                              .arg(role, schema);
    return true;
}

} // namespace

QString HeldBackRowsText(const HeldBackRows& held)
{
    return QStringLiteral("表 %1 的 %2 行没能移入新的表结构（%3），留在表 %4 中。请在 %4 中改正或删除这些行，"
                          "然后再运行一次 ostrel-initdb：改正后能移入的行会移过去。")
        .arg(held.table, QString::number(held.rows), held.reason, held.keptIn);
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
                          .arg(change, QString::number(sessions.size()), shown));
    return false;
}

int SchemaVersion()
{
    return std::end(kUpgradeSteps)[-1].version;
}

bool InspectDatabase(db::Connection& conn, DatabaseState* state)
{
    *state = DatabaseState();
    QStringList tables = conn.tableNames();
    if (!conn.lastError().isEmpty())
        return false;
    if (tables.isEmpty())
        return conn.backend() != db::Backend::Postgres
            || (inspectOutsideSchema(conn, state)
                && (state->kind != DatabaseKind::Empty || inspectWithheldRights(conn, state)));
    if (tables.contains(QLatin1String("sys_schema_version"))) {
        db::RowSet rs;
        if (!conn.query(QStringLiteral("SELECT max(version) FROM sys_schema_version"), rs))
            return false;
        const QVariant version = rs.rows.value(0).value(0);
        state->marked = !version.isNull();
        state->version = version.toInt();
    }
    const bool firstTables = std::all_of(std::begin(kFirstTables), std::end(kFirstTables),
        [&tables](const char* t) { return tables.contains(QLatin1String(t)); });
    if (!state->marked && !firstTables) {
        state->kind = DatabaseKind::Foreign;
        tables.sort();
        state->tables = tables;
        return true;
    }
    state->kind = DatabaseKind::System;
    if (!state->marked && !versionByShape(conn, &state->version))
        return false;
    if (!tables.contains(QLatin1String("marc_data")))
        return true;
    db::RowSet marc;
    if (!conn.query(QStringLiteral("SELECT marc03 FROM marc_data WHERE 1 = 0"), marc))
        return false;
    state->wideMarc = marc.columns.value(0).size > 2000;
    return true;
}

QString BuildRefusal(const DatabaseState& state, const SchemaOptions& options, const QString& database)
{
    const QString named = database.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(database);
    if (!state.withheld.isEmpty())
        return state.withheld + QStringLiteral("没有写入任何东西。");
    if (state.kind == DatabaseKind::Foreign) {
        const QString shown = state.tables.mid(0, 8).join(QStringLiteral("、"))
            + (state.tables.size() > 8 ? QStringLiteral(" 等 %1 个表").arg(state.tables.size()) : QString());
        return QStringLiteral("数据库%1里已有另一个程序的表（%2），它不是本系统的数据库：没有写入任何东西。"
                              "请为本系统另建一个空的数据库（或另用一个新的数据库文件）。")
            .arg(named, shown);
    }
    if (state.kind != DatabaseKind::System)
        return QString();
    if (state.version > SchemaVersion())
        return QStringLiteral("数据库%1的表结构是版本 %2，比这个 ostrel-initdb（版本 %3）新：它不改动比自己新的数据库，"
                              "没有写入任何东西。请使用新版本程序所带的 ostrel-initdb。")
            .arg(named, QString::number(state.version), QString::number(SchemaVersion()));
    if (options.wideMarc && !state.wideMarc)
        return QStringLiteral(
            "--wide-marc 只在新建数据库时选择 MARC 的存储方式：数据库%1已有的 MARC 按普通方式（GBK）"
            "存储，ostrel-initdb 不会把它转换成宽字符存储，没有写入任何东西。要让已有的数据库保持普通"
            "存储并升级，请去掉 --wide-marc 再运行；要用宽字符存储，请用 --wide-marc 新建一个空的数据库，"
            "再把记录导出、导入到新的数据库中。")
            .arg(named);
    return QString();
}

QString WorkRefusal(const DatabaseState& state)
{
    if (!state.withheld.isEmpty())
        return state.withheld;
    if (state.kind != DatabaseKind::System)
        return QStringLiteral("数据库里没有本系统的表（它是空的，或者是另一个程序的数据库）：请先用 ostrel-initdb "
                              "为本系统建立数据库。");
    if (state.version > SchemaVersion())
        return QStringLiteral(
            "数据库的表结构是版本 %1，比这个程序（版本 %2）新：请把程序更新到新的版本再使用这个数据库。")
            .arg(state.version)
            .arg(SchemaVersion());
    if (state.version < SchemaVersion())
        return QStringLiteral("数据库的表结构是旧的版本 %1，这个程序使用版本 %2：请先运行 ostrel-initdb 升级数据库，"
                              "再启动程序。")
            .arg(state.version)
            .arg(SchemaVersion());
    return QString();
}

QString SchemaText(const SchemaOptions& options)
{
    QString text = QString::fromUtf8(kSchemaSql);
    text.replace(QLatin1String("@MARC_CHUNK@"), options.wideMarc ? QStringLiteral("4000") : QStringLiteral("2000"));
    text.replace(QLatin1String("@IDX_TERM@"), options.wideMarc ? QStringLiteral("120") : QStringLiteral("60"));
    return text;
}

QStringList SchemaTables()
{
    return schemaTables({});
}

bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, QStringList* createdTables)
{
    BuildReport report;
    const bool ok = BuildDatabase(conn, options, &report);
    if (ok && createdTables)
        *createdTables = report.createdTables;
    return ok;
}

bool BuildDatabaseInTransaction(db::Connection& conn, const SchemaOptions& options, BuildReport* report)
{
    *report = BuildReport();
    if (!conn.inTransaction()) {
        conn.setLastError(QStringLiteral("BuildDatabaseInTransaction needs an open transaction"));
        return false;
    }
    return build(conn, options, report);
}

bool BuildDatabase(db::Connection& conn, const SchemaOptions& options, BuildReport* report)
{
    *report = BuildReport();
    if (!conn.begin())
        return false;
    if (!build(conn, options, report)) {
        QString error = conn.lastError();
        conn.rollback();
        if (conn.backend() == db::Backend::Postgres && db::oraCodeOf(error) == 54) {
            const QStringList held = heldTables(conn);
            error = QStringLiteral("升级要改动的表正被另一个连接占用%1，等了 %2 秒仍没有放开：数据库没有任何改动。"
                                   "请先关闭其他工作站和程序，再运行一次。\n%3")
                        .arg(held.isEmpty() ? QString() : QStringLiteral("：") + held.join(QStringLiteral("、")),
                            QString::number(kUpgradeLockWaitMs / 1000), error);
        }
        conn.setLastError(error);
        return false;
    }
    return conn.commit();
}

} // namespace server
