// The ISO 2709 file reader (IsoFileReader) over the import wizard's file: generated records written as
// the internal export writes them, one a line (20,000 by default), and the same records on one line
// without breaks, as other systems write them. Each pass runs in a process of its own, started afresh,
// because what a read costs depends on what the process's heap did before it; the reader's pass and
// a plain unbounded QFile::readLine() pass over the same file alternate, round by round.
//
// reader_vs_readline is the reader's processor time over the readLine() pass's, the median of the
// rounds with its spread (_min, _max); wall_reader_vs_readline the same on the wall clock. The passes'
// own medians are given in milliseconds.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 20,000)
//   OSTREL_BENCH_ROUNDS=N    how many rounds (default 5)
//   bench_iso_file --pass=reader|readline FILE   one pass over FILE, in this process
#include "MarcStorePhases.h"
#include "marc/IsoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr qint64 kFirstNumber = 50000001;

QString gProgram;

int recordCount()
{
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_RECORDS");
    return n > 0 ? n : 20000;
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

struct PassTimes
{
    double cpu = 0; // user and system seconds of the process
    double wall = 0;
    bool ok = false;
};

// One pass in a process started afresh.
PassTimes passInFreshProcess(const char* kind, const QString& path)
{
    PassTimes t;
    const QByteArray program = gProgram.toLocal8Bit();
    const QByteArray option = QByteArray("--pass=") + kind;
    const QByteArray file = path.toLocal8Bit();
    char* argv[] = { const_cast<char*>(program.constData()), const_cast<char*>(option.constData()),
        const_cast<char*>(file.constData()), nullptr };
    timespec start {}, end {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return t;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return t;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const auto seconds = [](const timeval& v) { return double(v.tv_sec) + v.tv_usec / 1e6; };
    t.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    t.wall = double(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    std::vector<double> readerCpu, readLineCpu, cpuRatio, wallRatio;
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
            cpuRatio.push_back(reader.cpu / readLine.cpu);
            wallRatio.push_back(reader.wall / readLine.wall);
        }
    }
    state.counters["records"] = recordCount();
    state.counters["reader_cpu_ms"] = Median(readerCpu);
    state.counters["readline_cpu_ms"] = Median(readLineCpu);
    ReportMedian(state, "reader_vs_readline", cpuRatio);
    ReportMedian(state, "wall_reader_vs_readline", wallRatio);
}

} // namespace

BENCHMARK(ReaderInAFreshProcess)->ArgName("lines")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    const char* const option = "--pass=";
    if (argc == 3 && std::strncmp(argv[1], option, std::strlen(option)) == 0)
        return pass(argv[1] + std::strlen(option), QString::fromLocal8Bit(argv[2])) < 0 ? 1 : 0;
    gProgram = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return RunBenchmarks(argc, argv);
}
