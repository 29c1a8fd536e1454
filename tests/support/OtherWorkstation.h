#pragma once

#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QStringList>

#include <functional>
#include <memory>

// Another workstation on the test's database: a connection of its own. Its writes can be held in an
// open transaction while the program saves, and committed once the program waits for them, so that a
// test shows what the program does when another workstation's write lands in the middle of a save,
// without relying on timing: whenever the commit comes, a sound save reaches the same end.
//
//   OtherWorkstation other(database);
//   ASSERT_TRUE(other.hold({ "INSERT INTO ..." }));
//   other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); });
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const TestDatabase& database);
    ~OtherWorkstation();

    bool ok() const { return m_conn != nullptr; }
    db::Connection& connection() { return *m_conn; }
    QString lastError() const { return m_conn ? m_conn->lastError() : QStringLiteral("no connection"); }

    // Statements committed at once.
    bool run(const QStringList& statements);
    // Statements in a transaction left open.
    bool hold(const QStringList& statements);
    // Runs the program's work on this thread while the held transaction stays open, and commits it
    // as soon as the program waits for one of its locks (on the shared server seen in pg_locks, on the
    // embedded database counted by its busy handler; there a program that only reads never waits), or
    // when the work ends without having waited. Returns whether the commit succeeded.
    bool commitWhileProgramWaits(const std::function<void()>& programWork);
    // The same, and once the program waits, this workstation goes on with its work first: the
    // statements run in the held transaction, then it commits. Returns whether they all ran and the
    // commit succeeded. On the shared server a program that took its locks in another order than this
    // workstation's waits for it while it waits for the program: the server then breaks the deadlock by
    // failing one of them.
    bool commitWhileProgramWaits(const std::function<void()>& programWork, const QStringList& thenRun);
    // The same in two steps, for a test whose program work is not one call (the save a window's
    // script clicks after it let the other workstation write): the commit waits from now on for the
    // program to wait, and finishCommit, once the work ended, waits for the commit and returns
    // whether it succeeded.
    void startCommitWhenProgramWaits(const QStringList& thenRun = {});
    bool finishCommit();

private:
    struct PendingCommit;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<PendingCommit> m_pending;
    TestBackend m_backend;
};

// Whether the program, at work on another thread, has come to wait for a lock since this was made: on
// the shared server its session shows a lock not granted (seen through any other connection), on the
// embedded database its busy handler ran. A test waits for this, not for a while, before it lets the
// holder go: on a loaded machine the program may take any time to get there.
class ProgramLockWait
{
public:
    explicit ProgramLockWait(TestBackend backend);
    bool programWaits(db::Connection& seenBy) const;
    bool onTheServer() const { return m_programPid != 0; }

private:
    int m_programPid = 0;
    unsigned long m_sqliteWaits = 0;
};

// How another workstation's write lands in a case of a save: committed before the save begins, or held
// open in its transaction until the save waits for it (the save's check under its lock must then see it).
enum class OtherWrite
{
    Committed,
    HeldUntilTheSaveWaits,
};
inline const char* OtherWriteName(OtherWrite how)
{
    return how == OtherWrite::Committed ? "Committed" : "Held";
}

// The other workstation's write of one case, either way.
class MeanwhileWrite
{
public:
    MeanwhileWrite(const TestDatabase& database, OtherWrite how);

    // Writes the statements; *left receives the tables as the other workstation leaves them, which the
    // refused save must leave as they are. A held write is committed once the program waits.
    bool start(const QStringList& statements, const QStringList& tables, QStringList* left);
    // After the save: the held write's commit, once it came. True for a write committed before.
    bool finish();
    QString lastError() const { return m_other.lastError(); }

private:
    OtherWorkstation m_other;
    OtherWrite m_how;
    bool m_started = false;
};
