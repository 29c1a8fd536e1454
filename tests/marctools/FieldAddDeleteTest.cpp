// The field add and delete tool: the edit of one stored record as a table, and one run through the
// window's real lists, dialogs and buttons.
#include "MarcToolsFixture.h"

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
#include "platform/widgets/LibText.h"
#include "support/ChildJobs.h"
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
// fourth a count) it kills itself there: once the line of that record is on the disk and before its
// commit, or once its commit came and its end is being logged; otherwise the test kills it.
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
        else if (step.kind == WholeFileStep::Sync && place == QStringLiteral("beforeCommit") && working == at)
            std::raise(SIGKILL);
        else if (step.kind == WholeFileStep::Write && startsWithHead(step.bytes, QStringLiteral("已处理 记录号"))
            && place == QStringLiteral("afterCommit") && ++ended == at)
            std::raise(SIGKILL);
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
    }

    // The lines that begin with head in the job's logs in TMP, kept ones included.
    static int logLines(const QString& head)
    {
        int n = 0;
        const QDir tmp(RecordJobAccount::FolderPath());
        for (const QString& name : tmp.entryList({ QStringLiteral("FieldEdit*.txt") }, QDir::Files)) {
            QFile f(tmp.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                n += int(f.readAll().count("\n" + gbk::encode(head)));
        }
        return n;
    }

    // The run in a program of its own, killed by the test once the log names `more` records more.
    void killRunAfter(int more)
    {
        const int before = logLines(QStringLiteral("处理 记录号"));
        ChildProgram run(QStringLiteral("FieldAddTillKilled"),
            { database->folder().path(), RecordJobAccount::FolderPath(), QStringLiteral("-"), QStringLiteral("0") });
        QDeadlineTimer deadline(300000); // a guard against a hang: a loaded machine starts the child slowly
        while (logLines(QStringLiteral("处理 记录号")) < before + more && !deadline.hasExpired())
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
    QStringList runAnswering(short answer)
    {
        frmRebuiltMarc w;
        w.show();
        typeIntoNextDialog({ QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("$aBatch") });
        QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
        EXPECT_EQ(frmRebuiltMarc::Entries(w.lstMarcFieldAdd), QStringList { kBatchEntry });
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

    static constexpr int kRecords = 40;
    QStringList numbers;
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
    const QList<int> afterKills = heldCounts();
    ASSERT_LT(afterKills.count(1), kRecords) << "killed before the end";
    ASSERT_EQ(afterKills.count(2), 0) << logText();
    cataloguersSave(numbers[0]); // done by the first run
    const QString lastTouched = numbers[afterKills.lastIndexOf(1) + 1 < kRecords ? afterKills.lastIndexOf(1) + 1 : 0];
    cataloguersSave(lastTouched); // the one in hand at the kill, or the next

    const QStringList texts = runAnswering(PromptAnswer::Yes);
    ASSERT_TRUE(asksAboutEarlierRun(texts)) << texts.join(u'\n').toStdString();
    EXPECT_EQ(heldCounts(), QList<int>(kRecords, 1)) << logText();
    for (const QString& recno : { numbers[0], lastTouched })
        EXPECT_EQ(storedFields(recno).filter(QStringLiteral("编目员加的")).size(), 1) << recno.toStdString();
    EXPECT_TRUE(JobLog::Unfinished(RecordJobAccount::FolderPath(), { QStringLiteral("FieldEdit*") }).isEmpty())
        << logText();
}

// Killed on each side of a record's commit: its line on the disk and the commit not yet come, or the
// commit come and its end not yet logged; a cataloguer's save of that record between. The next run
// settles it by the field it finds, and gives every record the field once.
TEST_P(FieldAddAfterKills, KilledOnEachSideOfARecordsCommitTheRecordIsSettledByTheFieldItHolds)
{
    constexpr int kAt = 7;
    for (const QString& place : { QStringLiteral("beforeCommit"), QStringLiteral("afterCommit") }) {
        SCOPED_TRACE(place.toStdString());
        runKilledAt(place, kAt);
        const QList<int> afterKill = heldCounts();
        const QString inHand = numbers[kAt - 1];
        if (place == QStringLiteral("beforeCommit")) {
            EXPECT_EQ(afterKill.count(1), kAt - 1) << "the record in hand not committed";
        } else {
            EXPECT_EQ(afterKill.count(1), kAt) << "the record in hand committed";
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
        EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("另有1条在中断时正在处理")))
            << texts.join(u'\n').toStdString();
        EXPECT_EQ(heldCounts(), QList<int>(kRecords, 1)) << logText();
        EXPECT_EQ(storedFields(inHand).filter(QStringLiteral("编目员加的")), saved);

        // Back to no field for the other place.
        for (const QString& recno : numbers)
            ASSERT_EQ(EditStoredRecord(recno, { QStringLiteral("999") }, {}), 0);
    }
}

// Cancel runs nothing and the question comes back; No does every record again, the records the killed run
// did a second time as the question says, and takes the killed run's log over.
TEST_P(FieldAddAfterKills, CancelRunsNothingAndNoDoesEveryRecordAgain)
{
    constexpr int kDone = 5;
    runKilledAt(QStringLiteral("afterCommit"), kDone + 1); // the kill comes as the sixth record's end is logged
    QList<int> expected = heldCounts();
    ASSERT_EQ(expected.count(1), kDone + 1);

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

// Each record's line is on the disk before its commit, and its end is logged after it: another
// workstation sees the field only once the record's line is there, and always by its end.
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
    const QString log = fieldLogPath();
    QString inHand;
    QStringList seenBeforeCommit;
    QStringList missingAtEnd;
    int lines = 0;
    WatchWholeFileSteps([&](const WholeFileStep& step) {
        if (step.path != log)
            return;
        const QString text = gbk::decode(step.bytes);
        if (step.kind == WholeFileStep::Write && text.startsWith(QStringLiteral("处理 记录号"))) {
            inHand = text.mid(6, 10);
            ++lines;
        } else if (step.kind == WholeFileStep::Sync && !inHand.isEmpty()) {
            if (committed(inHand))
                seenBeforeCommit << inHand;
            inHand.clear();
        } else if (step.kind == WholeFileStep::Write && text.startsWith(QStringLiteral("已处理 记录号"))) {
            if (!committed(text.mid(7, 10)))
                missingAtEnd << text.mid(7, 10);
        }
    });
    EXPECT_FALSE(asksAboutEarlierRun(runAnswering(0)));
    WatchWholeFileSteps({});
    EXPECT_EQ(lines, kRecords);
    EXPECT_TRUE(seenBeforeCommit.isEmpty()) << seenBeforeCommit.join(u' ').toStdString();
    EXPECT_TRUE(missingAtEnd.isEmpty()) << missingAtEnd.join(u' ').toStdString();
    EXPECT_EQ(heldCounts(), QList<int>(kRecords, 1));
}

OSTREL_STORE_PARAMS(FieldAddAfterKills);

} // namespace
