// A library's day at three workstations at once, drawn at random from a seed: the import wizard and the
// three-family import on files whose numbers collide, the field tool, repair jobs 1 and 4, the
// call-number rebuild and the export, beside a cataloguer who saves, edits and deletes records; imports
// and the field tool killed in the middle and run again on their workstation. Each workstation is a program of its own
// (a child process with a TMP folder of its own, on the shared server as the workstations' role). Every seed ends
// alike: each wizard file whole, the changes a library makes between two runs (copies upper-cased, a record under a
// number of its own deleted, a record deleted and its number given to a cataloguer's), each wizard file whole again.
// After each round, and once more at the end, the checker (WorkloadChecks.h) reads the database and the files and says
// what is untrue; a failure names the seed and the steps taken.
//
// The test command runs a few fixed seeds; more by hand:
//   OSTREL_WORKLOAD_SEEDS=1-200 OSTREL_WORKLOAD_ROUNDS=12 marcexchange_tests --gtest_filter='*RandomWorkload*'
#include "ExportRuns.h"
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"
#include "WizardRuns.h"
#include "WorkloadChecks.h"

#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "maintenance/frmRebuiltCallNo.h"
#include "maintenance/frmSomeTool.h"
#include "marc/Iso2709.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ImportLoader.h"
#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/files/JobLogs.h"
#include "platform/text/Gbk.h"
#include "support/ChildJobs.h"
#include "support/ChildWorkstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <random>

namespace random_workload {

// A job's child: the arguments after the program folder and the TMP folder, the end boxes written down
// (WorkloadNotes::kEnds) under the job's name with the records of its file and whether its run was fresh.
void noteEnd(const QStringList& arguments, const QString& job, const ScriptedMessages& messages, int records = 0,
    bool fresh = false, const QString& more = QString())
{
    QString boxes = messages.texts().join(QStringLiteral(" / ")) + more;
    boxes.replace(u'\n', u' ').replace(u'\t', u' ');
    WorkloadNotes::AppendLine(arguments.value(1), WorkloadNotes::kEnds,
        QStringLiteral("%1\t%2\t%3\t%4").arg(job).arg(records).arg(fresh ? 1 : 0).arg(boxes));
}

// The wizard's import of the file (third), of so many records (fourth), fresh or going on after a killed run
// of it (fifth: 1 or 0).
OSTREL_CHILD_JOB(WorkloadWizard)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChooseTestWizardStamps();
    ChildJobReady();
    const ImportProgress progress = RunWizardImport(arguments.value(2));
    noteEnd(arguments, QStringLiteral("wizard"), messages, arguments.value(3).toInt(),
        arguments.value(4) == QLatin1String("1"), QStringLiteral(" / ") + ImportOutcome(progress));
    return 0;
}

// The three-family import (its window) of the file given third.
OSTREL_CHILD_JOB(WorkloadThreeFamily)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    frmMarcData w;
    gImportFile = arguments.value(2);
    gImportDir.clear();
    ChildJobReady();
    w.cmdImport_Click();
    noteEnd(arguments, QStringLiteral("three-family"), messages, 0, false,
        QStringLiteral(" / 出错%1条").arg(w.lblErrNum->text()));
    return 0;
}

// The field tool (MARC字段增删) adding to every record a 300 that names the run (given third, "R<n>").
OSTREL_CHILD_JOB(WorkloadFieldTool)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChildJobReady();
    frmRebuiltMarc w;
    w.show();
    w.lstMarcFieldAdd->addItem(QStringLiteral("300  $a") + WorkloadNotes::kFieldToolNote + arguments.value(2));
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    noteEnd(arguments, QStringLiteral("field tool ") + arguments.value(2), messages);
    return 0;
}

// The repair job of the index given third (1: the call numbers' field, 4: the copies' numbers in upper case).
OSTREL_CHILD_JOB(WorkloadRepair)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChildJobReady();
    frmSomeTool tool;
    tool.show();
    tool.cboSelect->setCurrentIndex(arguments.value(2).toInt());
    QTest::mouseClick(tool.cmdStart, Qt::LeftButton);
    noteEnd(arguments, QStringLiteral("repair job ") + arguments.value(2), messages);
    return 0;
}

// The call-number rebuild (流通类型重整) of every call number: the circulation type again, and the loan
// grade of the index given third.
OSTREL_CHILD_JOB(WorkloadCallNos)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, PromptAnswer::Yes);
    ChildJobReady();
    frmRebuiltCallNo w;
    w.show();
    QTest::mouseClick(w.chkCircType, Qt::LeftButton);
    QTest::mouseClick(w.chkLendGrd, Qt::LeftButton);
    w.cboLendGrd->setCurrentIndex(arguments.value(2).toInt() % qMax(1, w.cboLendGrd->count()));
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    noteEnd(arguments, QStringLiteral("call-number rebuild"), messages);
    return 0;
}

// The export wizard's last step, the internal format with the holdings, to the file given third.
OSTREL_CHILD_JOB(WorkloadExport)
{
    if (!connectChild(arguments))
        return 1;
    ExportChildOperator op(arguments.value(2));
    MarcExchangeParam = ExchangeParams {};
    MarcExchangeParam.JoinKind = QStringLiteral("marc_idx");
    MarcExchangeParam.FullCond = QStringLiteral("marc_rec_no <> ''");
    ChildJobReady();
    RunExportStep6();
    noteEnd(arguments, QStringLiteral("export"), op.messages);
    return 0;
}

// A cataloguer's new record, titled "CT<n>-".
bool cataloguersRecord(int n, MarcRecord& created)
{
    QString why;
    const QString title = QStringLiteral("题名CT%1-").arg(n, 5, 10, QChar(u'0'));
    if (IsoBytesToMarc(gbk::encode(BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', title) } })),
            created, &why)
        < 0)
        return false;
    created.kind = 0;
    created.marc_type = FixedText<1>(u"C");
    created.doc_type = FixedText<2>(u"01");
    created.use_flag = FixedText<1>(u"4");
    created.cata_oper = FixedText<4>(u"ADM");
    return true;
}

// A cataloguer on another client: from the seed given third, saves a new record titled "CT<n>-" (n given
// fourth), changes the title of a record and deletes another with its holdings, each deleted record written
// down (WorkloadNotes::kDeleted): the record holding the token given fifth, else one drawn. Drawn from the
// seed, or always when the sixth argument is 1, the new record is stored under the number just deleted, as
// a cataloguer cataloguing a record again under its old number does.
OSTREL_CHILD_JOB(WorkloadCataloguer)
{
    if (!connectChild(arguments))
        return 1;
    std::mt19937 random(arguments.value(2).toUInt());
    ChildJobReady();
    MarcRecord created;
    if (!cataloguersRecord(arguments.value(3).toInt(), created))
        return 3;
    const QString token = arguments.value(4);
    const bool reuse = arguments.value(5) == QLatin1String("1") || (arguments.value(5).isEmpty() && random() % 2 == 0);
    ResultShape stored;
    if (LIB_DB_Select(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), stored) < 0)
        return 2;
    const auto pick = [&] { return stored.text(0, int(random() % unsigned(stored.recordCount()))); };
    if (stored.recordCount() < 3) {
        if (SaveMarc(created, 0) < 0) {
            std::fprintf(stderr, "the new record: %s\n", gErrDesc.toLocal8Bit().constData());
            return 2;
        }
        return 0;
    }
    // An edit as another client makes it: the title's words changed in place (as many bytes), the token kept.
    const QString edited = pick();
    db::Connection& c = gOraDatabase->connection();
    bool done = c.begin();
    for (const char* chunk : { "marc01", "marc02", "marc03" })
        done = done
            && c.exec(QStringLiteral("UPDATE marc_data SET %1 = REPLACE(%1, '题名', '篇名') WHERE marc_rec_no = '%2'")
                          .arg(QString::fromLatin1(chunk), edited));
    if (!(done && c.commit()))
        c.rollback();

    // A delete as another client makes it: the record's holdings, index, data and header in one transaction
    // (the import origin's row left, as a program that knows nothing of it leaves it).
    const QRegularExpression tokenPattern(QStringLiteral("[A-Za-z]{2}\\d{5}-"));
    QString deleted;
    for (int r = 0; r < stored.recordCount() && !token.isEmpty() && deleted.isEmpty(); ++r)
        if (tokenPattern.match(ReadStoredMarcText(0, stored.text(0, r)).value_or(QString())).captured(0) == token)
            deleted = stored.text(0, r);
    if (token.isEmpty())
        deleted = pick();
    const QString deletedToken = tokenPattern.match(ReadStoredMarcText(0, deleted).value_or(QString())).captured(0);
    done = !deleted.isEmpty() && c.begin();
    for (const char* table : { "item", "indi_acct", "call_no_lst", "marc_idx", "marc_data", "marc" })
        done = done
            && c.exec(
                QStringLiteral("DELETE FROM %1 WHERE marc_rec_no = '%2'").arg(QString::fromLatin1(table), deleted));
    if (done && c.commit())
        WorkloadNotes::AppendLine(arguments.value(1), WorkloadNotes::kDeleted, deleted + u'\t' + deletedToken);
    else {
        c.rollback();
        deleted.clear();
    }
    short saved = 0;
    if (reuse && !deleted.isEmpty()) {
        created.recno = deleted;
        saved = LIB_DB_BeginTrans();
        saved = saved < 0 || SaveMarc(created, 1) < 0 || LIB_DB_CommitTrans() < 0 ? -1 : 0;
        if (saved < 0)
            LIB_DB_Rollback();
    } else
        saved = SaveMarc(created, 0);
    if (saved < 0) {
        std::fprintf(stderr, "the new record: %s\n", gErrDesc.toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

constexpr int kFileRecords = 40;

enum class Job
{
    Wizard,
    ThreeFamily,
    FieldTool,
    RepairCallNoFields,
    RepairPropNos,
    CallNoRebuild,
    Export,
    Cataloguer,
};

// A job as a step of the run: which, on which file (imports), and whether it is killed in the middle.
struct Step
{
    Job job = Job::Wizard;
    int file = -1;
    bool fresh = true;
    int killAfterBytes = 0; // 0: never killed
    int run = 0; // the field tool's run, which its reruns go on after
    QString token {}; // the cataloguer's: the record to delete (else one drawn)
    bool reuse = false; // the cataloguer's: its new record under the number it deleted (else drawn)
};

QString describe(const Step& step, int workstation)
{
    static const char* const names[] = { "wizard", "three-family import", "field tool", "repair job 1", "repair job 4",
        "call-number rebuild", "export", "cataloguer" };
    QString text = QStringLiteral("ws%1 %2").arg(workstation).arg(QLatin1String(names[int(step.job)]));
    if (step.file >= 0)
        text += QStringLiteral(" file %1%2").arg(step.file).arg(step.fresh ? QString() : QStringLiteral(" (going on)"));
    if (step.killAfterBytes > 0)
        text += QStringLiteral(" killed after %1 log bytes").arg(step.killAfterBytes);
    if (!step.token.isEmpty())
        text += QStringLiteral(" deleting %1%2")
                    .arg(step.token, step.reuse ? QStringLiteral(" and storing under its number") : QString());
    return text;
}

// The seeds to run: OSTREL_WORKLOAD_SEEDS ("1-200", "3,7,9") or the fixed set; the rounds of each:
// OSTREL_WORKLOAD_ROUNDS or 4.
QList<unsigned> workloadSeeds()
{
    const QString given = qEnvironmentVariable("OSTREL_WORKLOAD_SEEDS");
    if (given.isEmpty())
        return { 1, 2 };
    QList<unsigned> seeds;
    for (const QString& part : given.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        for (unsigned s = ends.first().toUInt(); s <= ends.last().toUInt(); ++s)
            seeds << s;
    }
    return seeds;
}

int workloadRounds()
{
    const int given = qEnvironmentVariableIntValue("OSTREL_WORKLOAD_ROUNDS");
    return given > 0 ? given : 4;
}

class RandomWorkload : public MarcToolsTest
{
protected:
    static constexpr int kWorkstations = 3;

    // A fresh library for the seed: the files (two for the wizard numbered where the register goes next,
    // the second with copies in lower case; two for the three-family import) and the workstations' folders.
    void freshLibrary()
    {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        openFreshDatabase();
        ASSERT_EQ(InitBaseData(), 0) << gErrDesc.toStdString();
        ASSERT_EQ(LoadCodeTables(), 0) << gErrDesc.toStdString();
        // Repair job 1 writes each call number into a 905$d.
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '905d' WHERE sys_para_code = '18'"));
        execute(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '' WHERE sys_para_code = '14'"));
        tmps.clear();
        for (int w = 1; w <= kWorkstations; ++w) {
            ASSERT_TRUE(QDir(dir->path()).mkpath(QStringLiteral("ws%1").arg(w)));
            tmps << dir->filePath(QStringLiteral("ws%1/").arg(w));
        }
        const qint64 first
            = rows(QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(0).numberTable)).value(0).toLongLong()
            + 1;
        // A cataloguer's record under the number the first wizard file's first record carries: that record is
        // stored under a number of its own.
        MarcRecord cataloguers;
        ASSERT_TRUE(cataloguersRecord(0, cataloguers));
        ASSERT_EQ(SaveMarc(cataloguers, 0), 0) << gErrDesc.toStdString();
        ASSERT_EQ(cataloguers.recno.toLongLong(), first);
        files.clear();
        files << writeFile(QStringLiteral("WA"), true, first)
              << writeFile(QStringLiteral("wb"), true, first + kFileRecords)
              << writeFile(QStringLiteral("TA"), false, 0) << writeFile(QStringLiteral("TB"), false, 0);
        startedThreeFamily.fill(false, files.size());
        pending.fill(Step {}, kWorkstations);
        hasPending.fill(false, kWorkstations);
    }

    WorkloadFile writeFile(const QString& prefix, bool wizard, qint64 first)
    {
        WorkloadFile file;
        file.path = dir->filePath(prefix + QStringLiteral(".iso"));
        file.wizard = wizard;
        QByteArray bytes;
        for (int i = 0; i < kFileRecords; ++i) {
            const QString token = prefix + QStringLiteral("%1-").arg(i, 5, 10, QChar(u'0'));
            file.tokens << token;
            QList<TestField> fields;
            if (wizard) {
                fields << TestField { QStringLiteral("001"), RecNo(int(first + i)) };
                file.numbers << RecNo(int(first + i));
            }
            fields << TestField { QStringLiteral("200"),
                QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名") + token) };
            if (wizard)
                fields += WizardHoldingsFields(token);
            bytes += gbk::encode(BuildIso(fields)) + "\r\n";
        }
        QFile f(file.path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    // The next step of the workstation: the rerun of its killed import first, else one drawn at random.
    Step draw(int workstation, std::mt19937& random, unsigned seed, int round)
    {
        if (hasPending[workstation]) {
            hasPending[workstation] = false;
            return pending[workstation];
        }
        Step step;
        const int roll = int(random() % 100);
        if (roll < 30) {
            step.job = Job::Wizard;
            step.file = int(random() % 2);
        } else if (roll < 45) {
            step.job = Job::ThreeFamily;
            step.file = 2 + int(random() % 2);
            if (startedThreeFamily[step.file]) // each three-family file is imported once (and gone on after a kill)
                step.job = Job::Cataloguer;
        } else if (roll < 55) {
            step.job = Job::FieldTool;
        } else if (roll < 63) {
            step.job = Job::RepairCallNoFields;
        } else if (roll < 71) {
            step.job = Job::RepairPropNos;
        } else if (roll < 79) {
            step.job = Job::CallNoRebuild;
        } else if (roll < 87) {
            step.job = Job::Export;
        } else {
            step.job = Job::Cataloguer;
        }
        if (step.job == Job::Cataloguer)
            step.file = -1;
        if (step.job == Job::FieldTool)
            step.run = ++fieldToolRuns;
        if ((step.job == Job::Wizard || step.job == Job::ThreeFamily || step.job == Job::FieldTool)
            && random() % 3 == 0)
            step.killAfterBytes = 200 + int(random() % 3000);
        if (step.job == Job::ThreeFamily)
            startedThreeFamily[step.file] = true;
        cataloguerSeed = seed * 1000 + unsigned(round) * 10 + unsigned(workstation);
        return step;
    }

    std::unique_ptr<ChildProgram> start(const Step& step, int workstation)
    {
        QStringList arguments { database->folder().path(), tmps[workstation] };
        QString job;
        switch (step.job) {
        case Job::Wizard:
            job = QStringLiteral("WorkloadWizard");
            arguments << files[step.file].path << QString::number(kFileRecords) << (step.fresh ? "1" : "0");
            break;
        case Job::ThreeFamily:
            job = QStringLiteral("WorkloadThreeFamily");
            arguments << files[step.file].path;
            break;
        case Job::FieldTool:
            job = QStringLiteral("WorkloadFieldTool");
            arguments << QStringLiteral("R%1").arg(step.run);
            // The records its run is to reach: those stored before it starts.
            if (step.fresh)
                for (const QString& recno : rows(QStringLiteral("SELECT marc_rec_no FROM marc")))
                    WorkloadNotes::AppendLine(
                        tmps[workstation], WorkloadNotes::FieldToolRecords(QStringLiteral("R%1").arg(step.run)), recno);
            break;
        case Job::RepairCallNoFields:
        case Job::RepairPropNos:
            job = QStringLiteral("WorkloadRepair");
            arguments << (step.job == Job::RepairCallNoFields ? "1" : "4");
            break;
        case Job::CallNoRebuild:
            job = QStringLiteral("WorkloadCallNos");
            arguments << QString::number(cataloguerSeed % 5);
            break;
        case Job::Export:
            job = QStringLiteral("WorkloadExport");
            arguments << QDir(tmps[workstation])
                             .filePath(QStringLiteral("%1%2.iso").arg(WorkloadNotes::kExportPrefix).arg(++exports));
            break;
        case Job::Cataloguer:
            job = QStringLiteral("WorkloadCataloguer");
            arguments << QString::number(cataloguerSeed) << QString::number(++cataloguerRecords);
            if (!step.token.isEmpty())
                arguments << step.token << (step.reuse ? "1" : "0");
            break;
        }
        return std::make_unique<ChildProgram>(job, arguments);
    }

    // The bytes of the logs in the workstation's TMP folder (its notes and exports left out).
    qint64 logBytes(int workstation) const
    {
        qint64 bytes = 0;
        for (const QFileInfo& info : QDir(tmps[workstation]).entryInfoList(QDir::Files))
            if (!WorkloadNotes::IsNote(info.fileName()))
                bytes += info.size();
        return bytes;
    }

    // Whether a log in the workstation's TMP folder was left by a run that did not end.
    bool leftUnfinished(int workstation) const
    {
        for (const QFileInfo& info : QDir(tmps[workstation]).entryInfoList(QDir::Files))
            if (!WorkloadNotes::IsNote(info.fileName()) && JobLog::LeftUnfinished(info.filePath()))
                return true;
        return false;
    }

    // Runs the steps at once, one per workstation, and kills those to be killed once their logs have grown
    // by their bytes (or lets them end, when they end first); a killed import is run again next on its
    // workstation, going on after the killed run.
    void runTogether(const QList<Step>& steps)
    {
        std::vector<std::unique_ptr<ChildProgram>> running;
        QList<qint64> logsBefore;
        for (int w = 0; w < steps.size(); ++w) {
            running.push_back(start(steps[w], w));
            logsBefore << logBytes(w);
        }
        for (auto& c : running)
            ASSERT_TRUE(c->waitReady()) << c->errors().toStdString();
        for (auto& c : running)
            c->go();
        QList<bool> killed;
        for (int w = 0; w < steps.size(); ++w) {
            killed << false;
            if (steps[w].killAfterBytes == 0)
                continue;
            QDeadlineTimer deadline(300000); // a guard against a hang
            while (logBytes(w) < logsBefore[w] + steps[w].killAfterBytes && running[w]->running()
                && !deadline.hasExpired())
                QThread::msleep(1);
            if (!running[w]->running())
                continue; // it ended first: a whole run
            running[w]->kill();
            killed[w] = true;
            // Killed after its run had ended (its log no longer marked unfinished): nothing to go on after, and
            // a three-family import or a field tool run again would do its whole work a second time.
            if (steps[w].job != Job::Wizard && !leftUnfinished(w))
                continue;
            pending[w] = steps[w];
            pending[w].fresh = false;
            pending[w].killAfterBytes = 0;
            hasPending[w] = true;
        }
        for (int w = 0; w < steps.size(); ++w) {
            if (killed[w])
                continue;
            EXPECT_TRUE(running[w]->finish(600000))
                << describe(steps[w], w + 1).toStdString() << ": " << running[w]->errors().toStdString();
        }
    }

    QStringList faults(bool complete) const { return WorkloadChecker(files, tmps).faults(complete); }

    // One seed's run: rounds of steps on every workstation at once, the checker after each, then the killed
    // imports run again and every wizard file once more, and the checker over the whole.
    void runSeed(unsigned seed)
    {
        freshLibrary();
        if (HasFatalFailure())
            return;
        std::mt19937 random(seed);
        QStringList steps;
        const auto check = [&](bool complete) {
            const QStringList found = faults(complete);
            EXPECT_TRUE(found.isEmpty()) << "seed " << seed << ", after the steps:\n  "
                                         << steps.join(QStringLiteral("\n  ")).toStdString() << "\nuntrue:\n  "
                                         << found.join(QStringLiteral("\n  ")).toStdString();
            return found.isEmpty();
        };
        for (int round = 0; round < workloadRounds(); ++round) {
            QList<Step> drawn;
            for (int w = 0; w < kWorkstations; ++w) {
                drawn << draw(w, random, seed, round);
                steps << QStringLiteral("round %1: ").arg(round + 1) + describe(drawn.last(), w + 1);
            }
            runTogether(drawn);
            if (HasFatalFailure() || !check(false))
                return;
        }
        // The last runs: each killed import gone on after on its workstation, each wizard file whole, then the
        // changes a library makes between two runs (the copies' numbers upper-cased, the record stored under
        // a number of its own deleted, another deleted and its number given to a cataloguer's new record),
        // then each wizard file whole again.
        QList<Step> last;
        for (int w = 0; w < kWorkstations; ++w) {
            Step step;
            step.job = Job::Export;
            if (hasPending[w]) {
                step = pending[w];
                hasPending[w] = false;
            }
            last << step;
            steps << QStringLiteral("last runs: ") + describe(step, w + 1);
        }
        runTogether(last);
        const auto everyWizardFile = [&] {
            last.clear();
            for (int file = 0; file < 2; ++file) {
                Step step;
                step.file = file;
                last << step;
                steps << QStringLiteral("last runs: ") + describe(step, file + 1);
            }
            runTogether(last);
        };
        everyWizardFile();
        last.clear();
        last << Step { Job::RepairPropNos } << Step { Job::Cataloguer } << Step { Job::Cataloguer };
        last[1].token = files[0].tokens[0];
        last[2].token = files[1].tokens[1];
        last[2].reuse = true;
        for (int w = 0; w < kWorkstations; ++w)
            steps << QStringLiteral("last runs: ") + describe(last[w], w + 1);
        runTogether(last);
        everyWizardFile();
        if (!HasFatalFailure())
            check(true);
    }

    std::unique_ptr<QTemporaryDir> dir;
    QStringList tmps;
    QList<WorkloadFile> files;
    QList<bool> startedThreeFamily;
    QList<Step> pending;
    QList<bool> hasPending;
    unsigned cataloguerSeed = 0;
    int cataloguerRecords = 0;
    int exports = 0;
    int fieldToolRuns = 0;
};

// Whatever the seed draws, every record of a file is stored once with its own holdings, no number or
// holding twice, the register never behind, and every end box and log line true.
TEST_P(RandomWorkload, SeededDaysAtThreeWorkstationsKeepEveryInvariant)
{
    for (const unsigned seed : workloadSeeds()) {
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        runSeed(seed);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, RandomWorkload,
    ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Values(false)),
    StoreName);

} // namespace random_workload
