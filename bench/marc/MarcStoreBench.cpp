// Storing generated MARC records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB) as an import
// does, one transaction per record: each is parsed, numbered, written as header, data rows, index
// rows and summary columns (SaveMarc), then every stored record is loaded and re-indexed
// (RebuildMarcIndex); loading alone is measured between the two. Records per second and peak memory of each phase, on
// SQLite and PostgreSQL (OSTREL_TEST_PG), in plain and wide storage.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
#include "BenchSupport.h"

#include "MarcSamples.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "marc/IndexParams.h"
#include "marc/IndexWriting.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"

#include <QElapsedTimer>

namespace {

constexpr quint32 kSeed = 2009;

int recordCount()
{
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_RECORDS");
    return n > 0 ? n : 100000;
}

bool saveAll(int count)
{
    for (int n = 0; n < count; ++n) {
        MarcRecord r;
        if (IsoBytesToMarc(marcsamples::GenerateRecord(kSeed, n), r) < 0)
            return false;
        r.kind = 0;
        r.marc_type = n % 2 == 0 ? QStringLiteral("C") : QStringLiteral("U");
        r.doc_type = QStringLiteral("01");
        r.lang = QStringLiteral("chi");
        r.country = QStringLiteral("cn");
        r.use_flag = QStringLiteral("3");
        if (SaveMarc(r, 0) < 0)
            return false;
    }
    return true;
}

bool loadAll(int count)
{
    for (int n = 1; n <= count; ++n) {
        if (LoadMarc(QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'))).count == 0)
            return false;
    }
    return true;
}

bool reindexAll(int count)
{
    for (int n = 1; n <= count; ++n) {
        if (RebuildMarcIndex(LoadMarc(QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')))) < 0)
            return false;
    }
    return true;
}

// Runs one phase, reporting its records per second and peak memory under the given name.
bool phase(benchmark::State& state, const char* name, int count, bool (*run)(int))
{
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    const bool ok = run(count);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.counters[std::string(name) + "_records_per_s"] = count / seconds;
    state.counters[std::string(name) + "_peak_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
    return ok;
}

void SaveAndReindex(benchmark::State& state)
{
    BenchDatabase database(state.range(0) == 1, state.range(1) == 1);
    if (!database.ok()) {
        state.SkipWithError("backend not available");
        return;
    }
    if (LoadMarcIndexParams() < 0) {
        state.SkipWithError("index parameters not loaded");
        return;
    }
    gOperator = QStringLiteral("BNCH");
    QString failure;
    SetMarcErrorReporter([&] {
        failure = gErrSource + QStringLiteral(": ") + gErrDesc;
        ClearErrorRecord();
    });
    const int count = recordCount();
    for (auto _ : state) {
        if (!phase(state, "save", count, saveAll) || !phase(state, "load", count, loadAll)
            || !phase(state, "reindex", count, reindexAll))
            state.SkipWithError(failure.toUtf8().constData());
    }
    state.counters["records"] = count;
    SetMarcErrorReporter(nullptr);
}

} // namespace

BENCHMARK(SaveAndReindex)
    ->ArgNames({ "postgres", "wide" })
    ->Args({ 0, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
