// The import wizard's loader over the generated records of bench_marc_store, in one run with that
// benchmark's save phase: the same records are written as the internal export writes them (one line
// each, a number of the system's in 001, 0-3 call numbers in 905 and 0-5 copies in 906) and imported
// by step 4 of the wizard offscreen, as the operator's Import click runs it. The imported records take
// numbers above those of the save phase, so each is new to the catalogue. import_vs_save is the
// import's time over the save phase's; holdings_rows counts the call-number, copy and item rows.
// The save and the import alternate over fresh databases, round after round (save, import, save,
// import ...): import_vs_save and the waits a record beyond the save's are the median of the rounds with
// their spread (_min, _max), the other figures the last round's.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
//   OSTREL_BENCH_ROUNDS=N    how many rounds (default 3)
#include "MarcStorePhases.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmImport04.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kFirstImported = 50000001;

QString gFile;

bool writeFile(int count)
{
    QFile f(gFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int n = 0; n < count; ++n) {
        const QByteArray line = ExportedRecordLine(n, kFirstImported + n);
        if (line.isEmpty())
            return false;
        f.write(line);
        f.write("\r\n");
    }
    return f.error() == QFileDevice::NoError;
}

bool runImport(int)
{
    ExchangeParams& p = MarcExchangeParam;
    p.ExportType = ExportKind::InternalMarc;
    p.ImportFile = gFile;
    p.ImportDir.clear();
    p.MarcType = QStringLiteral("C");
    p.DocTypeCode = QStringLiteral("01");
    p.LangCode = QStringLiteral("chi");
    p.CountryCode = QStringLiteral("CN");
    p.UseFlag = QStringLiteral("4");
    frmImport04 window;
    window.prepare(QString());
    window.show();
    window.cmdFinish_Click();
    const bool clean = window.lastRun().errNum == 0 && window.lastRun().refusedCallNumbers == 0;
    QFile log(window.lastRun().logPath);
    if (!clean && log.open(QIODevice::ReadOnly))
        fprintf(stderr, "%s\n", log.read(1500).constData());
    return clean;
}

long long holdingsRows()
{
    long long rows = 0;
    for (const char* table : { "call_no_lst", "indi_acct", "item" }) {
        ResultShape rs;
        if (LIB_DB_Select(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), rs) == 0)
            rows += rs.text(0, 0).toLongLong();
    }
    return rows;
}

void ImportBesideTheSavePhase(benchmark::State& state)
{
    QTemporaryDir folder;
    gFile = folder.filePath(QStringLiteral("export.mrc"));
    AnswerOkPrompter answers;
    const int count = BenchRecordCount();
    const int rounds = BenchRounds(3);
    std::vector<double> ratios, cpuRatios, waits, threadWaits;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            PhaseSession session(state);
            if (!session.ok())
                return;
            double save = 0, import = 0;
            if (!RunPhase(state, "save", count, SaveGeneratedRecords, &save)) {
                state.SkipWithError(session.failure().c_str());
                return;
            }
            const double saveCpu = LastPhaseCpuSeconds();
            if ((round == 0 && !RunPhase(state, "write_file", count, writeFile))
                || !RunPhase(state, "import_wizard", count, runImport, &import)) {
                state.SkipWithError(session.failure("the import reported failed records").c_str());
                return;
            }
            ratios.push_back(import / save);
            cpuRatios.push_back(LastPhaseCpuSeconds() / saveCpu);
            // How much more often a record of the import waits (for the disk, the server) than one saved:
            // the process's waits, and its saving thread's alone.
            waits.push_back(state.counters["import_wizard_waits_per_record"] - state.counters["save_waits_per_record"]);
            threadWaits.push_back(state.counters["import_wizard_thread_waits_per_record"]
                - state.counters["save_thread_waits_per_record"]);
            const long long rows = holdingsRows();
            state.counters["holdings_rows"] = double(rows);
            state.counters["holdings_rows_per_s"] = import > 0 ? rows / import : 0;
        }
    }
    ReportMedian(state, "import_vs_save", ratios);
    ReportMedian(state, "import_vs_save_cpu", cpuRatios);
    ReportMedian(state, "import_minus_save_waits_per_record", waits);
    ReportMedian(state, "import_minus_save_thread_waits_per_record", threadWaits);
    state.counters["records"] = count;
    state.counters["rounds"] = rounds;
}

} // namespace

OSTREL_PHASE_BENCHMARK(ImportBesideTheSavePhase);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
