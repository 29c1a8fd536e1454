// The operator list and the operator editor on the real main window: the list, the editor's checks
// and grants, the passwords the login checks, the delete and the print.
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/PasswordHash.h"
#include "operators/OperatorWindows.h"
#include "operators/frmUser.h"
#include "operators/frmUserEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "shell/OperatorLogin.h"
#include "shell/frmMain.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Helpers shared by the operator tests. They store rows by direct SQL, so a test can set up states
// the editor itself would refuse, then drive the real list and editor by mouse and keys and read
// the tables back. Rows belong in the tables before open(), because the list shows what was stored
// when it was opened.
class UserWindowTest : public ModuleWindowTest
{
protected:
    // TEST_F builds its fixture without arguments, so tests on this class run on SQLite; derived
    // fixtures pass another backend.
    explicit UserWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }

    // A skip raised in the base SetUp only leaves that function, so it has to be asked for here
    // before anything else is set up. The operator windows are registered before a test body can
    // reach for them through the side bar or the menu.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped())
            return;
        RegisterOperatorWindows();
    }

    // Code and name go through QuoteSqlText, so either may hold an apostrophe.
    void addLocation(const QString& code, const QString& name)
    {
        execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES (%1, %2)")
                    .arg(QuoteSqlText(code), QuoteSqlText(name)));
    }
    // Takes the name first and the location second, the reverse of the column order in the
    // statement. The location is not checked here: a test also stores a workstation whose location
    // does not exist.
    void addWorkstation(const QString& name, const QString& location)
    {
        execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES (%1, %2, NULL)")
                    .arg(QuoteSqlText(location), QuoteSqlText(name)));
    }
    // The password is written exactly as passed, with no hashing: a test wanting a hash passes the
    // result of HashPassword, and the default is a plain value. Every operator gets work group G1
    // and the name followed by " remark", which the expected list rows rely on. All six values are
    // handed to one arg() call, so a percent sign inside a value is not taken for a placeholder.
    void addOperator(const QString& id, const QString& name, const QString& code1 = QStringLiteral(" "),
        const QString& flag = QStringLiteral("1"), const QString& password = QStringLiteral("Plain"))
    {
        execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, wkr_flag, wkr_dept, remark) "
                               "VALUES (%1, %2, %3, %4, %5, 'G1', %6)")
                    .arg(QuoteSqlText(id), QuoteSqlText(password), QuoteSqlText(name), QuoteSqlText(code1),
                        QuoteSqlText(flag), QuoteSqlText(name + QStringLiteral(" remark"))));
    }
    // Table and column are pasted in as they stand and must be plain identifiers; only id and
    // value are quoted. Nothing checks that the operator, right, workstation or location exists,
    // which lets a test store grants that refer to nothing.
    void grant(const QString& table, const QString& column, const QString& id, const QString& value)
    {
        execute(QStringLiteral("INSERT INTO %1 (wkr_no, %2) VALUES (%3, %4)")
                    .arg(table, column, QuoteSqlText(id), QuoteSqlText(value)));
    }
    // Reads the three grant tables as one sorted list, with a letter telling the table: R for a
    // right, W for a workstation, L for a location. An operator with right 6000 and workstation
    // PC-1 gives "R6000", "WPC-1". The single arg() fills all three %1, the id is matched exactly
    // as stored, and an operator without grants gives an empty list.
    QStringList grants(const QString& id)
    {
        const QString q = QuoteSqlText(id);
        return column(QStringLiteral("SELECT 'R' || modu_code FROM user_auth_lst WHERE wkr_no = %1 "
                                     "UNION ALL SELECT 'W' || comp_name FROM user_comp_lst WHERE wkr_no = %1 "
                                     "UNION ALL SELECT 'L' || location FROM user_location WHERE wkr_no = %1 "
                                     "ORDER BY 1")
                          .arg(q));
    }
    QString storedPassword(const QString& id)
    {
        // The id is matched as stored, so "W1" and "w1" are different operators here.
        const QStringList values
            = column(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = ") + QuoteSqlText(id));
        // value(0) gives an empty string when no row matched, where indexing an empty list would
        // abort the test run.
        return values.value(0);
    }
    QStringList rightCodes()
    {
        // Read from the table rather than written out, so expectations built on it follow whatever
        // rights the database holds, including those a test adds.
        return column(QStringLiteral("SELECT modu_code FROM modu_attr_lst ORDER BY modu_code"));
    }

    // Opens the list through the side bar, as a librarian does.
    frmUser* open()
    {
        ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemUser"));
        // The cast gives null when another kind of window is in front. ASSERT cannot be used in a
        // function that returns a value, so the failure is only recorded here and every caller has
        // to assert the pointer before using it.
        auto* user = qobject_cast<frmUser*>(mainWindow().ActiveChildForm());
        EXPECT_NE(user, nullptr);
        return user;
    }

    // Joins columns 1 to 3 of each row with "|", for example "A1|张三|张三 remark".
    static QStringList rows(const frmUser& user) { return GridRowTexts(*user.spdUser, { 1, 2, 3 }); }
    // Finds an operator by the exact text of the first column, so "C1" and "C1 " are told apart.
    // Rows count from 1 and 0 means not found. Look the row up again after each save or delete,
    // since the list is read anew and rows move.
    static int rowOf(const frmUser& user, const QString& id)
    {
        for (int row = 1; row <= user.spdUser->maxRows(); ++row) {
            if (user.spdUser->text(row, 1) == id)
                return row;
        }
        return 0;
    }

    // The box is emptied first so that the typed text replaces what was loaded; passing an empty
    // text therefore just clears the box.
    static void typeInto(LibText* box, const QString& text)
    {
        box->clear();
        box->setFocus();
        TypeText(box, text);
    }
    // Box 0 takes the id, 1 the password, 2 its repetition and 4 the name. A read-only id box is
    // skipped, which is how the editor opens for Modify, so a caller may pass any id there.
    static void fill(frmUserEdit& dialog, const QString& id, const QString& password, const QString& confirmation,
        const QString& name)
    {
        if (!dialog.txtName[0]->isReadOnly())
            typeInto(dialog.txtName[0], id);
        typeInto(dialog.txtName[1], password);
        typeInto(dialog.txtName[2], confirmation);
        typeInto(dialog.txtName[4], name);
    }
    // The first row of the sheet holding the code; 0 when none does.
    static int sheetRow(const DataGrid& sheet, const QString& code)
    {
        for (int row = 1; row <= sheet.maxRows(); ++row) {
            if (sheet.text(row, frmUserEdit::kCodeCol) == code)
                return row;
        }
        return 0;
    }
    // The tab is brought to the front first, because the tick is made by a mouse click on a cell
    // of its sheet. The code must be one the sheet lists: for any other sheetRow gives 0, which is
    // no row of data.
    static void tickRight(frmUserEdit& dialog, const QString& code)
    {
        const int tab = RightSheetOf(code);
        dialog.sstAuth->setCurrentIndex(tab);
        DataGrid& sheet = *dialog.spdAuth[tab];
        ClickGridCell(sheet, sheetRow(sheet, code), frmUserEdit::kGrantedCol);
    }
    // Sets the state on the item itself, so an entry already ticked stays ticked. Rows count from
    // 0 here, unlike the grids, and the row must exist, because item() gives null beyond the end.
    static void tickEntry(QListWidget* list, int row) { list->item(row)->setCheckState(Qt::Checked); }
};

} // namespace

// The list is opened twice, first on an empty table and then after four operators were stored, and
// is then followed through selecting, deleting and printing.
TEST_F(UserWindowTest, TheListShowsOperatorsInvalidOnesInRedAndNoPassword)
{
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->windowTitle(), QStringLiteral("用户管理"));
    EXPECT_EQ(user->spdUser->maxRows(), 0);
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    for (const char* key : { "Copy", "Modify", "Delete" })
        EXPECT_FALSE(enabled(QString::fromUtf8(key))) << key;
    // Carriage returns are removed, so the text compares equal whichever line ending the panel
    // holds.
    EXPECT_EQ(user->picHelp->text().remove(u'\r'),
        QStringLiteral("用于设定工作人员的基本信息，操作权限，可登录的工作站，以及\n可处理的馆藏地等"));

    // B2 is stored before A1, so the expected order A1, B2, C3, D4 can only come from sorting by
    // id. The four flags are "0", "1", "x" and an empty string; only "0" is to be shown as
    // invalid.
    addOperator(QStringLiteral("B2"), QStringLiteral("王五"), QStringLiteral(" "), QStringLiteral("0"));
    addOperator(QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral(" "), QStringLiteral("1"));
    addOperator(QStringLiteral("C3"), QStringLiteral("李四"), QStringLiteral(" "), QStringLiteral("x"));
    addOperator(QStringLiteral("D4"), QStringLiteral("赵六"), QStringLiteral(" "), QString());
    user = open();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(rows(*user),
        (QStringList { "A1|张三|张三 remark", "B2|王五|王五 remark", "C3|李四|李四 remark", "D4|赵六|赵六 remark" }));
    EXPECT_EQ(user->spdUser->columnCaption(1), QStringLiteral("工号"));
    EXPECT_EQ(user->spdUser->columnCaption(3), QStringLiteral("说明"));
    // Row 2 is B2 with flag "0" and is red; the odd flag of C3 and the empty one of D4 leave their
    // rows black like A1.
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(user->spdUser->rowForeground(row), row == 2 ? QColor(255, 0, 0) : QColor(Qt::black)) << row;
    // A loaded list starts on its first row; the row commands go off while no row is selected.
    const auto rowCommandsOn = [&](bool on) {
        for (const char* key : { "Copy", "Modify", "Delete" })
            EXPECT_EQ(enabled(QString::fromUtf8(key)), on) << key;
    };
    EXPECT_EQ(user->spdUser->selectedRows(), QList<int> { 1 });
    rowCommandsOn(true);
    ClickGridCell(*user->spdUser, 3, 2);
    rowCommandsOn(true);
    // The click before this one selected row 3; the same cell clicked with Ctrl held takes the
    // selection off again and leaves none.
    QTest::mouseClick(
        user->spdUser->view()->viewport(), Qt::LeftButton, Qt::ControlModifier, GridCellCenter(*user->spdUser, 3, 2));
    EXPECT_EQ(user->spdUser->selectedRows(), QList<int>());
    rowCommandsOn(false);
    ClickGridCell(*user->spdUser, 4, 1);
    {
        // The answer is queued before the click, because the click does not come back until the
        // delete has put its question and got a reply.
        ScriptedMessages messages;
        messages.answer(PromptAnswer::Ok);
        click(QStringLiteral("Delete"));
        EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    }
    EXPECT_EQ(rows(*user), (QStringList { "A1|张三|张三 remark", "B2|王五|王五 remark", "C3|李四|李四 remark" }));
    // The last row deleted: no row took its place, so none is highlighted and the row commands are off.
    EXPECT_EQ(user->spdUser->selectedRows(), QList<int>());
    rowCommandsOn(false);

    QString header;
    int printedRows = 0;
    // The player has to be set up before Print is clicked: the click returns only when the preview
    // has closed. What the checks below need is copied out here, as the preview is gone by then,
    // and reject() closes it without printing.
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        header = preview.lblHeader->text();
        printedRows = preview.vsfBuf->rowCount();
        preview.reject();
    });
    click(QStringLiteral("Print"));
    // Only the start of the date is compared, so the check does not depend on the day the test
    // runs.
    EXPECT_TRUE(header.startsWith(QStringLiteral("日期：20"))) << header.toStdString();
    // Three operators are left in the list, and the print buffer holds one row more than that.
    EXPECT_EQ(printedRows, 4);
}

// First New: eight inputs that must each be refused with one message, then one that is saved with
// Enter. Then Copy, which must refuse ROOT and an id already taken, and a cancel that leaves the
// list on the row it started from.
TEST_F(UserWindowTest, TheEditorRefusesWhatCannotBeSavedAndSavesOnEnter)
{
    addOperator(QStringLiteral("L1"), QStringLiteral("张三"));
    addOperator(QStringLiteral("L2"), QStringLiteral("李四"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    QString title;
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        title = dialog.windowTitle();
        EXPECT_TRUE(dialog.chkUser->isChecked());
        EXPECT_TRUE(dialog.optSex[0]->isChecked());
        EXPECT_TRUE(dialog.picType->isHidden());
        EXPECT_EQ(dialog.sstAuth->count(), 7);
        EXPECT_EQ(dialog.cmbDept->count(), 1) << "two operators of one work group";
        // One fault per case, with the single message expected. Two blanks count as an empty id,
        // "root" is refused in any letter case, and the emoji and "ë" have no place in GBK, so the
        // message names the field and the character. "l1 " becomes L1, which is stored already.
        // That case has to stay last, since the id box is read again after the loop.
        const struct
        {
            const char* id;
            const char* password;
            const char* confirmation;
            const char* name;
            const char* message;
        } cases[] = {
            { "  ", "a", "a", "王五", "E工号不能为空！" },
            { "w1", "abc", "abd", "王五", "E两次输入密码不相同！" },
            { "w1", "abc", "abc", "", "E姓名不能为空！" },
            { "root", "abc", "abc", "王五", "E工号不能为ROOT！" },
            { "w😀", "abc", "abc", "王五", "E“工号”含有GBK中没有的字符“😀”（U+1F600），不能保存。" },
            { "w1", "abc", "abc", "王😀", "E“姓名”含有GBK中没有的字符“😀”（U+1F600），不能保存。" },
            { "w1", "abc", "abc", "Zoë", "E“姓名”含有GBK中没有的字符“ë”（U+00EB），不能保存。" },
            { "l1 ", "abc", "abc", "王五", "EXT103" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            // Each case starts from an empty record, so the comparison below also proves that no
            // second message was shown.
            messages.clearShown();
            fill(dialog, QString::fromUtf8(c.id), QString::fromUtf8(c.password), QString::fromUtf8(c.confirmation),
                QString::fromUtf8(c.name));
            dialog.cmdOK->click();
            EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(c.message) });
            // A refusal leaves the editor open, and the next case types over the same boxes.
            EXPECT_TRUE(dialog.isVisible());
        }
        EXPECT_EQ(dialog.txtName[0]->text(), QStringLiteral("L1")) << "trimmed and upper-cased";
        // Passwords differing only in letter case pass; Enter saves.
        messages.clearShown();
        // " w1" has a leading blank and the repeated password a trailing one and other letter
        // case; after trimming and folding both sides agree, so this must be accepted.
        fill(
            dialog, QStringLiteral(" w1"), QStringLiteral("Secret"), QStringLiteral("SECRET "), QStringLiteral("王五"));
        dialog.optSex[1]->click();
        // The apostrophe would end an SQL literal if the save did not quote the text; the remark
        // is compared whole after the save.
        typeInto(dialog.txtName[14], QStringLiteral("O'Hara"));
        // G2 is no entry of the list, which holds G1 alone, so this checks that a typed work group
        // is stored too.
        dialog.cmbDept->setEditText(QStringLiteral("G2"));
        dialog.cmdType->click();
        EXPECT_TRUE(dialog.picType->isVisible());
        // Boxes 0 and 3 are the first and fourth type. They show as "采访,流通" in box 12 and are
        // stored in code1 as "14", one digit for each ticked box counted from 1.
        dialog.chkType[0]->click();
        dialog.chkType[3]->click();
        dialog.cmdTypeOk->click();
        EXPECT_TRUE(dialog.picType->isHidden());
        EXPECT_EQ(dialog.txtName[12]->text(), QStringLiteral("采访,流通"));
        // Enter is pressed in the remark box, away from the OK button, and must save just as OK
        // does.
        QTest::keyClick(dialog.txtName[14], Qt::Key_Return);
        EXPECT_EQ(messages.count(), 0) << messages.arguments().join(u' ').toStdString();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(title, QStringLiteral("新增-用户管理"));
    // The whole row in one string: id trimmed and in upper case, second sex button stored as F,
    // typed work group G2, types "14", and the remark with its apostrophe intact. No two columns
    // can be swapped unnoticed.
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_no || '|' || wkr_name || '|' || wkr_sex || '|' || wkr_dept || '|' || "
                                    "code1 || '|' || code2 || '|' || wkr_flag || '|' || remark FROM lib_worker "
                                    "WHERE wkr_no = 'W1'")),
        QStringList { "W1|王五|F|G2|14|0|1|O'Hara" });
    // Typed as "Secret" and verified as "secret": letter case does not count in a password.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret"), storedPassword(QStringLiteral("W1"))));
    // The saved id is kept in the list window, and the list selects its row after reading the
    // table again.
    EXPECT_EQ(user->m_strUserID, QStringLiteral("W1"));
    EXPECT_EQ(user->spdUser->selectedRows(), QList<int> { rowOf(*user, QStringLiteral("W1")) });

    // Copy creates an operator as New does: neither ROOT nor an existing one is overwritten.
    ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("L1")), 1);
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        title = dialog.windowTitle();
        // L1 is stored with flag "1", yet the copy starts with this box unticked and with an empty
        // id: those two are not carried over.
        EXPECT_FALSE(dialog.chkUser->isChecked());
        EXPECT_FALSE(dialog.optSex[0]->isChecked() || dialog.optSex[1]->isChecked());
        EXPECT_EQ(dialog.txtName[0]->text(), QString());
        // Cleared once before both ids, so the two messages add up and are compared in order.
        messages.clearShown();
        for (const char* id : { "root", "l2" }) {
            fill(dialog, QString::fromUtf8(id), QString(), QString(), QStringLiteral("复制"));
            dialog.cmdOK->click();
        }
        EXPECT_EQ(messages.arguments(), (QStringList { "E工号不能为ROOT！", "EXT103" }));
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Copy"));
    EXPECT_EQ(title, QStringLiteral("复制-用户管理"));
    // Neither refused copy wrote anything: L2 keeps its own name instead of "复制", and no ROOT row
    // came into being.
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_name FROM lib_worker WHERE wkr_no IN ('L2', 'ROOT')")),
        QStringList { "李四" });
    // Cancel reselects the row of the id handed to the editor.
    EXPECT_EQ(user->spdUser->selectedRows(), QList<int> { rowOf(*user, QStringLiteral("L1")) });
}

// One editor is clicked in six places. Presses inside the picker must leave it open, and presses
// anywhere else, its own button included, must hide it.
TEST_F(UserWindowTest, TheBusinessTypePickerHidesOnAnyClickOutsideIt)
{
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    // Set when the editor really opened. Without this flag the test would pass with all its checks
    // skipped if the dialog never came up.
    bool played = false;
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        played = true;
        QLabel* typeLabel = nullptr;
        // The label is looked up by its text; should several match, the last one is taken.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("业务类型："))
                typeLabel = label;
        }
        ASSERT_NE(typeLabel, nullptr);
        QWidget* rightsFrame = dialog.findChild<QWidget*>(QStringLiteral("fraUserProp_1"));
        ASSERT_NE(rightsFrame, nullptr);
        // The point has to lie on the dialog itself, with no child widget under it, or the bare
        // window case would press something else.
        const QPoint bare(2, 2);
        ASSERT_EQ(dialog.childAt(bare), nullptr);
        // Where to press, taken once the picker shows and the boxes have their places.
        using At = std::function<QPoint(QWidget*)>;
        // Each position is a function of the widget, worked out just before the press. The
        // picker's boxes are pressed 6 pixels from the left, on the tick mark, and the margins 3
        // pixels from an edge, where no child lies.
        const At center = [](QWidget* w) { return w->rect().center(); };
        const At onTheBox = [](QWidget* w) { return QPoint(6, w->height() / 2); };
        const At leftMargin = [](QWidget* w) { return QPoint(3, w->height() / 2); };
        const At bottomMargin = [](QWidget* w) { return QPoint(w->width() / 2, w->height() - 3); };
        const At topLeft = [bare](QWidget*) { return bare; };
        // The first two cases keep the picker open, the other four hide it. The last is the button
        // that opens the picker: pressed while the picker shows, it must close it and not open it
        // again in the same click.
        const struct
        {
            const char* what;
            QWidget* target;
            At at;
            bool stays;
        } cases[] = {
            { "a box in the picker", dialog.chkType[2], onTheBox, true },
            { "the picker's own margin", dialog.picType, leftMargin, true },
            { "a label", typeLabel, center, false },
            { "the bare window", &dialog, topLeft, false },
            { "a group frame's margin", rightsFrame, bottomMargin, false },
            { "the picker's own button", dialog.cmdType, center, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The picker is opened only when the case before has hidden it: before cases 1, 4, 5
            // and 6. Cases 2 and 3 go on with the picker left open, so a press inside it is shown
            // not to disturb the next one.
            if (dialog.picType->isHidden())
                QTest::mouseClick(dialog.cmdType, Qt::LeftButton);
            ASSERT_TRUE(dialog.picType->isVisible());
            const QPoint pos = c.at(c.target);
            // The simulated click is handed straight to the widget named, even if a child covers
            // the spot. This check makes sure a real press there would reach the same widget. The
            // dialog's own point was tested before the loop.
            if (c.target != &dialog) {
                EXPECT_EQ(c.target->childAt(pos), nullptr) << "the press lands on the widget itself";
            }
            QTest::mouseClick(c.target, Qt::LeftButton, {}, pos);
            EXPECT_EQ(dialog.picType->isVisible(), c.stays);
        }
        EXPECT_TRUE(dialog.chkType[2]->isChecked()) << "the click inside the picker ticked its box";
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_TRUE(played);
}

// The rights cannot be read while the editor loads. Nothing may then be saved, neither through OK
// nor through Enter, or an incomplete picture of the operator would be written back.
TEST_F(UserWindowTest, AFailedLoadKeepsTheStoredOperatorUntouched)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addOperator(QStringLiteral("C1"), QStringLiteral("流通员"), QStringLiteral("4"));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("6000"));
    grant(QStringLiteral("user_location"), QStringLiteral("location"), QStringLiteral("C1"), QStringLiteral("A01"));
    const QStringList before = grants(QStringLiteral("C1"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    // Renamed after the list is open and before the editor loads, so that only the editor's select
    // of the rights fails. An empty string from setUpAsOwner means the statement went through.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE modu_attr_lst RENAME TO modu_attr_broken")), QString());
    ScriptedMessages messages;
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        EXPECT_EQ(messages.count(), 1) << "the failed select is reported";
        EXPECT_EQ(dialog.txtName[4]->text(), QStringLiteral("流通员")) << "the rest is loaded";
        EXPECT_FALSE(dialog.cmdOK->isEnabled());
        // OK is disabled, but Enter saves as well in this editor, so the key is tried separately
        // and must be without effect.
        typeInto(dialog.txtName[4], QStringLiteral("改名"));
        QTest::keyClick(dialog.txtName[4], Qt::Key_Return);
        // Cancel is clicked only if Enter has not closed the editor; a wrong save would then show
        // in the comparisons below.
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    ClickGridCell(*user->spdUser, 1, 1);
    click(QStringLiteral("Modify"));
    EXPECT_EQ(grants(QStringLiteral("C1")), before);
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_name FROM lib_worker WHERE wkr_no = 'C1'")), QStringList { "流通员" });
}

// An administrator holding 6007 creates an operator with a password, right 6000 and this computer's
// workstation; the operator logs in with the password typed in lower case, keeps it through a change
// of name, and is copied under a new id. ROOT cannot be deleted.
class OperatorLifeTest : public UserWindowTest
{
public:
    using UserWindowTest::UserWindowTest;
    // The steps for both backends. Each one builds on the operator left by the step before, so
    // their order matters, and the messages are never cleared on the way.
    void run()
    {
        addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
        // Stored under this computer's name in upper case, at location A01: the login further down
        // runs on this computer and must find A01 as its work location.
        addWorkstation(GetComputerNameText().toUpper(), QStringLiteral("A01"));
        addOperator(QStringLiteral("ROOT"), QStringLiteral("超级用户"));
        // Logs in as ADM and goes through the menu, unlike the other tests, which open the list
        // from the side bar.
        logIn(QStringLiteral("ADM"), { QStringLiteral("6000"), QStringLiteral("6007") });
        ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("mnuSystemUser"), MenuHand::Mouse));
        auto* user = qobject_cast<frmUser*>(mainWindow().ActiveChildForm());
        ASSERT_NE(user, nullptr);
        ScriptedMessages messages;

        PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
            // The two passwords differ in the first letter's case only, which the editor accepts.
            fill(dialog, QStringLiteral("op1"), QStringLiteral("Geheim"), QStringLiteral("geheim"),
                QStringLiteral("新员工"));
            tickRight(dialog, QStringLiteral("6000"));
            tickEntry(dialog.lstCompLogin, 0);
            dialog.cmdOK->click();
        });
        click(QStringLiteral("New"));
        // R sorts before W, so the right comes first. No L entry is expected, since no location
        // was ticked.
        EXPECT_EQ(grants(QStringLiteral("OP1")),
            (QStringList { QStringLiteral("R6000"), QStringLiteral("W") + GetComputerNameText().toUpper() }));
        const QString hash = storedPassword(QStringLiteral("OP1"));
        EXPECT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
        // The same session object is handed to each login below; status 0 means the login was
        // accepted.
        OperatorSessionData session;
        EXPECT_EQ(CheckOperatorLogin(QStringLiteral("op1"), QStringLiteral("geheim"), session).status, 0);
        EXPECT_TRUE(SessionHoldsRight(session, QStringLiteral("6000")));
        EXPECT_EQ(session.workLocation, QStringLiteral("A01"));

        // A change of name with both password boxes empty keeps the stored hash.
        ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("OP1")), 1);
        PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
            // The workstation ticked when the operator was created comes back ticked, so the grant
            // is loaded as well as stored.
            EXPECT_EQ(dialog.lstCompLogin->item(0)->checkState(), Qt::Checked);
            typeInto(dialog.txtName[4], QStringLiteral("老员工"));
            dialog.cmdOK->click();
        });
        click(QStringLiteral("Modify"));
        // Compared as a whole string with the one read before: with empty password boxes the
        // column is left as it was.
        EXPECT_EQ(storedPassword(QStringLiteral("OP1")), hash);
        EXPECT_EQ(CheckOperatorLogin(QStringLiteral("OP1"), QStringLiteral("GeHeim"), session).status, 0);
        // The text ends in "|" because the operator was created without a remark and the third
        // column is empty.
        EXPECT_EQ(rows(*user).contains(QStringLiteral("OP1|老员工|")), true);

        // Copied under a new id: the grants come along, the password is the one typed.
        ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("OP1")), 1);
        PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
            fill(dialog, QStringLiteral("op2"), QStringLiteral("zwei"), QStringLiteral("zwei"), QStringLiteral("副本"));
            // A copy starts with this box unticked, so it is ticked here before the new operator
            // tries to log in.
            dialog.chkUser->click();
            dialog.cmdOK->click();
        });
        click(QStringLiteral("Copy"));
        EXPECT_EQ(user->spdUser->selectedRows(), QList<int> { rowOf(*user, QStringLiteral("OP2")) });
        EXPECT_EQ(grants(QStringLiteral("OP2")), grants(QStringLiteral("OP1")));
        EXPECT_EQ(CheckOperatorLogin(QStringLiteral("op2"), QStringLiteral("ZWEI"), session).status, 0);
        // Setting a password for the copy has not touched the operator it was copied from.
        EXPECT_EQ(storedPassword(QStringLiteral("OP1")), hash);

        // ROOT is refused at once.
        ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("ROOT")), 1);
        // No answer is queued, because no question may come up. The list of messages covers the
        // whole run, so the single entry also shows that the saves before went through without
        // one.
        click(QStringLiteral("Delete"));
        EXPECT_EQ(messages.arguments(), QStringList { "E不能删除ROOT用户！" });
        EXPECT_EQ(
            column(QStringLiteral("SELECT wkr_no FROM lib_worker WHERE wkr_no = 'ROOT'")), QStringList { "ROOT" });
    }
};

// The life of an operator on the default backend.
TEST_F(OperatorLifeTest, OnSqlite)
{
    run();
}

// Changes the backend and nothing else, so both databases are held to the same steps and results.
class OperatorLifePgTest : public OperatorLifeTest
{
protected:
    OperatorLifePgTest()
        : OperatorLifeTest(TestBackend::Postgres)
    {
    }
};

TEST_F(OperatorLifePgTest, OnPostgres)
{
    run();
}

// Follows the stored password through a Modify with empty boxes, a login, a new password and a
// save that fails. The trigger further down is written in SQLite's syntax, which suits the backend
// of this fixture.
TEST_F(UserWindowTest, PasswordsAreStoredAsHashesOnly)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(GetComputerNameText().toUpper(), QStringLiteral("A01"));
    // Written by an older tool: a plain password.
    addOperator(QStringLiteral("OLD"), QStringLiteral("旧员工"), QStringLiteral(" "), QStringLiteral("1"),
        QStringLiteral("Legacy"));
    // Grants OLD the workstation of this very computer, from which the logins below are tried.
    grant(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), QStringLiteral("OLD"),
        GetComputerNameText().toUpper());
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    OperatorSessionData session;

    // Empty boxes keep the plain value working, and the login then replaces it by its hash.
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // Something other than the password is changed, so the save has work to do while both
        // password boxes stay empty.
        typeInto(dialog.txtName[3], QStringLiteral("110"));
        dialog.cmdOK->click();
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("OLD")), 1);
    // Read before the login, since the login itself changes the stored value. "legacy" is then
    // accepted for "Legacy": letter case does not count for a plain password either.
    EXPECT_EQ(storedPassword(QStringLiteral("OLD")), QStringLiteral("Legacy"));
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("old"), QStringLiteral("legacy"), session).status, 0);

    // A new password replaces the old one.
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // The id passed is empty because the id box is read-only in a Modify and fill() skips it.
        fill(dialog, QString(), QStringLiteral("neu"), QStringLiteral("NEU"), QStringLiteral("旧员工"));
        dialog.cmdOK->click();
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("OLD")), 1);
    EXPECT_TRUE(IsPasswordHash(storedPassword(QStringLiteral("OLD"))));
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("OLD"), QStringLiteral("neu"), session).status, 0);
    // The former password is refused with -1 and the message ECM502; status 0 stands for an
    // accepted login.
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("OLD"), QStringLiteral("legacy"), session).status, -1);
    EXPECT_EQ(messages.arguments().last(), QStringLiteral("ECM502"));

    // A save that fails leaves no trace of the password: not stored, not in the error record, not in the log.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("CREATE TRIGGER refuse_location BEFORE INSERT ON user_location "
                                                   "BEGIN SELECT RAISE(ABORT, 'location refused'); END")),
        QString());
    messages.clearShown();
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        fill(dialog, QStringLiteral("new"), QStringLiteral("Klartext"), QStringLiteral("Klartext"),
            QStringLiteral("新人"));
        // The ticked location makes the save insert into user_location, where the trigger stops
        // it.
        tickEntry(dialog.lstCompLoca, 0);
        dialog.cmdOK->click();
        EXPECT_EQ(messages.count(), 1) << "the failure is reported";
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    // The failure on the location has undone the operator's row as well, so nothing is left of the
    // half-done save.
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_no FROM lib_worker WHERE wkr_no = 'NEW'")), QStringList {});
    // Compared without regard to letter case, as the password might have been folded before it
    // reached the statement. The next check looks for the hash, which may not be recorded either.
    EXPECT_FALSE(gErrSql.contains(QStringLiteral("KLARTEXT"), Qt::CaseInsensitive)) << gErrSql.toStdString();
    EXPECT_FALSE(gErrSql.contains(QStringLiteral("pbkdf2"))) << gErrSql.toStdString();
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // This check gives the next two their meaning: the log did record this failure, so the missing
    // password is not just a sign of an empty log.
    EXPECT_TRUE(logged.contains("location refused")) << "the failure is logged";
    EXPECT_FALSE(logged.toUpper().contains("KLARTEXT"));
    EXPECT_FALSE(logged.contains("pbkdf2"));
    // Looks through every operator, in upper case, so the password "neu" given to OLD above would
    // be found in whatever case it had been stored.
    for (const QString& stored : column(QStringLiteral("SELECT password FROM lib_worker")))
        EXPECT_FALSE(stored.toUpper().contains(QStringLiteral("NEU"))) << stored.toStdString();
}

// A cancelled delete, a confirmed one, one of an operator without grants and one that fails
// halfway, all on the same list.
TEST_F(UserWindowTest, DeleteTakesEveryGrantInOneTransaction)
{
    addOperator(QStringLiteral("A1"), QStringLiteral("张三"));
    addOperator(QStringLiteral("B2"), QStringLiteral("李四"));
    addOperator(QStringLiteral("C3"), QStringLiteral("王五"));
    // A1 and B2 get one row in each of the three grant tables; C3 gets none.
    for (const char* id : { "A1", "B2" }) {
        const QString op = QString::fromUtf8(id);
        grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), op, QStringLiteral("6000"));
        grant(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), op, QStringLiteral("PC-1"));
        grant(QStringLiteral("user_location"), QStringLiteral("location"), op, QStringLiteral("A01"));
    }
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;

    ClickGridCell(*user->spdUser, 1, 1);
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    // Cancel leaves all three grants in place.
    EXPECT_EQ(grants(QStringLiteral("A1")).size(), 3);

    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    // One question for the cancelled delete and one for the confirmed one, and no other message.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "QCM003" }));
    // With A1 gone B2 is row 1 and C3 row 2, which the clicks below count on.
    EXPECT_EQ(rows(*user), (QStringList { "B2|李四|李四 remark", "C3|王五|王五 remark" }));
    EXPECT_EQ(grants(QStringLiteral("A1")), QStringList {});
    EXPECT_EQ(grants(QStringLiteral("B2")).size(), 3);

    // An operator without grants goes as well.
    ClickGridCell(*user->spdUser, 2, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(rows(*user), QStringList { "B2|李四|李四 remark" });

    // A failing third statement rolls back the first two and says ECM003; the log keeps the cause.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("CREATE TRIGGER keep_locations BEFORE DELETE ON user_location "
                                                   "BEGIN SELECT RAISE(ABORT, 'locations kept'); END")),
        QString());
    messages.clearShown();
    ClickGridCell(*user->spdUser, 1, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    // The question first, then the error once the trigger has stopped the delete of the locations.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "ECM003" }));
    // The right and the workstation were deleted before the failing statement, so finding all
    // three again shows that the transaction was rolled back as a whole.
    EXPECT_EQ(grants(QStringLiteral("B2")).size(), 3);
    EXPECT_EQ(rows(*user), QStringList { "B2|李四|李四 remark" });
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The operator is shown a code; the text raised by the trigger is found in the log.
    EXPECT_TRUE(log.readAll().contains("locations kept"));
}

namespace {

// Runs on PostgreSQL, where a server can end the program's session in the middle of a save.
class UserWindowOnServerTest : public UserWindowTest
{
protected:
    UserWindowOnServerTest()
        : UserWindowTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session while the grants are rewritten: the operator's row and grants stay as
// they were, the editor stays open with what was typed, and its OK saves it all after the reconnect.
TEST_F(UserWindowOnServerTest, ARightsSaveLostWithTheConnectionKeepsTheStoredOperatorAndGoesThroughAfterTheReconnect)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addOperator(QStringLiteral("ROOT"), QStringLiteral("超级用户"));
    addOperator(QStringLiteral("C1"), QStringLiteral("流通员"), QStringLiteral("4"));
    // A right stored beforehand, which must still be there after both the failed save and the
    // repeated one.
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("4017"));
    const QString nameOfC1 = QStringLiteral("SELECT wkr_name FROM lib_worker WHERE wkr_no = 'C1'");
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    const QStringList before = grants(QStringLiteral("C1"));
    // Set only now, with the list open and the grants read, so the connection breaks at the
    // editor's write to user_auth_lst and not earlier.
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("user_auth_lst")));
    messages.answer(PromptAnswer::Ok);
    // Tells afterwards that the lambda ran to its end, since checks inside a dialog that never
    // opened would go missing without a failure.
    bool played = false;
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        typeInto(dialog.txtName[4], QStringLiteral("新名"));
        tickRight(dialog, QStringLiteral("6000"));
        dialog.cmdOK->click();
        // The first text is the question answered with Ok above, the second reports the new
        // connection. The save is not repeated by itself.
        EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(grants(QStringLiteral("C1")), before);
        EXPECT_EQ(column(nameOfC1), QStringList { "流通员" });
        messages.clearShown();
        // Nothing is typed or ticked again: the second OK has to find the new name and the tick
        // still in the editor.
        dialog.cmdOK->click();
        played = true;
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    ASSERT_TRUE(played);
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column(nameOfC1), QStringList { "新名" });
    // The right ticked in the editor joins the stored one instead of replacing it.
    EXPECT_EQ(grants(QStringLiteral("C1")), (QStringList { "R4017", "R6000" }));
}

namespace {

// Two workstations on one database, on both backends: the program is one, the other a connection of
// the test's own.
class OperatorWorkstationsTest : public UserWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // GetParam() may be called while the base class is still being built: it is a static function,
    // and GoogleTest sets the parameter before it creates the fixture.
    OperatorWorkstationsTest()
        : UserWindowTest(GetParam())
    {
    }

    // The whole operator table as "id|name" lines in order, so an extra row, a missing one and an
    // overwritten name all show in one comparison.
    QStringList workers()
    {
        return column(QStringLiteral("SELECT wkr_no || '|' || wkr_name FROM lib_worker ORDER BY 1"));
    }
    // The location A01 and the circulation operator C1, granted one row of the grant table given.
    void addClerk(const QString& table, const QString& column, const QString& value)
    {
        // Inside this function "column" is the parameter, which hides the fixture's query helper
        // of the same name.
        addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
        addOperator(QStringLiteral("C1"), QStringLiteral("流通员"), QStringLiteral("4"));
        grant(table, column, QStringLiteral("C1"), value);
    }
};

} // namespace

// A Modify addresses the row it read, by its id exactly as stored, and never creates one: a row
// another workstation deleted meanwhile does not come back without a password, and an id another
// client stored in lower case gets no twin in upper case.
TEST_P(OperatorWorkstationsTest, ModifyWritesTheRowItReadOrNothing)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    // Stored with a hash from the start, so that the password of each row can be told apart later.
    addOperator(QStringLiteral("C1"), QStringLiteral("流通员"), QStringLiteral("4"), QStringLiteral("1"),
        HashPassword(QStringLiteral("SECRET")));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("6007"));
    addOperator(QStringLiteral("abc"), QStringLiteral("小写"), QStringLiteral(" "), QStringLiteral("1"),
        HashPassword(QStringLiteral("LOWER")));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("abc"), QStringLiteral("6000"));
    grant(QStringLiteral("user_location"), QStringLiteral("location"), QStringLiteral("abc"), QStringLiteral("A01"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    ASSERT_TRUE(other.ok());

    // Deleted by the other workstation while the editor is open, its delete still open as the operator
    // confirms: the save waits for the row and then finds it gone.
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // The delete is made inside the dialog because the editor must have read C1 first; hold()
        // leaves its transaction open.
        ASSERT_TRUE(other.hold({ QStringLiteral("DELETE FROM user_auth_lst WHERE wkr_no = 'C1'"),
            QStringLiteral("DELETE FROM lib_worker WHERE wkr_no = 'C1'") }))
            << other.lastError().toStdString();
        typeInto(dialog.txtName[4], QStringLiteral("改名"));
        // The held delete is committed while the click on OK is waiting for it. The result is
        // checked, as the test would prove little if the save had not had to wait.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        // No row is left to save to, so the editor closes after the message.
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    EXPECT_EQ(messages.texts(), QStringList { "用户“C1”已被其他工作站删除" });
    EXPECT_EQ(workers(), QStringList { "abc|小写" });
    EXPECT_EQ(grants(QStringLiteral("C1")), QStringList {});
    OperatorSessionData session;
    // An empty password is tried because a row written back without a password is the case to rule
    // out.
    EXPECT_NE(CheckOperatorLogin(QStringLiteral("C1"), QString(), session).status, 0);
    EXPECT_EQ(rows(*user), QStringList { "abc|小写|小写 remark" }) << "the list is read again";

    // Stored in lower case by another client: the row, its password and its grants stay its own.
    messages.clearShown();
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // The id is shown as stored. Only an id typed for a new operator is turned to upper case.
        EXPECT_EQ(dialog.txtName[0]->text(), QStringLiteral("abc"));
        typeInto(dialog.txtName[4], QStringLiteral("新名"));
        tickRight(dialog, QStringLiteral("6001"));
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("abc")), 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
    EXPECT_EQ(workers(), QStringList { "abc|新名" });
    EXPECT_TRUE(VerifyPassword(QStringLiteral("LOWER"), storedPassword(QStringLiteral("abc"))));
    // Right 6001 has been added to the two grants stored before, under the lower-case id; the next
    // check finds none under "ABC".
    EXPECT_EQ(grants(QStringLiteral("abc")), (QStringList { "LA01", "R6000", "R6001" }));
    EXPECT_EQ(grants(QStringLiteral("ABC")), QStringList {});
}

// New decides that the id is free under the lock of its write: an operator of the same id that
// another workstation has stored but not yet committed is waited for and then refused, never
// overwritten.
TEST_P(OperatorWorkstationsTest, ANewOperatorNeverOverwritesOneStoredMeanwhile)
{
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    // Stored by the other connection after the list was opened and left uncommitted, so neither
    // the list nor the operator at the program can know of C1 yet.
    ASSERT_TRUE(other.hold({ QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, wkr_flag) "
                                            "VALUES ('C1', %1, '别处', ' ', '1')")
                                 .arg(QuoteSqlText(HashPassword(QStringLiteral("OTHER")))) }))
        << other.lastError().toStdString();
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // "c1" becomes C1, the very id the other workstation is about to commit.
        fill(dialog, QStringLiteral("c1"), QStringLiteral("mine"), QStringLiteral("mine"), QStringLiteral("本处"));
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_EQ(messages.arguments(), QStringList { "EXT103" });
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    // Name and password are both the other workstation's, so no part of the refused operator
    // reached the row.
    EXPECT_EQ(workers(), QStringList { "C1|别处" });
    EXPECT_TRUE(VerifyPassword(QStringLiteral("OTHER"), storedPassword(QStringLiteral("C1"))));
}

// The id is counted as its column counts it, in GBK bytes, alike on both backends: four Chinese
// characters are eight bytes and refused naming the field, two fill the column and are stored.
TEST_P(OperatorWorkstationsTest, AnIdIsMeasuredInTheBytesOfItsColumn)
{
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // Four characters of two bytes each make 8 bytes, over the limit of 4 the message names.
        fill(dialog, QStringLiteral("中文字符"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("王五"));
        dialog.cmdOK->click();
        EXPECT_EQ(messages.arguments(),
            QStringList { QStringLiteral("E“工号”超过4个字节（一个汉字占两个字节），不能保存。") });
        EXPECT_TRUE(dialog.isVisible());
        messages.clearShown();
        // Two characters make exactly 4 bytes, which still fits. The same editor is used, so a
        // refusal does not spoil the next try.
        fill(dialog, QStringLiteral("中文"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("王五"));
        dialog.cmdOK->click();
        EXPECT_EQ(messages.count(), 0) << messages.arguments().join(u' ').toStdString();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(workers(), QStringList { "中文|王五" });
}

// A location another workstation deleted while the editor was open is granted to nobody: the save,
// under the lock a location delete takes, finds it gone, writes nothing and shows the lists as they
// are now, the ticks kept; a delete still open is waited for. A location saved later under the same
// code is held by no one.
TEST_P(OperatorWorkstationsTest, ALocationDeletedMeanwhileIsNeverGranted)
{
    addClerk(QStringLiteral("user_location"), QStringLiteral("location"), QStringLiteral("A01"));
    addLocation(QStringLiteral("A02"), QStringLiteral("外文书库"));
    addLocation(QStringLiteral("A03"), QStringLiteral("阅览室"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    ASSERT_TRUE(other.ok());
    // The statements for deleting a location: the grants first, then the location itself. They are
    // returned as a list so that the same delete can be run at once or held open.
    const auto deleteLocation = [](const char* code) {
        return QStringList { QStringLiteral("DELETE FROM user_location WHERE location = '%1'").arg(QLatin1String(code)),
            QStringLiteral("DELETE FROM location_lst WHERE location = '%1'").arg(QLatin1String(code)) };
    };
    // Collects the shown texts of the ticked entries, which for a location is its name and not its
    // code.
    const auto ticked = [](const QListWidget* list) {
        QStringList texts;
        for (int k = 0; k < list->count(); ++k) {
            if (list->item(k)->checkState() == Qt::Checked)
                texts << list->item(k)->text();
        }
        return texts;
    };
    const QString nameOfC1 = QStringLiteral("SELECT wkr_name FROM lib_worker WHERE wkr_no = 'C1'");

    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        ASSERT_EQ(dialog.lstCompLoca->count(), 3);
        typeInto(dialog.txtName[4], QStringLiteral("改名"));
        // Row 1 is A02, the second of the three locations in code order; C1 does not hold it yet.
        tickEntry(dialog.lstCompLoca, 1);

        // Deleted and committed before OK.
        ASSERT_TRUE(other.run(deleteLocation("A02"))) << other.lastError().toStdString();
        dialog.cmdOK->click();
        EXPECT_EQ(messages.texts(), QStringList { "馆藏地“A02”已被其他工作站删除" });
        EXPECT_TRUE(dialog.isVisible());
        // One missing location stops the whole save: neither the grant nor the new name was
        // written.
        EXPECT_EQ(grants(QStringLiteral("C1")), QStringList { "LA01" });
        EXPECT_EQ(column(nameOfC1), QStringList { "流通员" });
        EXPECT_EQ(dialog.lstCompLoca->count(), 2) << "the lists are read again";
        // A01 was ticked before the lists were read again and stays ticked; the tick on A02 went
        // with its entry.
        EXPECT_EQ(ticked(dialog.lstCompLoca), QStringList { "中文书库" });

        // Deleted by a transaction still open when OK is pressed: the save waits for it.
        messages.clearShown();
        // With A02 gone row 1 is now A03.
        tickEntry(dialog.lstCompLoca, 1);
        ASSERT_TRUE(other.hold(deleteLocation("A03"))) << other.lastError().toStdString();
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_EQ(messages.texts(), QStringList { "馆藏地“A03”已被其他工作站删除" });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(grants(QStringLiteral("C1")), QStringList { "LA01" });
        EXPECT_EQ(dialog.lstCompLoca->count(), 1);

        // What is still stored is saved.
        messages.clearShown();
        // The new name was typed before the first refusal and is still in its box, so this OK
        // writes it without further input.
        dialog.cmdOK->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    EXPECT_EQ(column(nameOfC1), QStringList { "改名" });
    EXPECT_EQ(grants(QStringLiteral("C1")), QStringList { "LA01" });
    // Code A02 is used again for another location. A grant left over from before would now give C1
    // access to it.
    addLocation(QStringLiteral("A02"), QStringLiteral("新书库"));
    EXPECT_EQ(
        column(QStringLiteral("SELECT wkr_no FROM user_location WHERE location IN ('A02', 'A03')")), QStringList {});
}

// A workstation another workstation deleted while the editor was open is granted to nobody either.
TEST_P(OperatorWorkstationsTest, AWorkstationDeletedMeanwhileIsNeverGranted)
{
    addClerk(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), QStringLiteral("PC-1"));
    addWorkstation(QStringLiteral("PC-1"), QStringLiteral("A01"));
    addWorkstation(QStringLiteral("PC-2"), QStringLiteral("A01"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    ASSERT_TRUE(other.ok());
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        ASSERT_EQ(dialog.lstCompLogin->count(), 2);
        // Row 1 is PC-2; C1 was granted PC-1 only.
        tickEntry(dialog.lstCompLogin, 1);
        ASSERT_TRUE(other.hold({ "DELETE FROM user_comp_lst WHERE comp_name = 'PC-2'",
            "DELETE FROM loca_comp_lst WHERE comp_name = 'PC-2'" }))
            << other.lastError().toStdString();
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_EQ(messages.texts(), QStringList { "计算机“PC-2”已被其他工作站删除" });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.lstCompLogin->count(), 1) << "the lists are read again";
        // PC-1 keeps its tick through the reading of the lists.
        EXPECT_EQ(dialog.lstCompLogin->item(0)->checkState(), Qt::Checked);
        // The editor is cancelled here, so the last check sees what the refused save has left in
        // the tables.
        dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    EXPECT_EQ(grants(QStringLiteral("C1")), QStringList { "WPC-1" });
}

// An editor's save of the operator, still open when the delete starts (it holds the operator's row and
// has rewritten the grants), is waited for: the grants it wrote go with the operator, and an operator
// created later under the same id starts with none.
TEST_P(OperatorWorkstationsTest, ADeleteTakesTheGrantsOfASaveStillOpen)
{
    addClerk(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("6007"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    // The row is selected before the other workstation begins, so nothing but the delete itself
    // has to wait.
    ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    // The held transaction stands in for an editor's save. On PostgreSQL it has to lock the
    // operator's row explicitly, since the statements after it touch grants only. SQLite has no
    // FOR UPDATE, and an open write transaction there keeps other writers out of the whole
    // database.
    QStringList save;
    if (GetParam() == TestBackend::Postgres)
        save << QStringLiteral("SELECT 1 FROM lib_worker WHERE wkr_no = 'C1' FOR UPDATE");
    // Right 6007 is replaced by 6001 and a location is added, so a delete working from the grants
    // as they were before the wait would leave rows behind.
    save << QStringLiteral("DELETE FROM user_auth_lst WHERE wkr_no = 'C1'")
         << QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6001', 'C1')")
         << QStringLiteral("INSERT INTO user_location (location, wkr_no) VALUES ('A01', 'C1')");
    ASSERT_TRUE(other.hold(save)) << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click(QStringLiteral("Delete")); }));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(workers(), QStringList {});
    // Nothing is left of 6001 or A01, though both were written after the delete had been started.
    EXPECT_EQ(grants(QStringLiteral("C1")), QStringList {});
}

// An operator is addressed by its id as stored: deleting "C1 ", which another client stored with a
// trailing blank, deletes it and its grants, never "C1".
TEST_P(OperatorWorkstationsTest, ADeleteAddressesTheIdAsStored)
{
    addOperator(QStringLiteral("C1"), QStringLiteral("流通员"));
    addOperator(QStringLiteral("C1 "), QStringLiteral("别处"));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("6000"));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1 "), QStringLiteral("6001"));
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;
    // rowOf compares the full text, so the trailing blank picks the right one of two rows that
    // look alike.
    ClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1 ")), 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    // The pattern matches the id with and without the blank, so the remaining row is shown to be
    // the only one.
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_no || '|' || wkr_name FROM lib_worker WHERE wkr_no LIKE 'C1%'")),
        QStringList { "C1|流通员" });
    EXPECT_EQ(grants(QStringLiteral("C1")), QStringList { "R6000" });
    EXPECT_EQ(grants(QStringLiteral("C1 ")), QStringList {});
}

// Four saves one after another on shared data: S1 and ROOT, whose lists are locked, then C1 with
// its workstation list locked, and last S1 again after it stops being a system operator. The
// grants expected at each step rest on the step before.
TEST_P(OperatorWorkstationsTest, LockedGrantsAreWrittenInFullAndTicksAsShownWhereTheOperatorChangedThem)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addLocation(QStringLiteral("B01"), QStringLiteral("外文书库"));
    addWorkstation(QStringLiteral("PC-1"), QStringLiteral("A01"));
    addWorkstation(QStringLiteral("PC-2"), QStringLiteral("B01"));
    addWorkstation(QStringLiteral("PC-X"), QStringLiteral("GONE")); // its location is missing: not listed
    // A right that no tab shows, so it cannot be ticked and must not be granted to system
    // operators either.
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("INSERT INTO modu_attr_lst (modu_code, modu_name) VALUES ('8001', '无页')")),
        QString());
    addOperator(QStringLiteral("ROOT"), QStringLiteral("超级用户"));
    // The 6 in code1 makes S1 a system operator: unticking that box further down turns "26" into
    // "2". C1 with "4" is an ordinary one.
    addOperator(QStringLiteral("S1"), QStringLiteral("系统员"), QStringLiteral("26"));
    addOperator(QStringLiteral("C1"), QStringLiteral("流通员"), QStringLiteral("4"));
    // C1 holds grants of several odd kinds: "A" in place of a workstation, PC-X and ZZZ, which no
    // list shows, and right 9999, which is no stored right. A save must leave what it cannot show
    // as it is.
    grant(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), QStringLiteral("C1"), QStringLiteral("A"));
    grant(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), QStringLiteral("C1"), QStringLiteral("PC-X"));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("9999"));
    grant(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QStringLiteral("C1"), QStringLiteral("4017"));
    grant(QStringLiteral("user_location"), QStringLiteral("location"), QStringLiteral("C1"), QStringLiteral("B01"));
    grant(QStringLiteral("user_location"), QStringLiteral("location"), QStringLiteral("C1"), QStringLiteral("ZZZ"));
    // The expected rights are taken from the table and sorted as grants() sorts them, since both
    // sides are compared as lists.
    QStringList everyRight;
    for (const QString& code : rightCodes()) {
        if (code != QLatin1String("8001")) // no tab shows it
            everyRight << QStringLiteral("R") + code;
    }
    everyRight.sort();
    frmUser* user = open();
    ASSERT_NE(user, nullptr);
    ScriptedMessages messages;

    // A system operator and ROOT, each saved with two rights ticked, get every right listed; their
    // workstations and locations, which the operator left alone, are not written.
    for (const char* id : { "S1", "ROOT" }) {
        SCOPED_TRACE(id);
        PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改-用户管理"));
            EXPECT_TRUE(dialog.txtName[0]->isReadOnly());
            EXPECT_GE(TextContrast(dialog.txtName[0]), 4.5);
            EXPECT_EQ(dialog.txtName[1]->text(), QString()) << "the stored password is never read";
            EXPECT_FALSE(dialog.sstAuth->isEnabled());
            EXPECT_FALSE(dialog.lstCompLogin->isEnabled());
            EXPECT_FALSE(dialog.lstCompLoca->isEnabled());
            // ROOT is a system operator whatever its code1 says, so its box cannot be unticked;
            // that of S1 can.
            EXPECT_EQ(dialog.chkSuperUser->isEnabled(), QLatin1String(id) != QLatin1String("ROOT"));
            // PC-1 and PC-2 are listed, PC-X is not.
            EXPECT_EQ(dialog.lstCompLogin->count(), 2);
            // Set in the sheet directly, because the tabs are disabled and take no clicks. Two
            // ticks that differ from the stored grants must not narrow what is written.
            dialog.spdAuth[5]->setChecked(1, frmUserEdit::kGrantedCol, true);
            dialog.spdAuth[3]->setChecked(1, frmUserEdit::kGrantedCol, true);
            dialog.cmdOK->click();
        });
        DoubleClickGridCell(*user->spdUser, rowOf(*user, QString::fromUtf8(id)), 1);
        // There are no W or L entries: only rights are written for these two.
        EXPECT_EQ(grants(QString::fromUtf8(id)), everyRight);
    }
    EXPECT_EQ(column(QStringLiteral("SELECT code1 FROM lib_worker WHERE wkr_no = 'S1'")), QStringList { "26" });

    // A stored "A" locks its list; "全选" ticks one tab. Only the rights are written, and of them only
    // what the operator changed: the grants of the workstations and locations, and a right no tab
    // lists, stay as stored.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("INSERT INTO modu_attr_lst (modu_code, modu_name) VALUES "
                                                   "('3001', '典藏一'), ('3002', '典藏二'), ('2001', '编目一')")),
        QString());
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        EXPECT_TRUE(dialog.sstAuth->isEnabled());
        EXPECT_FALSE(dialog.lstCompLogin->isEnabled());
        EXPECT_TRUE(dialog.cmdSelectAll1->isEnabled()) << "a stored A locks the list only";
        EXPECT_TRUE(dialog.lstCompLoca->isEnabled());
        EXPECT_EQ(dialog.lstCompLogin->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(dialog.lstCompLoca->item(1)->checkState(), Qt::Checked);
        EXPECT_TRUE(dialog.spdAuth[3]->isChecked(sheetRow(*dialog.spdAuth[3], QStringLiteral("4017")), 1));
        // The name is filled up to 16 characters and followed by 3 blanks: "PC-1" has 4, so 12 + 3
        // blanks stand before the name of the location.
        EXPECT_EQ(dialog.lstCompLogin->item(0)->text(),
            QStringLiteral("PC-1") + QString(12 + 3, u' ') + QStringLiteral("中文书库"));
        // The tab is changed with the mouse, as "全选" works on the tab in front.
        QTest::mouseClick(dialog.sstAuth->tabBar(), Qt::LeftButton, {}, dialog.sstAuth->tabBar()->tabRect(2).center());
        ASSERT_EQ(dialog.sstAuth->currentIndex(), 2);
        // Tab 2 holds 3001 and 3002, added above. Right 2001 was added along with them and belongs
        // to another tab, so it shows whether the button went too far.
        dialog.cmdSelectAll->click();
        dialog.cmdOK->click();
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("C1")), 1);
    // New are R3001 and R3002. LB01 and R4017 were shown and left alone; LZZZ, R9999, WA and WPC-X
    // were not open to change, and all of them stay. R2001 is absent.
    EXPECT_EQ(grants(QStringLiteral("C1")),
        (QStringList { "LB01", "LZZZ", "R3001", "R3002", "R4017", "R9999", "WA", "WPC-X" }));

    // Unticking the system-operator box frees the lists: only the ticks are written.
    PlayNextDialog<frmUserEdit>([&](frmUserEdit& dialog) {
        // S1 is the operator saved with every right in the first pass, so all of those are stored
        // when its lists become free.
        dialog.chkSuperUser->click();
        EXPECT_TRUE(dialog.sstAuth->isEnabled());
        EXPECT_TRUE(dialog.lstCompLogin->isEnabled());
        // Clears the workstations and locations, after which A01, the first location, is ticked
        // alone.
        dialog.cmdUnSelectAll1->click();
        dialog.cmdUnSelectAll2->click();
        tickEntry(dialog.lstCompLoca, 0);
        // The button clears the tab in front only, so tab 5 is cleared before 6000 is ticked on
        // it. Tab 3 is then brought forward and cleared separately.
        dialog.sstAuth->setCurrentIndex(5);
        dialog.cmdUnSelectAll->click();
        tickRight(dialog, QStringLiteral("6000"));
        dialog.sstAuth->setCurrentIndex(3);
        dialog.cmdUnSelectAll->click();
        dialog.cmdOK->click();
    });
    DoubleClickGridCell(*user->spdUser, rowOf(*user, QStringLiteral("S1")), 1);
    EXPECT_EQ(grants(QStringLiteral("S1")), (QStringList { "LA01", "R6000" }));
    // Type 2 stays and the 6 has gone with the unticked box.
    EXPECT_EQ(column(QStringLiteral("SELECT code1 FROM lib_worker WHERE wkr_no = 'S1'")), QStringList { "2" });
    // The messages were not cleared in between, so this covers all four saves.
    EXPECT_EQ(messages.count(), 0) << messages.arguments().join(u' ').toStdString();
}

// Tests written with TEST_P run only once they are instantiated; this line does it for the two
// backends.
OSTREL_BOTH_BACKENDS(OperatorWorkstationsTest);
