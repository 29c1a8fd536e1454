// The export wizard's writers over the records bench_marc_store stores, measured beside that
// benchmark's load phase in the same run: after the save phase every record gets 0-3 call numbers and
// 0-5 copies, then the load phase, the standard stream export (with the CNMARC holdings summary) and
// the internal export with all locations run over every record. Reported: each phase's records per
// second, the two exports' times as a multiple of the load phase's (_vs_load on the wall clock,
// _vs_load_cpu in processor time, this process's and on PostgreSQL the server process's), their MB/s, and the rate at
// which yaz-marcdump (when installed) reads the written stream. Load and the two exports run in turn, round after
// round; the ratios are the median of the rounds' ratios, with the smallest and the largest
// (_min, _max), the other figures those of the last round.
// After each export the same bytes are written once more to a fresh file beside it, as the export
// writes them (256 KB at a time, then closed) with nothing else to do: _file_share is that write's
// time over the export's (wall clock; _file_share_cpu in processor time), the part of the export that
// is the file alone, which the disk, the file system and its cache decide. The files go to the
// system's temporary folder (TMPDIR).
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
//   OSTREL_BENCH_ROUNDS=N    how many rounds (default 3)
//   OSTREL_BENCH_KEEP=folder the files the exports wrote are kept there (sqlite_standard.mrc,
//                            postgres_wide_internal.mrc...: the last round), to compare builds
#include "MarcStorePhases.h"

#include "core/LibDb.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/MarcExchangeParam.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

QString gOutFile;

QString Recno(int n)
{
    return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
}

// 0-3 call numbers and 0-5 copies per record, spread evenly, in one statement per thousand records.
bool AddHoldings(int count)
{
    QStringList callNos;
    QStringList copies;
    int copy = 0;
    auto flush = [&] {
        if (!callNos.isEmpty()
            && LIB_DB_Execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id, lend_grd, "
                                             "circ_type_code) VALUES ")
                   + callNos.join(u','))
                < 0)
            return false;
        if (!copies.isEmpty()
            && LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, location, call_no, "
                                             "bar_code, book_stat_code, carrier_code, price, year, in_date) VALUES ")
                   + copies.join(u','))
                < 0)
            return false;
        callNos.clear();
        copies.clear();
        return true;
    };
    for (int n = 1; n <= count; ++n) {
        const QString recno = Recno(n);
        const int calls = n % 4;
        for (int c = 0; c < calls; ++c)
            callNos << QStringLiteral("('%1', 'I%2/%3', '01', 'A', '01')").arg(recno).arg(n).arg(c);
        for (int k = 0; k < (n * 7) % 6; ++k, ++copy)
            copies << QStringLiteral("('2000-%1', '%2', '%3', 'I%4/0', 'B%1', '01', 'BK', 25.5, '2001', '2020-01-02')")
                          .arg(copy)
                          .arg(recno)
                          .arg(k % 2 ? QStringLiteral("A") : QStringLiteral("B"))
                          .arg(n);
        if (n % 1000 == 0 && !flush())
            return false;
    }
    if (!flush())
        return false;
    // The server plans the exports' selects by the tables' statistics, as a library's database has them:
    // taken now, not whenever the server's own analysis happens to come during a run.
    return gOraDatabase->connection().backend() != db::Backend::Postgres
        || LIB_DB_Execute(QStringLiteral("ANALYZE call_no_lst, indi_acct")) == 0;
}

bool RunWriter(MarcExportWriter&& writer, int)
{
    if (!writer.openFiles(gOutFile))
        return false;
    bool ok = true;
    ok = ForEachExportRecord(writer, [&](const QString& recno) { return (ok = writer.writeRecord(recno) == 0); }) == 0
        && ok;
    writer.closeFiles();
    return ok;
}

bool ExportStandard(int count)
{
    MarcExchangeParam = ExchangeParams {};
    MarcExchangeParam.ExportType = ExportKind::StandardMarc;
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no <> ''");
    MarcExchangeParam.WithHoldings = -1;
    MarcExchangeParam.MarcType = QStringLiteral("C");
    return RunWriter(ExportStandardMarc(), count);
}

bool ExportInternalAll(int count)
{
    MarcExchangeParam = ExchangeParams {};
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no <> ''");
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    return RunWriter(ExportInternalMarc(), count);
}

// Seconds yaz-marcdump takes to read the stream (line ends removed); negative when it is not there.
double YazSeconds(const QString& file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (tool.isEmpty())
        return -1;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    QByteArray bytes = in.readAll();
    bytes.replace("\r\n", "");
    QFile joined(file + QStringLiteral(".joined"));
    if (!joined.open(QIODevice::WriteOnly))
        return -1;
    joined.write(bytes);
    joined.close();
    QElapsedTimer timer;
    timer.start();
    QProcess yaz;
    yaz.start(tool, { QStringLiteral("-n"), joined.fileName() });
    yaz.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

// The file just written, copied to OSTREL_BENCH_KEEP when that is set.
void KeepFile(benchmark::State& state, const char* name)
{
    const QString folder = qEnvironmentVariable("OSTREL_BENCH_KEEP");
    if (folder.isEmpty())
        return;
    const QString kept = QDir(folder).filePath(
        QStringLiteral("%1%2_%3.mrc")
            .arg(state.range(0) ? "postgres" : "sqlite", state.range(1) ? "_wide" : "", QLatin1StringView(name)));
    QFile::remove(kept);
    QFile::copy(gOutFile, kept);
}

// Writes the file's bytes once more to a fresh file beside it, 256 KB at a time as the export writes,
// and closes it: the seconds it took, on the wall clock and in this process's processor time. The
// bytes are read first, outside the timing.
std::pair<double, double> FileWriteSeconds(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return { 0, 0 };
    const QByteArray bytes = in.readAll();
    in.close();
    QFile again(file + QStringLiteral(".again"));
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = ProcessCpuNs();
    if (!again.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return { 0, 0 };
    constexpr qsizetype kBlock = 256 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kBlock)
        again.write(bytes.constData() + at, std::min(kBlock, bytes.size() - at));
    again.close();
    const std::pair<double, double> seconds { timer.nsecsElapsed() / 1e9, (ProcessCpuNs() - cpu) / 1e9 };
    again.remove();
    return seconds;
}

double MegaBytes(const QString& file)
{
    return QFileInfo(file).size() / (1024.0 * 1024.0);
}

void ExportAfterLoad(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    QTemporaryDir dir;
    gOutFile = QDir(dir.path()).filePath(QStringLiteral("export.mrc"));
    const int count = BenchRecordCount();
    // The three phases take turns, round after round, so that a change of the machine's load moves
    // every phase of a round alike: each round gives its own ratios, reported by their median.
    const int rounds = std::max(3, qEnvironmentVariableIntValue("OSTREL_BENCH_ROUNDS"));
    for (auto _ : state) {
        if (!RunPhase(state, "save", count, SaveGeneratedRecords) || !AddHoldings(count)) {
            state.SkipWithError(session.failure().c_str());
            break;
        }
        std::vector<double> standardRatios, internalRatios, standardCpuRatios, internalCpuRatios;
        std::vector<double> standardFile, internalFile, standardFileCpu, internalFileCpu;
        // The share of the export that writing its file alone takes, beside the export's own figures.
        const auto fileShare
            = [](double exportSeconds, double exportCpu, std::vector<double>& wall, std::vector<double>& cpu) {
                  const auto [writeSeconds, writeCpu] = FileWriteSeconds(gOutFile);
                  wall.push_back(writeSeconds / exportSeconds);
                  cpu.push_back(writeCpu / exportCpu);
              };
        double standardMb = 0;
        double yaz = -1;
        for (int round = 0; round < rounds; ++round) {
            double load = 0;
            double standard = 0;
            double internal = 0;
            if (!RunPhase(state, "load", count, LoadStoredRecords, &load)) {
                state.SkipWithError(session.failure().c_str());
                return;
            }
            const double loadCpu = LastPhaseCpuSeconds();
            if (!RunPhase(state, "standard", count, ExportStandard, &standard)) {
                state.SkipWithError(session.failure().c_str());
                return;
            }
            standardCpuRatios.push_back(LastPhaseCpuSeconds() / loadCpu);
            fileShare(standard, LastPhaseCpuSeconds(), standardFile, standardFileCpu);
            KeepFile(state, "standard");
            standardMb = MegaBytes(gOutFile);
            if (round == 0)
                yaz = YazSeconds(gOutFile);
            state.counters["standard_MB_per_s"] = standardMb / standard;
            if (!RunPhase(state, "internal", count, ExportInternalAll, &internal)) {
                state.SkipWithError(session.failure().c_str());
                return;
            }
            internalCpuRatios.push_back(LastPhaseCpuSeconds() / loadCpu);
            fileShare(internal, LastPhaseCpuSeconds(), internalFile, internalFileCpu);
            KeepFile(state, "internal");
            state.counters["internal_MB_per_s"] = MegaBytes(gOutFile) / internal;
            standardRatios.push_back(standard / load);
            internalRatios.push_back(internal / load);
        }
        ReportMedian(state, "standard_vs_load", standardRatios);
        ReportMedian(state, "internal_vs_load", internalRatios);
        ReportMedian(state, "standard_vs_load_cpu", standardCpuRatios);
        ReportMedian(state, "internal_vs_load_cpu", internalCpuRatios);
        ReportMedian(state, "standard_file_share", standardFile);
        ReportMedian(state, "internal_file_share", internalFile);
        ReportMedian(state, "standard_file_share_cpu", standardFileCpu);
        ReportMedian(state, "internal_file_share_cpu", internalFileCpu);
        if (yaz > 0)
            state.counters["yaz_read_MB_per_s"] = standardMb / yaz;
    }
    state.counters["records"] = count;
    state.counters["rounds"] = rounds;
}

} // namespace

OSTREL_PHASE_BENCHMARK(ExportAfterLoad);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
