#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Another program beside the test: the test program itself, started again in a process of its own,
// running one job of the test's instead of the tests. A job is a function registered by name in the
// test's source; it gets the arguments given, and what it returns is the process's exit code.
//
//   OSTREL_CHILD_JOB(WriteKeys)
//   {
//       ChildJobReady(); // waits for the test's go
//       ...
//       return 0;
//   }
//   ChildProgram other(QStringLiteral("WriteKeys"), { folder });
//   ASSERT_TRUE(other.waitReady());
//   other.go();
using ChildJob = std::function<int(const QStringList& arguments)>;

struct ChildJobRegistration
{
    ChildJobRegistration(const char* name, ChildJob job);
};

#define OSTREL_CHILD_JOB(name)                                                                                         \
    static int childJob_##name(const QStringList& arguments);                                                          \
    static const ChildJobRegistration childJobRegistration_##name(#name, childJob_##name);                             \
    static int childJob_##name(const QStringList& arguments)

// Called by the test programs' main: runs the job the environment names and gives its exit code, or -1
// when none is named (the tests run).
int RunChildJobIfAsked();

// In a job: says "ready" to the test and waits until the test says go (ChildProgram::go), so that two
// programs start their work at the same moment.
void ChildJobReady();
// In a job: a line for the test (ChildProgram::waitForLine).
void ChildJobSays(const QString& line);

class ChildProgram
{
public:
    // launcher: a program that starts the job's and follows it ("strace", its arguments, "--"), or none.
    ChildProgram(const QString& job, const QStringList& arguments, const QStringList& launcher = {});
    ~ChildProgram(); // a job still running is killed
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Waits until the job has said the line (ChildJobReady says "ready"); false when it ended or the wait
    // ran out first.
    bool waitForLine(const QString& line, int ms = 60000);
    bool waitReady(int ms = 60000) { return waitForLine(QStringLiteral("ready"), ms); }
    void go();
    // Whether the job is still going (not ended by itself nor killed): its end is looked for here, not
    // left to an event loop that a test polling in a loop does not run.
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(1); }
    // Waits for the job's end; true when it ended by itself with exit code 0. A job that died by a signal
    // (killed itself) is waited for as kill() waits.
    bool finish(int ms = 120000);
    // Ends the job at once, as a kill -9 would, wherever it is, and waits until it is gone, and until the
    // test server has ended its sessions (KillAndAwaitItsSessions): what the test then finds in the
    // database is what the kill left.
    void kill();
    // Holds the job where it is (SIGSTOP), and lets it go on (SIGCONT): a test looks at what the job has
    // done at a moment of its choice, and kills it there.
    void pause();
    void resume();
    // What the job wrote to its standard error, for a failure's message.
    QString errors();

private:
    QProcess m_process;
    QByteArray m_out;
};
