// LIB_DB_Select over 100,000 rows: rows per second and peak memory, on SQLite and PostgreSQL.
#include "BenchSupport.h"

#include "core/LibDb.h"

namespace {

constexpr int kRows = 100000;

bool fill()
{
    LIB_DB_Execute(QStringLiteral("CREATE TABLE bench_rows (code VARCHAR(10), name VARCHAR(40), qty INTEGER, "
                                  "price NUMERIC(12,2), day VARCHAR(10))"));
    LIB_DB_BeginTrans();
    for (int i = 0; i < kRows; ++i) {
        gSql = QStringLiteral("INSERT INTO bench_rows VALUES ('%1', '图书馆藏书 %1', %2, %3.25, '2026-12-12')")
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(i % 97)
                   .arg(i % 1000);
        if (LIB_DB_Execute(gSql) < 0)
            return false;
    }
    return LIB_DB_CommitTrans() == 0;
}

void SelectRows(benchmark::State& state)
{
    BenchDatabase database(state.range(0) == 1);
    if (!database.ok()) {
        state.SkipWithError("backend not available");
        return;
    }
    if (!fill()) {
        state.SkipWithError("could not fill the table");
        return;
    }
    for (auto _ : state) {
        ResultShape rs;
        if (LIB_DB_Select(QStringLiteral("SELECT code, name, qty, price, day FROM bench_rows"), rs) < 0
            || rs.recordCount() != kRows) {
            state.SkipWithError("select failed");
            return;
        }
        benchmark::DoNotOptimize(rs);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_memory_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(SelectRows)->Arg(0)->ArgName("postgres")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectRows)->Arg(1)->ArgName("postgres")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
