#pragma once

#include <QList>
#include <QString>

// The server's sessions as the session list and the lock breaker read them (the views v$session
// and v$lock of src/server).

// The session list: "SELECT sid,username,status,osuser,machine,program,logon_time FROM v$session
// ORDER BY sid".
QString SessionListSql();

// A session of the session list, each value as the list shows it (its text in the answer).
struct ListedSession
{
    QString sid;
    QString user;
    QString status;
    QString osUser;
    QString machine;
    QString program;
    QString logonTime;
    // The server let the program's role see only that the session is there, whose and its program:
    // its state, machine and start are another role's and left empty.
    bool hidden = false;
};
// The sessions in the order of their ids. 0, or -1 with the error record filled.
short LoadSessionList(QList<ListedSession>& sessions);

// A session as the server names it: its id and the serial that tells it from a later session
// with the same id.
struct SessionId
{
    qint64 sid = 0;
    qint64 serial = 0;
    bool operator==(const SessionId&) const = default;
};

// A session that holds a lock another waits for, whose it is and its program.
struct LockHolder
{
    SessionId id;
    QString user;
    QString program;
};

// The sessions with a user name that hold a lock another user session waits for, one row per
// held lock: sid, serial, username, program.
QString LockHolderSql();
// Reads the holders; 0, or -1 with the error record filled.
short FindLockHolders(QList<LockHolder>* holders);

// What the windows say under their lists when the server hides the state of other roles' sessions from
// the program's role (one without pg_read_all_stats): which role, what it lacks, and, for the lock
// breaker, that such a session is not ended. "" when none of the count is hidden.
QString HiddenSessionsNote(int hidden, bool toEnd);
// A lock holder whose serial the server hides from the program's role: it can be listed, not ended.
inline bool IsHiddenSession(const SessionId& session)
{
    return session.serial == 0;
}

// The statement an item of the lock breaker shows: "alter system kill session'sid,serial'".
QString KillSessionText(const SessionId& session);
// What the lock breaker's item shows: the statement for a session the role sees whole; a session whose
// start (and so its serial) the server hides is no statement the breaker could run: it is named by
// whose it is, its number and its program ("数据库用户 owner 的会话 9716（ostrel-sysadmin）").
QString LockHolderText(const LockHolder& holder);
// Ends the session; 0, or -1 with the error record filled (no such session, no privilege ...).
short KillSession(const SessionId& session);
