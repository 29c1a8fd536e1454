#include "server/Sessions.h"

#include "platform/db/Procedures.h"
#include "platform/db/ServerClock.h"
#include "platform/db/SqliteConnection.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QSysInfo>

namespace server {
namespace {

// How long ending a session may take before the call gives up.
constexpr int kTerminateWaitMs = 5000;

QString OperatingSystemUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

bool KillPostgresSession(db::ProcContext& ctx, qint64 sid, qint64 serial)
{
    db::RowSet own;
    if (!ctx.db().query(QStringLiteral("SELECT pg_backend_pid(), current_user"), own))
        return false;
    if (own.rows.value(0).value(0).toLongLong() == sid)
        return ctx.fail(27, QStringLiteral("cannot kill current session"));
    const QString me = own.rows.value(0).value(1).toString();
    // A session of another database on the same server is none of this system's, whatever the server
    // would let the role end. A role without pg_read_all_stats sees another role's session with its
    // start left empty (and so its serial), yet sees that it is there and whose it is.
    db::RowSet found;
    if (!ctx.db().query(
            QStringLiteral("SELECT floor(extract(epoch FROM a.backend_start))::bigint, a.usename, "
                           "(SELECT rolsuper FROM pg_roles WHERE rolname = current_user), "
                           "COALESCE(r.rolsuper, true), "
                           "pg_has_role('pg_signal_backend', 'USAGE') "
                           "OR (a.usesysid IS NOT NULL AND pg_has_role(a.usesysid, 'USAGE')) "
                           "FROM pg_stat_activity a LEFT JOIN pg_roles r ON r.oid = a.usesysid "
                           "WHERE a.pid = ? AND a.datname = current_database()"),
            found, { sid }))
        return false;
    if (found.rows.isEmpty())
        return ctx.fail(30, QStringLiteral("User session ID does not exist."));
    const QVector<QVariant>& row = found.rows[0];
    const bool hidden = row.value(0).isNull();
    const QString owner = row.value(1).toString();
    // The serial must still match: a process id the server has given to a later session since the
    // list was read names another session.
    if (!hidden && row.value(0).toLongLong() != serial)
        return ctx.fail(30, QStringLiteral("User session ID does not exist."));
    const bool superuser = row.value(2).toBool();
    const bool ofSuperuser = row.value(3).toBool();
    const bool maySignal = row.value(4).toBool();
    if (!superuser && ofSuperuser)
        return ctx.fail(1031,
            QStringLiteral("数据库用户 %1 不能结束会话 %2：它是超级用户 %3 的会话，只有超级用户能结束它。")
                .arg(me, QString::number(sid), owner));
    QStringList lacks;
    // Without its start the session cannot be told from a later one that got the same id: ending
    // whatever holds the id now could end another workstation.
    if (hidden)
        lacks << QStringLiteral("看不到这个会话的登录时间，分不清它和后来用同一个号的会话，这要服务器的 "
                                "pg_read_all_stats 角色");
    if (!superuser && !maySignal)
        lacks << QStringLiteral("结束其他数据库用户的会话要服务器的 pg_signal_backend 角色，或是 %1 的成员").arg(owner);
    if (!lacks.isEmpty())
        return ctx.fail(1031,
            QStringLiteral("数据库用户 %1 不能结束数据库用户 %2 的会话 %3：%4（见 docs/postgresql.md）。")
                .arg(me, owner, QString::number(sid), lacks.join(QStringLiteral("；"))));
    db::RowSet ended;
    if (!ctx.db().query(QStringLiteral("SELECT pg_terminate_backend(pid, ?) FROM pg_stat_activity "
                                       "WHERE pid = ? AND floor(extract(epoch FROM backend_start)) = ? "
                                       "AND datname = current_database()"),
            ended, { kTerminateWaitMs, sid, serial }))
        return false;
    if (ended.rows.isEmpty())
        return ctx.fail(30, QStringLiteral("User session ID does not exist."));
    if (!ended.rows[0].value(0).toBool())
        return ctx.fail(31, QStringLiteral("session marked for kill"));
    return true;
}

} // namespace

void InstallSqliteSessionViews()
{
    db::Connection::addOpenHook([](db::Connection& c) {
        auto* lite = dynamic_cast<db::SqliteConnection*>(&c);
        if (!lite)
            return;
        const QDateTime logon = db::ProgramLocalNow();
        const QHash<QString, QVariant> values {
            { QStringLiteral("serial"), logon.toSecsSinceEpoch() },
            { QStringLiteral("user"), OperatingSystemUser() },
            { QStringLiteral("machine"), QSysInfo::machineHostName() },
            { QStringLiteral("program"), QStringLiteral("ostrel-sysadmin") },
            { QStringLiteral("logon_time"), logon.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) },
        };
        // The values are the connection's own; a function hands them to the view, so none of them
        // is ever written into SQL.
        lite->createFunction(QStringLiteral("sys_session_value"), 1,
            [values](const QVariantList& a, QString*) { return values.value(a[0].toString()); });
        lite->execScript(QStringLiteral(
            "CREATE TEMP VIEW IF NOT EXISTS v$session AS SELECT 1 AS sid, sys_session_value('serial') AS serial, "
            "sys_session_value('user') AS username, 'ACTIVE' AS status, sys_session_value('user') AS osuser, "
            "sys_session_value('machine') AS machine, sys_session_value('program') AS program, "
            "sys_session_value('logon_time') AS logon_time;"
            "CREATE TEMP VIEW IF NOT EXISTS v$lock AS SELECT 0 AS sid, '' AS id1, '' AS lmode, 0 AS request "
            "WHERE 0;"));
        lite->clearError();
    });
}

void RegisterSessionProcedures()
{
    db::ProcedureRegistry::instance().add(QStringLiteral("SYS_KillSession"), 2, [](db::ProcContext& ctx) {
        bool sidOk = false;
        bool serialOk = false;
        const qint64 sid = ctx.value(0).toLongLong(&sidOk);
        const qint64 serial = ctx.value(1).toLongLong(&serialOk);
        if (!sidOk || !serialOk)
            return ctx.fail(1722, QStringLiteral("invalid number"));
        if (ctx.db().backend() == db::Backend::Postgres)
            return KillPostgresSession(ctx, sid, serial);
        // The embedded database's one session is the caller's own.
        if (sid == 1)
            return ctx.fail(27, QStringLiteral("cannot kill current session"));
        return ctx.fail(30, QStringLiteral("User session ID does not exist."));
    });
}

} // namespace server
