/*
 * Runs one of the test's own functions in a second process: ChildProgram starts the same
 * executable again with the job's name in its environment, and RunChildJobIfAsked there looks the
 * name up and returns the job's result as the exit code. The two sides talk in lines over standard
 * input and output, the job's lines gathering in m_out until a wait takes them. When a signal ends
 * the job, finish() and kill() also wait for its database sessions.
 */
#include "support/ChildJobs.h"

#include "support/KilledSessions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <cstdio>

#include <signal.h>
#include <sys/types.h>

namespace {

const char* const kJobVariable = "OSTREL_TEST_CHILD_JOB";

QHash<QString, ChildJob>& jobs()
{
    // Registrations are static objects, built before main in no set order between source files; a
    // static inside the function exists by the first insert, whichever file makes it.
    static QHash<QString, ChildJob> registered;
    return registered;
}

} // namespace

ChildJobRegistration::ChildJobRegistration(const char* name, ChildJob job)
{
    jobs().insert(QString::fromLatin1(name), std::move(job));
}

int RunChildJobIfAsked()
{
    const QString name = qEnvironmentVariable(kJobVariable);
    if (name.isEmpty())
        return -1;
    const ChildJob job = jobs().value(name);
    if (!job) {
        std::fprintf(stderr, "no child job %s\n", name.toUtf8().constData());
        return 99;
    }
    return job(QCoreApplication::arguments().mid(1));
}

void ChildJobSays(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks: without the flush the line would stay in the child
    // and the test's wait would run out.
    std::fflush(stdout);
}

void ChildJobReady()
{
    ChildJobSays(QStringLiteral("ready"));
    char line[16];
    // End of input ends this wait too: finish() closes the pipe, so a job never told to go still
    // runs on.
    if (!std::fgets(line, sizeof line, stdin))
        std::fprintf(stderr, "the test never said go\n");
}

ChildProgram::ChildProgram(const QString& job, const QStringList& arguments, const QStringList& launcher)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kJobVariable), job);
    m_process.setProcessEnvironment(environment);
    m_process.setReadChannel(QProcess::StandardOutput);
    if (launcher.isEmpty())
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
    else
        m_process.start(
            launcher.first(), launcher.mid(1) + QStringList { QCoreApplication::applicationFilePath() } + arguments);
}

ChildProgram::~ChildProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool ChildProgram::waitForLine(const QString& line, int ms)
{
    const QByteArray wanted = line.toUtf8() + '\n';
    QDeadlineTimer deadline(ms);
    while (true) {
        // Output is taken before the end is looked for, so a line said just before the exit still
        // counts.
        m_out += m_process.readAllStandardOutput();
        const qsizetype at = m_out.indexOf(wanted);
        if (at >= 0 && (at == 0 || m_out[at - 1] == '\n')) {
            // What came before the line goes with it, so waits have to follow the order in which
            // the job speaks.
            m_out.remove(0, at + wanted.size());
            return true;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
}

void ChildProgram::go()
{
    m_process.write("go\n");
    m_process.waitForBytesWritten(10000);
}

bool ChildProgram::finish(int ms)
{
    m_process.closeWriteChannel();
    // A job that ended while the test waited for its lines is waited for no more (Qt's wait says false
    // for a process already ended).
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
        return false;
    QString why;
    // A job that killed itself: the connections it held are not to be read any more.
    if (m_process.exitStatus() == QProcess::CrashExit && !AwaitSessionsOfEndedClients(&why))
        ADD_FAILURE() << "after the job killed itself: " << why.toStdString();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void ChildProgram::pause()
{
    // The id is 0 when no process runs, and a signal sent to 0 would stop the test's own process
    // group.
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void ChildProgram::resume()
{
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void ChildProgram::kill()
{
    QString why;
    if (!KillAndAwaitItsSessions(m_process, &why))
        ADD_FAILURE() << "after the job was killed: " << why.toStdString();
}

QString ChildProgram::errors()
{
    return QString::fromLocal8Bit(m_process.readAllStandardError());
}
