// The three-family ISO 2709 import over the generated records of bench_marc_store, in one run with
// that benchmark's save phase: the same records are written as the system's file (one record per
// line, GBK, CR LF) and imported into the bibliographic records by the import window offscreen, as
// the operator's Import click runs it. import_vs_save is the import's time over the save phase's: the
// file reading, the numbering in each record's transaction and the window around SaveMarc.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
#include "MarcStorePhases.h"
#include "core/MessagePrompt.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Answers the import's question with OK and counts every box but the clean end message.
class AnswerOk : public MessagePrompter
{
public:
    short prompt(const MessagePrompt& m) override
    {
        if (m.kind != u'Q' && m.argument != QStringLiteral("ICM300")) {
            ++others;
            QFile log(MarcImportLog::LogPath());
            if (log.open(QIODevice::ReadOnly))
                fprintf(stderr, "%s\n%s\n", qPrintable(m.text), log.read(600).constData());
        }
        return PromptAnswer::Ok;
    }
    int others = 0;
};

AnswerOk* gAnswers = nullptr;
QString gFile;

bool writeFile(int count)
{
    QFile f(gFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int n = 0; n < count; ++n) {
        f.write(GeneratedRecord(n));
        f.write("\r\n");
    }
    return f.error() == QFileDevice::NoError;
}

bool runImport(int)
{
    frmMarcData window; // its loading clears the picker's file
    gImportFile = gFile;
    gImportDir.clear();
    window.show();
    window.cmdImport_Click();
    return gAnswers->others == 0;
}

void ImportBesideTheSavePhase(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    QTemporaryDir folder;
    gFile = folder.filePath(QStringLiteral("records.iso"));
    AnswerOk answers;
    gAnswers = &answers;
    MessagePrompter* previous = SetMessagePrompter(&answers);
    const int count = BenchRecordCount();
    for (auto _ : state) {
        double save = 0, import = 0;
        if (!RunPhase(state, "save", count, SaveGeneratedRecords, &save)) {
            state.SkipWithError(session.failure().c_str());
            break;
        }
        const double saveCpu = LastPhaseCpuSeconds();
        if (!RunPhase(state, "write_file", count, writeFile)
            || !RunPhase(state, "import_tool", count, runImport, &import)) {
            state.SkipWithError(session.failure("the import reported failed records").c_str());
            break;
        }
        state.counters["import_vs_save"] = import / save;
        state.counters["import_vs_save_cpu"] = LastPhaseCpuSeconds() / saveCpu;
        // How much more often a record of the import waits (for the disk, the server) than one saved.
        state.counters["import_minus_save_waits_per_record"]
            = state.counters["import_tool_waits_per_record"] - state.counters["save_waits_per_record"];
    }
    state.counters["records"] = count;
    SetMessagePrompter(previous);
    gAnswers = nullptr;
}

} // namespace

OSTREL_PHASE_BENCHMARK(ImportBesideTheSavePhase);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
