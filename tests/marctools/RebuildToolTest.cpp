// The index rebuild tool over stored records: all, a range, nothing; a changed index group; a broken
// record among good ones; parameters that do not load.
#include "MarcToolsFixture.h"

#include "core/JobPages.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/RecordBatches.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "platform/widgets/LibText.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

class RebuildTool : public MarcToolsTest
{
protected:
    static QString summaryOf(const QString& recno)
    {
        return rows(QStringLiteral("SELECT m_call_no, m_title, m_author, m_publisher, m_pub_year, m_isbn FROM marc "
                                   "WHERE marc_rec_no = '%1'")
                        .arg(recno))
            .value(0);
    }
    static void dropIndexRows()
    {
        execute(QStringLiteral("DELETE FROM marc_idx"));
        execute(QStringLiteral("DELETE FROM au_marc_idx"));
    }
    void start(frmRebuiltMarcIDX& w)
    {
        messages->answer(PromptAnswer::Ok); // QBM005
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    }
    static void chooseRange(frmRebuiltMarcIDX& w, const QString& from, const QString& to)
    {
        QTest::mouseClick(w.optArea[1], Qt::LeftButton);
        w.txtStart->setText(from);
        w.txtEnd->setText(to);
    }
};

TEST_P(RebuildTool, AChangedGroupIsWrittenAsAFreshSaveWritesIt)
{
    const QStringList numbers = storeFixtures();
    execute(QStringLiteral("UPDATE marc_idx_para SET marc_field = '200a,701a' "
                           "WHERE use_type = 0 AND marc_type_id = 0 AND marc_idx_grp = '01'"));
    execute(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 1, '12', 'notes', 0, '500a,245c')"));
    execute(QStringLiteral("UPDATE marc SET m_title = 'stale'"));
    frmRebuiltMarcIDX w;
    w.show();
    EXPECT_TRUE(w.cmdStart->isEnabled());
    EXPECT_FALSE(w.picLogo->pixmap().isNull()) << "the decoration is drawn";
    start(w);

    EXPECT_EQ(messages->arguments(), QStringList { QStringLiteral("QBM005") });
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    EXPECT_EQ(w.lblCurMarcNum->text(), numbers.last());
    EXPECT_TRUE(w.cmdStart->isEnabled() && w.cmdExit->isEnabled());
    EXPECT_EQ(w.txtStart->text(), QStringLiteral("0000000000"));
    for (const QString& recno : numbers) {
        const QStringList rebuilt = indexRows(0, recno);
        const QString summary = summaryOf(recno);
        EXPECT_NE(summary.section(u'|', 1, 1), QStringLiteral("stale"));
        MarcRecord r = LoadMarc(recno);
        ASSERT_EQ(SaveMarc(r, 0), 0);
        EXPECT_EQ(rebuilt, indexRows(0, recno)) << recno.toStdString();
        EXPECT_EQ(summary, summaryOf(recno)) << recno.toStdString();
    }
    EXPECT_FALSE(indexRows(0, numbers[2]).filter(QRegularExpression(QStringLiteral("^12\\|245c\\|"))).isEmpty());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_P(RebuildTool, ARangeOfOneRecordReindexesItAlone)
{
    const QStringList numbers = storeFixtures();
    dropIndexRows();
    frmRebuiltMarcIDX w;
    chooseRange(w, QStringLiteral("2"), QStringLiteral("2"));
    EXPECT_TRUE(w.txtStart->isEnabled());
    start(w);
    EXPECT_EQ(w.txtStart->text(), numbers[1]);
    EXPECT_EQ(w.txtEnd->text(), numbers[1]);
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM marc_idx")), 1);
    EXPECT_FALSE(indexRows(0, numbers[1]).isEmpty());
    EXPECT_EQ(w.lblCurMarcNum->text(), numbers[1]);
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
}

TEST_P(RebuildTool, TheAuthorityFamilyIsReadByItsOwnLoader)
{
    storeFixtures();
    dropIndexRows();
    frmRebuiltMarcIDX w;
    QTest::mouseClick(w.optMarcType[1], Qt::LeftButton);
    start(w);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc_idx")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT au_marc_rec_no) FROM au_marc_idx")), 2);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_P(RebuildTool, AnEmptySelectionSaysSoAndLeavesTheButtonsOn)
{
    storeFixtures();
    frmRebuiltMarcIDX w;
    chooseRange(w, QStringLiteral("9000000000"), QStringLiteral("9000000001"));
    start(w);
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last().text, QStringLiteral("所选择记录数为零。"));
    EXPECT_EQ(messages->last().title, QStringLiteral("MARC索引重组"));
    EXPECT_EQ(messages->last().icon, PromptIcon::Information);
    EXPECT_TRUE(w.cmdStart->isEnabled() && w.cmdExit->isEnabled());
}

TEST_P(RebuildTool, CancelAtTheQuestionRunsNothing)
{
    const QStringList numbers = storeFixtures();
    dropIndexRows();
    frmRebuiltMarcIDX w;
    messages->answer(PromptAnswer::Cancel);
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc_idx")), 0);
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0000000000"));
}

TEST_P(RebuildTool, ABrokenRecordIsSkippedCountedAndNamedWhileItsNeighboursAreReindexed)
{
    const QStringList numbers = storeFixtures();
    const QStringList brokenRows = indexRows(0, numbers[1]);
    breakStoredText(numbers[1]);
    execute(QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no <> '%1'").arg(numbers[1]));
    frmRebuiltMarcIDX w;
    start(w);

    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last().code, QStringLiteral("EBM010"));
    EXPECT_TRUE(messages->last().text.contains(QStringLiteral("1条记录（%1）").arg(numbers[1])))
        << messages->last().text.toStdString();
    EXPECT_EQ(indexRows(0, numbers[1]), brokenRows) << "the broken record keeps its rows";
    for (const QString& recno : { numbers[0], numbers[2], numbers[3] })
        EXPECT_FALSE(indexRows(0, recno).isEmpty()) << recno.toStdString();
    EXPECT_TRUE(logText().contains(numbers[1])) << logText().toStdString();
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.cmdStart->isEnabled());
    EXPECT_TRUE(reports.isEmpty()) << "the run collects the engine's reports, and gives the reporter back";
}

// The run reads the record numbers a page at a time: a page of one, a selection of exactly two pages,
// one record more than a page, exactly one page and a page larger than the selection each re-index every
// record once, the count ending at 0 and nothing reported.
TEST_P(RebuildTool, EveryRecordIsReindexedHoweverTheSelectionFallsOnItsPages)
{
    const QStringList numbers = storeFixtures();
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    for (const int rows : { 1, 2, 3, 4, 5 }) {
        SCOPED_TRACE(rows);
        SetJobPageRows(rows);
        dropIndexRows();
        messages->clearShown();
        frmRebuiltMarcIDX w;
        start(w);
        EXPECT_EQ(messages->arguments(), QStringList { QStringLiteral("QBM005") });
        for (const QString& recno : numbers)
            EXPECT_FALSE(indexRows(0, recno).isEmpty()) << recno.toStdString();
        EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
        EXPECT_EQ(w.lblCurMarcNum->text(), numbers.last());
    }
}

// Another workstation deletes a record the run has not read yet and adds one past the last it counted:
// the deleted one is not met and is no failure, the run ends as a whole run that says one record left its
// selection; the added one is left for the next run.
TEST_P(RebuildTool, ARecordDeletedAheadOfTheRunIsNotMetAndOneAddedPastItsCountIsLeft)
{
    const QStringList numbers = storeFixtures();
    dropIndexRows();
    SetJobPageRows(2);
    struct DefaultPages
    {
        ~DefaultPages() { SetJobPageRows(0); }
    } restore;
    // A batch a record: the window's events, and the other workstation's change with them, come between
    // the run's records.
    RecordBatches::SetBatchRecords(1);
    struct DefaultBatches
    {
        ~DefaultBatches() { RecordBatches::SetBatchRecords(0); }
    } restoreBatches;
    QString added;
    QTimer elsewhere; // between the run's records, once the first is done
    elsewhere.setInterval(0);
    QObject::connect(&elsewhere, &QTimer::timeout, [&] {
        if (!added.isEmpty() || indexRows(0, numbers[0]).isEmpty())
            return;
        execute(QStringLiteral("DELETE FROM marc_data WHERE marc_rec_no = '%1'").arg(numbers[3]));
        execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no = '%1'").arg(numbers[3]));
        added = store(fixtureRecord("cnmarc.iso", 0, 0, QStringLiteral("C")));
        execute(QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no = '%1'").arg(added));
    });
    elsewhere.start();
    frmRebuiltMarcIDX w;
    start(w);
    elsewhere.stop();
    ASSERT_FALSE(added.isEmpty()) << "the change came during the run";
    EXPECT_EQ(messages->arguments(),
        (QStringList { QStringLiteral("QBM005"),
            QStringLiteral(
                "MARC索引重组已做完。开始时统计4条记录，其中1条在运行中已不在所选范围（被删除或被修改，或已由另一工作站处理），"
                "不算没有处理。") }))
        << "a whole run, no failure, no stop: the record that left is named apart";
    for (const QString& recno : numbers.mid(0, 3))
        EXPECT_FALSE(indexRows(0, recno).isEmpty()) << recno.toStdString();
    EXPECT_TRUE(indexRows(0, added).isEmpty()) << "added past the count: the next run's";
    EXPECT_EQ(w.lblCurMarcNum->text(), numbers[2]);
    EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    EXPECT_TRUE(logText().contains(QStringLiteral("开始时统计4条，其中1条在运行中已不在所选范围")))
        << logText().toStdString();
}

TEST_P(RebuildTool, ParametersThatDoNotLoadKeepStartOff)
{
    const QStringList numbers = storeFixtures();
    const QStringList before = indexRows(0, numbers[0]);
    ASSERT_EQ(database->setUpAsOwner(QStringLiteral("DELETE FROM stopword WHERE stopword_type >= 3")), QString());
    frmRebuiltMarcIDX w;
    EXPECT_EQ(messages->codes(), QStringList { QStringLiteral("EBM012") });
    EXPECT_FALSE(w.cmdStart->isEnabled());
    EXPECT_TRUE(w.cmdExit->isEnabled());
    w.cmdStart_Click();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(indexRows(0, numbers[0]), before);
}

// The server ends the session at the first record's index rows: the record keeps its rows, the run
// stops there rather than failing every record after it and says how many were left; a Start while
// the program has no connection asks again, and once reconnected the run goes through.
TEST_P(RebuildTool, ALostConnectionStopsTheRunAndTheToolWorksAgainAfterTheReconnect)
{
    if (database->backend() != TestBackend::Postgres)
        GTEST_SKIP() << "only the server has a session to lose";
    const QString lost = QStringLiteral("S网络非正常中断，重新连接数据库？");
    const QStringList numbers = storeFixtures();
    execute(QStringLiteral("DELETE FROM marc_idx WHERE marc_rec_no <> '%1'").arg(numbers[0]));
    // A row its terms do not give: the first record's re-index has a row to delete, so the connection
    // goes at its first write to the index.
    execute(QStringLiteral("INSERT INTO marc_idx VALUES ('%1', '99', '999a', 'STALE')").arg(numbers[0]));
    const QStringList firstRows = indexRows(0, numbers[0]);
    ASSERT_FALSE(firstRows.isEmpty());
    ASSERT_TRUE(database->loseProgramConnectionAtWrite(QStringLiteral("marc_idx")));
    frmRebuiltMarcIDX w;
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Cancel });
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    ASSERT_EQ(messages->arguments().mid(0, 2), (QStringList { "QBM005", lost }));
    ASSERT_EQ(messages->count(), 3);
    // Stopped where the connection was lost, the records after it never tried.
    EXPECT_EQ(messages->last().text,
        QStringLiteral(
            "MARC索引重组已停止（与数据库的连接中断），停在记录%1。共%2条记录：已处理0条，出错1条，%3条没有处理。"
            "详细信息已写入日志。")
            .arg(numbers[0])
            .arg(numbers.size())
            .arg(numbers.size() - 1));
    EXPECT_TRUE(w.cmdStart->isEnabled() && w.cmdExit->isEnabled());

    // Without a connection the selection fails and the question comes again; this time it reconnects.
    messages->clearShown();
    messages->answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    EXPECT_EQ(messages->arguments(), (QStringList { "QBM005", lost, "I数据库连接成功！" }));
    EXPECT_EQ(indexRows(0, numbers[0]), firstRows) << "the record lost half-way keeps its rows";

    messages->clearShown();
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    EXPECT_EQ(messages->arguments(), QStringList { "QBM005" });
    for (const QString& recno : numbers)
        EXPECT_FALSE(indexRows(0, recno).isEmpty()) << recno.toStdString();
}

OSTREL_STORE_PARAMS(RebuildTool);

} // namespace
