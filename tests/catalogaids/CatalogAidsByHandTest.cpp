// A librarian's errand through the side bar, the toolbar and the boxes of the real main window:
// two publishers added without closing the dialog, one found by its code's start, changed, another
// deleted; a phrase added, found, changed and deleted.
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmCallNoMaxNo.h"
#include "catalogaids/frmClsMan.h"
#include "catalogaids/frmPress.h"
#include "catalogaids/frmPressEdit.h"
#include "catalogaids/frmWord.h"
#include "catalogaids/frmWordEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Works the publisher, phrase and call-number windows through the real main window with simulated
// clicks and keys, then checks the grids, the messages shown and the stored rows. A dialog's
// script and a prompt's answer are set up before the click, key or launch that needs them, because
// the dialog then plays out on its own. The first test is one continuous errand, so each step
// relies on the rows and the active row left by the step before.
class CatalogAidsByHand : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterCatalogAidWindows();
    }

    void clickNode(const QString& key) { ClickSideBarNode(mainWindow().tvBaseSet, key); }

    // Clearing first makes the box hold exactly the given text, even where Modify opens with a
    // stored value already in it.
    static void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        TypeText(box, text);
    }
};

} // namespace

TEST_F(CatalogAidsByHand, PublishersAndPhrasesAreAddedFoundChangedAndDeleted)
{
    ScriptedMessages messages;
    clickNode(QStringLiteral("SystemPress"));
    auto* press = qobject_cast<frmPress*>(mainWindow().ActiveChildForm());
    ASSERT_NE(press, nullptr);
    PlayNextDialog<frmPressEdit>([](frmPressEdit& dialog) {
        const QStringList codes { QStringLiteral("7-5012"), QStringLiteral("7-5013") };
        for (const QString& code : codes) {
            type(dialog.txtPress[0], code);
            // The last digit of the code keeps the two names apart: 7-5012 gives 出版社2 and 7-5013
            // gives 出版社3.
            type(dialog.txtPress[1], QStringLiteral("出版社") + code.right(1));
            dialog.cmbCountry->setCurrentIndex(2);
            QTest::keyClick(dialog.txtPress[1], Qt::Key_Return); // the default button
        }
        // Saving leaves the dialog open for the next publisher, so Cancel is what ends it; both
        // saved rows stay.
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    ASSERT_EQ(press->spdPress->maxRows(), 2);

    type(mainWindow().txtInputPress, QStringLiteral("7-501"));
    EXPECT_TRUE(enabled(QStringLiteral("Search")));
    // Both codes begin with 7-501, so two presses find rows 1 and 2, and the third finds no more
    // and brings the single message checked below.
    for (int enter = 0; enter < 3; ++enter)
        QTest::keyClick(mainWindow().txtInputPress, Qt::Key_Return);
    EXPECT_EQ(messages.arguments(), QStringList { "E向下搜索全部完成！" });
    // The failed third search leaves the highlight on 7-5013, which is the row Modify then opens.
    EXPECT_EQ(press->spdPress->activeRow(), 2);
    PlayNextDialog<frmPressEdit>([](frmPressEdit& dialog) {
        type(dialog.txtPress[2], QStringLiteral("北京"));
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    // Moves the active row back to 7-5012, so that Delete takes the publisher that was not
    // changed.
    ClickGridCell(*press->spdPress, 1, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    // Joining code and address checks two things at once: the address went to 7-5013, and 7-5012
    // is the row that was deleted.
    EXPECT_EQ(column(QStringLiteral("SELECT press_code || press_address FROM press")), QStringList { "7-5013北京" });

    // Forgets the search message, so the last check of this test covers the phrase steps alone.
    messages.clearShown();
    clickNode(QStringLiteral("SystemWord"));
    auto* word = qobject_cast<frmWord*>(mainWindow().ActiveChildForm());
    ASSERT_NE(word, nullptr);
    PlayNextDialog<frmWordEdit>([](frmWordEdit& dialog) {
        type(dialog.txtWordEdit[1], QStringLiteral("图书馆"));
        type(dialog.txtWordEdit[2], QStringLiteral("tu shu guan"));
        dialog.cmdOk->click();
        // OK on a new phrase keeps the dialog open, as with publishers; under Modify, OK alone is
        // enough.
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    type(mainWindow().txtInputWord, QStringLiteral("图书"));
    QTest::keyClick(mainWindow().txtInputWord, Qt::Key_Return);
    ASSERT_EQ(word->spdWord->maxRows(), 1);
    PlayNextDialog<frmWordEdit>([](frmWordEdit& dialog) {
        type(dialog.txtWordEdit[2], QStringLiteral("tushuguan"));
        dialog.cmdOk->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(word->spdWord->text(1, 3), QStringLiteral("tushuguan"));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(word->spdWord->maxRows(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM word_lst")), QStringList { "0" });
    // The delete prompt is the only message: adding, finding and changing the phrase raised none.
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
}

TEST_F(CatalogAidsByHand, TheGeneratorOpensFromTheLauncherWithItsListsFilled)
{
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000") }); // the tool needs no right
    QString firstDocType;
    PlayNextDialog<frmCallNoMaxNo>([&](frmCallNoMaxNo& dialog) {
        firstDocType = dialog.cmbDocType->currentText();
        EXPECT_GT(dialog.cmbCls->count(), 0);
        EXPECT_EQ(dialog.lblNum->text(), QStringLiteral("0000"));
        dialog.cmdExit->click();
    });
    mainWindow().LaunchTool(QStringLiteral("frmCallNoMaxNo"));
    // The dialog has closed by the time the launch returns, so the captured text can be compared
    // here. The list must start with the type of the lowest code.
    EXPECT_EQ(firstDocType,
        column(QStringLiteral("SELECT doc_type_name FROM doc_type_code ORDER BY doc_type_code")).value(0));
}

TEST_F(CatalogAidsByHand, TheMaximaWindowOpensFromTheMainMenuAndTheSideBar)
{
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000") }); // the tool needs no right
    int opened = 0;
    // Sets up one showing of the window. The counter is captured by reference, so it tells whether
    // the script really ran.
    const auto playMaxima = [&opened] {
        PlayDialogWhenShown<frmClsMan>([&opened](frmClsMan& window) {
            ++opened;
            EXPECT_EQ(window.windowTitle(), QStringLiteral("分类号种次号管理"));
            EXPECT_TRUE(window.spdClass->isVisible());
            window.cmdExit->click();
        });
    };
    // 系统维护工具 > 系统工具 > 分类种次号管理, clicked and by its keys.
    for (const MenuHand hand : { MenuHand::Mouse, MenuHand::Keyboard }) {
        const int before = opened;
        playMaxima();
        ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("V31"), hand));
        // The window may appear only after the command has returned, hence the wait. The count
        // goes from 0 to 1 by mouse and from 1 to 2 by keyboard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened == before + 1; }));
    }
    playMaxima();
    DoubleClickSideBarNode(mainWindow().tvTools, QStringLiteral("V1"));
    // Two openings from the menu and one from the side bar make three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 3; })) << "the side bar's tool node";
}
