/*
 * Gives the benchmark programs their measurements, a throwaway database and a common main.
 * RunBenchmarks creates the application object and installs the server before any benchmark runs.
 * A benchmark then builds a BenchDatabase, which points the program's global paths and connection
 * settings at a temporary folder, so the ordinary LIB_DB calls work on it. Memory and processor
 * figures are read from the kernel around the measured phase. ResetPeakMemory has to come before
 * that phase, and the peaks are read after it.
 */
#include "BenchSupport.h"

#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/SysEnvironment.h"
#include "platform/db/Connection.h"
#include "server/DatabaseBuilder.h"
#include "server/ServerSetup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

double PeakMemoryBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The kernel gives the figure in kB: "VmHWM:    2048 kB" is cut to "2048 kB", its first word
    // is 2048, and the result is 2097152 bytes.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0;
}

qint64 AnonymousBytesOf(qint64 pid)
{
    const QByteArray path
        = pid > 0 ? QByteArray("/proc/") + QByteArray::number(pid) + "/statm" : QByteArray("/proc/self/statm");
    FILE* f = std::fopen(path.constData(), "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0, shared = 0;
    // The first three fields of statm are counts of pages, hence the page size below: 5000
    // resident less 3000 shared, at 4096 bytes a page, is 8192000 bytes.
    const int got = std::fscanf(f, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(f);
    return got == 3 ? (resident - shared) * sysconf(_SC_PAGESIZE) : 0;
}

namespace {

qint64 anonymousBytesNow()
{
    return AnonymousBytesOf(0);
}

// Samples the anonymous pages every 5 ms for the process's life, keeping the largest since the last
// reset. A thread of its own, started with the first reset; its reads cost a few microseconds each.
class AnonymousPeak
{
public:
    static AnonymousPeak& instance()
    {
        static AnonymousPeak* peak = new AnonymousPeak; // never destroyed: the thread runs to exit
        return *peak;
    }
    void reset() { m_peak.store(anonymousBytesNow()); }
    qint64 peak()
    {
        // One more sample is taken here, so that growth since the thread last woke is counted too.
        sample();
        return m_peak.load();
    }

private:
    AnonymousPeak()
    {
        reset();
        std::thread([this] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                sample();
                rusage own {};
                // RUSAGE_THREAD covers only the calling thread, so the figure has to be taken
                // inside the loop and handed out through an atomic.
                if (getrusage(RUSAGE_THREAD, &own) == 0)
                    m_ownWaits.store(own.ru_nvcsw);
            }
        }).detach();
    }

public:
    // The times this thread gave up the processor: its sleeps are the benchmark's, not the program's.
    qint64 ownWaits() const { return m_ownWaits.load(); }

private:
    void sample()
    {
        const qint64 now = anonymousBytesNow();
        qint64 seen = m_peak.load();
        // The caller and the sampling thread may both store here. A failed exchange reloads seen,
        // so the loop ends once a value at least as large as now is in place, and a smaller sample
        // never replaces a larger one.
        while (now > seen && !m_peak.compare_exchange_weak(seen, now)) { }
    }
    std::atomic<qint64> m_peak { 0 };
    std::atomic<qint64> m_ownWaits { 0 };
};

} // namespace

double PeakAnonymousBytes()
{
    return double(AnonymousPeak::instance().peak());
}

qint64 SamplerWaits()
{
    return AnonymousPeak::instance().ownWaits();
}

void ResetPeakMemory()
{
    // What the heap kept of memory freed earlier goes back first, so that an earlier phase's leftovers
    // do not stand in the next phase's peak.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the kernel's VmHWM back to the present resident size. Where the file cannot
    // be opened, that peak simply runs on from before.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    AnonymousPeak::instance().reset();
}

qint64 ProcessCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 ServerCpuNs()
{
    if (!gOraDatabase || gOraDatabase->connection().backend() != db::Backend::Postgres)
        return -1;
    db::RowSet rs;
    if (!gOraDatabase->connection().query(QStringLiteral("SELECT pg_backend_pid()"), rs) || rs.rows.isEmpty())
        return -1;
    QFile f(QStringLiteral("/proc/%1/stat").arg(rs.rows[0].value(0).toLongLong()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis, from the third (state): utime is the 14th,
    // stime the 15th, in clock ticks.
    const QByteArray stat = f.readAll();
    // The command name may itself hold spaces and parentheses, so the split starts after the last
    // closing one. Skipping ") " puts field 3 at index 0, and so field 14 at index 11 and field 15
    // at index 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    // With 100 ticks a second, 250 ticks become 2500000000 ns; shorter work than a tick may not
    // show.
    return qint64(ticks * 1e9 / double(sysconf(_SC_CLK_TCK)));
}

int BenchRounds(int otherwise)
{
    // An unset or non-numeric variable reads as 0 and so gives the caller's count, as a negative
    // one does.
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_ROUNDS");
    return n > 0 ? n : otherwise;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    // An even count takes the mean of the middle two: 4, 1, 3, 2 gives 2.5, while 9, 1, 5 gives 5.
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void ReportMedian(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name] = Median(values);
    // For an empty list both iterators are the end and must not be dereferenced, hence the tests
    // below.
    const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
    state.counters[name + "_min"] = values.empty() ? 0 : *least;
    state.counters[name + "_max"] = values.empty() ? 0 : *greatest;
}

struct BenchDatabase::Impl
{
    QTemporaryDir dir;
    QString schema;
    QString adminUri;
};

BenchDatabase::BenchDatabase(bool postgres, bool wideMarc)
    : m_impl(std::make_unique<Impl>())
{
    qputenv("OSTREL_HOME", m_impl->dir.path().toUtf8());
    gPaths = BuildProgramPaths(m_impl->dir.path());
    db::ConnectInfo info;
    info.baseFolder = m_impl->dir.path();
    if (postgres) {
        m_impl->adminUri = qEnvironmentVariable("OSTREL_TEST_PG");
        if (m_impl->adminUri.isEmpty())
            return;
        // The random suffix keeps runs that share a server out of each other's tables.
        m_impl->schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        QString error;
        db::ConnectInfo admin;
        admin.dsn = m_impl->adminUri;
        auto conn = db::Connection::open(admin, &error);
        if (!conn || !conn->execScript(QStringLiteral("CREATE SCHEMA ") + m_impl->schema))
            return;
        QUrl url(m_impl->adminUri);
        QUrlQuery q(url);
        // The search path travels in the connection string, so every connection opened from it,
        // the program's own included, finds the tables in this schema without naming it.
        q.addQueryItem(QStringLiteral("options"), QStringLiteral("-csearch_path=") + m_impl->schema);
        url.setQuery(q);
        info.dsn = url.toString(QUrl::FullyEncoded);
    } else {
        info.dsn = QStringLiteral("bench.db");
        info.createSqlite = true;
    }
    QString error;
    auto conn = db::Connection::open(info, &error);
    if (!conn || !server::BuildDatabase(*conn, server::SchemaOptions { wideMarc }))
        return;
    // The building connection is closed before the program opens its own.
    conn.reset();
    gDbName = info.dsn;
    gDbUser.clear();
    gDbPassword.clear();
    // Each earlier return leaves m_ok false, so ok() means that the tables were built and the
    // program connected.
    m_ok = LIB_DB_Connect() == 0;
}

BenchDatabase::~BenchDatabase()
{
    // The program's connection goes first, so that its locks cannot hold up the DROP, and before
    // the temporary folder is removed with m_impl.
    gOraDatabase.reset();
    gOraSession.reset();
    if (!m_impl->schema.isEmpty()) {
        QString error;
        db::ConnectInfo admin;
        admin.dsn = m_impl->adminUri;
        if (auto conn = db::Connection::open(admin, &error))
            conn->execScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_impl->schema));
    }
}

bool ExecuteInOneTransaction(const QStringList& statements)
{
    if (LIB_DB_BeginTrans() != 0)
        return false;
    for (const QString& sql : statements)
        if (LIB_DB_Execute(sql) != 0) {
            LIB_DB_Rollback();
            return false;
        }
    return LIB_DB_CommitTrans() == 0;
}

int RunBenchmarks(int argc, char** argv, bool windows)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that.
    if (windows && qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app
        = windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    server::InstallServer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The earlier prompter is kept and put back by the destructor, so nested objects must end in
// reverse order.
AnswerOkPrompter::AnswerOkPrompter()
    : m_previous(SetMessagePrompter(this))
{
}

AnswerOkPrompter::~AnswerOkPrompter()
{
    SetMessagePrompter(m_previous);
}

short AnswerOkPrompter::prompt(const MessagePrompt& m)
{
    // Other boxes are answered with OK as well, so a run does not stop at a failure message; the
    // benchmark learns of it from others.
    if (m.kind != u'Q')
        ++others;
    return PromptAnswer::Ok;
}
