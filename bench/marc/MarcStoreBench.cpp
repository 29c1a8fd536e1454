// Storing generated MARC records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB) as an import
// does, one transaction per record: each is parsed, numbered, written as header, data rows, index
// rows and summary columns (SaveMarc), then every stored record is loaded and re-indexed
// (RebuildMarcIndex); loading alone is measured between the two. Records per second, the program's
// own processor time per record and peak memory of each phase, on SQLite and PostgreSQL
// (OSTREL_TEST_PG), in plain and wide storage. After the save, the floor writes the same rows again
// with the database's own means alone (MarcStoreFloor.h): save_to_floor is the save's rate over the
// floor's, the share of what the database allows that saving reaches, on the wall clock;
// save_to_floor_cpu the same share in processor time (the floor's over the save's, this process's and
// on PostgreSQL the server process's that serves it), which a busy machine changes little.
//
// The save and the floor alternate over fresh databases, round after round (save, floor, save, floor
// ...), so that a change of the machine's load moves both sides of a round's ratio alike:
// save_to_floor is the median of the rounds, with its spread (_min, _max), and so are both rates.
// The other figures are the last round's, where the load and re-index phases run. The first and the
// last slice of each save and floor (save_first_slice_... , save_last_slice_...) show what a save
// costs as the database grows, and save_last_to_first_time (the median of the rounds, with its spread;
// _cpu the last round's) how much more a record among the last costs than one among the first.
// floor_last_to_first_time is the same for the floor, and save_growth_over_floor_growth (the median of
// the rounds) the save's growth over the floor's: near 1 when the growth is the database's own.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
//   OSTREL_BENCH_ROUNDS=N    how many rounds (default 3)
//   OSTREL_BENCH_SAVE_ONLY=1 the save phase alone, round after round (no floor, load or re-index)
#include "MarcStorePhases.h"

namespace {

void SaveAndReindex(benchmark::State& state)
{
    const int count = BenchRecordCount();
    const int rounds = BenchRounds(3);
    const bool saveOnly = qEnvironmentVariableIntValue("OSTREL_BENCH_SAVE_ONLY") == 1;
    std::vector<double> ratios, cpuRatios, saves, floors, growth, growthOverFloor;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            PhaseSession session(state);
            if (!session.ok())
                return;
            double save = 0;
            if (!RunPhase(state, "save", count, SaveGeneratedRecords, &save)
                || (!saveOnly && !RunFloorPhase(state, count, save))) {
                state.SkipWithError(session.failure().c_str());
                return;
            }
            ReportSaveSlices(state);
            saves.push_back(state.counters["save_records_per_s"]);
            growth.push_back(state.counters["save_last_to_first_time"]);
            if (saveOnly)
                continue;
            ratios.push_back(state.counters["save_to_floor"]);
            cpuRatios.push_back(state.counters["save_to_floor_cpu"]);
            if (state.counters["floor_last_to_first_time"] > 0)
                growthOverFloor.push_back(
                    state.counters["save_last_to_first_time"] / state.counters["floor_last_to_first_time"]);
            floors.push_back(state.counters["floor_records_per_s"]);
            if (round == rounds - 1
                && (!RunPhase(state, "load", count, LoadStoredRecords)
                    || !RunPhase(state, "reindex", count, ReindexStoredRecords)))
                state.SkipWithError(session.failure().c_str());
        }
    }
    ReportMedian(state, "save_records_per_s", saves);
    ReportMedian(state, "save_last_to_first_time", growth);
    if (!saveOnly) {
        ReportMedian(state, "save_to_floor", ratios);
        ReportMedian(state, "save_to_floor_cpu", cpuRatios);
        ReportMedian(state, "floor_records_per_s", floors);
        ReportMedian(state, "save_growth_over_floor_growth", growthOverFloor);
    }
    state.counters["records"] = count;
    state.counters["rounds"] = rounds;
}

} // namespace

OSTREL_PHASE_BENCHMARK(SaveAndReindex);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
