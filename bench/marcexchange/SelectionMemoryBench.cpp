// The memory of the jobs that walk a whole library: the internal export (step 6 of the export wizard,
// its window offscreen, all locations) and the index rebuild tool (its window offscreen, every
// bibliographic record), each over a library of a smaller and a larger size on both backends. A job
// that held every record number of its selection would need more memory in the larger library; one that
// reads them a page at a time needs the same at both sizes. Each phase gives its peak memory
// (export_peak_anon_MB, rebuild_tool_peak_anon_MB: the process's own pages; _peak_MB also counts the
// database file SQLite maps) beside its processor time per record.
//
// The library is made fast: 100 generated records saved through the save path, then copied by the
// database itself (one INSERT ... SELECT over a recursive series of numbers for the headers and one for
// the data rows) until it holds the size asked for; fill_s says how long that took.
//
// The libraries hold 10,000 and 100,000 records unless told otherwise; a run at 1,000,000 is asked for,
// since the index rebuild alone takes most of an hour a backend there:
//   bench_selection_memory --million   the libraries of 100,000 and 1,000,000 records
//   OSTREL_BENCH_SMALL=N               the smaller library, whichever the run
//   OSTREL_BENCH_LARGE=N               the larger library, whichever the run
#include "MarcStorePhases.h"
#include "core/FileDialogs.h"
#include "core/LibDb.h"
#include "marcexchange/ExportWriters.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport06.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace {

constexpr int kSeedRecords = 100;

bool gMillion = false; // --million: the libraries of 100,000 and 1,000,000 records

int librarySize(bool large)
{
    const int n = qEnvironmentVariableIntValue(large ? "OSTREL_BENCH_LARGE" : "OSTREL_BENCH_SMALL");
    if (n > 0)
        return n;
    return (large ? 100000 : 10000) * (gMillion ? 10 : 1);
}

// The ten-digit record number of an SQL integer expression.
QString tenDigits(const QString& number)
{
    if (gOraDatabase->connection().backend() == db::Backend::Postgres)
        return QStringLiteral("lpad((%1)::text, 10, '0')").arg(number);
    return QStringLiteral("printf('%010d', ") + number + u')'; // no arg(): "%01" is a place of its own
}

// Records 1 to count: the first kSeedRecords saved, the others copies of them (header and data rows)
// under their own numbers.
bool FillLibrary(int count)
{
    const int seed = qMin(count, kSeedRecords);
    if (!SaveGeneratedRecords(seed))
        return false;
    if (count == seed)
        return true;
    const QString series
        = QStringLiteral("WITH RECURSIVE s(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM s WHERE n < %2) ")
              .arg(seed + 1)
              .arg(count);
    const QString number = tenDigits(QStringLiteral("s.n"));
    const QString source = tenDigits(QStringLiteral("(s.n - 1) % %1 + 1").arg(seed));
    const QString headerColumns = QStringLiteral("marc_type, doc_type_code, lang_code, country_code, marc_use_flag, "
                                                 "cata_oper, cata_date, m_call_no, m_title, m_author, m_publisher, "
                                                 "m_pub_year, m_isbn");
    QString copied;
    for (const QString& c : headerColumns.split(QStringLiteral(", ")))
        copied += QStringLiteral(", m.") + c;
    const QStringList statements {
        series + QStringLiteral("INSERT INTO marc (marc_rec_no, ") + headerColumns + QStringLiteral(") SELECT ")
            + number + copied + QStringLiteral(" FROM s JOIN marc m ON m.marc_rec_no = ") + source,
        series + QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) SELECT ")
            + number
            + QStringLiteral(
                ", d.data_serial, d.marc01, d.marc02, d.marc03 FROM s JOIN marc_data d ON d.marc_rec_no = ")
            + source,
        QStringLiteral("UPDATE marc_number SET marc_number = %1").arg(count),
    };
    if (!ExecuteInOneTransaction(statements))
        return false;
    ResultShape stored;
    if (LIB_DB_Select(QStringLiteral("SELECT count(*) FROM marc"), stored) < 0 || int(stored.number(0, 0)) != count)
        return false;
    return gOraDatabase->connection().backend() != db::Backend::Postgres
        || LIB_DB_Execute(QStringLiteral("ANALYZE marc, marc_data")) == 0;
}

class SaveTo : public FileDialogPrompter
{
public:
    explicit SaveTo(QString file)
        : m_file(std::move(file))
        , m_previous(SetFileDialogPrompter(this))
    {
    }
    ~SaveTo() override { SetFileDialogPrompter(m_previous); }
    SaveTo(const SaveTo&) = delete;
    SaveTo& operator=(const SaveTo&) = delete;
    FileDialogAnswer saveFileName(QWidget*, const FileDialogRequest&) override { return { m_file, 1 }; }
    FileDialogAnswer openFileName(QWidget*, const FileDialogRequest&) override { return {}; }

private:
    QString m_file;
    FileDialogPrompter* m_previous;
};

// Answers every question with OK and keeps the text of every other box, for the failure to name.
class Answers : public AnswerOkPrompter
{
public:
    short prompt(const MessagePrompt& m) override
    {
        if (m.kind != u'Q')
            shown << m.text;
        return AnswerOkPrompter::prompt(m);
    }
    QStringList shown;
};

Answers* gAnswers = nullptr;

// Step 6's Export clicked: the internal format, every record, all locations.
bool ExportThroughStep6(int)
{
    const QString out = QDir::temp().filePath(QStringLiteral("ostrel-selection-memory.mrc"));
    SaveTo saveTo(out);
    MarcExchangeParam = ExchangeParams {};
    MarcExchangeParam.ExportType = ExportKind::InternalMarc;
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no <> ''");
    MarcExchangeParam.AllLocations = -1;
    MarcExchangeParam.Locations = QStringList { QString() };
    const auto previous = SetExportWriterFactory(MakeExportWriter);
    const int boxes = gAnswers->others;
    {
        frmExport06 step;
        step.cmdFinish_Click();
    }
    SetExportWriterFactory(previous);
    const bool written = QFileInfo(out).size() > 0;
    QFile::remove(out);
    // The end message of a run that wrote every record, and no other.
    return written && gAnswers->others == boxes + 1;
}

bool RebuildThroughTheTool(int)
{
    const int boxes = gAnswers->others;
    frmRebuiltMarcIDX window;
    window.show();
    window.cmdStart_Click();
    return gAnswers->others == boxes;
}

void SelectionMemory(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    Answers answers;
    gAnswers = &answers;
    const int count = librarySize(state.range(2) == 1);
    for (auto _ : state) {
        QElapsedTimer fill;
        fill.start();
        if (!FillLibrary(count)) {
            state.SkipWithError(session.failure("the library could not be made").c_str());
            break;
        }
        state.counters["fill_s"] = fill.nsecsElapsed() / 1e9;
        if (!RunPhase(state, "export", count, ExportThroughStep6)
            || !RunPhase(state, "rebuild_tool", count, RebuildThroughTheTool)) {
            state.SkipWithError(
                session.failure(("a job reported failed records: " + answers.shown.join(u'|').toStdString()).c_str())
                    .c_str());
            break;
        }
    }
    state.counters["records"] = count;
    gAnswers = nullptr;
}

} // namespace

BENCHMARK(SelectionMemory)
    ->ArgNames({ "postgres", "wide", "large" })
    ->Args({ 0, 0, 0 })
    ->Args({ 0, 0, 1 })
    ->Args({ 1, 0, 0 })
    ->Args({ 1, 0, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // --million is this program's own argument: the benchmark library refuses any it does not know.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--million") == 0)
            gMillion = true;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    return RunBenchmarks(count, args.data(), true);
}
