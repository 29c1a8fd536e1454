/*
 * Reads the server's sessions and lock holders into lists, words them for display and ends one
 * session on request. The loaders take columns by position, so a change to a select list must be
 * matched in the loader that reads it. The SessionId read by FindLockHolders decides how
 * LockHolderText words a holder, and KillSession needs both of its numbers.
 */
#include "maintenance/SessionTools.h"

#include "core/LibDb.h"

QString SessionListSql()
{
    return QStringLiteral("SELECT sid,username,status,osuser,machine,program,logon_time FROM v$session ORDER BY sid");
}

short LoadSessionList(QList<ListedSession>& sessions)
{
    ResultShape rows;
    if (LIB_DB_Select(SessionListSql(), rows) != 0)
        return -1;
    // Cleared only once the select has succeeded: on -1 the caller keeps the sessions it had.
    sessions.clear();
    for (int i = 0; i < rows.recordCount(); ++i)
        // Every session the server shows in full has its start; only one it hides has none.
        sessions.append({ rows.text(0, i), rows.text(1, i), rows.text(2, i), rows.text(3, i), rows.text(4, i),
            rows.text(5, i), rows.text(6, i), rows.text(6, i).isEmpty() });
    return 0;
}

// A nonzero request marks a waiter, a zero request a holder. The inner select collects the id1
// values that named sessions wait for; the outer one keeps the holders on them. If session 12
// waits on id1 500 and session 9 holds it, 9 is listed.
QString LockHolderSql()
{
    return QStringLiteral(" SELECT my_session.sid,my_session.serial,my_session.username,my_session.program "
                          " FROM "
                          " (SELECT username,sid,serial,program "
                          " FROM v$session "
                          " WHERE COALESCE(username,'')<>'') my_session,"
                          " (SELECT id1,sid,request "
                          " FROM v$lock) my_lock "
                          " WHERE my_lock.id1 IN "
                          " (SELECT DISTINCT e.id1 "
                          " FROM "
                          " (SELECT username,sid "
                          " FROM v$session "
                          " WHERE COALESCE(username,'')<>'') d,"
                          " (SELECT id1,sid,request "
                          " FROM v$lock) e "
                          " WHERE d.sid=e.sid AND e.request<>0) "
                          " AND my_session.sid = my_lock.sid "
                          " AND my_lock.request=0 ");
}

short FindLockHolders(QList<LockHolder>* holders)
{
    ResultShape result;
    if (LIB_DB_Select(LockHolderSql(), result) != 0)
        return -1;
    holders->clear();
    // toLongLong gives 0 for empty text, so a serial that arrives empty becomes the 0
    // IsHiddenSession tests for.
    for (int i = 0; i < result.recordCount(); ++i)
        holders->append({ { result.text(0, i).toLongLong(), result.text(1, i).toLongLong() }, result.text(2, i),
            result.text(3, i) });
    return 0;
}

QString KillSessionText(const SessionId& session)
{
    return QStringLiteral("alter system kill session'%1,%2'").arg(session.sid).arg(session.serial);
}

QString LockHolderText(const LockHolder& holder)
{
    if (!IsHiddenSession(holder.id))
        return KillSessionText(holder.id);
    // The strings go in through one arg call, so a "%2" inside a user or program name is not taken
    // for a placeholder.
    return QStringLiteral("数据库用户 %1 的会话 %2（%3）")
        .arg(holder.user, QString::number(holder.id.sid),
            holder.program.isEmpty() ? QStringLiteral("程序不明") : holder.program);
}

// Sends the two numbers to a procedure; the text of KillSessionText is for display and is not run
// here.
short KillSession(const SessionId& session)
{
    return LIB_DB_CallProc(QStringLiteral("SYS_KillSession %1,%2").arg(session.sid).arg(session.serial));
}

QString HiddenSessionsNote(int hidden, bool toEnd)
{
    if (hidden == 0)
        return QString();
    ResultShape role;
    // If this select fails, the note still appears, with the role's name left blank.
    const QString name = LIB_DB_Select(QStringLiteral("SELECT current_user"), role) == 0 ? role.text(0, 0) : QString();
    if (toEnd)
        return QStringLiteral(
            "数据库用户 %1 看不到其他数据库用户的 %2 个会话的登录时间，分不清它们和后来用同一个号的会话，"
            "不能结束它们：这要服务器的 pg_read_all_stats 角色，结束其他数据库用户的会话还要 "
            "pg_signal_backend 角色（见 docs/postgresql.md）。")
            .arg(name, QString::number(hidden));
    return QStringLiteral("数据库用户 %1 看不到其他数据库用户的 %2 个会话的状态、机器名和登录时间：这要服务器的 "
                          "pg_read_all_stats 角色（见 docs/postgresql.md）。")
        .arg(name, QString::number(hidden));
}
