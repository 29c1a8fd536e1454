// The three-family ISO 2709 import over the generated records of bench_marc_store, in one run with
// that benchmark's save phase: the same records are written as the system's file (one record per
// line, GBK, CR LF) and imported into the bibliographic records by the import window offscreen, as
// the operator's Import click runs it. import_vs_save is the import's time over the save phase's: the
// file reading, the numbering in each record's transaction and the window around SaveMarc.
//
//
// ImportBesideAnother times the same import alone and then beside a second workstation: this program
// started again as a process of its own on the same database (its own TMP folder and log), importing a
// file of as many records at the same moment. beside_vs_alone is the import's wall time beside the other
// over its time alone, beside_vs_alone_cpu the same of the processor time (the program's and, on
// PostgreSQL, its server process's), which a loaded machine moves less.
//
// RebuildBesideTheImport imports a library of a smaller and a larger size (OSTREL_BENCH_SMALL,
// OSTREL_BENCH_LARGE: 10,000 and 100,000 by default), deletes its index rows and runs the index rebuild
// tool over it: rebuild_vs_import_cpu is the rebuild's processor time a record over the import's.
//
//   OSTREL_BENCH_RECORDS=N   how many records (default 100,000)
#include "MarcStorePhases.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "marc/IndexParams.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "server/ServerSetup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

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

// A bench of the import window: its session, the file's folder and the answers, the prompter given back
// at the end.
struct ImportBench
{
    explicit ImportBench(benchmark::State& state)
        : session(state)
        , previous(SetMessagePrompter(&answers))
    {
        gFile = folder.filePath(QStringLiteral("records.iso"));
        gAnswers = &answers;
    }
    ~ImportBench()
    {
        SetMessagePrompter(previous);
        gAnswers = nullptr;
    }
    // The generated records written to the file and imported through the window; false (the bench
    // skipped with why) when the import failed records.
    bool writeAndImport(benchmark::State& state, int count, double* seconds)
    {
        if (RunPhase(state, "write_file", count, writeFile) && RunPhase(state, "import_tool", count, runImport, seconds))
            return true;
        state.SkipWithError(session.failure("the import reported failed records").c_str());
        return false;
    }

    PhaseSession session;
    QTemporaryDir folder;
    AnswerOk answers;
    MessagePrompter* previous;
};

void ImportBesideTheSavePhase(benchmark::State& state)
{
    ImportBench bench(state);
    if (!bench.session.ok())
        return;
    const int count = BenchRecordCount();
    for (auto _ : state) {
        double save = 0, import = 0;
        if (!RunPhase(state, "save", count, SaveGeneratedRecords, &save)) {
            state.SkipWithError(bench.session.failure().c_str());
            break;
        }
        const double saveCpu = LastPhaseCpuSeconds();
        if (!bench.writeAndImport(state, count, &import))
            break;
        state.counters["import_vs_save"] = import / save;
        state.counters["import_vs_save_cpu"] = LastPhaseCpuSeconds() / saveCpu;
        // How much more often a record of the import waits (for the disk, the server) than one saved.
        state.counters["import_minus_save_waits_per_record"]
            = state.counters["import_tool_waits_per_record"] - state.counters["save_waits_per_record"];
    }
    state.counters["records"] = count;
}

// The second workstation: the environment names its database, TMP folder and file.
const char* const kBesideDsn = "OSTREL_BENCH_BESIDE_DSN";
const char* const kBesideTmp = "OSTREL_BENCH_BESIDE_TMP";
const char* const kBesideFile = "OSTREL_BENCH_BESIDE_FILE";

// In the second workstation's process: connects, says "ready", waits for "go" on its input, imports
// its file and says how long that took. The exit code is 0 when every record was stored.
int importAsTheOtherWorkstation()
{
    gPaths = BuildProgramPaths(qEnvironmentVariable("OSTREL_HOME"));
    gPaths[int(PathIndex::Tmp)] = qEnvironmentVariable(kBesideTmp);
    gDbName = qEnvironmentVariable(kBesideDsn);
    if (LIB_DB_Connect() != 0 || LoadMarcIndexParams() < 0)
        return 1;
    gOperator = QStringLiteral("BNC2");
    AnswerOk answers;
    SetMessagePrompter(&answers);
    frmMarcData window;
    gImportFile = qEnvironmentVariable(kBesideFile);
    gImportDir.clear();
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    QElapsedTimer timer;
    timer.start();
    window.cmdImport_Click();
    std::printf("%.3f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    SetMessagePrompter(nullptr);
    LIB_DB_Close();
    return answers.others == 0 ? 0 : 2;
}

void ImportBesideAnother(benchmark::State& state)
{
    ImportBench bench(state);
    PhaseSession& session = bench.session;
    if (!session.ok())
        return;
    const QString otherFile = bench.folder.filePath(QStringLiteral("other.iso"));
    const QString otherTmp = bench.folder.filePath(QStringLiteral("other-tmp/"));
    QDir().mkpath(otherTmp);
    const int count = BenchRecordCount();
    for (auto _ : state) {
        double alone = 0, beside = 0;
        if (!RunPhase(state, "write_file", count, writeFile) || !QFile::copy(gFile, otherFile)
            || !RunPhase(state, "import_alone", count, runImport, &alone)) {
            state.SkipWithError(session.failure("the import alone failed").c_str());
            break;
        }
        const double aloneCpu = LastPhaseCpuSeconds();
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kBesideDsn), gDbName);
        env.insert(QString::fromLatin1(kBesideTmp), otherTmp);
        env.insert(QString::fromLatin1(kBesideFile), otherFile);
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), {});
        while (other.waitForReadyRead(60000) && !other.canReadLine()) { }
        if (other.readLine().trimmed() != "ready") {
            state.SkipWithError("the other workstation did not start");
            break;
        }
        other.write("go\n");
        other.waitForBytesWritten();
        const bool ok = RunPhase(state, "import_beside", count, runImport, &beside);
        const double besideCpu = LastPhaseCpuSeconds();
        other.waitForFinished(-1);
        const double otherSeconds = other.readLine().trimmed().toDouble();
        if (!ok || other.exitCode() != 0) {
            std::fprintf(stderr, "the other workstation (exit %d): %s\n", other.exitCode(),
                other.readAllStandardError().constData());
            state.SkipWithError(session.failure("an import beside the other failed").c_str());
            break;
        }
        state.counters["beside_vs_alone"] = beside / alone;
        state.counters["beside_vs_alone_cpu"] = besideCpu / aloneCpu;
        state.counters["other_vs_alone"] = otherSeconds / alone;
    }
    state.counters["records"] = count;
}

// The index rebuild tool beside the three-family import, in one run: the generated records imported
// through the import window, their index rows deleted (a library whose index definitions changed), then
// every record re-indexed by the rebuild tool's window. rebuild_vs_import_cpu is the rebuild's processor
// time over the import's (this process's and, on PostgreSQL, the server process's), which should be the
// same at every size of library.
bool rebuildAll(int)
{
    if (LIB_DB_Execute(QStringLiteral("DELETE FROM marc_idx")) != 0)
        return false;
    const int boxes = gAnswers->others;
    frmRebuiltMarcIDX window;
    window.show();
    window.cmdStart_Click();
    return gAnswers->others == boxes;
}

void RebuildBesideTheImport(benchmark::State& state)
{
    ImportBench bench(state);
    if (!bench.session.ok())
        return;
    const bool large = state.range(2) == 1;
    const int fromEnv = qEnvironmentVariableIntValue(large ? "OSTREL_BENCH_LARGE" : "OSTREL_BENCH_SMALL");
    const int count = fromEnv > 0 ? fromEnv : (large ? 100000 : 10000);
    for (auto _ : state) {
        double import = 0, rebuild = 0;
        if (!bench.writeAndImport(state, count, &import))
            break;
        const double importCpu = LastPhaseCpuSeconds();
        if (!RunPhase(state, "rebuild_tool", count, rebuildAll, &rebuild)) {
            state.SkipWithError(bench.session.failure("the rebuild reported failed records").c_str());
            break;
        }
        state.counters["rebuild_s"] = rebuild;
        state.counters["rebuild_vs_import"] = rebuild / import;
        state.counters["rebuild_vs_import_cpu"] = LastPhaseCpuSeconds() / importCpu;
    }
    state.counters["records"] = count;
}

} // namespace

OSTREL_PHASE_BENCHMARK(ImportBesideTheSavePhase);
OSTREL_PHASE_BENCHMARK(ImportBesideAnother);
// OSTREL_BENCH_SMALL and OSTREL_BENCH_LARGE set the two sizes (10,000 and 100,000 by default).
BENCHMARK(RebuildBesideTheImport)
    ->ArgNames({ "postgres", "wide", "large" })
    ->Args({ 0, 0, 0 })
    ->Args({ 0, 0, 1 })
    ->Args({ 1, 0, 0 })
    ->Args({ 1, 0, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kBesideFile)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        server::InstallServer();
        return importAsTheOtherWorkstation();
    }
    return RunBenchmarks(argc, argv, true);
}
