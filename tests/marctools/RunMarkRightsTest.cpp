// The MARC jobs that mark their runs in the database, as a workstation's role that may not write the marks
// (a role the page granted before an upgrade added their table, and that the upgrade did not know for a
// workstation's): each stops before its first record, says why in the program's words with the owner's
// command that mends it, and leaves the records, the register and the marks as they were.
#include "MarcTestSupport.h"
#include "MarcToolsFixture.h"

#include "marc/MarcFamily.h"
#include "marctools/MarcDataImport.h"
#include "marctools/frmFileSel.h"
#include "marctools/frmMarcData.h"
#include "marctools/frmRebuiltMarc.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/PathChooser.h"
#include "support/DialogPlayer.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class RunMarkRights : public MarcToolsTest
{
protected:
    void SetUp() override
    {
        if (TestDeskRole().isEmpty())
            GTEST_SKIP() << "the test server has not the pages' roles (scripts/pg-test-server makes them)";
        MarcToolsTest::SetUp();
    }
    // As the owner, beside the running program: the workstations' role loses every right on the marks.
    void takeTheMarksAway()
    {
        auto owner = database->openConnection();
        ASSERT_TRUE(owner && owner->exec(QStringLiteral("REVOKE ALL ON job_run_mark FROM %1").arg(TestDeskRole())));
    }
    void expectRefusal(const QString& job)
    {
        ASSERT_FALSE(messages->shown().isEmpty());
        const QString text = messages->last().text;
        for (const QString& words :
            { job + QStringLiteral("没有开始"), QStringLiteral("job_run_mark"), QStringLiteral("没有改动任何记录"),
                QStringLiteral("ostrel-initdb --grant-to %1").arg(TestDeskRole()) })
            EXPECT_TRUE(text.contains(words)) << words.toStdString() << " in " << text.toStdString();
        auto owner = database->openConnection();
        db::RowSet marks;
        ASSERT_TRUE(owner && owner->query(QStringLiteral("SELECT count(*) FROM job_run_mark"), marks));
        EXPECT_EQ(marks.rows.value(0).value(0).toInt(), 0);
    }
};

} // namespace

TEST_P(RunMarkRights, FieldEditStopsBeforeItsFirstRecord)
{
    const QStringList numbers = storeFixtures();
    QList<QStringList> before;
    for (const QString& recno : numbers)
        before << storedFields(recno);
    takeTheMarksAway();

    frmRebuiltMarc w;
    w.show();
    typeIntoNextDialog({ QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("$aAdded") });
    QTest::keyClick(w.lstMarcFieldAdd, Qt::Key_Insert);
    ASSERT_EQ(w.lstMarcFieldAdd->count(), 1);
    messages->answer(PromptAnswer::Ok); // QBM009
    QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    expectRefusal(w.windowTitle());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(storedFields(numbers[i]), before[i]) << numbers[i].toStdString();
    EXPECT_TRUE(w.cmdStart->isEnabled());
}

TEST_P(RunMarkRights, TheThreeFamilyImportStopsBeforeItsFirstRecordAndLeavesTheRegister)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    for (const char* title : { "一", "二", "三" })
        bytes += gbk::encode(
            BuildIso({ { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QString::fromUtf8(title)) } }));
    QFile file(dir.filePath(QStringLiteral("three.iso")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString registerSql = QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(0).numberTable);
    const QStringList registerBefore = rows(registerSql);
    takeTheMarksAway();

    frmMarcData w;
    PlayNextDialog<frmFileSel>([&](frmFileSel& box) {
        ASSERT_TRUE(box.chooser->setFolder(dir.path()));
        ASSERT_TRUE(box.chooser->selectFile(QStringLiteral("three.iso")));
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    ASSERT_TRUE(w.cmdImport->isEnabled());
    w.optMarcLib[0]->setChecked(true);
    messages->answer(PromptAnswer::Ok); // QCM300
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    expectRefusal(w.windowTitle());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM marc")), 0);
    EXPECT_EQ(rows(registerSql), registerBefore);
    EXPECT_TRUE(w.cmdImport->isEnabled() && w.cmdExit->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Server, RunMarkRights,
    ::testing::Combine(::testing::Values(TestBackend::Postgres), ::testing::Values(false)), StoreName);
