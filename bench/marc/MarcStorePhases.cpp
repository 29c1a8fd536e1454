#include "MarcStorePhases.h"

#include "BenchSupport.h"
#include "MarcSamples.h"
#include "MarcStoreFloor.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/IndexWriting.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "platform/db/SqliteConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>
#include <ctime>

#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr quint32 kSeed = 2009;
// The records of the first and of the last slice of a save, to tell a save into a nearly empty
// database from one into a full one (a quarter of a smaller run).
constexpr int kSliceRecords = 5000;

// Time a phase spends on the benchmark's own work (making up the records it stores), taken off the
// phase's time: an import or the floor never pays it, so comparisons with them stay fair. Likewise
// the processor time it takes.
qint64 gUntimedNs = 0;
qint64 gUntimedCpuNs = 0;
qint64 gUntimedThreadCpuNs = 0;

// The processor time of the last phase RunPhase ran: this process's (without the untimed work) and the
// server process's (-1 on SQLite).
qint64 gLastPhaseCpuNs = 0;
qint64 gLastPhaseServerCpuNs = -1;

// The processor time this process has used, in nanoseconds: what the program itself spends on a
// record, which the server's and the machine's load leave alone, unlike the rates.
qint64 processCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The same for the saving thread alone (without the database's own threads, such as the one that
// copies the log into the database): what the saving waits for on a machine with a core to spare.
qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString number(int n)
{
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// Where the save phase stood at one record: its own time and processor time so far, and what the
// process had read and written (/proc/self/io) and, on SQLite, how many pages the program's
// connection had to read because its page cache lacked them.
struct SaveMark
{
    qint64 ns = 0;
    qint64 cpuNs = 0;
    qint64 threadCpuNs = 0;
    qint64 readCalls = 0;
    qint64 writtenBytes = 0;
    qint64 pageMisses = 0;
    qint64 logPages = 0; // pages the connection appended to the log
    int pageSize = 0;
};

// The marks at the start and end of the first slice and of the last slice of the last save phase.
SaveMark gSaveMarks[4];
int gSliceRecords = 0;

qint64 ioField(const QByteArray& io, const char* name)
{
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().toLongLong();
    }
    return 0;
}

// The read and write calls the process has made and the bytes it has written (/proc/self/io), and
// the times it gave up the processor to wait (getrusage's voluntary context switches, less those of the
// benchmark's memory sampler): those of every thread, and those of the thread that runs the phase alone.
struct ProcessIo
{
    qint64 readCalls = 0;
    qint64 calls = 0; // read and write calls
    qint64 writtenBytes = 0;
    qint64 waits = 0;
    qint64 threadWaits = 0;
};

ProcessIo processIo()
{
    ProcessIo io;
    QFile file(QStringLiteral("/proc/self/io"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        io.readCalls = ioField(text, "syscr:");
        io.calls = io.readCalls + ioField(text, "syscw:");
        io.writtenBytes = ioField(text, "wchar:");
    }
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        io.waits = usage.ru_nvcsw - SamplerWaits();
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        io.threadWaits = usage.ru_nvcsw;
    return io;
}

SaveMark saveMark(const QElapsedTimer& timer)
{
    SaveMark m;
    m.ns = timer.nsecsElapsed() - gUntimedNs;
    m.cpuNs = processCpuNs() - gUntimedCpuNs;
    m.threadCpuNs = threadCpuNs() - gUntimedThreadCpuNs;
    const ProcessIo io = processIo();
    m.readCalls = io.readCalls;
    m.writtenBytes = io.writtenBytes;
    if (gOraDatabase) {
        if (auto* lite = dynamic_cast<db::SqliteConnection*>(&gOraDatabase->connection())) {
            int misses = 0, written = 0, highest = 0;
            sqlite3_db_status(lite->handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
            sqlite3_db_status(lite->handle(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0);
            m.pageMisses = misses;
            m.logPages = written;
            db::RowSet size;
            if (lite->query(QStringLiteral("PRAGMA page_size"), size))
                m.pageSize = size.rows.value(0).value(0).toInt();
        }
    }
    return m;
}

QString sub(char16_t code, const QString& value)
{
    return QString(QChar(Iso::SubfieldMark)) + QChar(code) + value;
}

} // namespace

int BenchRecordCount()
{
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_RECORDS");
    return n > 0 ? n : 100000;
}

QByteArray GeneratedRecord(int n)
{
    return marcsamples::GenerateRecord(kSeed, n);
}

QByteArray ExportedRecordLine(int n, qint64 number)
{
    MarcRecord r;
    if (IsoBytesToMarc(GeneratedRecord(n), r) < 0)
        return {};
    const QString recno = QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
    // The generated records carry holdings fields of their own; these lines carry the export's.
    for (const char16_t* tag : { u"001", u"905", u"906" })
        DeleteMarcField(r, tag);
    AddMarcField(r, MarcField { FixedText<3>(u"001"), QString(), recno });
    const int callNumbers = n % 4;
    const int copies = callNumbers == 0 ? 0 : n % 6;
    for (int c = 0; c < callNumbers; ++c)
        AddMarcField(r,
            MarcField { FixedText<3>(u"905"), QStringLiteral("  "),
                sub(u'a', QStringLiteral("I%1/%2").arg(n).arg(c)) + sub(u'b', QStringLiteral("01"))
                    + sub(u'c', QStringLiteral("01")) + sub(u'd', QStringLiteral("02"))
                    + sub(u'f', QString::number(copies)) });
    for (int c = 0; c < copies; ++c) {
        const QString prop = QStringLiteral("P%1-%2").arg(n).arg(c);
        const QString values[] = { prop, QStringLiteral("A"), QStringLiteral("I%1/0").arg(n),
            c % 2 ? QString() : QStringLiteral("B") + prop, QStringLiteral("01"), QStringLiteral("01"),
            QStringLiteral("25.00"), QStringLiteral("2024"), QString(), QStringLiteral("2024-03-01"),
            QStringLiteral("01"), QString(), QString() };
        QString body = QStringLiteral("  ");
        for (int i = 0; i < 13; ++i)
            body += sub(char16_t(u'a' + i), values[i]);
        AddMarcField(r, MarcField { FixedText<3>(u"906"), QStringLiteral("  "), body.mid(2) });
    }
    return MarcToIsoBytes(r);
}

bool SaveGeneratedRecords(int count)
{
    // As a bulk job's run does: the commits reach the disk together, every few tenths of a second and
    // at the end. OSTREL_BENCH_SYNC_EACH=1 waits for the disk at every commit, as a single save does.
    db::Connection& conn = gOraDatabase->connection();
    const bool held = qEnvironmentVariableIntValue("OSTREL_BENCH_SYNC_EACH") != 1 && conn.holdCommitSyncs(true);
    QElapsedTimer sinceSync;
    sinceSync.start();
    QElapsedTimer timer;
    timer.start();
    gSliceRecords = qMin(kSliceRecords, count / 4);
    gSaveMarks[0] = saveMark(timer);
    for (int n = 0; n < count; ++n) {
        if (n == gSliceRecords)
            gSaveMarks[1] = saveMark(timer);
        if (n == count - gSliceRecords)
            gSaveMarks[2] = saveMark(timer);
        QElapsedTimer making;
        making.start();
        const qint64 cpu = processCpuNs();
        const qint64 threadCpu = threadCpuNs();
        const QByteArray bytes = GeneratedRecord(n);
        gUntimedCpuNs += processCpuNs() - cpu;
        gUntimedThreadCpuNs += threadCpuNs() - threadCpu;
        gUntimedNs += making.nsecsElapsed();
        MarcRecord r;
        if (IsoBytesToMarc(bytes, r) < 0)
            return false;
        r.kind = 0;
        r.marc_type = n % 2 == 0 ? QStringLiteral("C") : QStringLiteral("U");
        r.doc_type = QStringLiteral("01");
        r.lang = QStringLiteral("chi");
        r.country = QStringLiteral("cn");
        r.use_flag = QStringLiteral("3");
        if (SaveMarc(r, 0) < 0)
            return false;
        if (held && sinceSync.elapsed() >= 200) {
            if (!conn.syncCommitted())
                return false;
            sinceSync.start();
        }
    }
    if (held && !conn.holdCommitSyncs(false))
        return false;
    gSaveMarks[3] = saveMark(timer);
    return true;
}

bool LoadStoredRecords(int count)
{
    for (int n = 1; n <= count; ++n) {
        if (LoadMarc(number(n)).count == 0)
            return false;
    }
    return true;
}

bool ReindexStoredRecords(int count)
{
    for (int n = 1; n <= count; ++n) {
        if (RebuildMarcIndex(LoadMarc(number(n))) < 0)
            return false;
    }
    return true;
}

namespace {

// A line on standard error as each phase ends (the table comes only at the end of a benchmark, which on
// 100,000 records takes minutes): the phase, its records and seconds, and the case it belongs to.
void reportPhaseDone(benchmark::State& state, const char* name, int count, double seconds)
{
    std::fprintf(stderr, "  [postgres:%d wide:%d] %s: %d records in %.1f s\n", int(state.range(0)), int(state.range(1)),
        name, count, seconds);
    std::fflush(stderr);
}

// The same as a phase starts (bench/phase-syscalls counts the system calls between the two lines).
void reportPhaseStart(benchmark::State& state, const char* name)
{
    std::fprintf(stderr, "  [postgres:%d wide:%d] %s: starts\n", int(state.range(0)), int(state.range(1)), name);
    std::fflush(stderr);
}

} // namespace

double LastPhaseCpuSeconds()
{
    return (gLastPhaseCpuNs + std::max<qint64>(gLastPhaseServerCpuNs, 0)) / 1e9;
}

bool RunPhase(
    benchmark::State& state, const char* name, int count, const std::function<bool(int)>& run, double* seconds)
{
    ResetPeakMemory();
    gUntimedNs = 0;
    gUntimedCpuNs = 0;
    gUntimedThreadCpuNs = 0;
    QElapsedTimer timer;
    const qint64 server = ServerCpuNs();
    const ProcessIo ioBefore = processIo();
    reportPhaseStart(state, name);
    timer.start();
    const qint64 cpu = processCpuNs();
    const bool ok = run(count);
    const double s = (timer.nsecsElapsed() - gUntimedNs) / 1e9;
    gLastPhaseCpuNs = processCpuNs() - cpu - gUntimedCpuNs;
    const ProcessIo ioAfter = processIo();
    const qint64 serverAfter = ServerCpuNs();
    gLastPhaseServerCpuNs = server >= 0 && serverAfter >= 0 ? serverAfter - server : -1;
    state.counters[std::string(name) + "_records_per_s"] = count / s;
    state.counters[std::string(name) + "_cpu_us_per_record"] = gLastPhaseCpuNs / 1e3 / count;
    if (gLastPhaseServerCpuNs >= 0)
        state.counters[std::string(name) + "_server_cpu_us_per_record"] = gLastPhaseServerCpuNs / 1e3 / count;
    state.counters[std::string(name) + "_peak_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
    state.counters[std::string(name) + "_peak_anon_MB"] = PeakAnonymousBytes() / (1024.0 * 1024.0);
    // What the phase asked of the system: its read and write calls, the bytes it wrote (to files, the
    // log, the server's socket) and how often it waited (for the disk, the server, a lock).
    state.counters[std::string(name) + "_io_calls_per_record"] = double(ioAfter.calls - ioBefore.calls) / count;
    state.counters[std::string(name) + "_kb_written_per_record"]
        = double(ioAfter.writtenBytes - ioBefore.writtenBytes) / 1024.0 / count;
    state.counters[std::string(name) + "_waits_per_record"] = double(ioAfter.waits - ioBefore.waits) / count;
    // Those of the phase's own thread (its log's and its commits' syncs, the server's answers): the rest
    // are the database's own threads', SQLite's copying of its log into the database above all.
    state.counters[std::string(name) + "_thread_waits_per_record"]
        = double(ioAfter.threadWaits - ioBefore.threadWaits) / count;
    if (seconds)
        *seconds = s;
    reportPhaseDone(state, name, count, s);
    return ok;
}

void ReportSaveSlices(benchmark::State& state)
{
    const int n = gSliceRecords;
    if (n <= 0)
        return;
    state.counters["slice_records"] = n;
    const auto report = [&](const char* slice, const SaveMark& from, const SaveMark& to) {
        const std::string at = std::string("save_") + slice + "_slice_";
        state.counters[at + "records_per_s"] = to.ns > from.ns ? n / ((to.ns - from.ns) / 1e9) : 0;
        state.counters[at + "cpu_us_per_record"] = (to.cpuNs - from.cpuNs) / 1e3 / n;
        state.counters[at + "thread_cpu_us_per_record"] = (to.threadCpuNs - from.threadCpuNs) / 1e3 / n;
        state.counters[at + "read_calls_per_record"] = double(to.readCalls - from.readCalls) / n;
        state.counters[at + "page_misses_per_record"] = double(to.pageMisses - from.pageMisses) / n;
        state.counters[at + "kb_written_per_record"] = (to.writtenBytes - from.writtenBytes) / 1024.0 / n;
        // Where the bytes go on SQLite: the log's pages (each with its frame header), and the rest,
        // the checkpoints' copies of pages into the database file.
        if (to.pageSize > 0) {
            const double logPages = double(to.logPages - from.logPages) / n;
            state.counters[at + "log_pages_per_record"] = logPages;
            state.counters[at + "checkpoint_kb_per_record"]
                = ((to.writtenBytes - from.writtenBytes) / double(n) - logPages * (to.pageSize + 24)) / 1024.0;
        }
    };
    report("first", gSaveMarks[0], gSaveMarks[1]);
    report("last", gSaveMarks[2], gSaveMarks[3]);
    // How much more a record among the last costs than one among the first: wall time and processor
    // time.
    const SaveMark* m = gSaveMarks;
    if (m[1].ns > m[0].ns && m[1].cpuNs > m[0].cpuNs) {
        state.counters["save_last_to_first_time"] = double(m[3].ns - m[2].ns) / double(m[1].ns - m[0].ns);
        state.counters["save_last_to_first_cpu"] = double(m[3].cpuNs - m[2].cpuNs) / double(m[1].cpuNs - m[0].cpuNs);
        state.counters["save_last_to_first_thread_cpu"]
            = double(m[3].threadCpuNs - m[2].threadCpuNs) / double(m[1].threadCpuNs - m[0].threadCpuNs);
    }
}

bool RunFloorPhase(benchmark::State& state, int count, double saveSeconds)
{
    ResetPeakMemory();
    FloorRun run;
    const bool ok = RewriteFloorRows(run) && run.records == count && run.writeSeconds > 0;
    state.counters["floor_records_per_s"] = ok ? count / run.writeSeconds : 0;
    // The floor's chunks that make up its first and its last slice, as the save's slices.
    const auto sliceRate = [&](bool last) {
        int records = 0;
        double seconds = 0;
        for (qsizetype k = 0; k < run.chunks.size() && records < gSliceRecords; ++k) {
            const auto& [chunkRecords, chunkSeconds] = run.chunks[last ? run.chunks.size() - 1 - k : k];
            records += chunkRecords;
            seconds += chunkSeconds;
        }
        return seconds > 0 ? records / seconds : 0;
    };
    if (ok && gSliceRecords > 0) {
        state.counters["floor_first_slice_records_per_s"] = sliceRate(false);
        state.counters["floor_last_slice_records_per_s"] = sliceRate(true);
        // The database's own growth over the same rows: what a late record costs SQLite or the server
        // with no work of the program's, against an early one.
        const double first = sliceRate(false), last = sliceRate(true);
        if (first > 0 && last > 0)
            state.counters["floor_last_to_first_time"] = first / last;
    }
    state.counters["floor_peak_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
    state.counters["save_to_floor"] = ok && saveSeconds > 0 ? run.writeSeconds / saveSeconds : 0;
    reportPhaseDone(state, "floor", run.records, run.writeSeconds);
    // The same share in processor time, the server's included: what a busy machine changes little.
    if (ok) {
        state.counters["floor_cpu_us_per_record"] = run.writeCpuNs / 1e3 / count;
        qint64 floorCpu = run.writeCpuNs;
        qint64 saveCpu = gLastPhaseCpuNs;
        if (run.writeServerCpuNs >= 0 && gLastPhaseServerCpuNs >= 0) {
            state.counters["floor_server_cpu_us_per_record"] = run.writeServerCpuNs / 1e3 / count;
            floorCpu += run.writeServerCpuNs;
            saveCpu += gLastPhaseServerCpuNs;
        }
        state.counters["save_to_floor_cpu"] = saveCpu > 0 ? double(floorCpu) / double(saveCpu) : 0;
    }
    return ok;
}

PhaseSession::PhaseSession(benchmark::State& state)
    : m_database(state.range(0) == 1, state.range(1) == 1)
{
    if (!m_database.ok()) {
        state.SkipWithError("backend not available");
        return;
    }
    if (LoadMarcIndexParams() < 0) {
        state.SkipWithError("index parameters not loaded");
        return;
    }
    gOperator = QStringLiteral("BNCH");
    SetMarcErrorReporter([this] {
        m_failure = gErrSource + QStringLiteral(": ") + gErrDesc;
        ClearErrorRecord();
    });
    m_ok = true;
}

PhaseSession::~PhaseSession()
{
    if (m_ok)
        SetMarcErrorReporter(nullptr);
}

std::string PhaseSession::failure(const char* otherwise) const
{
    return m_failure.isEmpty() ? std::string(otherwise) : m_failure.toStdString();
}
