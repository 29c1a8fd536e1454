#include "server/WorkstationRights.h"

#include "platform/db/PgConnection.h"

namespace server {
namespace {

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

QStringList WorkstationGrantStatements(const QString& database, const QString& schema, const QString& role)
{
    const QString s = quotedName(schema);
    const QString r = quotedName(role);
    QStringList readOnly;
    for (const QString& table : TablesWorkstationsOnlyRead())
        readOnly << s + u'.' + quotedName(table);
    return {
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quotedName(database), r),
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r),
        // Also what a grant before, or a default privilege, gave on them.
        QStringLiteral("REVOKE INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON %1 FROM %2")
            .arg(readOnly.join(QStringLiteral(", ")), r),
        QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, r),
        QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO %2").arg(s, r),
    };
}

bool GrantWorkstationRights(db::Connection& conn, const QString& role)
{
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT pg_catalog.current_database()"), rs))
        return false;
    const QStringList statements
        = WorkstationGrantStatements(rs.rows.value(0).value(0).toString(), systemSchemaOf(conn), role);
    if (!conn.begin())
        return false;
    for (const QString& statement : statements) {
        if (!conn.exec(statement)) {
            const QString error = conn.lastError();
            conn.rollback();
            conn.setLastError(error);
            return false;
        }
    }
    return conn.commit();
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
        conn.setLastError(QStringLiteral("数据库用户 %1 不存在：请先在服务器上建立它（createuser）。").arg(role));
        return false;
    }
    const QVector<QVariant> attributes = self.rows[0];
    if (attributes.value(0).toBool()) {
        *beyond << QStringLiteral("它是超级用户：能做服务器上的任何事情");
        return true;
    }
    const char* const powers[] = { nullptr, "能建立和改动数据库用户（CREATEROLE）", "能建立数据库（CREATEDB）",
        "不受行级安全策略限制（BYPASSRLS）", "能复制整个服务器的数据（REPLICATION）" };
    for (int i = 1; i < 5; ++i)
        if (attributes.value(i).toBool())
            *beyond << QString::fromUtf8(powers[i]);

    db::RowSet members;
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
