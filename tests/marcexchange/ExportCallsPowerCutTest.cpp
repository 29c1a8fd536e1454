// The exports through a power cut, judged by the system calls the real program made (CallsPowerCut): the
// export wizard's step 6 (or the database tool's subfield export) runs in a program of its own, its Export
// clicked, and the program folder (the database, the day's log) and the folder of the export's files are
// rebuilt as a cut at each sync point could leave them, under both rules of when a new name lasts, the
// unsynced writes lost together, one at a time or torn. At every state each file of the export under its
// name is absent, the earlier file of that name whole or the new one whole, never a file cut short, and
// once the run has said it ended its files last whatever the cut loses; a sample of the states is run
// again to its end, which writes every file whole and leaves nothing unfinished beside them.
#include "ExportRuns.h"
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/SysParams.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/frmExport06.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmMarcFieldOutput.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "support/CallsPowerCut.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"
#include "support/CutDatabases.h"
#include "support/FailingFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace export_by_calls {

// The export's choices, named by the test: "internal" writes the internal format to one file, "split" the
// standard format two records a file, "locations" the internal format a file for each of the holding
// locations A and B (in TMP, named by the location and the day), "stopped" the internal format to one
// file, the window closed as the run begins: it stops after its first record. "subfields" is the database
// tool's subfield export (MARC子字段导出), its records' 200a, 200f, 215d and 005 as lines of text.
void chooseExport(const QString& kind)
{
    MarcExchangeParam = ExchangeParams {};
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no <> ''");
    MarcExchangeParam.WithHoldings = 0;
    if (kind == QLatin1String("split")) {
        MarcExchangeParam.ExportType = ExportKind::StandardMarc;
        MarcExchangeParam.RecordsPerFile = 2;
    }
    if (kind == QLatin1String("locations")) {
        MarcExchangeParam.Locations = QStringList { QStringLiteral("A"), QStringLiteral("B") };
        MarcExchangeParam.SplitByLocation = 1;
    }
}

// What a child's export said and asked of the disk, written to the file named (outside the folders a cut
// rebuilds): the first line "<fault came> <writes> <syncs>", then each box shown as "<code>\t<text>".
void reportTo(const QString& path, const FailingFiles& disk, const ScriptedMessages& messages)
{
    QByteArray text = QByteArray::number(disk.faultCame() ? 1 : 0) + ' ' + QByteArray::number(disk.writes()) + ' '
        + QByteArray::number(disk.syncs()) + '\n';
    for (int n = 0; n < messages.count(); ++n)
        text += (messages.codes().value(n) + u'\t' + messages.texts().value(n).simplified()).toUtf8() + '\n';
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("the child's report could not be written");
}

struct ChildReport
{
    bool came = false;
    int writes = 0;
    int syncs = 0;
    QStringList codes;
    QStringList texts;
};

ChildReport readReport(const QString& path)
{
    QFile f(path);
    ChildReport report;
    if (!f.open(QIODevice::ReadOnly))
        return report;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList counts = lines.value(0).split(u' ');
    report.came = counts.value(0) == QLatin1String("1");
    report.writes = counts.value(1).toInt();
    report.syncs = counts.value(2).toInt();
    for (const QString& line : lines.mid(1)) {
        report.codes << line.section(u'\t', 0, 0);
        report.texts << line.section(u'\t', 1);
    }
    return report;
}

void runExport(const QStringList& arguments)
{
    if (arguments.value(3) == QLatin1String("subfields")) {
        frmMarcFieldOutput tool;
        tool.show();
        tool.cboDocType->setCurrentIndex(tool.cboDocType->count() - 1);
        tool.cboLangCode->setCurrentIndex(tool.cboLangCode->count() - 1);
        QApplication::setActiveWindow(&tool);
        tool.txtBeginMarcNo->setFocus();
        QTest::keyClicks(tool.txtBeginMarcNo, "1");
        tool.txtEndMarcNo->setFocus();
        QTest::keyClicks(tool.txtEndMarcNo, "99");
        tool.txtField->setFocus();
        QTest::keyClicks(tool.txtField, "200a,200f,215d,005");
        QTest::mouseClick(tool.cmdOK, Qt::LeftButton);
        return;
    }
    chooseExport(arguments.value(3));
    RunExportStep6([&](frmExport06& step) {
        if (arguments.value(3) == QLatin1String("stopped")) // the close box, met as the run takes its events
            QTimer::singleShot(0, &step, [&step] { step.close(); });
    });
}

// Step 6 of the export wizard in a program of its own (program folder, TMP folder, the file chosen in the
// save box, the export's kind; then, when given, the file its report goes to, the fault its disk gives
// the files it writes, FailingFiles::Argument, and "clean-up": another writer takes away the dead unfinished
// writes of the folder as the swap's list of a split export is begun): its Export clicked, every question
// answered Yes (or OK), to its end.
OSTREL_CHILD_JOB(ExportStep6ToItsEnd)
{
    if (!connectChild(arguments))
        return 1;
    // A clean-up of its own descriptors: the locks it asks for are refused while a writer holds the file.
    if (arguments.value(6) == QLatin1String("clean-up"))
        WatchWholeFileSteps([](const WholeFileStep& step) {
            if (step.kind == WholeFileStep::Create && step.path.contains(QStringLiteral(".unfinished-set.unfinished-")))
                DeadUnfinishedWrites(QFileInfo(step.path).absolutePath(), { QStringLiteral("*") }, true);
        });
    const ExportChildOperator op(arguments.value(2));
    PowerCut::Fault fault = PowerCut::Fault::None;
    int after = 0;
    int error = 0;
    QString file;
    FailingFiles::Read(arguments.value(5), &fault, &after, &error, &file);
    const FailingFiles disk(fault, after, error, file);
    runExport(arguments);
    LIB_DB_Close();
    if (!arguments.value(4).isEmpty())
        reportTo(arguments.value(4), disk, op.messages);
    return 0;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of the folder whose names match one of the patterns (none: every file), by name, with their bytes.
std::map<QString, QByteArray> filesIn(const QString& folder, const QStringList& patterns = {})
{
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
        files[name] = bytesOf(dir.filePath(name));
    return files;
}

// The head of the line the day's log gets when the export stops before its end.
const QString kStopped = QStringLiteral("MARC导出程序已停止");

bool unfinished(const QString& name)
{
    return name.contains(QStringLiteral(".unfinished-"));
}

class ExportCallsPowerCut : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        MarcToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString why;
        if (!CallsPowerCut::Available(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(out.isValid());
        QDir().mkpath(MarcImportLog::TmpFolder());
        home = QDir::cleanPath(database->folder().path());
        const QString tmp = QDir::cleanPath(MarcImportLog::TmpFolder());
        followed = tmp.startsWith(home + u'/') ? QStringList { home } : QStringList { home, tmp };
        followed << QDir::cleanPath(out.path());
        database_file = database->sqliteFile();
        storeFixtures();
    }

    void TearDown() override
    {
        MarcExchangeParam = ExchangeParams {};
        if (closed) {
            EXPECT_EQ(LIB_DB_Connect(), 0);
        }
        MarcToolsTest::TearDown();
    }

    // The export of the kind given (the file chosen in the save box: chosen, in the folder of the export's
    // files), the folder of its files (filesFolder, its files those matching patterns) holding earlier before
    // the run: every state a cut leaves checked, a sample run again. logSyncFails: the recorded run's wait
    // for the day's log fails (EIO), which its box says in the system's words and which costs no file.
    void cutAndRunAgain(const QString& kind, const QString& chosen, const std::map<QString, QByteArray>& earlier,
        bool logSyncFails = false)
    {
        const QString folder = filesFolder.isEmpty() ? out.path() : filesFolder;
        for (const auto& [name, bytes] : earlier) {
            QFile f(QDir(folder).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        std::map<QString, QByteArray> written; // the export's files as the run under the recorder left them
        bool recorded = false;
        CutAndRunAgain run;
        run.job = QStringLiteral("ExportStep6ToItsEnd");
        // An export's few sync points leave some tens of states: ten runs again reach every kind of them.
        run.reruns = 10;
        run.arguments = { home, MarcImportLog::TmpFolder(), out.filePath(chosen), kind };
        const QString report = reports.filePath(QStringLiteral("report.txt"));
        if (logSyncFails)
            run.recordedOnly = { report, FailingFiles::Argument(PowerCut::Fault::Sync, 0, EIO, LogFileName()) };
        // The sealed files of a split set wait for their swap held from another writer's clean-up.
        if (kind == QLatin1String("split") || kind == QLatin1String("locations")) {
            run.recordedOnly.resize(2);
            run.recordedOnly << QStringLiteral("clean-up");
        }
        // Each state's sync point, and whether the export's folder held just the export whole there.
        std::vector<std::pair<int, bool>> endStates;
        run.atCut = [&](const CallsPowerCut::State& state, const CutAndRunAgain::There& there) {
            if (!recorded) { // the folder as the recorded run left it: the export whole
                written = filesIn(folder, patterns);
                recorded = true;
                if (logSyncFails) {
                    const ChildReport said = readReport(report);
                    EXPECT_TRUE(said.came) << "the day's log's wait failed";
                    EXPECT_TRUE(said.texts.join(u'\n').contains(
                        LogNotWrittenWords(QString::fromLocal8Bit(std::strerror(EIO))).simplified()))
                        << said.texts.join(u'\n').toStdString();
                }
                const bool stops = gbk::decode(bytesOf(LogFileName())).contains(kStopped);
                EXPECT_EQ(stops, kind == QLatin1String("stopped")) << "the run said it stopped in the day's log";
                EXPECT_FALSE(written.empty());
                qsizetype lines = 0;
                for (const auto& [name, bytes] : written)
                    lines += bytes.count("\r\n");
                // A record a line; the subfield export's first line is its header.
                EXPECT_GE(lines, kind == QLatin1String("subfields") ? 2 : 1) << "the export holds records";
                for (const auto& [name, bytes] : written) {
                    EXPECT_FALSE(unfinished(name)) << name.toStdString() << " left beside the export";
                    EXPECT_FALSE(earlier.count(name) && earlier.at(name) == bytes)
                        << name.toStdString() << " not written";
                }
            }
            std::map<QString, QByteArray> filesThere = filesIn(there(folder), patterns);
            endStates.push_back({ state.point, filesThere == written });
            bool newFound = false;
            bool earlierFound = false;
            for (const auto& [name, bytes] : filesThere) {
                if (unfinished(name))
                    continue;
                const bool isNew = written.count(name) && written.at(name) == bytes;
                const bool isEarlier = earlier.count(name) && earlier.at(name) == bytes;
                EXPECT_TRUE(isNew || isEarlier)
                    << name.toStdString() << " is neither the earlier file whole nor the new one: " << bytes.size()
                    << " bytes of " << (written.count(name) ? written.at(name).size() : 0);
                newFound = newFound || (isNew && !isEarlier);
                earlierFound = earlierFound || (isEarlier && !isNew);
            }
            // The day's log says the run stopped, and how many records it exported, only of the files in place.
            if (gbk::decode(bytesOf(there(LogFileName()))).contains(kStopped)) {
                EXPECT_TRUE(filesThere == written) << "the log says the export stopped, its file is not the new one";
            }
            // The earlier numbered files of a split export go, on the disk, before its first file is written.
            if (kind == QLatin1String("split")) {
                EXPECT_FALSE(newFound && earlierFound) << "an earlier run's files beside this run's";
            }
            return true;
        };
        run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
            EXPECT_EQ(filesIn(there(folder), patterns), written) << "the export whole, nothing unfinished beside it";
        };
        LIB_DB_Close();
        closed = true;
        EXPECT_GT(run.over(followed), 8);
        // The program's end comes after the run said it ended: whatever a cut then loses, the export lasts.
        int last = 0;
        for (const auto& [point, whole] : endStates)
            last = std::max(last, point);
        for (const auto& [point, whole] : endStates)
            if (point == last) {
                EXPECT_TRUE(whole) << "the export said it ended, a cut at the end lost its files";
            }
    }

    // The export of the kind given (the file chosen in the save box), over the earlier files, its disk
    // failing once in each way in turn (FailingFiles): each sync failing, each write failing (a broken disk,
    // no room) or coming back short, the disk full from its first write and from its last; each run under
    // the recorder, then every state a cut after the fault leaves checked under both rules of when a name
    // lasts, and the run again on a disk with room. A run the fault stopped says the disk's reason in its box
    // and in the day's log and leaves every earlier file whole, at every state of the cut; a run again writes
    // what a run on a working disk writes; the database stays whole.
    void faultsCutAndRunAgain(const QString& kind, const QString& chosen, const std::map<QString, QByteArray>& earlier)
    {
        const QString folder = filesFolder.isEmpty() ? out.path() : filesFolder;
        const auto filesIn = [this](const QString& in) { return export_by_calls::filesIn(in, patterns); };
        const QString report = reports.filePath(QStringLiteral("report.txt"));
        const QStringList arguments { home, MarcImportLog::TmpFolder(), out.filePath(chosen), kind };
        const auto placeEarlier = [&] {
            QDir dir(folder);
            for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
                ASSERT_TRUE(dir.remove(name));
            for (const auto& [name, bytes] : earlier) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            }
        };
        LIB_DB_Close();
        closed = true;
        // On a disk that works: the files it writes, and the writes and syncs it asks for.
        placeEarlier();
        {
            ChildProgram child(QStringLiteral("ExportStep6ToItsEnd"), arguments + QStringList { report });
            ASSERT_TRUE(child.finish(600000)) << child.errors().toStdString();
        }
        const ChildReport clean = readReport(report);
        const std::map<QString, QByteArray> written = filesIn(folder);
        ASSERT_NE(written, earlier);
        ASSERT_GT(clean.writes, 0);
        ASSERT_GT(clean.syncs, 0);
        struct Fault
        {
            PowerCut::Fault fault;
            int after;
            int error;
            QString describe() const
            {
                const char* kinds[] = { "none", "sync fails", "write fails", "write comes back short", "disk full" };
                return QStringLiteral("%1 at call %2 (%3)")
                    .arg(QString::fromLatin1(kinds[int(fault)]))
                    .arg(after)
                    .arg(QString::fromLocal8Bit(std::strerror(error)));
            }
        };
        std::vector<Fault> faults;
        for (int n = 0; n < clean.syncs; ++n)
            faults.push_back({ PowerCut::Fault::Sync, n, EIO });
        for (int n = 0; n < clean.writes; ++n)
            for (const auto& [fault, error] : { std::pair { PowerCut::Fault::Write, EIO },
                     std::pair { PowerCut::Fault::Write, ENOSPC }, std::pair { PowerCut::Fault::ShortWrite, ENOSPC } })
                faults.push_back({ fault, n, error });
        faults.push_back({ PowerCut::Fault::DiskFull, 0, ENOSPC });
        faults.push_back({ PowerCut::Fault::DiskFull, clean.writes - 1, ENOSPC });
        const QString database = database_file;
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.describe().toStdString());
            placeEarlier();
            const qsizetype logFrom = bytesOf(LogFileName()).size();
            bool recorded = false;
            bool stopped = false;
            CutAndRunAgain run;
            run.job = QStringLiteral("ExportStep6ToItsEnd");
            run.reruns = 1;
            run.arguments = arguments;
            run.recordedOnly = { report, FailingFiles::Argument(f.fault, f.after, f.error) };
            // Each state's sync point, and whether the earlier files, or the files a run on a working disk writes,
            // are there.
            std::vector<std::tuple<int, bool, bool>> endStates;
            run.atCut = [&](const CallsPowerCut::State& state, const CutAndRunAgain::There& there) {
                if (!recorded) {
                    recorded = true;
                    const ChildReport said = readReport(report);
                    EXPECT_TRUE(said.came) << "the fault came";
                    stopped = said.texts != clean.texts;
                    const QString reason = QString::fromLocal8Bit(std::strerror(f.error));
                    if (stopped) {
                        EXPECT_TRUE(said.texts.join(u'\n').contains(reason)) << said.texts.join(u'\n').toStdString();
                        EXPECT_TRUE(gbk::decode(bytesOf(LogFileName()).mid(logFrom)).contains(reason))
                            << "the day's log names the disk's reason";
                        EXPECT_EQ(filesIn(folder), earlier) << "the earlier files whole, nothing beside them";
                    } else {
                        EXPECT_EQ(filesIn(folder), written)
                            << "a run that ended wrote its files whole: " << said.texts.join(u'\n').toStdString();
                    }
                }
                std::map<QString, QByteArray> filesThere = filesIn(there(folder));
                for (auto it = filesThere.begin(); it != filesThere.end();)
                    it = unfinished(it->first) ? filesThere.erase(it) : std::next(it);
                bool newFound = false;
                bool earlierFound = false;
                for (const auto& [name, bytes] : filesThere) {
                    const bool isNew = written.count(name) && written.at(name) == bytes;
                    const bool isEarlier = earlier.count(name) && earlier.at(name) == bytes;
                    EXPECT_TRUE(isNew || isEarlier)
                        << name.toStdString() << " is neither the earlier file whole nor the new one";
                    newFound = newFound || (isNew && !isEarlier);
                    earlierFound = earlierFound || (isEarlier && !isNew);
                }
                if (kind == QLatin1String("split")) {
                    EXPECT_FALSE(newFound && earlierFound) << "an earlier run's files beside this run's";
                }
                // The day's log says the run stopped only of the earlier files in place.
                const bool saysStopped = gbk::decode(bytesOf(there(LogFileName())).mid(logFrom)).contains(kStopped);
                if (saysStopped) {
                    EXPECT_EQ(filesThere, earlier)
                        << "the log says the export stopped, its files are not the earlier ones";
                }
                endStates.push_back({ state.point, filesThere == earlier, filesThere == written });
                return true;
            };
            run.afterRun = [&](const CallsPowerCut::State&, const CutAndRunAgain::There& there) {
                EXPECT_EQ(filesIn(there(folder)), written) << "the run again wrote the export whole, nothing beside it";
                if (!database.isEmpty()) {
                    EXPECT_EQ(SelectAfterCut(there(database), "PRAGMA integrity_check"), QStringList { "ok" });
                }
            };
            EXPECT_GT(run.over(followed), 0);
            // Once the box said the run stopped, whatever a cut loses leaves the earlier files; once it said it
            // ended, the new ones.
            int last = 0;
            for (const auto& [point, kept, whole] : endStates)
                last = std::max(last, point);
            for (const auto& [point, kept, whole] : endStates)
                if (point == last) {
                    EXPECT_TRUE(stopped ? kept : whole)
                        << "a cut at the end of a run that " << (stopped ? "stopped" : "ended") << " loses what it said";
                }
            if (HasFailure())
                return;
        }
    }

    // Locations A (总馆) and B (分馆): the first record has a copy at A, the second at B, the third at both,
    // the fourth none; the export's files are those of TMP. The day the files are named by.
    QString holdingsAtTwoLocations()
    {
        for (const auto& [code, name] : { std::pair { "A", "总馆" }, std::pair { "B", "分馆" } })
            execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES ('%1', '%2')")
                        .arg(QString::fromUtf8(code), QString::fromUtf8(name)));
        EXPECT_EQ(LoadCodeTables(), 0);
        const QStringList records = rows(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"));
        EXPECT_GE(records.size(), 4);
        const QList<QStringList> locations { { "A" }, { "B" }, { "A", "B" } };
        for (int r = 0; r < locations.size() && r < records.size(); ++r) {
            execute(QStringLiteral("INSERT INTO call_no_lst (marc_rec_no, call_no, cls_id) VALUES ('%1', 'K%2', '01')")
                        .arg(records[r])
                        .arg(r));
            for (const QString& location : locations[r])
                execute(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, location, call_no, bar_code) "
                                       "VALUES ('P%2%3', '%1', '%3', 'K%2', 'B%2%3')")
                            .arg(records[r])
                            .arg(r)
                            .arg(location));
        }
        filesFolder = MarcImportLog::TmpFolder();
        patterns = QStringList { QStringLiteral("*.mrc"), QStringLiteral("*.mrc.unfinished-*") };
        const QString day = GetSysInfo(1).toString();
        EXPECT_FALSE(day.isEmpty());
        return day;
    }

    QTemporaryDir out;
    QTemporaryDir reports; // what the children's runs said, beside the folders a cut rebuilds
    QString database_file; // the embedded database's file, empty on the server
    QString filesFolder; // where the export's files go, when not beside the file chosen
    QStringList patterns; // the export's files there
    QString home;
    QStringList followed; // the program folder, TMP when it lies elsewhere, the export's folder
    bool closed = false;
};

// The five numbered files of an earlier split export, which a split run must replace as one set.
std::map<QString, QByteArray> earlierSplitSet()
{
    std::map<QString, QByteArray> earlier;
    for (int n = 0; n < 5; ++n)
        earlier[QStringLiteral("split.mrc.%1").arg(n, 3, 10, QLatin1Char('0'))]
            = "an earlier split file " + QByteArray::number(n) + "\r\n";
    return earlier;
}

TEST_P(ExportCallsPowerCut, AnExportOverAnEarlierFileLeavesItWholeOrTheNewOneWholeAndARunAgainWritesItWhole)
{
    cutAndRunAgain(QStringLiteral("internal"), QStringLiteral("records.mrc"),
        { { QStringLiteral("records.mrc"), QByteArray("an earlier export\r\n").repeated(50) } });
}

TEST_P(ExportCallsPowerCut, ASplitExportsFilesAreEachWholeNeverBesideAnEarlierRunsAndARunAgainWritesThemWhole)
{
    cutAndRunAgain(QStringLiteral("split"), QStringLiteral("split.mrc"), earlierSplitSet());
}

// The database tool's subfield export over an earlier one.
TEST_P(ExportCallsPowerCut, ASubfieldExportOverAnEarlierFileLeavesItWholeOrTheNewOneWholeAndARunAgainWritesItWhole)
{
    cutAndRunAgain(QStringLiteral("subfields"), QStringLiteral("subfields.txt"),
        { { QStringLiteral("subfields.txt"), QByteArray("MARC记录号|MARC200A\r\n").repeated(50) } });
}

// A run stopped by the window's close box after its first record: it puts the records written so far in
// place before the day's log says it stopped and how many it exported.
TEST_P(ExportCallsPowerCut, AStoppedExportsLogLineIsTrueOfTheDiskWhateverTheCut)
{
    cutAndRunAgain(QStringLiteral("stopped"), QStringLiteral("records.mrc"),
        { { QStringLiteral("records.mrc"), QByteArray("an earlier export\r\n").repeated(50) } });
}

// The same run whose wait for the day's log fails, the child's own log failed alone: its box says the log did
// not take all its lines, and its files are put in place as ever, whatever the cut.
TEST_P(ExportCallsPowerCut, AStoppedExportWhoseLogIsNotSyncedSaysSoAndLeavesItsFilesWholeWhateverTheCut)
{
    cutAndRunAgain(QStringLiteral("stopped"), QStringLiteral("records.mrc"),
        { { QStringLiteral("records.mrc"), QByteArray("an earlier export\r\n").repeated(50) } }, true);
}

// A file for each holding location, in TMP named by the day, over an earlier export of the day for one
// location; the leftover of an earlier day's export a kill left unfinished is taken away.
TEST_P(ExportCallsPowerCut, AnExportByLocationLeavesEachFileWholeAndARunAgainWritesThemWhole)
{
    const QString day = holdingsAtTwoLocations();
    ASSERT_FALSE(HasFatalFailure());
    cutAndRunAgain(QStringLiteral("locations"), QStringLiteral("unused.mrc"),
        { { QStringLiteral("总馆_%1.mrc").arg(day), QByteArray("an earlier export of the day\r\n") },
            { QStringLiteral("分馆_2001-01-01.mrc.unfinished-Ab12Cd"), QByteArray("a killed export\r\n") } });
}

// Each export format over an earlier file of its name, its disk failing once, then a power cut, then the
// run again with room.
TEST_P(ExportCallsPowerCut, AnExportTheDiskStopsLeavesTheEarlierFileWholeWhateverTheCutAndARunAgainWritesItWhole)
{
    faultsCutAndRunAgain(QStringLiteral("internal"), QStringLiteral("records.mrc"),
        { { QStringLiteral("records.mrc"), QByteArray("an earlier export\r\n").repeated(50) } });
}

TEST_P(ExportCallsPowerCut, ASplitExportTheDiskStopsLeavesTheEarlierFilesWholeWhateverTheCutAndARunAgainWritesThemWhole)
{
    faultsCutAndRunAgain(QStringLiteral("split"), QStringLiteral("split.mrc"), earlierSplitSet());
}

TEST_P(ExportCallsPowerCut, ASubfieldExportTheDiskStopsLeavesTheEarlierFileWholeWhateverTheCutAndARunAgainWritesItWhole)
{
    faultsCutAndRunAgain(QStringLiteral("subfields"), QStringLiteral("subfields.txt"),
        { { QStringLiteral("subfields.txt"), QByteArray("MARC记录号|MARC200A\r\n").repeated(50) } });
}

// The files for each holding location over the earlier files of the day of both, beside an earlier day's
// file, which no run of this day touches.
TEST_P(ExportCallsPowerCut,
    AnExportByLocationTheDiskStopsLeavesTheEarlierFilesWholeWhateverTheCutAndARunAgainWritesThemWhole)
{
    const QString day = holdingsAtTwoLocations();
    ASSERT_FALSE(HasFatalFailure());
    faultsCutAndRunAgain(QStringLiteral("locations"), QStringLiteral("unused.mrc"),
        { { QStringLiteral("总馆_%1.mrc").arg(day), QByteArray("an earlier export of the day\r\n") },
            { QStringLiteral("分馆_%1.mrc").arg(day), QByteArray("an earlier export of the day\r\n").repeated(3) },
            { QStringLiteral("总馆_2001-01-01.mrc"), QByteArray("an earlier day's export\r\n") } });
}

INSTANTIATE_TEST_SUITE_P(Storage, ExportCallsPowerCut,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace export_by_calls
