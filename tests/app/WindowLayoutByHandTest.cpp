// A librarian opens the windows as a new library has them: each dialog comes up centred on the main
// window and wholly on the screen, and at the size a window opens with every caption, label and
// column header reads whole.
#include "ByHandSupport.h"
#include "addins/frmThemeManager.h"
#include "circulation/frmReaderTypeEdit.h"
#include "core/LibDb.h"
#include "loanrules/frmRuleEditNew.h"
#include "loanrules/frmRuleNew.h"
#include "locations/LocationTree.h"
#include "locations/frmCampus.h"
#include "locations/frmCampusEdit.h"
#include "maintenance/frmSysTool.h"
#include "marctools/frmMarcFieldOutput.h"
#include "operators/frmUserEdit.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/Legibility.h"

#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Both tests of this file start the program with this data. The parameter has no name because the
// inserts go through LIB_DB_Execute and not through the database handed in. Each insert is checked
// with EXPECT, so a failed one is reported and the remaining ones still run.
void fillRules(TestDatabase&)
{
    // %3 and %4 stand without quotes because they fill number columns: the second row becomes ...
    // '研究生', 'D', 60, 30, 99, '1'.
    const QString rule
        = QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, "
                         "max_lend_qty, rule_flag) VALUES ('%1', '%2', 'D', %3, %4, 99, '1')");
    for (const auto& values :
        { QStringList { "0000000001", "本科生", "28", "10" }, QStringList { "0000000002", "研究生", "60", "30" } })
        EXPECT_EQ(LIB_DB_Execute(rule.arg(values[0], values[1], values[2], values[3])), 0);
    // The combination names rule 0000000001, which the loop above has just stored.
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, "
                                            "redr_type_code_c, r_dep_id, remark) VALUES (1, '0000000001', '', '', '', "
                                            "'', '')")),
        0);
    // The workstation of the circulation desk and the location it serves, as a library registers first.
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO location_lst (location, location_name, location_property) "
                                            "VALUES ('01', '东区中文图书第一借阅室', '00')")),
        0);
    // The workstation row repeats location '01' from the insert before it; the two must stay the
    // same.
    EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('01', "
                                            "'CIRCULATION-DESK-EAST-01', '192.168.10.21')")),
        0);
}

// visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to the
// tree itself. The node has to be in view, since a node under a collapsed parent has no rectangle.
// A missing key ends only this helper; the calling test goes on.
void clickNode(LocationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// The dialog's frame lies on the screen, and its centre on the main window's centre unless the
// screen's edge moved it.
void expectCentredOnScreen(QDialog& dialog, const frmMain& main)
{
    const QRect screen = main.screen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << dialog.objectName().toStdString();
    // This is the top left corner that would centre the frame: with the main window's centre at x
    // = 960 and a frame 400 wide, x is 760.
    const QPoint wanted = main.frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 799 a frame 500
    // wide can start at 300 at most, so a wanted 350 becomes 300. std::clamp needs a frame no
    // wider than the screen.
    const int left = std::clamp(wanted.x(), screen.left(), screen.right() + 1 - frame.width());
    // Halving odd widths in whole numbers can shift the result by one pixel.
    EXPECT_LE(std::abs(frame.left() - left), 1) << dialog.objectName().toStdString();
    // The height is compared centre to centre with 19 pixels of play and no clamping, so a dialog
    // that the screen's edge moves further than that fails here.
    EXPECT_LE(std::abs(frame.center().y() - main.frameGeometry().center().y()), 18 + 1)
        << dialog.objectName().toStdString();
}

} // namespace

TEST(WindowLayoutByHand, DialogsOpenCentredOnTheMainWindowAndWhollyOnTheScreen)
{
    ProgramByHand program(fillRules);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    const QRect screen = main->screen()->availableGeometry();
    // The window leaves any maximised state first, so that the geometry set next is the one it
    // keeps.
    main->showNormal();
    // The main window nearly fills the screen: 1920 by 1080 available pixels give a client area of
    // 1880 by 1060.
    main->setGeometry(screen.adjusted(20, 10, -20, -10));

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateRuleEdit"));
    // The handler is set before the click on New that brings the dialog up, and it ends with
    // reject(), so no dialog is left open for the next step. The other dialogs follow the same
    // order.
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& dialog) {
        expectCentredOnScreen(dialog, *main);
        dialog.reject();
    });
    ClickToolbarButton(QStringLiteral("New"));

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateReaderType"));
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        expectCentredOnScreen(dialog, *main);
        dialog.reject();
    });
    ClickToolbarButton(QStringLiteral("New"));

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemCampus"));
    auto* campuses = qobject_cast<frmCampus*>(main->ActiveChildForm());
    ASSERT_NE(campuses, nullptr);
    // New is pressed with the node R clicked, so the tree has a current place when the dialog
    // opens.
    clickNode(campuses->trvLoca, QStringLiteral("R"));
    PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
        expectCentredOnScreen(dialog, *main);
        dialog.reject();
    });
    ClickToolbarButton(QStringLiteral("New"));
}

TEST(WindowLayoutByHand, NoCaptionLabelOrHeaderIsCutAtTheOpeningSize)
{
    ProgramByHand program(fillRules);
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    main->showNormal();
    // A fixed size keeps the result independent of the screen the test runs on.
    main->resize(1400, 900);
    // Pending resize and layout events are delivered before any text is measured.
    QCoreApplication::processEvents();

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateRuleEdit"));
    EXPECT_EQ(CutTexts(main->ActiveChildForm()), QStringList()) << "the loan-rule list";

    ClickSideBarNode(main->tvRecycleParam, QStringLiteral("CirculateRule"));
    EXPECT_EQ(CutTexts(main->ActiveChildForm()), QStringList()) << "the rule-combination list";
    PlayNextDialog<frmRuleNew>([](frmRuleNew& dialog) {
        EXPECT_EQ(CutTexts(&dialog), QStringList()) << "the rule-combination dialog";
        dialog.reject();
    });
    ClickToolbarButton(QStringLiteral("New"));

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemUser"));
    PlayNextDialog<frmUserEdit>([](frmUserEdit& dialog) {
        EXPECT_EQ(CutTexts(&dialog), QStringList()) << "the operator editor";
        dialog.reject();
    });
    ClickToolbarButton(QStringLiteral("New"));

    ClickSideBarNode(main->tvTools, QStringLiteral("MarcTools"));
    auto* panel = qobject_cast<frmSysTool*>(main->ActiveChildForm());
    ASSERT_NE(panel, nullptr);
    // Exactly one match is required, so found[0] below exists and is the tool meant.
    QList<QListWidgetItem*> found = panel->lstSysTool->findItems(QStringLiteral("MARC子字段导出"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint at = panel->lstSysTool->visualItemRect(found[0]).center();
    PlayNextDialog<frmMarcFieldOutput>([](frmMarcFieldOutput& dialog) {
        EXPECT_EQ(CutTexts(&dialog), QStringList()) << "the subfield export";
        dialog.reject();
    });
    // A double click by hand begins with a single click on the same point, so both are sent.
    QTest::mouseClick(panel->lstSysTool->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(panel->lstSysTool->viewport(), Qt::LeftButton, {}, at);

    // The theme manager is not played by a handler: it is still open when the menu command
    // returns, so it is looked up as a child of the main window, measured once it is exposed, and
    // closed here.
    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuToolTheme"), MenuHand::Mouse));
    auto* themes = main->findChild<frmThemeManager*>();
    ASSERT_NE(themes, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(themes));
    EXPECT_EQ(CutTexts(themes), QStringList()) << "the theme manager";
    themes->close();
}
