// The holding-location editor as the operator drives it: opened by the main window on a fresh
// database, its tree clicked, its boxes typed into, the message boxes answered from a script.
#include "LocationWindowFixture.h"

#include "commands/LocationMenus.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "locations/LocationDetails.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/LocationWindows.h"
#include "locations/frmLocation.h"
#include "locations/frmLocationInput.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/QtWarnings.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// The same text answers both a code and a name that is already taken, so the tests below compare
// every refusal of that kind with this one constant.
const QString kDuplicate = QStringLiteral("代码或者名称已经存在。");

} // namespace

// Tree keys are a kind letter followed by the stored code: R for the root, T plus group_id for a
// branch, L plus location for a location.
TEST_F(LocationWindowTest, TheTreeListsBranchesThenLocationsWithoutOne)
{
    ScriptedMessages messages;
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("馆藏地管理"));
    EXPECT_EQ(window->hcLocation->caption(), QStringLiteral("馆藏地管理"));
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(tree().root()->text(0), QStringLiteral("图书馆"));
    // The fixture stores 04 before 00, yet L00 comes first, so the order is by code and not by
    // insertion. Location 04 has no group and 00 names group 0009, which has no row; both hang
    // directly under the root, after the branches, instead of dropping out of the tree.
    EXPECT_EQ(children("R"), (QStringList { "T0001", "T0002", "L00", "L04" }));
    EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02" }));
    EXPECT_EQ(children("T0002"), QStringList { "L03" });
    EXPECT_EQ(node("T0001")->text(0), QStringLiteral("东区分馆"));
    EXPECT_EQ(node("L02")->text(0), QStringLiteral("阅览室"));
    EXPECT_EQ(selectedKey(), "R");
    EXPECT_TRUE(tree().root()->isExpanded());
    // The root is selected on opening. It can take a new branch but cannot itself be renamed or
    // deleted, so "New" is the only button on.
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    EXPECT_EQ(boxes().join(""), "");
    EXPECT_FALSE(window->fraList->isEditing());
    EXPECT_EQ(gLocationDetails.fieldCount(), 15);
    EXPECT_EQ(menus().LocationTeam->count(), 2);
    EXPECT_EQ(menus().LocationTeam->caption(1), QStringLiteral("西区分馆"));
    EXPECT_EQ(menus().LocationTeam->tag(1), QStringLiteral("0002"));
    EXPECT_TRUE(window->picHelp->text().startsWith(QStringLiteral("包括图书馆业务所涉及到的所有馆藏地")));
    EXPECT_EQ(window->picHelp->text().count('\n'), 6);
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(LocationWindowTest, AnEmptyTableGivesTheRootAndItsBranches)
{
    ScriptedMessages messages;
    execute("DELETE FROM location_lst");
    execute("DELETE FROM loca_group WHERE group_id='0002'");
    open();
    EXPECT_EQ(children("R"), QStringList { "T0001" });
    clickNode("R");
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    EXPECT_EQ(boxes().join(""), "");
    // The open window does not notice this delete. It has to be closed and opened again before the
    // tree and the branch menu are built from the emptied table.
    execute("DELETE FROM loca_group");
    window->close();
    open();
    EXPECT_TRUE(children("R").isEmpty());
    // With no branches the menu still holds one item, captioned with the default name and carrying
    // an empty tag, so code that walks the menu finds an entry that stands for no group_id.
    EXPECT_EQ(menus().LocationTeam->count(), 1);
    EXPECT_EQ(menus().LocationTeam->caption(0), QStringLiteral("总馆"));
    EXPECT_EQ(menus().LocationTeam->tag(0), QString());
}

TEST_F(LocationWindowTest, TheSelectedNodesKindSetsTheToolbarAndThePopup)
{
    ScriptedMessages messages;
    open();
    const struct
    {
        const char* key;
        QStringList buttons;
        QList<bool> popup; // NewTeam ModifyTeam DeleteTeam NewLocation ModifyLocation DeleteLocation MoveToTeam
    } cases[] = {
        { "R", { "New" }, { true, false, false, false, false, false, false } },
        { "T0001", { "New", "Modify", "Delete" }, { false, true, true, true, false, false, false } },
        { "L01", { "Modify", "Delete" }, { false, false, false, false, true, true, true } },
        { "L04", { "Modify", "Delete" }, { false, false, false, false, true, true, true } },
    };
    // The right click in the loop lands on L03, which none of the cases selects. If the popup
    // followed the node under the pointer, every case would show the states of a location; the
    // expected rows differ because it follows the selection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        clickNode(c.key);
        EXPECT_EQ(selectedKey(), c.key);
        EXPECT_EQ(buttonsOn(), c.buttons);
        // a right click elsewhere leaves the selection; the items follow the selected node
        rightClickNode(QString::fromLatin1(c.key) == "L03" ? "L01" : "L03");
        EXPECT_EQ(selectedKey(), c.key);
        EXPECT_TRUE(menus().Location->isVisible());
        // The order here must match the order of the popup column in the table above, since the
        // two lists are compared position by position.
        const QList<QAction*> items = { menus().LocationNewTeam, menus().LocationModifyTeam, menus().LocationDeleteTeam,
            menus().LocationNewLocation, menus().LocationModifyLocation, menus().LocationDeleteLocation,
            menus().LocationMoveToTeam };
        QList<bool> states;
        for (QAction* item : items)
            states << item->isEnabled();
        EXPECT_EQ(states, c.popup);
        // The popup is closed before the next case, so that the next click goes to the tree and a
        // popup seen later was opened by that case's own click.
        menus().Location->hide();
    }
    // over empty space nothing pops up
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, QPoint(5, tree().viewport()->height() - 3));
    // The loop hid the popup at the end of its last pass, so if it were visible here, this click
    // would have opened it.
    EXPECT_FALSE(menus().Location->isVisible());
}

TEST_F(LocationWindowTest, ALocationShowsItsRowWithItsListsAsNames)
{
    ScriptedMessages messages;
    open();
    clickNode("L01");
    // Boxes 9, 10 and 11 are the lend, return and fine lists. The row stores codes, and the boxes
    // show names: "01,02" becomes the names of locations 01 and 02 joined by a comma. The single
    // space stored as short name and fine list comes out as an empty box.
    EXPECT_EQ(boxes(),
        (QStringList { "01", "总馆书库", "", "", "", "", "", "", "总馆", "总馆书库,阅览室", "总馆书库,阅览室", "" }));
    EXPECT_EQ(window->shownLocation(), "01");
    EXPECT_FALSE(window->fraList->isEditing());
    clickNode("T0001");
    EXPECT_EQ(boxes().join(""), "");
    EXPECT_EQ(window->shownLocation(), "");
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// One database serves all the cases, and the window is opened anew for each. The case that adds a
// branch therefore stands last: it raises loca_group from 2 rows to 3, which would upset the count
// expected by any case after it.
TEST_F(LocationWindowTest, CommandsActByKeyAndNodeKind)
{
    const struct
    {
        const char* node;
        const char* key;
        short mode; // m_intMode afterwards
        bool editing; // "Cancel" on
        int branches; // loca_group rows afterwards
    } cases[] = {
        { "L01", "New", LocationMode::New, false, 2 },
        { "R", "Modify", LocationMode::Modify, false, 2 },
        { "R", "Delete", 7, false, 2 },
        { "T0001", "New", LocationMode::New, true, 2 },
        { "L01", "Modify", LocationMode::Modify, true, 2 },
        { "L01", "MoveTo", 7, false, 2 },
        { "L01", "Team", 7, false, 2 },
        { "L01", "Nothing", 7, false, 2 },
        { "L01", "Save", 7, false, 2 }, // nothing is being edited
        { "L01", "Cancel", 7, false, 2 },
        { "R", "New", LocationMode::New, false, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.key);
        ScriptedMessages messages;
        open();
        clickNode(c.node);
        // The mode is set to 7 beforehand so that a command which leaves the mode alone can be
        // told from one that sets it. "New" on a location and "Modify" on the root do set the
        // mode, though no edit starts.
        window->m_intMode = 7;
        // The command is called directly, not through the toolbar, so that keys can be tried on
        // nodes where their button is off, such as "New" on a location.
        window->subOperate(QString::fromLatin1(c.key), 1);
        EXPECT_EQ(window->m_intMode, c.mode);
        EXPECT_EQ(enabled("Cancel"), c.editing);
        EXPECT_EQ(column("SELECT group_id FROM loca_group").size(), c.branches);
        EXPECT_EQ(column("SELECT location FROM location_lst").size(), 5);
        // The fixture leaves resp_wkr unset and a save fills it in, so an empty result shows that
        // no command saved a location row.
        EXPECT_TRUE(column("SELECT location FROM location_lst WHERE resp_wkr IS NOT NULL").isEmpty());
        // "Cancel" asks its question even when nothing is being edited.
        if (QString::fromLatin1(c.key) == "Cancel")
            EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
        else
            EXPECT_TRUE(messages.arguments().isEmpty());
        // An edit left open would make the close below ask about unsaved changes, so it is
        // cancelled first. The answer is queued before the click because the prompt appears during
        // the click.
        if (enabled("Cancel")) {
            messages.answer(PromptAnswer::Ok);
            click("Cancel");
        }
        window->close();
    }
}

// Follows a new location from the typed boxes through the stored row, the operator grants, the
// tree and the location cache, then repeats it without a campus row and reopens the window to read
// everything back.
TEST_F(LocationWindowTest, ANewLocationIsSavedInItsBranchAndGrantedToTheSystemOperators)
{
    // The campus gets a name other than the fallback used further down, so the stored
    // location_dept shows which of the two was taken.
    execute("UPDATE campus SET campus_name='主校区' WHERE campus_code='00'");
    // The two workers differ in code1, '46' against '4'. Only 0001 gets a user_location row below,
    // so a value that merely begins with the same digit does not qualify.
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0001', 'A', '46')");
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0002', 'B', '4')");
    ScriptedMessages messages;
    open();
    clickNode("T0002");
    click("New");
    EXPECT_TRUE(window->fraList->isEditing());
    EXPECT_FALSE(tree().isEnabled() && window->fraTree->isEnabled());
    EXPECT_FALSE(box(0)->isReadOnly());
    EXPECT_EQ(buttonsOn(), QStringList { "Cancel" });
    EXPECT_EQ(QApplication::focusWidget(), box(0));
    // The leading space is dropped on saving: the row is found under "05" and the node key is L05.
    type(0, " 05");
    // "Save" stays off while the name is empty; it comes on once both code and name are filled.
    EXPECT_EQ(buttonsOn(), QStringList { "Cancel" });
    type(1, "新馆");
    EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
    // the three lists follow the name until they are changed
    EXPECT_EQ(box(9)->text(), QStringLiteral("新馆"));
    EXPECT_EQ(box(11)->text(), QStringLiteral("新馆"));
    // the return list chosen in the picker
    PlayNextDialog<frmLocationInput>([](frmLocationInput& input) {
        // The rows run in code order, 00, 01, 02, so index 2 is location 02.
        ClickListEntry(input.lstUnuse, 2); // 阅览室
        QTest::mouseClick(input.cmdUse, Qt::LeftButton);
        QTest::mouseClick(input.cmdOk, Qt::LeftButton);
    });
    // This click opens the picker, so the player that works the dialog has to be set up before it.
    QTest::mouseClick(box(10), Qt::LeftButton);
    type(3, "北路1号");
    click("Save");
    // The lists are stored as codes although the boxes show names. The untouched lend and fine
    // lists hold only the new location, "05". The return list keeps "05" and gains the picked
    // location, giving "05,02". The branch 0002 comes from the node selected when "New" was
    // clicked.
    EXPECT_EQ(stored("05"), (QStringList { "新馆", "", "主校区", "05", "05,02", "05", "00", "0002", "ROOT" }));
    EXPECT_EQ(column("SELECT wkr_no FROM user_location WHERE location='05'"), QStringList { "0001" });
    EXPECT_EQ(children("T0002"), (QStringList { "L03", "L05" }));
    EXPECT_EQ(selectedKey(), "L05");
    EXPECT_EQ(boxes(),
        (QStringList { "05", "新馆", "", "北路1号", "", "", "", "", "主校区", "新馆", "新馆,阅览室", "新馆" }));
    EXPECT_EQ(buttonsOn(), (QStringList { "Modify", "Delete" }));
    EXPECT_FALSE(window->fraList->isEditing());
    EXPECT_TRUE(window->fraTree->isEnabled());
    // Saving also brings the shared location list up to date, so the new code is found without
    // reopening the window.
    EXPECT_GE(gLocations.findRow(0, "05"), 0);
    EXPECT_TRUE(messages.arguments().isEmpty());

    // without campus "00" a new location is placed in "总馆"
    execute("DELETE FROM campus");
    clickNode("T0001");
    click("New");
    type(0, "06");
    type(1, "分馆");
    click("Save");
    // Position 2 of stored() is location_dept, 6 is location_property and 7 is group_id. Without
    // the campus row the name falls back, but the property is still "00".
    EXPECT_EQ(stored("06").mid(2, 1), QStringList { "总馆" });
    EXPECT_EQ(stored("06").value(6), "00");
    EXPECT_EQ(stored("06").value(7), "0001");

    // reopened, the tree holds both
    window->close();
    open();
    EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02", "L06" }));
    EXPECT_EQ(children("T0002"), (QStringList { "L03", "L05" }));
}

TEST_F(LocationWindowTest, ACodeOrNameAnotherLocationHoldsIsRefused)
{
    ScriptedMessages messages;
    open();
    const struct
    {
        const char* code;
        const char* name;
    } cases[] = { { " 01 ", "别名" }, { "09", " 阅览室" } };
    // The first case has a free name and a taken code, the second a free code and a taken name.
    // Both carry extra spaces, so the comparison has to be made on trimmed text. A refusal leaves
    // the edit open with the focus in the code box, even when the name was at fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        clickNode("T0001");
        click("New");
        type(0, QString::fromUtf8(c.code));
        type(1, QString::fromUtf8(c.name));
        messages.clearShown();
        click("Save");
        EXPECT_EQ(messages.texts(), QStringList { kDuplicate });
        EXPECT_EQ(messages.last().title, QStringLiteral("馆藏地管理"));
        EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
        EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
        EXPECT_EQ(QApplication::focusWidget(), box(0));
        EXPECT_EQ(column("SELECT location FROM location_lst").size(), 5);
        messages.answer(PromptAnswer::Ok);
        click("Cancel");
    }

    // a modification may keep its name, never take another's
    clickNode("L02");
    click("Modify");
    // Only the short name changes, so the row is saved with the name it already has. The duplicate
    // check must leave out the location being edited, or no modification could be saved without a
    // new name.
    retype(2, "阅");
    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(stored("02").value(1), QStringLiteral("阅"));
    click("Modify");
    retype(1, "期刊室");
    click("Save");
    EXPECT_EQ(messages.texts(), QStringList { kDuplicate });
    EXPECT_EQ(stored("02").value(0), QStringLiteral("阅览室"));
    // The refused save left the edit open, so the name is typed again without another "Modify".
    retype(1, "阅览室二");
    click("Save");
    EXPECT_EQ(stored("02").value(0), QStringLiteral("阅览室二"));
    EXPECT_EQ(node("L02")->text(0), QStringLiteral("阅览室二"));
}

// A box holding text the location table cannot store keeps the edit open with nothing written;
// text that looks like SQL is stored as typed.
TEST_F(LocationWindowTest, TextTheLocationTableCannotHoldIsRefused)
{
    ScriptedMessages messages;
    open();
    clickNode("L02");
    click("Modify");
    // Adds the address and contact, which stored() does not read. COALESCE turns a NULL into '-',
    // because in SQL a NULL operand makes the whole concatenation NULL and would hide the other
    // column.
    const auto storedRow = [this] {
        return stored("02")
            + column("SELECT COALESCE(location_address,'-')||'|'||COALESCE(contact,'-') FROM location_lst "
                     "WHERE location='02'");
    };
    const QStringList before = storedRow();
    const struct
    {
        int box;
        QString text;
        QString message;
    } refused[] = {
        { 1, QStringLiteral("阅览室😀"), QStringLiteral("E“名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
        { 3, QStringLiteral("东路") + QChar(0) + QStringLiteral("1号"),
            QStringLiteral("E“地址”含有NUL字符（U+0000），NUL字符不能保存。") },
        { 7, QStringLiteral("Zoë"), QStringLiteral("E“联系人”含有GBK中没有的字符“ë”（U+00EB），不能保存。") },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.box);
        const QString was = box(c.box)->text();
        box(c.box)->setFocus();
        box(c.box)->selectAll();
        QTest::keyClick(box(c.box), Qt::Key_Delete);
        EnterText(box(c.box), c.text);
        // Confirms that the box took the text whole, the NUL character included, so the refusal
        // comes from saving and not from a box that filtered its input.
        EXPECT_EQ(box(c.box)->text(), c.text);
        messages.clearShown();
        click("Save");
        EXPECT_EQ(messages.arguments(), QStringList { c.message });
        EXPECT_EQ(QApplication::focusWidget(), box(c.box));
        EXPECT_EQ(buttonsOn(), (QStringList { "Save", "Cancel" }));
        EXPECT_EQ(storedRow(), before);
        // Puts the old text back so that the next case is refused for its own box alone and the
        // focus check points at the right one.
        retype(c.box, was);
    }
    // A quote, a semicolon, a comment mark and a trailing backslash must all reach the column
    // unchanged.
    retype(3, QStringLiteral("x'; DROP TABLE location_lst; --\\"));
    messages.clearShown();
    click("Save");
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column("SELECT location_address FROM location_lst WHERE location='02'"),
        QStringList { QStringLiteral("x'; DROP TABLE location_lst; --\\") });
}

TEST_F(LocationWindowTest, AModificationKeepsTheStoredCampusAndBranch)
{
    // Both values differ from those a new location gets, so a save that filled in the defaults
    // again would show up in the stored row.
    execute("UPDATE location_lst SET location_dept='东校区', location_property='01' WHERE location='01'");
    ScriptedMessages messages;
    open();
    clickNode("L01");
    click("Modify");
    EXPECT_TRUE(box(0)->isReadOnly());
    EXPECT_TRUE(box(8)->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), box(1));
    retype(1, "总馆书库甲");
    type(7, "张三");
    click("Save");
    // Renaming leaves the lists alone because they hold codes: lend stays "01,02", while box 9
    // shows the new name for 01.
    EXPECT_EQ(stored("01"), (QStringList { "总馆书库甲", "", "东校区", "01,02", "01,02", "", "01", "0001", "ROOT" }));
    EXPECT_EQ(selectedKey(), "L01");
    EXPECT_EQ(node("L01")->text(0), QStringLiteral("总馆书库甲"));
    EXPECT_EQ(box(7)->text(), QStringLiteral("张三"));
    EXPECT_EQ(box(9)->text(), QStringLiteral("总馆书库甲,阅览室"));
    EXPECT_TRUE(column("SELECT wkr_no FROM user_location").isEmpty());
}

TEST_F(LocationWindowTest, CancelAsksAndRestoresTheStoredValues)
{
    ScriptedMessages messages;
    startRenaming("L01", "改名");
    // The first answer declines, so the edit and its typed text must survive; the second accepts,
    // and the boxes return to the stored row.
    messages.answer(PromptAnswer::Cancel);
    click("Cancel");
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_EQ(box(1)->text(), QStringLiteral("改名"));
    EXPECT_TRUE(enabled("Cancel"));
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
    EXPECT_EQ(box(1)->text(), QStringLiteral("总馆书库"));
    EXPECT_EQ(box(9)->text(), QStringLiteral("总馆书库,阅览室"));
    // After a cancelled modification no button is on, although the tree can be used again. A node
    // has to be clicked before the next command, as the test does below.
    EXPECT_EQ(buttonsOn(), QStringList {});
    EXPECT_TRUE(window->fraTree->isEnabled());
    EXPECT_FALSE(window->fraList->isEditing());

    clickNode("T0001");
    click("New");
    type(0, "07");
    type(1, "新");
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
    EXPECT_EQ(boxes().join(""), "");
    EXPECT_EQ(column("SELECT location FROM location_lst WHERE location='07'"), QStringList {});
}

TEST_F(LocationWindowTest, DeleteAsksAndSelectsTheParent)
{
    ScriptedMessages messages;
    open();
    clickNode("L02");
    messages.answer(PromptAnswer::Cancel);
    click("Delete");
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 阅览室”") }));
    EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02" }));
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_TRUE(stored("02").isEmpty());
    EXPECT_EQ(children("T0001"), QStringList { "L01" });
    EXPECT_EQ(selectedKey(), "T0001");
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Modify", "Delete" }));
    // The deleted row must leave the cached details too; findRow gives -1 when the code is absent.
    EXPECT_EQ(gLocationDetails.findRow(0, "02"), -1);

    clickNode("L04");
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    // Location 04 has no branch, so its parent, selected after the delete, is the root.
    EXPECT_EQ(selectedKey(), "R");
}

TEST_F(LocationWindowTest, ClosingWithUnsavedEditsAsks)
{
    ScriptedMessages messages;
    startRenaming("L01", "改名");
    messages.answer(PromptAnswer::Cancel);
    // Declining the prompt makes close() return false and leaves bolUnload false in the main
    // window. Accepting closes the window and drops the typed name.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_FALSE(mainWindow().bolUnload);
    EXPECT_EQ(box(1)->text(), QStringLiteral("改名"));
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(mainWindow().bolUnload);
    EXPECT_EQ(stored("01").value(0), QStringLiteral("总馆书库"));
}

TEST_F(LocationWindowTest, AListNamingAVanishedLocationIsRepairedOnItsClick)
{
    execute("UPDATE location_lst SET lend_location='01,ZZ,02', fine_location='ZZ' WHERE location='01'");
    // The 'X' is a marker: a write that stamped the operator into resp_wkr would replace it, so
    // finding it later shows that the row was left alone.
    execute("UPDATE location_lst SET lend_location='02,YY', resp_wkr='X' WHERE location='02'");
    ScriptedMessages messages;
    open();
    // another workstation adds a location after the window read its cache, and lists it
    addLocation("07", "新书库", "NULL", "07");
    // The cached row still has the old return list, and 07 is missing from the cache. The click
    // must therefore work from the database, or the repair would overwrite this change.
    execute("UPDATE location_lst SET ret_location='01,07' WHERE location='01'");
    clickNode("L01");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("该馆藏地的借书地，罚款地发生了变化，请点击确定更改！") });
    // The slice holds the lend, return and fine lists. ZZ has no row, so "01,ZZ,02" becomes
    // "01,02" and "ZZ" becomes empty. 07 does exist, so "01,07" stays, and the message names only
    // the lend and fine lists.
    EXPECT_EQ(stored("01").mid(3, 3), (QStringList { "01,02", "01,07", "" }));
    EXPECT_EQ(box(10)->text(), QStringLiteral("总馆书库,新书库"));
    EXPECT_EQ(selectedKey(), "L01");
    EXPECT_EQ(buttonsOn(), (QStringList { "Modify", "Delete" }));
    EXPECT_EQ(window->m_intMode, LocationMode::Repair);

    // a code unknown when the cache was read but stored since is kept, and nothing is written
    addLocation("YY", "新书库二", "NULL", "YY");
    messages.clearShown();
    clickNode("L02");
    EXPECT_EQ(box(9)->text(), QStringLiteral("阅览室,新书库二"));
    EXPECT_EQ(stored("02").value(8), "X");
    // the second click on the repaired location is silent
    clickNode("L01");
    // The first click stored the cleaned lists, so there is nothing left to repair or to report.
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// Expanding or collapsing a node empties the boxes but keeps the selection. The commands must then
// take their location from the selected node and not from the boxes.
TEST_F(LocationWindowTest, AfterAnExpandTheCommandsActOnTheSelectedLocation)
{
    ScriptedMessages messages;
    open();
    node("T0001")->setExpanded(true);
    clickNode("L03");
    node("T0001")->setExpanded(false);
    EXPECT_EQ(boxes().join(""), "");
    EXPECT_EQ(selectedKey(), "L03");
    EXPECT_EQ(buttonsOn(), (QStringList { "Modify", "Delete" }));
    click("Modify");
    // "Modify" fills the boxes again from the selected location before editing starts. Otherwise
    // the save would start from empty boxes instead of the stored code and name.
    EXPECT_EQ(box(0)->text(), "03");
    EXPECT_EQ(box(1)->text(), QStringLiteral("期刊室"));
    type(2, "刊");
    click("Save");
    EXPECT_EQ(stored("03").mid(0, 2), (QStringList { "期刊室", "刊" }));
    EXPECT_EQ(column("SELECT location FROM location_lst").size(), 5);

    node("T0001")->setExpanded(true);
    // The boxes are empty again, yet "Delete" must still remove 03, the selected location.
    EXPECT_EQ(boxes().join(""), "");
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_TRUE(stored("03").isEmpty());
    EXPECT_EQ(node("L03"), nullptr);
    EXPECT_EQ(selectedKey(), "T0002");
}

TEST_F(LocationWindowTest, ABranchIsMadeOnTheRootAndNamedInTheTree)
{
    ScriptedMessages messages;
    // Frees number 0001 while 0002 stays. The new branch takes the freed number; later, with 0001
    // and 0002 both in use, the next one becomes 0003.
    execute("DELETE FROM loca_group WHERE group_id='0001'");
    open();
    clickNode("R");
    click("New");
    // The row is written under a provisional name before the operator types anything, and
    // finishing the label only updates it.
    EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0001'"), QStringList { "新增组0001" });
    EXPECT_EQ(selectedKey(), "T0001");
    EXPECT_EQ(node("T0001")->text(0), QStringLiteral("新增组0001"));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Modify", "Delete" }));
    finishLabel(QStringLiteral("南区分馆"));
    EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0001'"), QStringList { "南区分馆" });
    EXPECT_EQ(node("T0001")->text(0), QStringLiteral("南区分馆"));
    EXPECT_EQ(window->groups().recordCount(), 2);

    // an empty name keeps the label and writes nothing
    click("Modify");
    finishLabel(QString());
    EXPECT_EQ(node("T0001")->text(0), QStringLiteral("南区分馆"));
    EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0001'"), QStringList { "南区分馆" });

    // a name the database refuses puts the old label back
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER refuse_name BEFORE UPDATE ON loca_group WHEN NEW.group_name = '坏名' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
        QString());
    click("Modify");
    finishLabel(QStringLiteral("坏名"));
    // The trigger aborts the update, so the operator sees one message and the label returns to the
    // name still stored.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(node("T0001")->text(0), QStringLiteral("南区分馆"));

    // a name the table cannot hold is refused before anything is written, and the label stays
    const struct
    {
        QString name;
        QString message;
    } unstorable[] = {
        { QStringLiteral("东区📚分馆"), QStringLiteral("E“虚拟分馆名称”含有GBK中没有的字符“📚”（U+1F4DA），不能保存。") },
        { QString(31, QChar(0x9986)), QStringLiteral("E“虚拟分馆名称”超过60个字节（一个汉字占两个字节），不能保存。") },
    };
    // The second name is 31 Chinese characters of two bytes each, 62 bytes against a limit of 60.
    // It is the byte length that counts, not the 31 characters.
    for (const auto& c : unstorable) {
        messages.clearShown();
        click("Modify");
        finishLabel(c.name);
        EXPECT_EQ(messages.arguments(), QStringList { c.message });
        EXPECT_EQ(node("T0001")->text(0), QStringLiteral("南区分馆"));
        EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0001'"), QStringList { "南区分馆" });
    }

    // the branch made by the popup's item, then a location in it
    clickNode("R");
    // After this the new branch is selected, so once its label is finished "New" makes a location
    // inside it, stored with group 0003.
    menus().LocationNewTeam->trigger();
    EXPECT_EQ(selectedKey(), "T0003");
    finishLabel(QStringLiteral("北区"));
    click("New");
    type(0, "08");
    type(1, "北区书库");
    click("Save");
    EXPECT_EQ(stored("08").value(7), "0003");
    EXPECT_EQ(children("T0003"), QStringList { "L08" });
}

// "Modify" while the label of a branch just made is still being typed keeps that edit: the same
// editor goes on, no second edit is started on the busy tree, and the name typed is stored.
TEST_F(LocationWindowTest, ModifyDuringTheLabelEditOfANewBranchGoesOnWithIt)
{
    ScriptedMessages messages;
    execute("DELETE FROM loca_group WHERE group_id='0001'");
    open();
    clickNode("R");
    // Set up before the edit begins, because Qt only prints a warning when an edit is requested on
    // a view that is already editing.
    QtWarnings warnings;
    click("New");
    QLineEdit* editor = labelEditor();
    ASSERT_NE(editor, nullptr);
    TypeText(editor, QStringLiteral("南区"));
    click("Modify");
    EXPECT_EQ(warnings.messages(), QStringList());
    // Comparing the pointers shows that the first editor is still the one in use, not a second
    // editor holding the same text.
    EXPECT_EQ(labelEditor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("南区"));
    EXPECT_EQ(selectedKey(), "T0001");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(column("SELECT group_name FROM loca_group WHERE group_id='0001'"), QStringList { "南区" });

    // A later "Modify" starts a fresh edit on the selected branch.
    clickNode("T0002");
    click("Modify");
    ASSERT_NE(labelEditor(), nullptr);
    EXPECT_EQ(labelEditor()->text(), QStringLiteral("西区分馆"));
    finishLabel(QStringLiteral("西区"));
    EXPECT_EQ(node("T0002")->text(0), QStringLiteral("西区"));
    EXPECT_EQ(warnings.messages(), QStringList());
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// The check runs twice. A branch with locations in the tree is refused before any question, while
// one that looks empty is checked again in the database after the operator confirms.
TEST_F(LocationWindowTest, OnlyAnEmptyBranchIsDeleted)
{
    ScriptedMessages messages;
    execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '空分馆', '1')");
    open();
    clickNode("T0001");
    click("Delete");
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("该组已存在馆藏地，不能删除。") });
    EXPECT_EQ(messages.last().title, QStringLiteral("馆藏地管理"));

    // a location stored in the branch by another workstation counts too, found once the operator
    // has confirmed, under the lock of the delete
    execute("UPDATE location_lst SET group_id='0003' WHERE location='04'");
    clickNode("T0003");
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“空分馆”"), QStringLiteral("该组已存在馆藏地，不能删除。") }));
    EXPECT_EQ(column("SELECT group_id FROM loca_group WHERE group_id='0003'"), QStringList { "0003" });

    execute("UPDATE location_lst SET group_id=NULL WHERE location='04'");
    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    click("Delete");
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“空分馆”") }));
    EXPECT_NE(node("T0003"), nullptr);
    messages.answer(PromptAnswer::Ok);
    click("Delete");
    EXPECT_EQ(node("T0003"), nullptr);
    EXPECT_TRUE(column("SELECT group_id FROM loca_group WHERE group_id='0003'").isEmpty());
    EXPECT_EQ(selectedKey(), "R");
    // Three branches were offered before the delete, so a count of 2 shows that the move menu was
    // rebuilt along with the tree.
    EXPECT_EQ(menus().LocationTeam->count(), 2);
}

// The name box holds 50 bytes, with a Chinese character counting as two.
TEST_F(LocationWindowTest, TheNameBoxKeepsItsLimits)
{
    ScriptedMessages messages;
    open();
    clickNode("T0001");
    click("New");
    type(1, QString(49, QLatin1Char('a')));
    type(1, QStringLiteral("馆"));
    // 49 letters plus one Chinese character would make 51 bytes, so the character is not taken. A
    // single letter still fits and brings the text to 50.
    EXPECT_EQ(box(1)->text(), QString(49, QLatin1Char('a')));
    type(1, QStringLiteral("b,"));
    EXPECT_EQ(box(1)->text(), QString(49, QLatin1Char('a')) + "b");
    type(0, QStringLiteral("1,2"));
    // The comma is dropped though there is room for it. It separates the codes in the stored
    // lists, so a code containing one would read as two.
    EXPECT_EQ(box(0)->text(), QStringLiteral("12"));
    // a paste over the limit is not taken
    box(1)->clear();
    // 26 characters make 52 bytes and the paste is refused whole, not cut to fit; 25 make exactly
    // 50 and are taken.
    box(1)->insert(QString(26, QChar(0x9986)));
    EXPECT_EQ(box(1)->text(), QString());
    box(1)->insert(QString(25, QChar(0x9986)));
    EXPECT_EQ(box(1)->text(), QString(25, QChar(0x9986)));
    messages.answer(PromptAnswer::Ok);
    click("Cancel");
}

// Tests the panel alone, without a window or database. The read-only setting is made first and
// must win over both later calls, each of which could otherwise open boxes for input.
TEST(LocationPanelView, TheCampusEditorsReadOnlyPanelTakesNoInput)
{
    LocationPanel panel;
    panel.setAlwaysReadOnly(true);
    panel.SetLocationFieldState(1);
    panel.openCodeBox();
    EXPECT_FALSE(panel.isEditing());
    for (LibText* box : panel.txtLocaField)
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
}
