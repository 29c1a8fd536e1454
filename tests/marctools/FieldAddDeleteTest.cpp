// The field add and delete tool: the edit of one stored record as a table, and one run through the
// window's real lists, dialogs and buttons.
#include "MarcToolsFixture.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/FieldInputDialogs.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/widgets/LibText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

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

    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.optArea[1], Qt::LeftButton);
    w.txtStart->setText(numbers[1]);
    w.txtEnd->setText(numbers.last());
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    EXPECT_EQ(messages->arguments(), QStringList { "QBM009" });
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(storedFields(numbers[i]), QStringList(before[i]) << added) << numbers[i].toStdString();
}

OSTREL_STORE_PARAMS(FieldAddDelete);

} // namespace
