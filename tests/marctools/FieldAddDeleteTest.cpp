// The field add and delete tool: the edit of one stored record as a table, and one run through the
// window's real lists, dialogs and buttons.
#include "MarcToolsFixture.h"

#include "core/JobPages.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "core/SysParams.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/FieldInputDialogs.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/RecordJobAccount.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/BoxWord.h"
#include "platform/widgets/LibText.h"
#include "support/ChildJobs.h"
#include "support/CommitAnswerRelay.h"
#include "support/OtherWorkstation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

const QString SF(1, QChar(0x1F));

class FieldAddDelete : public MarcToolsTest
{
protected:
    static QStringList without(QStringList fields, const QString& tag)
    {
        fields.removeIf([&](const QString& f) { return f.startsWith(tag + u'|'); });
        return fields;
    }
    static QString header(const QString& recno)
    {
        return rows(QStringLiteral("SELECT cata_oper, marc_type FROM marc WHERE marc_rec_no = '%1'").arg(recno))
            .value(0);
    }
};

TEST_P(FieldAddDelete, EachRecordLosesTheListedTagsAndGainsTheListedFields)
{
    const QString recno = storeFixtures().value(1);
    const QStringList original = storedFields(recno);
    ASSERT_GE(original.filter(QRegularExpression(QStringLiteral("^200\\|"))).size(), 2);
    struct Case
    {
        const char* what;
        QStringList deletes, adds, expected;
    } cases[] = {
        { "delete 200, add 2001 $aNew title", { QStringLiteral("200") }, { QStringLiteral("2001 $aNew title") },
            without(original, QStringLiteral("200")) << QStringLiteral("200|1 ") + SF + QStringLiteral("aNew title") },
        { "two-character tag", {}, { QStringLiteral("20") + QStringLiteral("1 ") + QStringLiteral("$aX") },
            QStringList(original) << QStringLiteral("201| $aX") },
        { "control field with empty indicators", {}, { QStringLiteral("005") + QStringLiteral("20240101") },
            QStringList(original) << QStringLiteral("005|20240101") },
        { "dollar in the content", {}, { QStringLiteral("3001 $aUS$10") },
            QStringList(original) << QStringLiteral("300|1 ") + SF + QStringLiteral("aUS") + SF
                    + QStringLiteral("10") },
        { "four-character delete entry", { QStringLiteral("2001") }, {}, original },
        { "both lists empty", {}, {}, original },
    };
    for (const Case& c : cases) {
        execute(QStringLiteral("UPDATE marc SET cata_oper = 'OLD'"));
        MarcRecord before = LoadMarc(recno);
        EXPECT_EQ(EditStoredRecord(recno, c.deletes, c.adds), 0) << c.what;
        EXPECT_EQ(storedFields(recno), c.expected) << c.what;
        EXPECT_EQ(header(recno), QStringLiteral("ADM|C")) << c.what << ": saved in mode 0, restamped";
        EXPECT_FALSE(indexRows(0, recno).isEmpty()) << c.what;
        // Back to the original for the next case.
        ASSERT_EQ(SaveMarc(before, 0), 0);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_P(FieldAddDelete, ARecordWithoutStoredTextIsNeitherNumberedNorWritten)
{
    storeFixtures();
    const QString lonely = RecNo(50);
    execute(
        QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, cata_oper) VALUES ('%1', 'C', 'OLD')").arg(lonely));
    const int headers = count(QStringLiteral("SELECT count(*) FROM marc"));
    const QString register_ = rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0);
    QStringList seen;
    SetMarcErrorReporter([&] {
        seen << gErrDesc;
        ClearRuntimeError();
        ClearErrorRecord();
    });
    EXPECT_EQ(EditStoredRecord(lonely, {}, { QStringLiteral("2001 $aNew") }), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), headers);
    EXPECT_EQ(rows(QStringLiteral("SELECT marc_number FROM marc_number")).value(0), register_);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc_data WHERE marc_rec_no = '%1'").arg(lonely)), 0);
    EXPECT_EQ(header(lonely), QStringLiteral("OLD|C"));
    ASSERT_EQ(seen.size(), 1) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen[0].contains(lonely));
}

TEST_P(FieldAddDelete, AFieldTheStorageCannotHoldFailsTheRecordAndWritesNothing)
{
    const QString recno = storeFixtures().value(0);
    const QStringList before = storedFields(recno);
    const bool wide = std::get<1>(GetParam());
    const short status = EditStoredRecord(recno, { QStringLiteral("200") }, { QStringLiteral("5001 $aK\u00f6ln") });
    if (wide) {
        EXPECT_EQ(status, 0) << "wide storage holds every character";
        EXPECT_EQ(storedFields(recno).last(), QStringLiteral("500|1 ") + SF + QStringLiteral("aK\u00f6ln"));
    } else {
        EXPECT_EQ(status, -1) << "GBK has no \u00f6";
        EXPECT_EQ(storedFields(recno), before) << "not even the delete is stored";
        EXPECT_FALSE(reports.isEmpty());
    }
}

TEST_P(FieldAddDelete, ARunThroughTheWindowEditsTheRangeAndNamesTheBrokenRecord)
{
    const QStringList numbers = storeFixtures();
    breakStoredText(numbers[2]);
    const QStringList brokenData
        = rows(QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no = '%1'").arg(numbers[2]));
    const QStringList untouched = storedFields(numbers[0]);

    frmRebuiltMarc w;
    w.show();
    typeIntoNextDialog({ QStringLiteral("200"), QStringLiteral("1 "), QStringLiteral("$aNew title") });
    QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
    typeIntoNextDialog({ QStringLiteral("999") });
    QTest::keyClick(w.lstMarcFieldDel, Qt::Key_Insert);
    typeIntoNextDialog({ QStringLiteral("200") });
    QTest::keyClick(w.lstMarcFieldDel, Qt::Key_Insert);
    ASSERT_EQ(
        frmRebuiltMarc::Entries(w.lstMarcFieldDel), (QStringList { QStringLiteral("999"), QStringLiteral("200") }));
    w.lstMarcFieldDel->setCurrentRow(0);
    QTest::keyClick(w.lstMarcFieldDel, Qt::Key_Delete);
    EXPECT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldDel), QStringList { QStringLiteral("200") });
    EXPECT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldAdd), QStringList { QStringLiteral("2001 $aNew title") });

    QTest::mouseClick(w.optArea[1], Qt::LeftButton);
    w.txtStart->setText(QStringLiteral("2"));
    w.txtEnd->setText(QStringLiteral("4"));
    messages->answer(PromptAnswer::Ok); // QBM009
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);

    EXPECT_EQ(w.txtStart->text(), numbers[1]) << "the bounds are padded before the selection";
    EXPECT_EQ(storedFields(numbers[0]), untouched) << "outside the range";
    for (const QString& recno : { numbers[1], numbers[3] }) {
        const QStringList fields = storedFields(recno);
        EXPECT_EQ(fields.filter(QRegularExpression(QStringLiteral("^200\\|"))),
            QStringList { QStringLiteral("200|1 ") + SF + QStringLiteral("aNew title") })
            << recno.toStdString();
        EXPECT_EQ(fields.last().left(4), QStringLiteral("200|"));
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM marc_data WHERE marc_rec_no = '%1'").arg(numbers[2])), brokenData);
    ASSERT_EQ(messages->codes(), (QStringList { QStringLiteral("QBM009"), QStringLiteral("EBM010") }));
    EXPECT_TRUE(messages->last().text.contains(numbers[2]));
    EXPECT_TRUE(logText().contains(QStringLiteral("MARC字段增删：记录") + numbers[2])) << logText().toStdString();
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.cmdStart->isEnabled() && w.cmdExit->isEnabled());
}

// The field to add typed into the window's dialog with each box left empty in turn: indicators left empty
// are blanks in every record of the run; a tag, or a data field's content, that cannot make a field is
// refused in the dialog, under its box, and never reaches the list.
TEST_P(FieldAddDelete, AFieldTypedWithABoxLeftEmptyIsStoredWithBlankIndicatorsOrRefusedInTheDialog)
{
    const QStringList numbers = storeFixtures();
    frmRebuiltMarc w;
    w.show();
    struct Case
    {
        QStringList typed; // tag, indicators, content
        int refusedBox; // -1: taken
    } cases[] = {
        { { "", "1 ", "$aX" }, 0 },
        { { "$aX", "", "" }, 0 },
        { { "90", "", "$aX" }, 0 },
        { { "905", "$a", "TEST" }, 1 },
        { { "905", "1", "" }, 2 },
        { { "905", "", "TEST" }, 2 },
        { { "005", "1", "2024" }, 1 },
        { { "905", "", "$aTEST" }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.join(u'|').toStdString());
        int refused = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<frmRebuiltMarcAddField*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < 3; ++i)
                QTest::keyClicks(dialog->txtField[i], c.typed[i]);
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
            if (!dialog->isVisible())
                return;
            for (int i = 0; i < 3; ++i)
                if (!BoxWord(dialog->txtField[i]).isEmpty())
                    refused = i;
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        });
        QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
        EXPECT_EQ(refused, c.refusedBox);
    }
    ASSERT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldAdd), QStringList { QStringLiteral("905  $aTEST") });

    QTest::mouseClick(w.optArea[1], Qt::LeftButton);
    w.txtStart->setText(QStringLiteral("2"));
    w.txtEnd->setText(QStringLiteral("2"));
    messages->answer(PromptAnswer::Ok); // QBM009
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    EXPECT_EQ(storedFields(numbers[1]).last(), QStringLiteral("905|  ") + SF + QStringLiteral("aTEST"))
        << messages->arguments().join(u',').toStdString();
}

TEST_P(FieldAddDelete, WhileItRunsTheWindowRefusesToClose)
{
    const QStringList numbers = storeFixtures();
    frmRebuiltMarc w;
    w.show();
    bool closedDuringRun = true;
    bool buttonsOff = false;
    int calls = 0;
    // After the first record the operator tries the frame's close box and Escape.
    messages->answer(PromptAnswer::Ok);
    QTimer::singleShot(0, &w, [&] {
        ++calls;
        buttonsOff = !w.cmdStart->isEnabled() && !w.cmdExit->isEnabled();
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        closedDuringRun = !w.isVisible();
    });
    w.cmdStart_Click(); // the timer fires in the run's first pass over pending events
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(buttonsOff);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_FALSE(w.isVisible()) << "idle again, it closes";
}

// The server ends the session as the second record is saved: the first keeps its edit, the second
// its stored fields, the run stops there rather than failing every record after it and counts the
// records it did not reach; after the reconnect the next run edits the rest.
TEST_P(FieldAddDelete, ALostConnectionStopsTheRunAndCountsTheRecordsNotReached)
{
    if (database->backend() != TestBackend::Postgres)
        GTEST_SKIP() << "only the server has a session to lose";
    const QStringList numbers = storeFixtures();
    QList<QStringList> before;
    for (const QString& recno : numbers)
        before << storedFields(recno);
    frmRebuiltMarc w;
    w.show();
    typeIntoNextDialog({ QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("$aBatch") });
    QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
    // Each saved record writes its header row twice (the save with its summary, the header codes it keeps
    // as stored): the fourth write is the second record's second.
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("marc"), 3));
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Ok }); // QBM009, the reconnect
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    ASSERT_EQ(messages->arguments().mid(0, 3),
        (QStringList { "QBM009", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    ASSERT_EQ(messages->count(), 4);
    EXPECT_EQ(messages->last().text,
        QStringLiteral(
            "MARC字段增删已停止（与数据库的连接中断），停在记录%1。共%2条记录：已处理1条，出错1条，%3条没有处理。"
            "详细信息已写入日志。")
            .arg(numbers[1])
            .arg(numbers.size())
            .arg(numbers.size() - 2));
    const QString added = QStringLiteral("999|  ") + SF + QStringLiteral("aBatch");
    EXPECT_EQ(storedFields(numbers[0]), QStringList(before[0]) << added);
    for (int i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(storedFields(numbers[i]), before[i]) << numbers[i].toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("MARC字段增删：记录") + numbers[1])) << logText().toStdString();
    EXPECT_TRUE(w.cmdStart->isEnabled() && w.cmdExit->isEnabled());

    // The next run over the whole catalogue asks about the stopped one; Yes passes over the record it did.
    messages->clearShown();
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Yes });
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->arguments().value(0), QStringLiteral("QBM009"));
    EXPECT_TRUE(messages->texts().value(1).contains(QStringLiteral("上次MARC字段增删没有做完")))
        << messages->texts().value(1).toStdString();
    EXPECT_TRUE(messages->texts().value(1).contains(QStringLiteral("已处理1条记录")))
        << messages->texts().value(1).toStdString();
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(storedFields(numbers[i]), QStringList(before[i]) << added) << numbers[i].toStdString();
}

OSTREL_STORE_PARAMS(FieldAddDelete);

// The field add killed, as kill -9 kills it, and run again with the same list.

const QString kBatchEntry = QStringLiteral("999  $aBatch");
const QString kBatchField = QStringLiteral("999|  ") + SF + QStringLiteral("aBatch");

QString fieldLogPath()
{
    return RecordJobAccount::FolderPath() + QStringLiteral("FieldEdit.txt");
}

bool startsWithHead(QByteArrayView bytes, const QString& head)
{
    return bytes.startsWith(gbk::encode(head));
}

// The tool's run over the whole catalogue with the add list kBatchEntry, through its window, Yes to the
// question about an earlier run. With a place (the third argument: "beforeCommit" or "afterCommit", the
// fourth a count) it kills itself there: once the line of that record is on the disk (named in its
// slice) and before its commit, or once its commit came and its end is being logged; otherwise the test
// kills it.
OSTREL_CHILD_JOB(FieldAddTillKilled)
{
    if (!connectChild(arguments))
        return 1;
    ScriptedMessages messages;
    messages.answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    const QString place = arguments.value(2);
    const int at = arguments.value(3).toInt();
    int working = 0;
    int ended = 0;
    const QString log = fieldLogPath();
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        if (step.path != log)
            return;
        if (step.kind == WholeFileStep::Write && startsWithHead(step.bytes, QStringLiteral("处理 记录号")))
            ++working;
        else if (step.kind == WholeFileStep::Sync && place == QStringLiteral("beforeCommit") && at == 1 && working > 0)
            std::raise(SIGKILL); // the first record's line on the disk, no commit yet
        else if (step.kind == WholeFileStep::Write && startsWithHead(step.bytes, QStringLiteral("已处理 记录号"))) {
            ++ended;
            // The record before it committed: the one at `at` is named and not yet committed.
            if (place == QStringLiteral("beforeCommit") && ended == at - 1 && working >= at)
                std::raise(SIGKILL);
            if (place == QStringLiteral("afterCommit") && ended == at)
                std::raise(SIGKILL);
        }
    });
    frmRebuiltMarc w;
    w.lstMarcFieldAdd->addItem(kBatchEntry);
    w.cmdStart_Click();
    return 0;
}

class FieldAddAfterKills : public FieldAddDelete
{
protected:
    void SetUp() override
    {
        FieldAddDelete::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const MarcRecord record = fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C"));
        for (int i = 0; i < kRecords; ++i)
            numbers << store(record);
        ASSERT_EQ(storedFields(numbers[0]).count(kBatchField), 0);
        // One record holds the field before any run: it gets it once more, as every other record does.
        ASSERT_EQ(EditStoredRecord(numbers[kHeld], {}, { kBatchEntry }), 0);
        baseline = heldCounts();
        ASSERT_EQ(baseline.value(kHeld), 1);
    }

    // The records that hold the field, the one that held it before the run not counted.
    static int committedRecords()
    {
        return count(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM marc_data WHERE marc01 LIKE '%aBatch%'"))
            - 1;
    }

    // The run in a program of its own, killed by the test once `more` records more are committed: in the
    // midst of a slice, whose records the log named together.
    void killRunAfter(int more)
    {
        const int before = committedRecords();
        ChildProgram run(QStringLiteral("FieldAddTillKilled"),
            { database->folder().path(), RecordJobAccount::FolderPath(), QStringLiteral("-"), QStringLiteral("0") });
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (committedRecords() < before + more && !deadline.hasExpired())
            QThread::msleep(1);
        run.kill();
        ASSERT_FALSE(deadline.hasExpired()) << run.errors().toStdString();
    }

    // The run in a program of its own that kills itself at the place given.
    void runKilledAt(const QString& place, int at)
    {
        ChildProgram run(QStringLiteral("FieldAddTillKilled"),
            { database->folder().path(), RecordJobAccount::FolderPath(), place, QString::number(at) });
        EXPECT_FALSE(run.finish(300000)) << "killed at its place: " << run.errors().toStdString();
    }

    // The tool's run through its window: the add list typed into its dialog, Start clicked, QBM009
    // confirmed and the question about an earlier run answered (none asked for with 0). The boxes shown.
    // typed: the field added (tag, indicators, text), the batch field by default.
    QStringList runAnswering(short answer,
        const QStringList& typed = { QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("$aBatch") })
    {
        frmRebuiltMarc w;
        w.show();
        typeIntoNextDialog(typed);
        QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
        EXPECT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldAdd), QStringList { typed.join(QString()) });
        messages->clearShown();
        messages->answer(PromptAnswer::Ok);
        if (answer != 0)
            messages->answer(answer);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(messages->pendingAnswers(), 0) << "every box scripted was shown";
        return messages->texts();
    }

    static bool asksAboutEarlierRun(const QStringList& texts)
    {
        return texts.join(u'\n').contains(QStringLiteral("上次MARC字段增删没有做完"));
    }

    // How often each record holds the batch field, by record.
    QList<int> heldCounts() const
    {
        QList<int> counts;
        for (const QString& recno : numbers)
            counts << int(storedFields(recno).count(kBatchField));
        return counts;
    }

    // How often each record got the batch field since the test began.
    QList<int> gained() const
    {
        QList<int> counts = heldCounts();
        for (int i = 0; i < counts.size(); ++i)
            counts[i] -= baseline.value(i);
        return counts;
    }

    // Every record as the test began: no batch field, but the one that held it.
    void resetFields()
    {
        for (const QString& recno : numbers)
            ASSERT_EQ(EditStoredRecord(recno, { QStringLiteral("999") }, {}), 0);
        ASSERT_EQ(EditStoredRecord(numbers[kHeld], {}, { kBatchEntry }), 0);
        ASSERT_EQ(heldCounts(), baseline);
    }

    static std::string logText()
    {
        std::string all;
        const QDir tmp(RecordJobAccount::FolderPath());
        for (const QString& name : tmp.entryList({ QStringLiteral("FieldEdit*") }, QDir::Files)) {
            QFile f(tmp.filePath(name));
            all += "== " + name.toStdString() + "\n";
            if (f.open(QIODevice::ReadOnly))
                all += gbk::decode(f.readAll()).toStdString();
        }
        return all;
    }

    // A cataloguer's save of the record: a 300 added.
    static void cataloguersSave(const QString& recno)
    {
        MarcRecord record = load(0, recno);
        ASSERT_EQ(AddMarcField(record,
                      MarcField { FixedText<3>(QStringLiteral("300")), QStringLiteral("  "),
                          SF + QStringLiteral("a编目员加的") }),
            0);
        ASSERT_EQ(SaveMarc(record, 0), 0) << gErrDesc.toStdString();
    }

    // Two slices; the record that holds the field before the run in the first.
    static constexpr int kRecords = RecordJobAccount::kSliceRecords + 26;
    static constexpr int kHeld = 20;
    QStringList numbers;
    QList<int> baseline;
};

// Killed twice at random moments, a cataloguer's save between, then run to its end: every record holds
// the field once, the cataloguer's change kept, and no killed run's log is left to ask about.
TEST_P(FieldAddAfterKills, KilledTwiceAtRandomThenRunAgainEveryRecordHoldsTheFieldOnce)
{
    const int first = 1 + QRandomGenerator::global()->bounded(kRecords / 2);
    const int second = 1 + QRandomGenerator::global()->bounded(kRecords / 4);
    SCOPED_TRACE(QStringLiteral("killed after %1, then %2 more").arg(first).arg(second).toStdString());
    killRunAfter(first);
    if (HasFatalFailure())
        return;
    killRunAfter(second);
    if (HasFatalFailure())
        return;
    const QList<int> afterKills = gained();
    ASSERT_LT(afterKills.count(1), kRecords) << "killed before the end";
    ASSERT_EQ(afterKills.count(2), 0) << logText();
    cataloguersSave(numbers[0]); // done by the first run
    const QString lastTouched = numbers[afterKills.lastIndexOf(1) + 1 < kRecords ? afterKills.lastIndexOf(1) + 1 : 0];
    cataloguersSave(lastTouched); // the one in hand at the kill, or the next

    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
    for (const QString& recno : { numbers[0], lastTouched })
        EXPECT_EQ(storedFields(recno).filter(QStringLiteral("编目员加的")).size(), 1) << recno.toStdString();
    EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty())
        << logText();
}

// Killed on each side of a record's commit, in the midst of the slice that named it: its line on the
// disk and the commit not yet come, or the commit come and its end not yet logged; a cataloguer's save of
// that record between. The run's mark tells which, whatever the record holds now: the next run gives every
// record the field once, the one that held it before the run included, and keeps the cataloguer's change.
TEST_P(FieldAddAfterKills, KilledOnEachSideOfARecordsCommitTheRunsMarkTellsWhetherItCame)
{
    constexpr int kAt = 7;
    // Before the record that held the field, and after it (taken as done by the mark alone).
    for (const int at : { kAt, kHeld + 5 })
        for (const QString& place : { QStringLiteral("beforeCommit"), QStringLiteral("afterCommit") }) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(place).arg(at).toStdString());
            runKilledAt(place, at);
            const QList<int> afterKill = gained();
            const QString inHand = numbers[at - 1];
            const int committed = place == QStringLiteral("beforeCommit") ? at - 1 : at;
            ASSERT_EQ(afterKill.count(1), committed) << logText();
            if (place == QStringLiteral("afterCommit")) {
                // The kill came once the commit had; as one a moment sooner leaves it, its end not logged.
                QFile log(fieldLogPath());
                ASSERT_TRUE(log.open(QIODevice::ReadWrite));
                QByteArray bytes = log.readAll();
                const qsizetype last = bytes.lastIndexOf(gbk::encode(QStringLiteral("已处理 记录号")));
                ASSERT_GT(last, 0);
                ASSERT_TRUE(log.resize(last));
            }
            cataloguersSave(inHand);
            const QStringList saved = storedFields(inHand).filter(QStringLiteral("编目员加的"));

            const QStringList texts = runAnswering(PromptAnswer::Yes);
            ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("已处理%1条记录").arg(committed)))
                << texts.join(u'\n').toStdString();
            EXPECT_FALSE(texts.join(u'\n').contains(QStringLiteral("另有")))
                << "the mark settles every record: " << texts.join(u'\n').toStdString();
            EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
            EXPECT_EQ(storedFields(inHand).filter(QStringLiteral("编目员加的")), saved);
            EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty());
            EXPECT_EQ(count("SELECT count(*) FROM job_run_mark"), 0) << "the runs' marks go with their logs";

            resetFields();
            if (HasFatalFailure())
                return;
        }
}

// A log written before runs kept marks names the record in hand alone, without an end: it is settled as
// it was then, by the field the record holds.
TEST_P(FieldAddAfterKills, ALogWrittenWithoutMarksIsSettledByTheFieldTheRecordHolds)
{
    constexpr int kAt = 7;
    runKilledAt(QStringLiteral("afterCommit"), kAt);
    ASSERT_EQ(gained().count(1), kAt);
    {
        // As that program left it: no mark's line, and the record in hand the last one named, its end not
        // logged.
        QFile log(fieldLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        QByteArray old;
        int named = 0;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.isEmpty() || startsWithHead(line, QStringLiteral("提交标记")))
                continue;
            if (startsWithHead(line, QStringLiteral("处理 记录号")) && ++named > kAt)
                continue;
            if (startsWithHead(line, QStringLiteral("已处理 记录号")) && line.contains(numbers[kAt - 1].toLatin1()))
                continue;
            old += line + '\n';
        }
        log.close();
        ASSERT_EQ(named, 1 + RecordJobAccount::kSliceRecords) << "the first record alone, then the first slice named";
        ASSERT_TRUE(WriteWholeFile(fieldLogPath(), old)) << "as the old program wrote it";
    }
    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("已处理%1条记录，另有1条在中断时正在处理").arg(kAt - 1)))
        << texts.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
}

// Killed once the first record's line is on the disk and before its commit, the record holding the field
// before the run: the account names it, the database holds no mark of the run, and what the record holds
// tells nothing. The line says it held the field before: the next run gives it the field once more, as
// every other record; the killed run changed nothing, and nothing is asked of it.
TEST_P(FieldAddAfterKills, AFirstRecordThatHeldTheChangeBeforeIsChangedAgainAfterACutBeforeTheRunsFirstCommit)
{
    ASSERT_EQ(EditStoredRecord(numbers[0], {}, { kBatchEntry }), 0);
    baseline = heldCounts();
    runKilledAt(QStringLiteral("beforeCommit"), 1);
    ASSERT_EQ(gained(), QList<int>(kRecords, 0)) << logText();
    ASSERT_EQ(count("SELECT count(*) FROM job_run_mark"), 0) << "no commit of the run, no mark";
    ASSERT_TRUE(logText().find("处理 记录号" + numbers[0].toStdString()) != std::string::npos) << logText();
    const QStringList texts = runAnswering(0);
    EXPECT_FALSE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
    EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty())
        << logText();
}

// A killed run's account, once a later run has gone on after it, says of each record it named whether it
// was changed: the records named ahead of their commits are said not changed in it, none left "in hand".
TEST_P(FieldAddAfterKills, AKeptAccountSaysWhichRecordsItsRunChangedOnceTakenOver)
{
    constexpr int kAt = 7;
    runKilledAt(QStringLiteral("beforeCommit"), kAt);
    ASSERT_EQ(gained().count(1), kAt - 1);
    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
    const QDir tmp(RecordJobAccount::FolderPath());
    const QStringList kept = tmp.entryList({ QStringLiteral("FieldEdit.unfinished-*.txt") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << logText();
    QFile log(tmp.filePath(kept.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Read as the log alone tells it, without the run's mark (gone with the take-over).
    const EarlierRecordJob said = ParseRecordJobLog(log.readAll());
    QSet<QString> changed(numbers.begin(), numbers.begin() + (kAt - 1));
    EXPECT_EQ(said.done, changed) << logText();
    EXPECT_TRUE(said.unsettled.isEmpty()) << said.unsettled.size() << " records left in hand: " << logText();
}

// A killed run whose mark was deleted from the database before the next run (a cleanup of job_run_mark):
// its log still names records, and the next run never reads it as a run that changed nothing. It says so,
// looks at what each record holds, and no record gets the field twice.
TEST_P(FieldAddAfterKills, AnAccountWhoseRunsMarkIsGoneIsSettledByTheRecordsNeverAsNothingDone)
{
    constexpr int kAt = 7;
    runKilledAt(QStringLiteral("afterCommit"), kAt);
    ASSERT_EQ(gained().count(1), kAt);
    ASSERT_EQ(LIB_DB_ExecuteAlone(QStringLiteral("DELETE FROM job_run_mark")), 0);
    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("提交标记不见了"))) << texts.join(u'\n').toStdString();
    QList<int> expected(kRecords, 1);
    expected[kHeld] = 0; // held the field before the run: what it holds tells nothing else
    EXPECT_EQ(gained(), expected) << logText();
}

// A killed run of another change is no account of this one: nothing of it is passed over, and no
// question is asked about it.
TEST_P(FieldAddAfterKills, AKilledRunOfAnotherChangeIsNoAccountOfThisOne)
{
    runKilledAt(QStringLiteral("afterCommit"), 7);
    const QStringList texts
        = runAnswering(0, { QStringLiteral("998"), QStringLiteral("  "), QStringLiteral("$aOther") });
    EXPECT_FALSE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    const QString other = QStringLiteral("998|  ") + SF + QStringLiteral("aOther");
    for (const QString& recno : numbers)
        EXPECT_EQ(storedFields(recno).count(other), 1) << recno.toStdString() << logText();
}

// The answer to a record's COMMIT lost with the connection, the server having committed (a relay between
// the program and the server keeps it from the program): the account says the record's outcome is
// unknown, never that it was not changed, and the next run, answering Yes, settles it by the run's mark:
// every record gets the field once.
TEST_P(FieldAddAfterKills, ACommitWhoseAnswerWasLostIsOfUnknownOutcomeAndTheFieldIsAddedOnce)
{
    const std::unique_ptr<CommitAnswerRelay> relay = connectThroughRelay();
    if (!relay)
        return;
    messages->answerUnscriptedWith(
        [](const MessagePrompt& box) { return box.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok; });
    relay->dropCommitAnswer(6); // the run's mark is committed first, then each record
    const QStringList texts = runAnswering(0);
    ASSERT_EQ(relay->answersDropped(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("1条是否已处理不明"))) << texts.join(u'\n').toStdString();
    const std::string account = logText();
    EXPECT_NE(account.find("是否改动不明"), std::string::npos) << account;
    EXPECT_EQ(account.find("出错，已回滚"), std::string::npos) << account;
    const QList<int> afterCut = gained();
    EXPECT_EQ(afterCut.count(2), 0);
    ASSERT_LT(afterCut.count(1), kRecords);

    const QStringList again = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(again)) << again.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
}

// A power cut keeps of the log what was on the disk at its last wait (or more), and of the database the
// commits up to some moment no later: at every step of a run, the records the log names up to the run's
// mark of that moment are those the database holds done, none more, none fewer; a record another
// workstation deleted while it was named ahead (rolled back) is never among them.
TEST_P(FieldAddAfterKills, APowerCutLeavesALogWhoseMarkNamesExactlyTheCommittedRecords)
{
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.ok()) << other.lastError().toStdString();
    constexpr int kGone = 30;
    struct Moment
    {
        QSet<QString> committed;
        QString mark; // "" while the run has none
        QByteArray synced, written; // the log at its last wait, and as written
    };
    QList<Moment> moments;
    QByteArray synced;
    QString run;
    bool deleted = false;
    const QString log = fieldLogPath();
    const auto snapshot = [&] {
        Moment m;
        db::RowSet found;
        EXPECT_TRUE(other.connection().query(
            QStringLiteral("SELECT DISTINCT marc_rec_no FROM marc_data WHERE marc01 LIKE '%aBatch%'"), found));
        for (const auto& row : found.rows)
            if (row.value(0).toString() != numbers[kHeld])
                m.committed.insert(row.value(0).toString());
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            m.written = f.readAll();
        if (run.isEmpty())
            ParseRecordJobLog(m.written, nullptr, &run);
        db::RowSet mark;
        EXPECT_TRUE(other.connection().query(
            QStringLiteral("SELECT last_key FROM job_run_mark WHERE run_id = ?"), mark, { run }));
        if (!mark.rows.isEmpty())
            m.mark = mark.rows[0].value(0).toString();
        m.synced = synced;
        moments << m;
    };
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        if (step.path != log)
            return;
        if (step.kind == WholeFileStep::Sync) {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly))
                synced = f.readAll();
            if (!deleted && synced.contains(gbk::encode(QStringLiteral("处理 记录号") + numbers[kGone]))) {
                // Named in the first slice (the first record is named alone, in its transaction, before),
                // then gone before its turn.
                deleted = true;
                const QString target = numbers[kGone];
                EXPECT_TRUE(other.run({ QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no = '%1'").arg(target),
                    QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1'").arg(target),
                    QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(target) }))
                    << other.lastError().toStdString();
            }
        }
        snapshot();
    });
    runAnswering(0);
    WatchWholeFileSteps({});
    ASSERT_FALSE(run.isEmpty());
    ASSERT_TRUE(deleted);
    ASSERT_GT(moments.size(), kRecords);
    // The run's end took its mark away: the moments before stand for a cut.
    while (!moments.isEmpty() && moments.last().mark.isEmpty() && !moments.last().committed.isEmpty())
        moments.removeLast();
    EXPECT_EQ(moments.last().committed.size(), kRecords - 2) << "all but the deleted and the held one";
    // Each log a cut can leave, with the last moment it stands for, and each state of the database with
    // the first: a cut pairs a state of the database with a log of that moment or later.
    QHash<QByteArray, int> logs;
    QList<int> states; // the first moment of each state of the database
    for (int i = 0; i < moments.size(); ++i) {
        logs[moments[i].synced] = i;
        logs[moments[i].written] = i;
        if (i == 0 || moments[i].mark != moments[i - 1].mark || moments[i].committed != moments[i - 1].committed)
            states << i;
    }
    ASSERT_GT(states.size(), kRecords / 2);
    for (const int db : std::as_const(states)) {
        const QString& mark = moments[db].mark;
        for (auto log = logs.cbegin(); log != logs.cend(); ++log) {
            if (log.value() < db)
                continue;
            SCOPED_TRACE(
                QStringLiteral("database at moment %1, log of moment %2").arg(db).arg(log.value()).toStdString());
            QSet<QString> done = ParseRecordJobLog(log.key(), nullptr, nullptr, &mark).done;
            done.remove(numbers[kHeld]);
            EXPECT_EQ(done, moments[db].committed) << mark.toStdString();
            if (HasFailure())
                return;
        }
    }
}

// Cancel runs nothing and the question comes back; No does every record again, the records the killed run
// did a second time as the question says, and takes the killed run's log over.
TEST_P(FieldAddAfterKills, CancelRunsNothingAndNoDoesEveryRecordAgain)
{
    constexpr int kDone = 5;
    runKilledAt(QStringLiteral("afterCommit"), kDone + 1); // the kill comes as the sixth record's end is logged
    QList<int> expected = heldCounts();
    ASSERT_EQ(gained().count(1), kDone + 1);

    QStringList texts = runAnswering(PromptAnswer::Cancel);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("已处理%1条记录").arg(kDone + 1)))
        << texts.join(u'\n').toStdString();
    EXPECT_EQ(heldCounts(), expected) << "Cancel changes nothing";

    texts = runAnswering(PromptAnswer::No);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << "the question comes back after Cancel";
    for (int& n : expected)
        ++n;
    EXPECT_EQ(heldCounts(), expected);
    EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty())
        << logText();
}

// The run after a killed one reads its records a few at a time, across its slices' edges: it counts only
// the records left, passes over those the killed run did, and gives every record the field once.
TEST_P(FieldAddAfterKills, GoingOnAfterAKillAcrossPagesCountsAndDoesOnlyTheRecordsLeft)
{
    constexpr int kDone = 5;
    runKilledAt(QStringLiteral("afterCommit"), kDone + 1);
    ASSERT_EQ(gained().count(1), kDone + 1);
    SetJobPageRows(7);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts.size(), 2) << "no stop and no failure: " << texts.join(u'\n').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1)) << logText();
    EXPECT_FALSE(MarcToolsTest::logText().contains(QStringLiteral("开始时统计")))
        << "the count was the records left: " << MarcToolsTest::logText().toStdString();
    EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty())
        << logText();
}

// Each record's line is on the disk before its commit, named in a slice of records with one wait for the
// disk once the run's first commit, its mark with it, has come back (the first record named alone), and
// its end is logged after it: another workstation sees the field only once the record's line is
// there, and always by its end, with the run's mark naming the record.
TEST_P(FieldAddAfterKills, EachRecordsLineIsOnTheDiskBeforeItsCommitAndItsEndAfterIt)
{
    OtherWorkstation other(*database);
    ASSERT_TRUE(other.ok()) << other.lastError().toStdString();
    const auto committed = [&](const QString& recno) {
        db::RowSet found;
        EXPECT_TRUE(other.connection().query(
            QStringLiteral("SELECT count(*) FROM marc_data WHERE marc_rec_no = ? AND marc01 LIKE '%aBatch%'"), found,
            { recno }))
            << other.lastError().toStdString();
        return !found.rows.isEmpty() && found.rows[0].value(0).toLongLong() > 0;
    };
    const auto marked = [&] {
        db::RowSet found;
        EXPECT_TRUE(other.connection().query(QStringLiteral("SELECT last_key FROM job_run_mark"), found));
        return found.rows.isEmpty() ? QString() : found.rows[0].value(0).toString();
    };
    const QString log = fieldLogPath();
    QStringList named; // since the last wait for the disk
    QStringList seenBeforeCommit;
    QStringList missingAtEnd;
    int lines = 0;
    int syncs = 0;
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        if (step.path != log)
            return;
        const QString text = gbk::decode(step.bytes);
        if (step.kind == WholeFileStep::Write && text.startsWith(QStringLiteral("处理 记录号"))) {
            named << text.mid(6, 10);
            ++lines;
        } else if (step.kind == WholeFileStep::Sync && !named.isEmpty()) {
            ++syncs;
            for (const QString& recno : std::as_const(named))
                if (recno != numbers[kHeld] && committed(recno))
                    seenBeforeCommit << recno;
            named.clear();
        } else if (step.kind == WholeFileStep::Write && text.startsWith(QStringLiteral("已处理 记录号"))) {
            const QString recno = text.mid(7, 10);
            if (!committed(recno) || !marked().endsWith(u' ' + recno))
                missingAtEnd << recno;
        }
    });
    EXPECT_FALSE(asksAboutEarlierRun(runAnswering(0)));
    WatchWholeFileSteps({});
    EXPECT_EQ(lines, kRecords);
    EXPECT_EQ(syncs, 3) << "one wait for the disk for the first record, named alone, then one a slice";
    EXPECT_TRUE(seenBeforeCommit.isEmpty()) << seenBeforeCommit.join(u' ').toStdString();
    EXPECT_TRUE(missingAtEnd.isEmpty()) << missingAtEnd.join(u' ').toStdString();
    EXPECT_EQ(gained(), QList<int>(kRecords, 1));
    EXPECT_EQ(count("SELECT count(*) FROM job_run_mark"), 0) << "the mark goes with the run's end";
}

OSTREL_STORE_PARAMS(FieldAddAfterKills);

} // namespace
