// Storing generated MARC records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB) as an import
// does, one transaction per record: each is parsed, numbered, written as header, data rows, index
// rows and summary columns (SaveMarc), then every stored record is loaded and re-indexed
// (RebuildMarcIndex); loading alone is measured between the two. Records per second, the program's
// own processor time per record and peak memory of each phase, on SQLite and PostgreSQL
// (OSTREL_TEST_PG), in plain and wide storage. After the save, the floor writes the same rows again
// with the database's own means alone (MarcStoreFloor.h): save_to_floor is the save's rate over the
// floor's, the share of what the database allows that saving reaches.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
#include "MarcStorePhases.h"

namespace {

void SaveAndReindex(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    const int count = BenchRecordCount();
    for (auto _ : state) {
        double save = 0;
        if (!RunPhase(state, "save", count, SaveGeneratedRecords, &save) || !RunFloorPhase(state, count, save)
            || !RunPhase(state, "load", count, LoadStoredRecords)
            || !RunPhase(state, "reindex", count, ReindexStoredRecords))
            state.SkipWithError(session.failure().c_str());
    }
    state.counters["records"] = count;
}

} // namespace

OSTREL_PHASE_BENCHMARK(SaveAndReindex);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
