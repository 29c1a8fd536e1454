/*
 * Manages what the database roles of workstations may do on a PostgreSQL server. One path builds
 * GRANT and REVOKE statements and runs them, for a single role in a transaction of its own or for
 * several roles without opening one. The other reads the catalogs to report a role that must not
 * be granted to, rights that are lacking and rights that go further than needed. Both use the same
 * list of read-only tables, so the reports expect what the grant sets up.
 */
#include "server/WorkstationRights.h"

#include "platform/db/PgConnection.h"

namespace server {
namespace {

// Inner quotes are doubled, so the name a"b becomes "a""b" and cannot end the identifier early.
// Quoting also keeps upper case, which PostgreSQL would otherwise fold to lower case.
QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString systemSchemaOf(db::Connection& conn)
{
    const auto* pg = dynamic_cast<const db::PgConnection*>(&conn);
    return pg ? pg->systemSchema() : QString();
}

// What a server's role reaches beyond the library's database, for the administrator's line.
QString reachOf(const QString& serverRole)
{
    if (serverRole == QLatin1String("pg_read_all_stats"))
        return QStringLiteral("能看到服务器上每个数据库的每个会话正在执行的语句（别的数据库的查询、超级用户改密码的语句）"
                              "和它们的地址");
    if (serverRole == QLatin1String("pg_signal_backend"))
        return QStringLiteral("能结束服务器上任何一个不是超级用户的会话，也包括别的数据库的");
    if (serverRole == QLatin1String("pg_read_all_data") || serverRole == QLatin1String("pg_write_all_data"))
        return QStringLiteral("能读（写）服务器上每个数据库的每个表");
    if (serverRole.startsWith(QLatin1String("pg_read_server_files"))
        || serverRole.startsWith(QLatin1String("pg_write_server_files"))
        || serverRole == QLatin1String("pg_execute_server_program"))
        return QStringLiteral("能读写服务器上的文件或在服务器上运行程序");
    return QString();
}

} // namespace

// The grant takes writing away on these, MissingWorkstationRights does not ask for it, and
// WorkstationRightsBeyond reports it. A table the program begins to write must leave this list, or
// workstations lose the right to write it at their next grant.
const QStringList& TablesWorkstationsOnlyRead()
{
    // No write path of the program names these (docs/write-paths): the schema's version, the messages
    // and the modules ostrel-initdb keeps; the code lists and the tables other clients keep that the
    // program only looks up; the session views.
    static const QStringList tables { QStringLiteral("sys_schema_version"), QStringLiteral("msg_mst"),
        QStringLiteral("modu_attr_lst"), QStringLiteral("get_mode_code"), QStringLiteral("stat_type_code"),
        QStringLiteral("stat_template"), QStringLiteral("stopword"), QStringLiteral("publish_busi"),
        QStringLiteral("publish_sort"), QStringLiteral("transfer_doc"), QStringLiteral("v$session"),
        QStringLiteral("v$lock") };
    return tables;
}

namespace {

// What a workstation's role is given on the schema's objects, without the connection to the database
// (which only the database's owner grants).
QStringList rightsStatements(const QString& schema, const QString& role, const QStringList& readOnlyTables)
{
    const QString s = quotedName(schema);
    const QString r = quotedName(role);
    QStringList readOnly;
    for (const QString& table : readOnlyTables)
        readOnly << s + u'.' + quotedName(table);
    // REVOKE needs at least one table: with an empty list the statement would have no name after
    // ON and fail, so it is left out.
    if (readOnly.isEmpty())
        return { QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r),
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r),
            QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r),
            QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2").arg(s, r) };
    // The order matters: GRANT ON ALL TABLES also covers the read-only ones, and the REVOKE after
    // it takes their write rights back. The other way round they would end up writable. SELECT is
    // not in the REVOKE, so reading stays.
    return {
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r),
        // Also what a grant before, or a default privilege, gave on them.
        QStringLiteral("REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON %1 FROM %2")
            .arg(readOnly.join(QStringLiteral(", ")), r),
        QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r),
        QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2").arg(s, r),
    };
}

bool execAll(db::Connection& conn, const QStringList& statements)
{
    for (const QString& statement : statements)
        if (!conn.exec(statement))
            return false;
    return true;
}

} // namespace

// Expects a schema that holds every read-only table, since REVOKE fails on a missing relation;
// RegrantWorkstations narrows the list first.
QStringList WorkstationGrantStatements(const QString& database, const QString& schema, const QString& role)
{
    return QStringList {
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quotedName(database), quotedName(role))
    }
    + rightsStatements(schema, role, TablesWorkstationsOnlyRead());
}

bool GrantWorkstationRights(db::Connection& conn, const QString& role)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.current_database()"), rs))
        return false;
    const QStringList statements
        = WorkstationGrantStatements(rs.rows.value(0).value(0).toString(), systemSchemaOf(conn), role);
    // GRANT and REVOKE are transactional in PostgreSQL, so a failure halfway leaves the role's
    // former rights as they were.
    if (!conn.begin())
        return false;
    if (!execAll(conn, statements)) {
        // The rollback is a statement of its own and may replace the connection's error, so the
        // reason for the failure is kept and put back.
        const QString error = conn.lastError();
        conn.rollback();
        conn.setLastError(error);
        return false;
    }
    return conn.commit();
}

// A refusal is not a failure: the result is true with a text in *refusal. False means that the
// query failed.
bool WorkstationGrantRefusal(db::Connection& conn, const QString& role, QString* refusal)
{
    refusal->clear();
    db::RowSet rs;
    // The LEFT JOIN keeps a row for an unknown role, with r.oid null. The owner of sys_comm_para
    // stands for the owner of the system's tables, whose rights the connected user must have. The
    // second column is true if the role belongs to the owner of the schema or of any table or view
    // in it.
    if (!conn.query(
            QStringLiteral("SELECT r.oid IS NOT NULL, "
                           "pg_catalog.pg_has_role(r.oid, n.nspowner, 'MEMBER') OR EXISTS (SELECT 1 FROM "
                           "pg_catalog.pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p', 'v') "
                           "AND pg_catalog.pg_has_role(r.oid, c.relowner, 'MEMBER')), "
                           "pg_catalog.pg_get_userbyid(t.relowner), "
                           "pg_catalog.pg_has_role(t.relowner, 'USAGE'), current_user "
                           "FROM pg_catalog.pg_namespace n "
                           "JOIN pg_catalog.pg_class t ON t.relnamespace = n.oid AND t.relname = 'sys_comm_para' "
                           "LEFT JOIN pg_catalog.pg_roles r ON r.rolname = ? WHERE n.nspname = ?"),
            rs, { role, systemSchemaOf(conn) }))
        return false;
    const QVector<QVariant> row = rs.rows.value(0);
    const QString owner = row.value(2).toString();
    if (!row.value(0).toBool())
        *refusal = QStringLiteral("数据库用户 %1 不存在：请先在服务器上建立它（createuser）。").arg(role);
    else if (row.value(1).toBool())
        *refusal = QStringLiteral(
            "数据库用户 %1 是本系统的表的所有者（或所有者 %2 的角色的成员），不是工作站的用户：给它工作站"
            "的权限会收回它写只读的表（sys_schema_version、msg_mst 等）的权限，以后的升级就会失败。"
            "工作站请用另一个数据库用户（见 docs/postgresql.md 的“A workstation's role”）。")
                       .arg(role, owner);
    else if (!row.value(3).toBool())
        *refusal = QStringLiteral("授权要由本系统的表的所有者 %1 运行，数据库用户 %2 不是它（它是工作站的用户）："
                                  "请用 --user %1 再运行一次。")
                       .arg(owner, row.value(4).toString());
    return true;
}

bool WorkstationRoles(db::Connection& conn, QStringList* roles)
{
    roles->clear();
    db::RowSet rs;
    // A workstation's role is recognised by an INSERT grant on sys_comm_para, a table the grant
    // leaves writable. Superusers and members of the owner's role are left out, so a regrant does
    // not revoke the owner's own writing. PUBLIC has no row in pg_roles and adds no name; DISTINCT
    // folds the same right given by several grantors.
    if (!conn.query(
            QStringLiteral("SELECT DISTINCT r.rolname FROM pg_catalog.pg_class c "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "CROSS JOIN LATERAL pg_catalog.aclexplode(c.relacl) a "
                           "JOIN pg_catalog.pg_roles r ON r.oid = a.grantee "
                           "WHERE n.nspname = ? AND c.relname = 'sys_comm_para' AND a.privilege_type = 'INSERT' "
                           "AND NOT r.rolsuper AND NOT pg_catalog.pg_has_role(r.oid, c.relowner, 'MEMBER') "
                           "ORDER BY 1"),
            rs, { systemSchemaOf(conn) }))
        return false;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        *roles << row.value(0).toString();
    return true;
}

// Opens no transaction: after a failure, the statements already run stay in force unless the
// caller rolls back.
bool RegrantWorkstations(db::Connection& conn, const QStringList& roles)
{
    const QString schema = systemSchemaOf(conn);
    // The tables only read that are there: a database of the system holds them all, a test's may not.
    db::RowSet rs;
    // Without roles the query is skipped and the loop below has nothing to do. The names travel as
    // one array literal, {sys_schema_version,msg_mst,...}, which works unquoted because none
    // contains a comma, brace, quote or space.
    if (!roles.isEmpty()
        && !conn.query(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = ? AND c.relname = ANY (?::text[])"),
            rs, { schema, u'{' + TablesWorkstationsOnlyRead().join(u',') + u'}' }))
        return false;
    QStringList readOnly;
    for (const QVector<QVariant>& row : std::as_const(rs.rows))
        readOnly << row.value(0).toString();
    for (const QString& role : roles)
        if (!execAll(conn, rightsStatements(schema, role, readOnly)))
            return false;
    return true;
}

// Checks the connected role, since has_table_privilege without a role name means the current user.
// An empty tables list means every table of the schema. Each table gives one entry, such as
// item（INSERT、UPDATE）. A backend other than PostgreSQL has nothing to miss.
bool MissingWorkstationRights(db::Connection& conn, const QStringList& tables, QStringList* missing)
{
    missing->clear();
    if (conn.backend() != db::Backend::Postgres)
        return true;
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT c.relname, p.priv FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "CROSS JOIN pg_catalog.unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) "
                                   "WITH ORDINALITY AS p(priv, n) "
                                   "WHERE n.nspname = ? AND c.relkind IN ('r', 'p') "
                                   "AND NOT pg_catalog.has_table_privilege(c.oid, p.priv) ORDER BY c.relname, p.n"),
            rs, { systemSchemaOf(conn) }))
        return false;
    QString table;
    QStringList privileges;
    // Writes the finished table's entry and empties the list. It relies on the rows being sorted
    // by table name: if a table's privileges did not come together, it would be reported twice.
    const auto flush = [&] {
        if (!privileges.isEmpty())
            *missing << QStringLiteral("%1（%2）").arg(table, privileges.join(QStringLiteral("、")));
        privileges.clear();
    };
    for (const QVector<QVariant>& row : std::as_const(rs.rows)) {
        const QString name = row.value(0).toString();
        if (!tables.isEmpty() && !tables.contains(name))
            continue;
        const QString privilege = row.value(1).toString();
        // SELECT is still required on the read-only tables; only their lack of write rights is
        // expected.
        if (privilege != QLatin1String("SELECT") && TablesWorkstationsOnlyRead().contains(name))
            continue;
        if (name != table) {
            flush();
            table = name;
        }
        privileges << privilege;
    }
    // The last table has no following name to trigger its entry.
    flush();
    return true;
}

QString MissingRightsText(const QString& role, const QStringList& missing, const QString& what)
{
    // At most six tables are named: with eight missing, the first six are followed by the total,
    // 8, not by the two left over.
    const QString shown = missing.mid(0, 6).join(QStringLiteral("、"))
        + (missing.size() > 6 ? QStringLiteral(" 等 %1 个表").arg(missing.size()) : QString());
    return QStringLiteral("数据库用户 %1 缺少本系统要用的权限：%2。%3。升级添加了表以后，工作站的用户要再授权一次："
                          "请本系统的表的所有者运行 ostrel-initdb --grant-to %1（见 docs/postgresql.md）。")
        .arg(role, shown, what);
}

bool WorkstationRightsBeyond(db::Connection& conn, const QString& role, QStringList* beyond)
{
    beyond->clear();
    const QString schema = systemSchemaOf(conn);
    db::RowSet self;
    if (!conn.query(QStringLiteral("SELECT rolsuper, rolcreaterole, rolcreatedb, rolbypassrls, rolreplication "
                                   "FROM pg_catalog.pg_roles WHERE rolname = ?"),
            self, { role }))
        return false;
    if (self.rows.isEmpty()) {
        // The query itself succeeded, so the connection has no error of its own to show for an
        // unknown role.
        conn.setLastError(QStringLiteral("数据库用户 %1 不存在：请先在服务器上建立它（createuser）。").arg(role));
        return false;
    }
    const QVector<QVariant> attributes = self.rows[0];
    // PostgreSQL answers yes to every privilege question about a superuser, so the checks below
    // would only list everything.
    if (attributes.value(0).toBool()) {
        *beyond << QStringLiteral("它是超级用户：能做服务器上的任何事情");
        return true;
    }
    // The indexes follow the columns of the query above; 0 is rolsuper, already handled, so the
    // loop starts at 1.
    const char* const powers[] = { nullptr, "能建立和改动数据库用户（CREATEROLE）", "能建立数据库（CREATEDB）",
        "不受行级安全策略限制（BYPASSRLS）", "能复制整个服务器的数据（REPLICATION）" };
    for (int i = 1; i < 5; ++i)
        if (attributes.value(i).toBool())
            *beyond << QString::fromUtf8(powers[i]);

    db::RowSet members;
    // MEMBER also finds roles reached through other roles and ones whose rights are not inherited.
    // The role itself is excluded by name because it counts as its own member.
    if (!conn.query(QStringLiteral("SELECT b.rolname, b.oid = n.nspowner FROM pg_catalog.pg_roles b "
                                   "LEFT JOIN pg_catalog.pg_namespace n ON n.nspname = ? "
                                   "WHERE b.rolname <> ? AND pg_catalog.pg_has_role(?, b.oid, 'MEMBER') "
                                   "ORDER BY b.rolname"),
            members, { schema, role, role }))
        return false;
    for (const QVector<QVariant>& row : std::as_const(members.rows)) {
        const QString name = row.value(0).toString();
        if (row.value(1).toBool())
            *beyond << QStringLiteral("是本系统的表的所有者 %1 的成员：能删除和改动表，给自己任何权限").arg(name);
        else if (const QString reach = reachOf(name); !reach.isEmpty())
            *beyond << QStringLiteral("是服务器的角色 %1 的成员：%2").arg(name, reach);
        else
            *beyond << QStringLiteral("是角色 %1 的成员：有它的一切权限").arg(name);
    }

    db::RowSet places;
    // These functions also count what the role has through PUBLIC, so a TEMPORARY right that was
    // not given to it by name still shows.
    if (!conn.query(QStringLiteral("SELECT pg_catalog.current_database(), "
                                   "pg_catalog.has_database_privilege(?, pg_catalog.current_database(), 'CREATE'), "
                                   "pg_catalog.has_database_privilege(?, pg_catalog.current_database(), 'TEMPORARY'), "
                                   "pg_catalog.has_schema_privilege(?, ?, 'CREATE')"),
            places, { role, role, role, schema }))
        return false;
    const QVector<QVariant> place = places.rows.value(0);
    const QString database = place.value(0).toString();
    if (place.value(1).toBool())
        *beyond << QStringLiteral("能在数据库 %1 中建立模式（CREATE）").arg(database);
    if (place.value(2).toBool())
        *beyond << QStringLiteral("能在数据库 %1 中建立临时表（TEMPORARY）").arg(database);
    if (place.value(3).toBool())
        *beyond << QStringLiteral("能在模式 %1 中建立表和函数（CREATE）").arg(schema);

    db::RowSet rights;
    // SELECT is not asked for, as the grant gives it on every table. Views are included, unlike in
    // MissingWorkstationRights, so v$session and v$lock are looked at too.
    if (!conn.query(QStringLiteral("SELECT c.relname, p.priv FROM pg_catalog.pg_class c "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "CROSS JOIN pg_catalog.unnest(ARRAY['INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', "
                                   "'REFERENCES', 'TRIGGER']) WITH ORDINALITY AS p(priv, n) "
                                   "WHERE n.nspname = ? AND c.relkind IN ('r', 'p', 'v', 'm') "
                                   "AND pg_catalog.has_table_privilege(?, c.oid, p.priv) ORDER BY c.relname, p.n"),
            rights, { schema, role }))
        return false;
    QString table;
    QStringList privileges;
    const auto flush = [&] {
        if (!privileges.isEmpty())
            *beyond << QStringLiteral("表 %1：%2").arg(table, privileges.join(QStringLiteral("、")));
        privileges.clear();
    };
    for (const QVector<QVariant>& row : std::as_const(rights.rows)) {
        const QString name = row.value(0).toString();
        const QString privilege = row.value(1).toString();
        if (name != table) {
            flush();
            table = name;
        }
        // The grant gives INSERT, UPDATE and DELETE, so they count only on a read-only table;
        // TRUNCATE, REFERENCES and TRIGGER count on every one. With INSERT and TRIGGER on item
        // only TRIGGER is listed; on stopword both are.
        const bool writes = privilege == QLatin1String("INSERT") || privilege == QLatin1String("UPDATE")
            || privilege == QLatin1String("DELETE");
        if (!writes || TablesWorkstationsOnlyRead().contains(name))
            privileges << privilege;
    }
    flush();
    return true;
}

bool PublicDatabaseRightsWarning(db::Connection& conn, QString* warning)
{
    warning->clear();
    db::RowSet rs;
    // The privilege functions take 'public' as the pseudo-role for every user, so the answer shows
    // what a role has before anything is granted to it. The warning stays empty when PUBLIC holds
    // neither right.
    if (!conn.query(QStringLiteral("SELECT pg_catalog.current_database(), "
                                   "pg_catalog.has_database_privilege('public', pg_catalog.current_database(), "
                                   "'CONNECT'), "
                                   "pg_catalog.has_database_privilege('public', pg_catalog.current_database(), "
                                   "'TEMPORARY')"),
            rs))
        return false;
    const QVector<QVariant> row = rs.rows.value(0);
    QStringList kept;
    if (row.value(1).toBool())
        kept << QStringLiteral("连接它（CONNECT）");
    if (row.value(2).toBool())
        kept << QStringLiteral("在其中建立临时表（TEMPORARY）");
    if (kept.isEmpty())
        return true;
    const QString database = quotedName(row.value(0).toString());
    *warning = QStringLiteral("警告：服务器上的每个数据库用户（PUBLIC）都还能%1，createdb 建的数据库都是这样。请数据库的"
                              "所有者执行：REVOKE CONNECT, TEMPORARY ON DATABASE %2 FROM PUBLIC; 再给本系统的每个数据库"
                              "用户 GRANT CONNECT ON DATABASE %2 TO 用户名;（见 docs/postgresql.md）。")
                   .arg(kept.join(QStringLiteral("、")), database);
    return true;
}

} // namespace server
