// LIB_DB_Select over 100,000 rows x 5 columns beside the backend's own command-line tool reading the
// same rows (sqlite3 on the database file, psql on the server), in one run: the two take turns, select
// then tool, round after round, and each round's ratio is the select's processor time over the tool's.
// Reported: the median ratio with its spread, both medians in ms, the bytes the result holds per row
// (the heap in use with the result alive, less before), the peak memory and rows per second.
//
//   OSTREL_BENCH_ROUNDS=N   how many rounds (default 3, and never fewer)
#include "BenchSupport.h"

#include "core/LibDb.h"
#include "platform/db/SqliteConnection.h"

#include <QStandardPaths>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT code, name, qty, price, day FROM bench_rows");

bool fill()
{
    LIB_DB_Execute(QStringLiteral("CREATE TABLE bench_rows (code VARCHAR(10), name VARCHAR(40), qty INTEGER, "
                                  "price NUMERIC(12,2), day VARCHAR(10))"));
    LIB_DB_BeginTrans();
    for (int i = 0; i < kRows; ++i) {
        const QString sql
            = QStringLiteral("INSERT INTO bench_rows VALUES ('%1', '图书馆藏书 %1', %2, %3.25, '2026-12-12')")
                  .arg(i, 6, 10, QLatin1Char('0'))
                  .arg(i % 97)
                  .arg(i % 1000);
        if (LIB_DB_Execute(sql) < 0)
            return false;
    }
    return LIB_DB_CommitTrans() == 0;
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The system part of this process's processor time (page faults, mostly).
double systemCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The processor time (user and system) of the command run with its output thrown away; negative when
// it could not be run or failed.
double toolCpuSeconds(const QStringList& command)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : command)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The tool that reads the bench table of the database connected, as its own user would call it.
QStringList toolCommand(bool postgres)
{
    if (postgres) {
        const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
        if (psql.isEmpty())
            return {};
        return { psql, QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-d"), gDbName, QStringLiteral("-c"), kSelect };
    }
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    auto* lite = dynamic_cast<db::SqliteConnection*>(&gOraDatabase->connection());
    if (sqlite.isEmpty() || !lite)
        return {};
    return { sqlite, QStringLiteral("-batch"), QStringLiteral("-list"),
        QString::fromUtf8(sqlite3_db_filename(lite->handle(), "main")), kSelect };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void SelectVsTool(benchmark::State& state)
{
    const bool postgres = state.range(0) == 1;
    BenchDatabase database(postgres);
    if (!database.ok()) {
        state.SkipWithError("backend not available");
        return;
    }
    if (!fill()) {
        state.SkipWithError("could not fill the table");
        return;
    }
    const QStringList tool = toolCommand(postgres);
    if (tool.isEmpty() || toolCpuSeconds(tool) < 0) {
        state.SkipWithError(postgres ? "psql not available" : "the sqlite3 command-line tool not available");
        return;
    }
    const int rounds = std::max(3, qEnvironmentVariableIntValue("OSTREL_BENCH_ROUNDS"));
    for (auto _ : state) {
        std::vector<double> ours, theirs, ratios, held, system;
        ResetPeakMemory();
        for (int round = 0; round < rounds; ++round) {
            const double heap = heapInUse();
            ResultShape rs;
            const double cpu = processCpuSeconds();
            const double sys = systemCpuSeconds();
            if (LIB_DB_Select(kSelect, rs) < 0 || rs.recordCount() != kRows) {
                state.SkipWithError("select failed");
                return;
            }
            ours.push_back(processCpuSeconds() - cpu);
            system.push_back(systemCpuSeconds() - sys);
            held.push_back((heapInUse() - heap) / kRows);
            benchmark::DoNotOptimize(rs);
            rs = ResultShape();
            const double toolCpu = toolCpuSeconds(tool);
            if (toolCpu <= 0) {
                state.SkipWithError("the command-line tool failed");
                return;
            }
            theirs.push_back(toolCpu);
            ratios.push_back(ours.back() / toolCpu);
        }
        state.counters["select_cpu_ms"] = median(ours) * 1e3;
        state.counters["select_system_cpu_ms"] = median(system) * 1e3;
        state.counters["tool_cpu_ms"] = median(theirs) * 1e3;
        state.counters["select_vs_tool"] = median(ratios);
        state.counters["select_vs_tool_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["select_vs_tool_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["bytes_held_per_row"] = median(held);
        state.counters["peak_memory_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
        state.counters["rows_per_cpu_s"] = kRows / median(ours);
    }
}

} // namespace

BENCHMARK(SelectVsTool)->Arg(0)->ArgName("postgres")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectVsTool)->Arg(1)->ArgName("postgres")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
