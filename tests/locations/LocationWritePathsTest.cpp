// Every write path of the location windows (holding locations, virtual branches, campuses, the business
// order, opening times and closing days) against another workstation that got there first: the row the
// window read deleted or changed meanwhile, the key it takes stored meanwhile, a location it names
// deleted meanwhile. Each save is refused with the rules' message, writes nothing and reads again.
#include "WritePathCaseFixture.h"

#include "locations/frmLocationInput.h"
#include "platform/widgets/TwoListPicker.h"

namespace {

using F = WritePathCaseTest;

// Builds an entry as the business-order picker shows it, since MoveToUsed finds entries by their
// text: the code padded to six characters, then the name. Code "03" gives "03", four blanks and
// 期刊室. A change in the picker's column width has to be followed here, or the entry is not found.
QString sortEntry(const char* code, const char* name)
{
    return QString::fromUtf8(code).leftJustified(6) + QString::fromUtf8(name);
}

// Brings the page of the business to the front before handing out its picker, so the moves act on
// a visible list. The index is also the oper_type of the rows the cases store: business 0 goes
// with oper_type '0'. The sort window must be open already.
TwoListPicker& sortPicker(F& f, int business)
{
    f.sort->sstLocationSort->setCurrentIndex(business);
    return *f.sort->picker[business];
}

// Starts a change of the location: its node clicked, Modify, a new name typed.
void modifyLocation(F& f, const char* key, const char* name)
{
    f.open();
    // Node keys are plain ASCII such as "L02", so Latin-1 is enough here; the names passed in are
    // Chinese and have to be read as UTF-8.
    f.clickNode(QString::fromLatin1(key));
    f.click("Modify");
    f.retype(1, QString::fromUtf8(name));
}

// Starts a new location 07 "新馆" in the first branch.
void newLocation(F& f)
{
    f.open();
    // New depends on the node selected: on the root R it makes a virtual branch, on a branch it
    // starts a location in it. Without this click the code and name below would have no location
    // to go to.
    f.clickNode("T0001");
    f.click("New");
    // LocationNewCodeTaken stores the same code 07 from the other workstation, so the two have to
    // be changed together.
    f.type(0, "07");
    f.type(1, QStringLiteral("新馆"));
}

// Adds 期刊室 to the lending list of the location edited, through the location picker.
void lendAlsoAtPeriodicals(F& f)
{
    // The player is set up before the click that opens the dialog, because the dialog is played
    // while that click is still being handled.
    PlayNextDialog<frmLocationInput>([](frmLocationInput& input) {
        // 期刊室 is location 03. The cases that call this helper delete 03 from the other
        // workstation, so the save names a location that was stored when it was picked.
        MoveToUsed(*input.picker, { QStringLiteral("期刊室") });
        QTest::mouseClick(input.cmdOk, Qt::LeftButton);
    });
    QTest::mouseClick(f.box(9), Qt::LeftButton);
}

// The text of a node, "" when the tree has no such node.
QString nodeText(F& f, const char* key)
{
    QTreeWidgetItem* item = f.node(QString::fromLatin1(key));
    // A missing node gives an empty text, so a comparison with the expected name fails as an
    // ordinary expectation instead of reading through a null pointer.
    return item ? item->text(0) : QString();
}

void saveAfterOther(F& f)
{
    // Called only now, with the window's row read and the edit typed, so that the other write
    // falls between the reading and the save. Called before the window opened, it would simply be
    // read with the rest and nothing would conflict.
    f.otherGoesFirst();
    f.click("Save");
}

void deleteAfterOther(F& f)
{
    // Comes after the node or grid row was selected, for the same reason as in saveAfterOther: the
    // window must still show the old row when Delete is clicked.
    f.otherGoesFirst();
    f.click("Delete");
}

// The campus dialog of the selected node (Modify) or of the root (New): play, the other workstation,
// OK; the dialog stays open (refused there, then cancelled) or closes. A pick-up location gone is no
// longer offered.
void campusDialog(
    F& f, const char* command, void (*play)(frmCampusEdit&), bool staysOpen, const QString& gone = QString())
{
    // Texts and flags are captured by value and only the fixture by reference; the function runs
    // later, from inside the click at the end of this helper.
    PlayNextDialog<frmCampusEdit>([&f, play, staysOpen, gone](frmCampusEdit& dialog) {
        play(dialog);
        // Must follow play: a pick-up location can be chosen only while the dialog still offers
        // it, and the refusal is wanted at OK, not at the choice.
        f.otherGoesFirst();
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), staysOpen);
        // Only the cases that delete a pick-up location pass its name; for the others the default
        // is empty and the list is not looked at.
        if (!gone.isEmpty()) {
            EXPECT_EQ(dialog.cmbTakeLocation->findText(gone), -1) << "the pick-up list is read again";
        }
        // Asks the dialog itself and not staysOpen, so a dialog that stayed open against the
        // expectation is closed too and does not hang on into the rest of the case.
        if (dialog.isVisible())
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    f.click(QString::fromLatin1(command));
}

// The new name 东区 is also the one CampusModifyNameTaken stores under code 09, so that case depends
// on this text. For the other cases any name that differs from the stored one would do.
void renameCampus(frmCampusEdit& dialog)
{
    // Empties the field first, so that it holds 东区 alone and not the old name with the new one
    // added.
    dialog.txtCampusName->clear();
    TypeText(dialog.txtCampusName, QStringLiteral("东区"));
}

// A closing period 2026-01-01 of 阅览室 (the list's first location), its dialog opened by a double
// click and saved with the texts given, after the other workstation.
void changePeriod(F& f, const QStringList& texts, bool staysOpen)
{
    PlayNextDialog<frmCloseDayEdit>([&f, texts, staysOpen](frmCloseDayEdit& dialog) {
        // Goes before enterPeriod because that call also confirms the dialog: whether it stayed
        // open is checked straight after it, with no click on OK in between.
        f.otherGoesFirst();
        F::enterPeriod(dialog, texts);
        EXPECT_EQ(dialog.isVisible(), staysOpen);
        if (dialog.isVisible())
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    // The row is looked up by its begin day, so the period of storeJanuaryPeriod must be stored
    // and the window open before this is called.
    DoubleClickGridCell(f.periods(), f.periodRow("2026-01-01"), 1);
}

// Location 02 is 阅览室. The begin day 2026-01-01 is repeated in kPeriodsMessage and in changePeriod,
// which find or name the period by it.
void storeJanuaryPeriod(F& f)
{
    f.storePeriod("02", "2026-01-01", "2026-01-10");
}

// A new period of 阅览室 from 2026-10-01, whose loans the operator extends; the other workstation goes
// first while the question is up.
void extendAfterOther(F& f)
{
    // The new period is already stored when the question appears: ExtensionPeriodChanged updates
    // the row that begins on 2026-10-01 at this moment. The other write therefore falls between
    // the saving of the period and the extension of its loans, which is the gap these cases are
    // about.
    f.messages->answerWith([&f](const MessagePrompt&) {
        f.otherGoesFirst();
        return PromptAnswer::Yes;
    });
    // The answer and the dialog player both have to be in place before New is clicked, as that one
    // click runs through the dialog and the question.
    PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
        F::enterPeriod(dialog, { "2026-10-01", "2026-10-07", "3", "" });
    });
    f.click("New");
}

// Has to stay above kCases: both are built at start-up in the order they are written here, and the
// cases make their messages from this one by adding 修改 (changed) or 删除 (deleted).
const QString kPeriodsMessage = QStringLiteral("起始日为2026-01-01的闭馆日已被其他工作站");

// The fields go by position: the case name, what to store beforehand (null for nothing), the steps
// up to the edit or selection, the other workstation's statements, the write under test, the
// message expected, the tables concerned, and a last look at the window (null for none). "Deleted"
// and "Changed" cases touch the row the window read, "Taken" cases its key or name, "Gone" cases a
// location it refers to.
const WritePathCase kCases[] = {
    // The holding-location editor.
    { "LocationModifyDeleted", nullptr, [](F& f) { modifyLocation(f, "L02", "改名"); },
        { "DELETE FROM location_lst WHERE location='02'" }, saveAfterOther,
        QStringLiteral("馆藏地“02”已被其他工作站删除"), { "location_lst" },
        [](F& f) {
            // The edit is over here, as its row no longer exists. Where only the name or code is
            // taken, the buttons stay enabled so that the operator can correct the entry.
            EXPECT_EQ(f.node("L02"), nullptr);
            EXPECT_FALSE(f.enabled("Save"));
        } },
    { "LocationModifyChanged", nullptr, [](F& f) { modifyLocation(f, "L02", "改名"); },
        { "UPDATE location_lst SET short_loca_name='别' WHERE location='02'" }, saveAfterOther,
        QStringLiteral("馆藏地“02”已被其他工作站修改"), { "location_lst" },
        [](F& f) {
            // Clicking the node again shows what was read: 别 from the other workstation in the
            // short name, and the stored 阅览室 in the name, not the 改名 that was typed.
            f.clickNode("L02");
            EXPECT_EQ(f.box(2)->text(), QStringLiteral("别"));
            EXPECT_EQ(f.box(1)->text(), QStringLiteral("阅览室"));
        } },
    { "LocationModifyNameTaken", nullptr, [](F& f) { modifyLocation(f, "L02", "新名"); },
        { "INSERT INTO location_lst (location, location_name) VALUES ('07', '新名')" }, saveAfterOther,
        QStringLiteral("代码或者名称已经存在。"), { "location_lst" },
        [](F& f) { EXPECT_TRUE(f.enabled("Cancel")) << "the edit goes on"; } },
    { "LocationModifyListedLocationGone", nullptr,
        [](F& f) {
            // Two locations are in play: 02 is edited, and 03, which its lending list now names,
            // is deleted. The message names 03 although the row of 02 itself is untouched.
            modifyLocation(f, "L02", "改名");
            lendAlsoAtPeriodicals(f);
        },
        { "DELETE FROM location_lst WHERE location='03'" }, saveAfterOther,
        QStringLiteral("馆藏地“03”已被其他工作站删除"), { "location_lst" },
        [](F& f) { EXPECT_EQ(f.node("L03"), nullptr); } },
    { "LocationNewCodeTaken", nullptr, newLocation,
        { "INSERT INTO location_lst (location, location_name) VALUES ('07', '别处')" }, saveAfterOther,
        QStringLiteral("代码或者名称已经存在。"), { "location_lst", "user_location" },
        [](F& f) { EXPECT_TRUE(f.enabled("Save")) << "the edit goes on"; } },
    { "LocationNewListedLocationGone", nullptr,
        [](F& f) {
            newLocation(f);
            lendAlsoAtPeriodicals(f);
        },
        { "DELETE FROM location_lst WHERE location='03'" }, saveAfterOther,
        QStringLiteral("馆藏地“03”已被其他工作站删除"), { "location_lst", "user_location" },
        [](F& f) {
            // Both nodes are checked: 03 is gone because the tree was read again, and 07 must not
            // appear, since the save that named 03 was refused as a whole.
            EXPECT_EQ(f.node("L03"), nullptr);
            EXPECT_EQ(f.node("L07"), nullptr);
        } },
    { "LocationDeleteDeleted", nullptr,
        [](F& f) {
            f.open();
            f.clickNode("L04");
        },
        { "DELETE FROM location_lst WHERE location='04'" }, deleteAfterOther,
        QStringLiteral("馆藏地“流通库”已被其他工作站删除"), { "location_lst", "location_sort" },
        [](F& f) { EXPECT_EQ(f.node("L04"), nullptr); } },
    { "LocationDeleteChanged", nullptr,
        [](F& f) {
            // A refused delete names the location as it was shown, 流通库, even though the row is
            // called 流通书库 by then; a refused save names it by code.
            f.open();
            f.clickNode("L04");
        },
        { "UPDATE location_lst SET location_name='流通书库' WHERE location='04'" }, deleteAfterOther,
        QStringLiteral("馆藏地“流通库”已被其他工作站修改"), { "location_lst", "location_sort" },
        [](F& f) { EXPECT_EQ(nodeText(f, "L04"), QStringLiteral("流通书库")); } },

    // Virtual branches and the moves of locations between them.
    { "BranchRenameChanged", nullptr,
        [](F& f) {
            f.open();
            f.clickNode("T0002");
            f.click("Modify");
        },
        { "UPDATE loca_group SET group_name='西馆' WHERE group_id='0002'" },
        [](F& f) {
            // The label is still being edited at this point. Finishing the edit is what saves the
            // new name, so there is no click on Save, and the other write has to come before
            // finishLabel.
            f.otherGoesFirst();
            f.finishLabel(QStringLiteral("北区"));
        },
        QStringLiteral("虚拟分馆“西区分馆”已被其他工作站修改"), { "loca_group" },
        [](F& f) {
            QCoreApplication::processEvents(); // the label edit ends
            EXPECT_EQ(nodeText(f, "T0002"), QStringLiteral("西馆"));
        } },
    { "BranchDeleteDeleted",
        [](F& f) {
            // The branch is made without locations on purpose. A branch that holds one is refused
            // with a message of its own, and the case would never get to the deleted row.
            f.execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '空分馆', '1')");
        },
        [](F& f) {
            f.open();
            f.clickNode("T0003");
        },
        { "DELETE FROM loca_group WHERE group_id='0003'" }, deleteAfterOther,
        QStringLiteral("虚拟分馆“空分馆”已被其他工作站删除"), { "loca_group", "group_rule_comp" },
        [](F& f) { EXPECT_EQ(f.node("T0003"), nullptr); } },
    { "BranchDeleteChanged",
        [](F& f) {
            f.execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '空分馆', '1')");
        },
        [](F& f) {
            f.open();
            f.clickNode("T0003");
        },
        { "UPDATE loca_group SET group_name='空' WHERE group_id='0003'" }, deleteAfterOther,
        QStringLiteral("虚拟分馆“空分馆”已被其他工作站修改"), { "loca_group", "group_rule_comp" },
        [](F& f) { EXPECT_EQ(nodeText(f, "T0003"), QStringLiteral("空")); } },
    { "BranchMoveLocationDeleted", nullptr,
        [](F& f) {
            f.open();
            f.clickNode("L04");
        },
        { "DELETE FROM location_lst WHERE location='04'" },
        [](F& f) {
            f.otherGoesFirst();
            f.window->MoveLocationToTeam(1); // the sub-menu's 西区分馆, as its action runs it
        },
        QStringLiteral("馆藏地“流通库”已被其他工作站删除"), { "location_lst" },
        [](F& f) { EXPECT_EQ(f.node("L04"), nullptr); } },
    { "BranchMoveLocationChanged", nullptr,
        [](F& f) {
            f.open();
            f.clickNode("L04");
        },
        { "UPDATE location_lst SET group_id='0001' WHERE location='04'" },
        [](F& f) {
            // The two moves go to different branches: the other workstation puts 04 into 0001,
            // while the window asks for 西区分馆, which is 0002. Finding L04 under T0001 afterwards
            // shows that the first move was kept.
            f.otherGoesFirst();
            f.window->MoveLocationToTeam(1);
        },
        QStringLiteral("馆藏地“流通库”已被其他工作站修改"), { "location_lst" },
        [](F& f) { EXPECT_TRUE(f.children("T0001").contains("L04")); } },

    // Campuses: the dialog, the delete, the moves.
    { "CampusNewCodeTaken", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("R");
        },
        { "INSERT INTO campus (campus_code, campus_name) VALUES ('03', '别处')" },
        [](F& f) {
            // Only the name is typed; the code is the one the dialog offers. It offers 03, the
            // code the other workstation stores, so the refusal is about the code, and the dialog
            // stays open.
            campusDialog(
                f, "New", [](frmCampusEdit& dialog) { TypeText(dialog.txtCampusName, QStringLiteral("南校区")); },
                true);
        },
        QStringLiteral("校区代码已经存在！"), { "campus" }, nullptr },
    { "CampusNewTakeLocationGone", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("R");
        },
        { "DELETE FROM location_lst WHERE location='03'" },
        [](F& f) {
            campusDialog(
                f, "New",
                [](frmCampusEdit& dialog) {
                    // The name is filled in as well, so that the pick-up location is the only
                    // thing left to refuse.
                    TypeText(dialog.txtCampusName, QStringLiteral("南校区"));
                    F::chooseTake(dialog, QStringLiteral("期刊室"));
                },
                true, QStringLiteral("期刊室"));
        },
        QStringLiteral("馆藏地“期刊室”已被其他工作站删除"), { "campus" }, nullptr },
    { "CampusModifyDeleted", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T01");
        },
        { "DELETE FROM campus WHERE campus_code='01'" }, [](F& f) { campusDialog(f, "Modify", renameCampus, false); },
        QStringLiteral("校区“01”已被其他工作站删除"), { "campus", "location_lst" },
        [](F& f) { EXPECT_EQ(f.node("T01"), nullptr); } },
    { "CampusModifyChanged", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T01");
        },
        { "UPDATE campus SET campus_remark='南门' WHERE campus_code='01'" },
        [](F& f) { campusDialog(f, "Modify", renameCampus, false); }, QStringLiteral("校区“01”已被其他工作站修改"),
        { "campus", "location_lst" },
        [](F& f) {
            // The other workstation changed only the remark, which the rename does not touch. The
            // save is refused all the same: any difference from the row that was read counts, not
            // just one in the field being edited.
            f.clickNode("T01");
            EXPECT_EQ(f.campus->txtCampusField[2]->text(), QStringLiteral("南门"));
        } },
    { "CampusModifyNameTaken", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T01");
        },
        { "INSERT INTO campus (campus_code, campus_name) VALUES ('09', '东区')" },
        [](F& f) {
            PlayNextDialog<frmCampusEdit>([&f](frmCampusEdit& dialog) {
                renameCampus(dialog);
                // The name is taken by a different campus, 09, while the row of 01 stays as it was
                // read. This is a clash of names and not a changed row, so the dialog remains open
                // for another name.
                f.otherGoesFirst();
                QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
                EXPECT_TRUE(dialog.isVisible());
                QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
            });
            f.click("Modify");
        },
        QStringLiteral("校区名称已经存在！"), { "campus", "location_lst" }, nullptr },
    { "CampusModifyTakeLocationGone", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T01");
        },
        { "DELETE FROM location_lst WHERE location='03'" },
        [](F& f) {
            campusDialog(
                f, "Modify", [](frmCampusEdit& dialog) { F::chooseTake(dialog, QStringLiteral("期刊室")); }, true,
                QStringLiteral("期刊室"));
        },
        QStringLiteral("馆藏地“期刊室”已被其他工作站删除"), { "campus" }, nullptr },
    { "CampusDeleteDeleted", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T02");
        },
        { "DELETE FROM campus WHERE campus_code='02'" }, deleteAfterOther,
        QStringLiteral("校区“西校区”已被其他工作站删除"), { "campus" },
        [](F& f) { EXPECT_EQ(f.node("T02"), nullptr); } },
    { "CampusDeleteChanged", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("T02");
        },
        { "UPDATE campus SET campus_name='西区' WHERE campus_code='02'" }, deleteAfterOther,
        QStringLiteral("校区“西校区”已被其他工作站修改"), { "campus" },
        [](F& f) { EXPECT_EQ(nodeText(f, "T02"), QStringLiteral("西区")); } },
    { "CampusMoveLocationDeleted", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("L01");
        },
        { "DELETE FROM location_lst WHERE location='01'" },
        [](F& f) {
            f.otherGoesFirst();
            f.campus->MoveLocationToCampus(3); // the sub-menu's 西校区, as its action runs it
        },
        QStringLiteral("馆藏地“总馆书库”已被其他工作站删除"), { "location_lst" },
        [](F& f) { EXPECT_EQ(f.node("L01"), nullptr); } },
    { "CampusMoveLocationChanged", [](F& f) { f.addCampuses(); },
        [](F& f) {
            f.openCampus();
            f.clickNode("L01");
        },
        { "UPDATE location_lst SET location_property='01', location_dept='东校区' WHERE location='01'" },
        [](F& f) {
            // A campus is written to the location in two columns, code 01 and name 东校区. The window
            // then asks for 西校区, and the tree has to show L01 under T01, where the other
            // workstation put it.
            f.otherGoesFirst();
            f.campus->MoveLocationToCampus(3);
        },
        QStringLiteral("馆藏地“总馆书库”已被其他工作站修改"), { "location_lst" },
        [](F& f) { EXPECT_TRUE(f.children("T01").contains("L01")); } },

    // The business order.
    { "SortListedLocationGone", [](F& f) { ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0); },
        [](F& f) {
            f.openSort();
            // 03 is moved into the order while it is still stored and deleted before the save.
            // Afterwards the list is empty, so the refused choice is not left standing in the
            // picker.
            MoveToUsed(sortPicker(f, 0), { sortEntry("03", "期刊室") });
        },
        { "DELETE FROM location_lst WHERE location='03'" }, saveAfterOther,
        QStringLiteral("馆藏地“03”已被其他工作站删除"), { "location_sort" },
        [](F& f) { EXPECT_TRUE(sortPicker(f, 0).usedCodes().isEmpty()); } },
    { "SortDeleted",
        [](F& f) {
            // The order the window reads is 02 alone, and the operator adds 03. With the stored
            // row deleted the reread list is empty: neither 02 nor the added 03 survives.
            f.execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02', '0', '000')");
            // A failed ASSERT_EQ leaves only this function, not the whole test, as it returns from
            // the lambda it stands in.
            ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
        },
        [](F& f) {
            f.openSort();
            MoveToUsed(sortPicker(f, 0), { sortEntry("03", "期刊室") });
        },
        { "DELETE FROM location_sort WHERE oper_type='0'" }, saveAfterOther,
        QStringLiteral("业务馆藏地顺序已被其他工作站修改"), { "location_sort" },
        [](F& f) { EXPECT_TRUE(sortPicker(f, 0).usedCodes().isEmpty()); } },
    { "SortChanged", [](F& f) { ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0); },
        [](F& f) {
            // The reverse of SortDeleted: the window reads an empty order and a row appears
            // afterwards. An order that was empty when read is compared too, and the reread list
            // holds just 02, without the 03 moved here.
            f.openSort();
            MoveToUsed(sortPicker(f, 0), { sortEntry("03", "期刊室") });
        },
        { "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02', '0', '000')" }, saveAfterOther,
        QStringLiteral("业务馆藏地顺序已被其他工作站修改"), { "location_sort" },
        [](F& f) { EXPECT_EQ(sortPicker(f, 0).usedCodes(), QStringList { "02" }); } },

    // The week of opening times of 总馆书库, Monday stored.
    { "OpenTimeDayChanged", [](F& f) { f.storeDay("01", "MON", "08:00 12:00 14:00 18:00 00:00 00:00"); },
        [](F& f) {
            f.openTimes();
            f.chooseLocation(1);
            // The operator changes a time of Monday to 07:30 while the other workstation sets only
            // the evening times. The day is still refused as one unit: the grid shows 19:00 and
            // 21:00 from the other write and 08:00 again in place of 07:30.
            f.typeTime(1, 2, "07:30");
        },
        { "UPDATE open_time SET even_open_time='19:00', even_close_time='21:00' WHERE location='01'" }, saveAfterOther,
        QStringLiteral("馆藏地“01”的开放时间已被其他工作站修改"), { "open_time" },
        [](F& f) { EXPECT_EQ(f.dayInGrid(1), "08:00 12:00 14:00 18:00 19:00 21:00"); } },
    { "OpenTimeDayDeleted", [](F& f) { f.storeDay("01", "MON", "08:00 12:00 14:00 18:00 00:00 00:00"); },
        [](F& f) {
            f.openTimes();
            f.chooseLocation(1);
            // With the stored day deleted, the refusal speaks of a change to the location's times
            // and not of a deletion, and the reread Monday shows 00:00 in its six fields.
            f.typeTime(1, 2, "07:30");
        },
        { "DELETE FROM open_time WHERE location='01'" }, saveAfterOther,
        QStringLiteral("馆藏地“01”的开放时间已被其他工作站修改"), { "open_time" },
        [](F& f) { EXPECT_EQ(f.dayInGrid(1), "00:00 00:00 00:00 00:00 00:00 00:00"); } },
    { "OpenTimeDayTaken", [](F& f) { f.storeDay("01", "MON", "08:00 12:00 14:00 18:00 00:00 00:00"); },
        [](F& f) {
            f.openTimes();
            f.chooseLocation(1);
            // Only Monday is stored beforehand, so row 2, Tuesday, has no row in open_time when it
            // is ticked. The other workstation inserts TUE first, and the grid must end with those
            // times, not with a closed day.
            f.tickClosed(2);
        },
        { "INSERT INTO open_time VALUES ('01','TUE','09:00','12:00','13:00','17:00','00:00','00:00')" }, saveAfterOther,
        QStringLiteral("馆藏地“01”的开放时间已被其他工作站修改"), { "open_time" },
        [](F& f) { EXPECT_EQ(f.dayInGrid(2), "09:00 12:00 13:00 17:00 00:00 00:00"); } },

    // Closing periods and the extension of the loans falling due in a new one.
    { "CloseDayNewLocationGone", nullptr, [](F& f) { f.openPeriods(); },
        { "DELETE FROM location_lst WHERE location='02'" },
        [](F& f) {
            PlayNextDialog<frmCloseDayEdit>([&f](frmCloseDayEdit& dialog) {
                // No location is chosen before New, so the period is for the first one in the
                // list, 阅览室, code 02, the one that is deleted.
                f.otherGoesFirst();
                F::enterPeriod(dialog, { "2026-11-01", "2026-11-05", "2", "" });
                // The dialog closes on this refusal, since no change to the dates could help once
                // the location itself is gone.
                EXPECT_FALSE(dialog.isVisible());
            });
            f.click("New");
        },
        QStringLiteral("馆藏地“阅览室”已被其他工作站删除"), { "close_day" },
        [](F& f) {
            // Collects the names left in the window's own list, to show that the locations were
            // read again and not only the periods.
            QStringList names;
            for (int i = 0; i < f.win->lstLocation->count(); ++i)
                names << f.win->lstLocation->item(i)->text();
            EXPECT_FALSE(names.contains(QStringLiteral("阅览室")));
        } },
    { "CloseDayModifyChanged", storeJanuaryPeriod, [](F& f) { f.openPeriods(); },
        { "UPDATE close_day SET remark='别处' WHERE location='02'" },
        [](F& f) {
            // The operator moves the end day from 2026-01-10 to 2026-01-12; the other workstation
            // writes only the remark, and that is enough to refuse the change.
            changePeriod(f, { "2026-01-01", "2026-01-12", "2", "" }, false);
        },
        kPeriodsMessage + QStringLiteral("修改"), { "close_day" },
        [](F& f) { EXPECT_EQ(GridColumnTexts(f.periods(), 4), QStringList { "别处" }); } },
    { "CloseDayModifyBeginDayTaken", storeJanuaryPeriod, [](F& f) { f.openPeriods(); },
        { "INSERT INTO close_day VALUES ('02','2026-02-01','2026-02-05',1,NULL)" },
        [](F& f) {
            // The begin day moves from 2026-01-01 to 2026-02-01, where the other workstation has
            // just stored a period. A location has one period per begin day, so the dialog stays
            // open and another day can be typed.
            changePeriod(f, { "2026-02-01", "2026-02-09", "2", "" }, true);
        },
        QStringLiteral("该馆藏地已有起始日为2026-02-01的闭馆日，不能修改为这一天！"), { "close_day" }, nullptr },
    { "CloseDayDeleteDeleted", storeJanuaryPeriod,
        [](F& f) {
            f.openPeriods();
            // Selects the only row, the January period, as Delete works on the selected one.
            ClickGridCell(f.periods(), 1, 1);
        },
        { "DELETE FROM close_day WHERE location='02'" }, deleteAfterOther, kPeriodsMessage + QStringLiteral("删除"),
        { "close_day" }, [](F& f) { EXPECT_EQ(f.periods().maxRows(), 0); } },
    { "CloseDayDeleteChanged", storeJanuaryPeriod,
        [](F& f) {
            f.openPeriods();
            ClickGridCell(f.periods(), 1, 1);
        },
        { "UPDATE close_day SET close_end_day='2026-01-20' WHERE location='02'" }, deleteAfterOther,
        kPeriodsMessage + QStringLiteral("修改"), { "close_day" },
        [](F& f) { EXPECT_EQ(GridColumnTexts(f.periods(), 2), QStringList { "2026-01-20" }); } },
    { "ExtensionPeriodChanged",
        [](F& f) {
            // The loan falls due on 2026-10-03, inside the new period of 2026-10-01 to 2026-10-07.
            // Without such a loan there would be no question about extending, and the other
            // workstation, which acts from its answer, would never get its turn.
            f.execute(
                "INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES ('P1','R1','02','2026-10-03')");
        },
        [](F& f) { f.openPeriods(); },
        { "UPDATE close_day SET close_end_day='2026-10-20' WHERE location='02' AND close_bgn_day='2026-10-01'" },
        extendAfterOther, QStringLiteral("起始日为2026-10-01的闭馆日已被其他工作站修改"), { "lend_lst", "close_day" },
        [](F& f) { EXPECT_EQ(GridColumnTexts(f.periods(), 2), QStringList { "2026-10-20" }); } },
    { "ExtensionLocationDeleted",
        [](F& f) {
            // Here the period and its location both go while the question is up. The message names
            // the period, not the location, and the grid is empty after the reread.
            f.execute(
                "INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES ('P1','R1','02','2026-10-03')");
        },
        [](F& f) { f.openPeriods(); },
        { "DELETE FROM close_day WHERE location='02'", "DELETE FROM location_lst WHERE location='02'" },
        extendAfterOther, QStringLiteral("起始日为2026-10-01的闭馆日已被其他工作站删除"), { "lend_lst", "close_day" },
        [](F& f) { EXPECT_EQ(f.periods().maxRows(), 0); } },
};

} // namespace

TEST_P(WritePathCaseTest, AnotherWorkstationGotThereFirst)
{
    run();
}

// Combines the table with both backends and both timings of the other write, so one entry in
// kCases runs as four tests. A new case needs only a new entry, with a name of its own, because
// googletest does not accept two tests of one name.
INSTANTIATE_TEST_SUITE_P(Locations, WritePathCaseTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres),
        ::testing::Values(OtherWrite::Committed, OtherWrite::HeldUntilTheSaveWaits)),
    WritePathCaseName);
