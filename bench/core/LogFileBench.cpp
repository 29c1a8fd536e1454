// What a line of today's log costs handed to the system, and waited for on the disk with the lines before
// it: a job writes one for every record that fails, and waits only for the line that records its outcome
// (LogMode). Run it on the disk the program folder stands on (TMPDIR).
#include "BenchSupport.h"

#include "core/LogFile.h"
#include "core/SysEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

void LogLine(benchmark::State& state)
{
    QTemporaryDir folder;
    gPaths = BuildProgramPaths(folder.path());
    QDir().mkpath(gPaths[PathIndex::Log]);
    const short mode = short(state.range(0));
    for (auto _ : state)
        if (LIB_WriteLogFile(QString(), QStringLiteral("导出：记录0000000001没有处理：磁盘已满"), mode) < 0) {
            state.SkipWithError("the log did not take the line");
            break;
        }
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(LogLine)->ArgName("outcome")->Arg(kLogLine)->Arg(kLogOutcome)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
