// The tools over records written by libraries (the shared GBK records), stored through SaveMarc.
#include "MarcToolsFixture.h"

#include "marc/Iso2709.h"
#include "marctools/frmMarcIndex.h"
#include "marctools/frmRebuiltMarc.h"
#include "marctools/frmRebuiltMarcIDX.h"
#include "platform/grid/DataGrid.h"
#include "support/GridActions.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Adds no state of its own; it gives these tests a suite name to be instantiated under.
class RealRecords : public MarcToolsTest
{
};

// Takes each record's fields and index rows before the two rebuild tools run, then compares them
// by position in numbers afterwards.
TEST_P(RealRecords, TheToolsRunOverEveryRecordAndLeaveItsFieldsAsTheyWere)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    const QStringList numbers = storeSharedRecords();
    // Records that fail to parse or save are left out silently, so this guards against a run over
    // next to nothing.
    ASSERT_GT(numbers.size(), 100);
    QList<QStringList> before, indexBefore;
    for (const QString& recno : numbers) {
        before << storedFields(recno);
        indexBefore << indexRows(0, recno);
    }

    {
        frmRebuiltMarc w;
        // The answer is queued before the click, since the click runs the tool and its message box
        // before returning.
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        EXPECT_EQ(w.lblNum->text(), QStringLiteral("0"));
    }
    {
        frmRebuiltMarcIDX w;
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
        // The label ends on the last stored number, which shows that the run reached the end of
        // the list.
        EXPECT_EQ(w.lblCurMarcNum->text(), numbers.last());
    }
    // Exactly one box from each tool, in this order; an extra box during either run would fail
    // here.
    EXPECT_EQ(messages->codes(), (QStringList { QStringLiteral("QBM009"), QStringLiteral("QBM005") }))
        << messages->texts().join(u'\n').toStdString();
    for (int i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(storedFields(numbers[i]), before[i]) << numbers[i].toStdString();
        EXPECT_EQ(indexRows(0, numbers[i]), indexBefore[i]) << numbers[i].toStdString();
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// A group defined in the index definition editor indexes the records once the rebuild tool has read
// the definitions again: a US MARC group of 650a and 600a yields exactly the terms that the stored
// subject group (04, which lists them among others, also unfiltered) takes from those subfields.
TEST_P(RealRecords, AGroupDefinedInTheEditorIndexesTheRecordsAfterARebuild)
{
    if (SharedMarcFiles(QStringLiteral("gbk")).isEmpty())
        GTEST_SKIP() << kNoSharedData;
    const QStringList numbers = storeSharedRecords();
    ASSERT_GT(numbers.size(), 100);
    {
        frmMarcIndex editor;
        ASSERT_TRUE(editor.load());
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        // setChecked does not emit clicked, so the handler is called by hand to switch to the
        // second grid.
        editor.optMarcIndex[1]->setChecked(true);
        editor.optMarcIndex_Click(1);
        editor.subOperate(QStringLiteral("New"));
        DataGrid& us = *editor.spdMarcIndex[1];
        // The new row is the last one and carries the code 12, which the index rows are filtered
        // by below.
        ASSERT_EQ(us.text(us.maxRows(), 1), QStringLiteral("12"));
        for (const auto& [col, text] :
            { std::pair { 2, QStringLiteral("主题") }, std::pair { 4, QStringLiteral("650a,600a") } }) {
            TypeIntoGridCell(us, us.maxRows(), col, text);
            PressKeyInGrid(Qt::Key_Return);
        }
        editor.subOperate(QStringLiteral("Save"));
    }
    {
        // Runs only after the editor has saved, so that the rebuild reads the new group.
        frmRebuiltMarcIDX w;
        messages->answer(PromptAnswer::Ok);
        QTest::mouseClick(w.cmdStart, Qt::LeftButton);
    }
    EXPECT_EQ(messages->codes(), QStringList { QStringLiteral("QBM005") })
        << messages->texts().join(u'\n').toStdString();
    int indexed = 0;
    for (const QString& recno : numbers) {
        QStringList subjects, group12;
        for (const QString& row : indexRows(0, recno)) {
            // Dropping the first three characters removes the group code: 04|650a|X and 12|650a|X
            // both become 650a|X and can be compared. Rows of group 04 from other subfields go
            // into neither list.
            if (row.startsWith(QStringLiteral("04|650a|")) || row.startsWith(QStringLiteral("04|600a|")))
                subjects << row.mid(3);
            else if (row.startsWith(QStringLiteral("12|")))
                group12 << row.mid(3);
        }
        EXPECT_EQ(group12, subjects) << recno.toStdString();
        indexed += group12.isEmpty() ? 0 : 1;
    }
    // Two empty lists also compare equal, so enough records must really have gained rows in group
    // 12.
    EXPECT_GT(indexed, 10);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// Parameterized tests run only once instantiated; this supplies the storage parameters.
OSTREL_STORE_PARAMS(RealRecords);

} // namespace
