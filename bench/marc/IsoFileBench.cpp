// The ISO 2709 file reader (IsoFileReader) over the import wizard's file: generated records written as
// the internal export writes them, one a line (100,000 by default), and the same records on one line
// without breaks, as other systems write them. Each pass runs in a process of its own, started afresh,
// because what a read costs depends on what the process's heap did before it; the reader's pass and
// a plain unbounded QFile::readLine() pass over the same file alternate, round by round.
//
// A pass is timed inside its process, from the file's opening to its last byte, and hands its times
// back on its standard output: starting a process (loading its libraries, setting up Qt) costs more
// than reading a file of 20,000 records, and would hide the reader behind it.
//
// reader_vs_readline is the reader's processor time over the readLine() pass's, the median of the
// rounds with its spread (_min, _max); wall_reader_vs_readline the same on the wall clock. The passes'
// own medians are given in milliseconds, and so is what a whole process cost (process_*_cpu_ms), to
// show what the start adds.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
//   OSTREL_BENCH_ROUNDS=N    how many rounds (default 5)
//   bench_iso_file --pass=reader|readline FILE   one pass over FILE, in this process, printing
//                                                its processor and wall seconds
#include "MarcStorePhases.h"
#include "marc/IsoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kFirstNumber = 50000001;

QString gProgram;

int recordCount()
{
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_RECORDS");
    return n > 0 ? n : 100000;
}

bool writeFile(const QString& path, bool lineBreaks)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int n = 0; n < recordCount(); ++n) {
        const QByteArray line = ExportedRecordLine(n, kFirstNumber + n);
        if (line.isEmpty())
            return false;
        f.write(line);
        if (lineBreaks)
            f.write("\r\n");
    }
    return f.error() == QFileDevice::NoError;
}

// One pass in this process: the bytes handed out, or -1 when the file could not be read.
qint64 pass(const char* kind, const QString& path)
{
    qint64 bytes = 0;
    if (std::strcmp(kind, "reader") == 0) {
        IsoFileReader reader(path);
        if (!reader.open(nullptr))
            return -1;
        IsoFilePiece piece;
        while (reader.next(piece))
            bytes += piece.isRecord ? piece.bytes.size() : 0;
        return reader.error().isEmpty() ? bytes : -1;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    while (!f.atEnd())
        bytes += f.readLine().size();
    return f.error() == QFileDevice::NoError ? bytes : -1;
}

double seconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// One pass in this process, its own times printed as "cpu wall" (seconds): 0 done, 1 failed.
int timedPass(const char* kind, const QString& path)
{
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = seconds(CLOCK_MONOTONIC);
    if (pass(kind, path) < 0)
        return 1;
    std::printf("%.6f %.6f\n", seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu, seconds(CLOCK_MONOTONIC) - wall);
    return 0;
}

struct PassTimes
{
    double cpu = 0; // the pass's own processor seconds, user and system, inside its process
    double wall = 0;
    double processCpu = 0; // the whole process's, its start included
    double processWall = 0;
    bool ok = false;
};

// One pass in a process started afresh, which prints its own times on its standard output.
PassTimes passInFreshProcess(const char* kind, const QString& path)
{
    PassTimes t;
    const QByteArray program = gProgram.toLocal8Bit();
    const QByteArray option = QByteArray("--pass=") + kind;
    const QByteArray file = path.toLocal8Bit();
    char* argv[] = { const_cast<char*>(program.constData()), const_cast<char*>(option.constData()),
        const_cast<char*>(file.constData()), nullptr };
    int out[2];
    if (pipe(out) != 0)
        return t;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const double start = seconds(CLOCK_MONOTONIC);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char text[128] = {};
    size_t got = 0;
    while (spawned && got < sizeof text - 1) {
        const ssize_t n = read(out[0], text + got, sizeof text - 1 - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(out[0]);
    int status = 0;
    rusage usage {};
    if (!spawned || wait4(pid, &status, 0, &usage) != pid)
        return t;
    const auto userAndSystem = [](const timeval& v) { return double(v.tv_sec) + v.tv_usec / 1e6; };
    t.processWall = seconds(CLOCK_MONOTONIC) - start;
    t.processCpu = userAndSystem(usage.ru_utime) + userAndSystem(usage.ru_stime);
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text, "%lf %lf", &t.cpu, &t.wall) == 2;
    return t;
}

void ReaderInAFreshProcess(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("import.mrc"));
    if (!writeFile(path, state.range(0) == 1)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    std::vector<double> readerCpu, readLineCpu, cpuRatio, wallRatio, readerProcessCpu, readLineProcessCpu;
    for (auto _ : state) {
        for (int round = 0; round < BenchRounds(5); ++round) {
            // The order alternates too, so neither pass always follows the other.
            PassTimes reader, readLine;
            if (round % 2 == 0) {
                reader = passInFreshProcess("reader", path);
                readLine = passInFreshProcess("readline", path);
            } else {
                readLine = passInFreshProcess("readline", path);
                reader = passInFreshProcess("reader", path);
            }
            if (!reader.ok || !readLine.ok || readLine.cpu <= 0 || readLine.wall <= 0) {
                state.SkipWithError("a pass failed");
                return;
            }
            readerCpu.push_back(reader.cpu * 1e3);
            readLineCpu.push_back(readLine.cpu * 1e3);
            readerProcessCpu.push_back(reader.processCpu * 1e3);
            readLineProcessCpu.push_back(readLine.processCpu * 1e3);
            cpuRatio.push_back(reader.cpu / readLine.cpu);
            wallRatio.push_back(reader.wall / readLine.wall);
        }
    }
    state.counters["records"] = recordCount();
    state.counters["reader_cpu_ms"] = Median(readerCpu);
    state.counters["readline_cpu_ms"] = Median(readLineCpu);
    state.counters["process_reader_cpu_ms"] = Median(readerProcessCpu);
    state.counters["process_readline_cpu_ms"] = Median(readLineProcessCpu);
    ReportMedian(state, "reader_vs_readline", cpuRatio);
    ReportMedian(state, "wall_reader_vs_readline", wallRatio);
}

} // namespace

BENCHMARK(ReaderInAFreshProcess)->ArgName("lines")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    const char* const option = "--pass=";
    if (argc == 3 && std::strncmp(argv[1], option, std::strlen(option)) == 0)
        return timedPass(argv[1] + std::strlen(option), QString::fromLocal8Bit(argv[2]));
    gProgram = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return RunBenchmarks(argc, argv);
}
