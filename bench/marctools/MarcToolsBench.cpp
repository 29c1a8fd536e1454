// The MARC batch tools over the generated records of bench_marc_store, in one run with that
// benchmark's phases: save, load and re-index, then the index rebuild tool over all records and the
// field add and delete tool with both lists empty (load and save of every record), each run by its
// window offscreen as the operator's Start click runs it. Besides records per second, the ratios
// rebuild_vs_reindex (the tool's time over the re-index phase's) and batch_vs_load_save (over the
// load and save phases together) say what the window and the run around the engine cost.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
#include "BenchSupport.h"
#include "MarcStorePhases.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"

namespace {

AnswerOkPrompter* gAnswers = nullptr;

// The tool's window shown, and its Start clicked: the run covers every stored record.
template <class Window> bool runTool(int)
{
    Window window;
    window.show();
    window.cmdStart_Click();
    return gAnswers->others == 0;
}

void ToolsBesideThePhases(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    AnswerOkPrompter answers;
    gAnswers = &answers;
    const int count = BenchRecordCount();
    for (auto _ : state) {
        double save = 0, load = 0, reindex = 0, rebuild = 0, batch = 0;
        // Each phase's processor time (this process's and the server process's) beside its wall time.
        double cpu[5] = {};
        const auto phase = [&](int i, const char* name, const std::function<bool(int)>& run, double* seconds) {
            const bool ok = RunPhase(state, name, count, run, seconds);
            cpu[i] = LastPhaseCpuSeconds();
            return ok;
        };
        if (!phase(0, "save", SaveGeneratedRecords, &save) || !phase(1, "load", LoadStoredRecords, &load)
            || !phase(2, "reindex", ReindexStoredRecords, &reindex)
            || !phase(3, "rebuild_tool", runTool<frmRebuiltMarcIDX>, &rebuild)
            || !phase(4, "batch_tool", runTool<frmRebuiltMarc>, &batch)) {
            state.SkipWithError(session.failure("a tool reported failed records").c_str());
            break;
        }
        state.counters["rebuild_vs_reindex"] = rebuild / reindex;
        state.counters["batch_vs_load_save"] = batch / (load + save);
        state.counters["rebuild_vs_reindex_cpu"] = cpu[3] / cpu[2];
        state.counters["batch_vs_load_save_cpu"] = cpu[4] / (cpu[1] + cpu[0]);
    }
    state.counters["records"] = count;
    gAnswers = nullptr;
}

} // namespace

OSTREL_PHASE_BENCHMARK(ToolsBesideThePhases);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
