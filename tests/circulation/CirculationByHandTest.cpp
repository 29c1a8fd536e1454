// A librarian's errand through the side bar and the toolbar of the real main window: two reader
// types added in one opening of the dialog, one changed, the other deleted, the list previewed, and
// the union-card parameters set with a reader type chosen from the list.
#include "circulation/CirculationWindows.h"
#include "circulation/frmCurrent.h"
#include "circulation/frmReaderType.h"
#include "circulation/frmReaderTypeEdit.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

// Each test drives the real main window: nodes of its side bar open the child windows, toolbar
// clicks act on the active one, and dialogs are played by scripts handed over beforehand.
class CirculationByHand : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterCirculationWindows();
    }

    void clickNode(const QString& key) { ClickSideBarNode(mainWindow().tvRecycleParam, key); }

    // Static, so that the dialog scripts below can call it from lambdas that capture nothing. The
    // box is cleared first so that the typed text replaces what it held.
    static void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        TypeText(box, text);
    }
};

} // namespace

TEST_F(CirculationByHand, ReaderTypesAndTheUnionCardParametersAreSet)
{
    // Lives for the whole test, so the check at the end covers each step and not just the delete.
    ScriptedMessages messages;
    clickNode(QStringLiteral("CirculateReaderType"));
    auto* list = qobject_cast<frmReaderType*>(mainWindow().ActiveChildForm());
    ASSERT_NE(list, nullptr);
    // The script must be in place before the click on New, which opens the dialog. Return saves
    // the first type and leaves the dialog open for the second, so Cancel only closes it and both
    // rows stay.
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[1], QStringLiteral("本科生"));
        QTest::keyClick(dialog.txtReaderType[1], Qt::Key_Return); // the default button
        type(dialog.txtReaderType[1], QStringLiteral("教师"));
        type(dialog.txtReaderType[3], QStringLiteral("100.5"));
        QTest::keyClick(dialog.txtReaderType[3], Qt::Key_Return);
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    ASSERT_EQ(list->spdReaderType->maxRows(), 2);
    EXPECT_EQ(list->spdReaderType->activeRow(), 2);
    // The typed 100.5 comes back with two decimals.
    EXPECT_EQ(list->spdReaderType->text(2, 4), QStringLiteral("100.50"));

    // Modify works on row 2, the row New left active, so the results are read from row 2.
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[2], QStringLiteral("30"));
        dialog.chkSuggest->click();
        dialog.cmdOk->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(list->spdReaderType->text(2, 3), QStringLiteral("30"));
    EXPECT_TRUE(list->spdReaderType->isChecked(2, 11));

    // Clicking row 1 moves the delete to the first type. The answer is queued before Delete asks
    // its question. The second type then moves up to row 1.
    ClickGridCell(*list->spdReaderType, 1, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    ASSERT_EQ(list->spdReaderType->maxRows(), 1);
    EXPECT_EQ(list->spdReaderType->text(1, 2), QStringLiteral("教师"));

    PlayNextDialog<frmNewPrint>([](frmNewPrint& preview) {
        EXPECT_EQ(preview.vsfBuf->cellText(1, 2), QStringLiteral("教师"));
        preview.reject();
    });
    click(QStringLiteral("Print"));

    clickNode(QStringLiteral("CirculateCurrent"));
    auto* card = qobject_cast<frmCurrent*>(mainWindow().ActiveChildForm());
    ASSERT_NE(card, nullptr);
    type(card->txtCurrent[25], QStringLiteral("http://dc.example"));
    ASSERT_EQ(card->cmbReaderType->count(), 1);
    card->cmbReaderType->setFocus();
    // One reader type is left, so Down can only settle on it. Its code, 02, is what the save
    // stores.
    QTest::keyClick(card->cmbReaderType, Qt::Key_Down);
    card->chkCurrent->click();
    click(QStringLiteral("Save"));
    EXPECT_FALSE(enabled(QStringLiteral("Save")));
    // The sort fixes the order of the values: the typed address for 25, the reader type's code for
    // 28 and the ticked box for 29.
    EXPECT_EQ(column(QStringLiteral("SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code IN "
                                    "('25','28','29') ORDER BY sys_para_code")),
        (QStringList { "http://dc.example", "02", "1" }));
    // The delete question is the only message of the whole errand, so no step reported an error.
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
}
