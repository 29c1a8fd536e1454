// The workstation registry on the real main window: the list, the delete, the print, the workstation
// dialog in its two modes, and the login that the registry binds to a location.
#include "commands/MenuDispatch.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/LibDb.h"
#include "operators/OperatorWindows.h"
#include "operators/frmComputer.h"
#include "operators/frmComputerEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "shell/OperatorLogin.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the workstation registry through the real main window and checks both what it shows and
// what is stored. A test writes its rows with SQL, opens the window, hands PlayNextDialog a
// callback for the coming dialog, and then clicks the command that opens it; the callback must be
// set before that click, because the results are compared once the click has returned. Prompts are
// answered by ScriptedMessages, which also collects what was shown. Tests of the derived class run
// on each backend, the others on SQLite.
class ComputerWindowTest : public ModuleWindowTest
{
protected:
    // The default argument gives the TEST_F tests SQLite, since GoogleTest builds their fixture
    // without arguments. The parameterised class passes its own backend.
    explicit ComputerWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    // The base sets up first and the operator windows are registered after it, before a test opens
    // the registry by its menu command or by open().
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterOperatorWindows();
    }

    void addLocation(const QString& code, const QString& name)
    {
        execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES (%1, %2)")
                    .arg(QuoteSqlText(code), QuoteSqlText(name)));
    }
    // Written straight into the table, past the checks of the dialog. That lets a test store what
    // the dialog would refuse or change: a location that has no row, a name in lower case, a name
    // ending in a blank.
    void addWorkstation(const QString& name, const QString& location, const QString& ip = QString())
    {
        execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES (%1, %2, %3)")
                    .arg(QuoteSqlText(location), QuoteSqlText(name), QuoteSqlText(ip)));
    }
    // A 6 in code1 marks a system operator: "6" and "16" are granted a newly registered
    // workstation, "4" and "45" are not. The password is stored as the plain word, which the login
    // test relies on.
    void addOperator(const QString& id, const QString& code1)
    {
        execute(
            QStringLiteral("INSERT INTO lib_worker (wkr_no, password, code1, wkr_flag) VALUES (%1, 'Plain', %2, '1')")
                .arg(QuoteSqlText(id), QuoteSqlText(code1)));
    }
    // Stores the pair as given. The operator needs no row of its own, and the computer name may be
    // one that no workstation has, so a test can lay out grants that must survive a delete.
    void grant(const QString& id, const QString& computer)
    {
        execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES (%1, %2)")
                    .arg(QuoteSqlText(id), QuoteSqlText(computer)));
    }

    // EXPECT_NE is used because GoogleTest's ASSERT macros cannot stand in a function that returns
    // a value. A null window therefore comes back to the caller, which has to assert again if it
    // must stop there.
    frmComputer* open()
    {
        frmComputer* computer = openModule<frmComputer>(QStringLiteral("Computer"));
        EXPECT_NE(computer, nullptr);
        return computer;
    }

    // The grid's visible rows: name, location name and address.
    static QStringList rows(const frmComputer& computer) { return GridRowTexts(*computer.spdComputer, { 1, 2, 3 }); }
    // An address stored as NULL would turn the whole joined text into NULL, so coalesce makes it
    // empty. A workstation without an address thus ends in a bare bar, as in "PC-A|B01|". The
    // order by name keeps the expected lists fixed.
    QStringList registry()
    {
        return column(QStringLiteral("SELECT comp_name || '|' || location || '|' || coalesce(comp_ip, '') "
                                     "FROM loca_comp_lst ORDER BY comp_name"));
    }
    QStringList grants()
    {
        return column(
            QStringLiteral("SELECT wkr_no || '|' || comp_name FROM user_comp_lst ORDER BY wkr_no, comp_name"));
    }

    // The location is a position in the drop-down, not a code: the list is ordered by code, so 0
    // is A01 when A01 and B01 are stored, and -1 leaves none chosen. Both boxes are emptied first
    // because a refused save keeps its text, which would otherwise run into that of the next case.
    static void type(frmComputerEdit& dialog, const QString& name, int location, const QString& ip)
    {
        dialog.txtName->clear();
        TypeText(dialog.txtName, name);
        dialog.cboLoca->setCurrentIndex(location);
        dialog.txtIp->clear();
        TypeText(dialog.txtIp, ip);
    }
};

// Carries the tests whose outcome hangs on how a backend locks and compares: deletes, changes, and
// races with a second connection. Each of them runs once for SQLite and once for PostgreSQL.
class ComputerWorkstationsTest : public ComputerWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // GetParam() can be read this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    ComputerWorkstationsTest()
        : ComputerWindowTest(GetParam())
    {
    }
};

} // namespace

TEST_F(ComputerWindowTest, TheListShowsLocationNamesAndSwitchesTheRowCommands)
{
    // The window is opened by its menu command here, not by open(), so the way from the menu key
    // to the form is tested too. The cast gives null if another form became the active child.
    DispatchMenuCommand(mainWindow(), QStringLiteral("mnuSystemComputer"));
    auto* computer = qobject_cast<frmComputer*>(mainWindow().ActiveChildForm());
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->spdComputer->maxRows(), 0);
    // New needs no row, while Modify and Delete act on one and stay disabled as long as the list
    // is empty.
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    EXPECT_EQ(computer->windowTitle(), QStringLiteral("计算机管理"));
    EXPECT_EQ(computer->picHelp->text(),
        QStringLiteral("指图书馆工作人员所使用的计算机属性。用于控制工作人员使用系统的权限。"));
    {
        ScriptedMessages messages; // "Copy" does nothing
        computer->subOperate(QStringLiteral("Copy"));
        EXPECT_EQ(messages.count(), 0);
    }

    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(QStringLiteral("PC-B"), QStringLiteral("A01"), QStringLiteral("10.0.0.2"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("Z99"));
    // The rows were inserted behind the open window, so the registry is opened again to read them,
    // and the pointer is taken anew.
    computer = open();
    // PC-A was stored second but is listed first, so the list is ordered by name. Its location Z99
    // has no row among the locations: the workstation must still appear, with an empty location
    // name, and not drop out of the list.
    EXPECT_EQ(rows(*computer), (QStringList { "PC-A||", "PC-B|中文书库|10.0.0.2" }));
    EXPECT_TRUE(computer->spdComputer->isColumnHidden(4));
    // The hidden column holds the location code. It is the only place in the grid where Z99 can be
    // read, as the name column of that row is blank.
    EXPECT_EQ(computer->spdComputer->text(1, 4), QStringLiteral("Z99"));
    EXPECT_EQ(computer->spdComputer->columnCaption(3), QStringLiteral("IP地址"));
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));
}

TEST_P(ComputerWorkstationsTest, DeleteRemovesTheWorkstationWithItsGrantsOnly)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("A01"));
    addWorkstation(QStringLiteral("PC-B"), QStringLiteral("A01"));
    addOperator(QStringLiteral("L1"), QStringLiteral("6"));
    grant(QStringLiteral("L1"), QStringLiteral("PC-A"));
    grant(QStringLiteral("L1"), QStringLiteral("PC-B"));
    // This grant and the one for "pc-a" below must outlive the delete of PC-A: the name has to
    // match whole and in the same letter case. Of the five grants, only those of L1 and ROOT for
    // exactly PC-A go, which leaves three.
    grant(QStringLiteral("L1"), QStringLiteral("A"));
    grant(QStringLiteral("ROOT"), QStringLiteral("PC-A"));
    grant(QStringLiteral("ROOT"), QStringLiteral("pc-a"));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ClickGridCell(*computer->spdComputer, 1, 1);
    ScriptedMessages messages;
    // A cancelled question must leave both tables as they were, so the counts are compared before
    // the same delete is confirmed.
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(registry().size(), 2);
    EXPECT_EQ(grants().size(), 5);

    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    // The collected messages were not cleared between the clicks, so the code stands there twice:
    // once for the cancelled question and once for the confirmed one. No further message follows
    // the delete.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "QCM003" }));
    EXPECT_EQ(rows(*computer), QStringList { "PC-B|中文书库|" });
    EXPECT_EQ(registry(), QStringList { "PC-B|A01|" });
    EXPECT_EQ(grants(), (QStringList { "L1|A", "L1|PC-B", "ROOT|pc-a" }));
}

TEST_F(ComputerWindowTest, ThePrintedListNumbersTheRowsUnderTheDate)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("A01"), QStringLiteral("10.0.0.1"));
    addWorkstation(QStringLiteral("PC-B"), QStringLiteral("A01"));
    ASSERT_NE(open(), nullptr);
    QString header;
    QStringList firstRow;
    int rowCount = 0;
    // The callback copies out what it needs, and the expectations follow after the click. If no
    // preview came up, header would stay empty and rowCount 0, and the test would fail.
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        header = preview.lblHeader->text();
        rowCount = preview.vsfBuf->rowCount();
        // Row 0 of the buffer holds the headings, so row 1 is the first workstation. QTableWidget
        // gives null for a cell that was never filled, which counts here as empty text.
        for (int col = 0; col < preview.vsfBuf->columnCount(); ++col) {
            const QTableWidgetItem* item = preview.vsfBuf->item(1, col);
            firstRow << (item ? item->text() : QString());
        }
        // Closes the preview so that the click on Print can return.
        preview.reject();
    });
    click(QStringLiteral("Print"));
    // Only the start of the date is compared, so the test does not depend on the day it runs.
    EXPECT_TRUE(header.startsWith(QStringLiteral("日期：20"))) << header.toStdString();
    // One heading row and two workstations.
    EXPECT_EQ(rowCount, 3);
    // Further columns are allowed, but the first four must exist before they are compared. The
    // running number in the first one is added by the print and is not among the grid's columns.
    ASSERT_GE(firstRow.size(), 4);
    EXPECT_EQ(firstRow.mid(0, 4), (QStringList { "1", "PC-A", "中文书库", "10.0.0.1" }));
}

TEST_F(ComputerWindowTest, NewWorkstationsAreCheckedSavedGrantedAndTheLastOneSelected)
{
    addLocation(QStringLiteral("B01"), QStringLiteral("外文书库"));
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(QStringLiteral("PC-OLD"), QStringLiteral("A01"));
    addOperator(QStringLiteral("S1"), QStringLiteral("16"));
    addOperator(QStringLiteral("S2"), QStringLiteral("6"));
    addOperator(QStringLiteral("C1"), QStringLiteral("4"));
    grant(QStringLiteral("S2"), QStringLiteral("PC-NEW")); // left from an earlier workstation of that name
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ScriptedMessages messages;
    QString title;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        // Copied out and compared after the click: a dialog that never opened would leave the
        // title empty and be noticed there, while the expectations inside the callback would
        // simply not run.
        title = dialog.windowTitle();
        EXPECT_EQ(dialog.cboLoca->count(), 2);
        EXPECT_EQ(dialog.cboLoca->itemText(0), QStringLiteral("中文书库")) << "ordered by code";
        EXPECT_EQ(dialog.cboLoca->currentIndex(), -1);
        EXPECT_FALSE(dialog.txtName->isReadOnly());
        EXPECT_TRUE(dialog.focusWidget() == dialog.txtName);
        // The cases are played in this order in one dialog that stays open. Location 0 is 中文书库
        // (A01) and 1 is 外文书库 (B01), as the list is ordered by code although B01 was stored first.
        // The emoji takes two UTF-16 units in a QString, and the message must still name it as the
        // one character U+1F600.
        const struct
        {
            const char* name;
            int location;
            const char* ip;
            const char* message; // "" when saved
        } cases[] = {
            { "   ", 0, "", "E计算机名称不能为空！" }, { "pc-x", -1, "", "E馆藏地不能为空！" },
            { " pc-old ", 1, "", "EXT101" }, // registered, in another letter case
            { "pc-😀", 0, "", "E“计算机名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。" },
            { "pc-y", 0, "10.0.0.9 ™", "E“IP 地址”含有GBK中没有的字符“™”（U+2122），不能保存。" },
            { " pc-new ", 1, "10.0.0.9", "" }, // S2's leftover grant does not stop it
            { "pc-zz", 0, "", "" }, // no address
        };
        // An empty message stands for a save, which must show nothing, clear all three inputs and
        // put the focus back on the name for the next workstation. A refusal keeps the input so
        // that it can be corrected. Messages are cleared for each case, so one case cannot hide
        // what another showed.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            messages.clearShown();
            type(dialog, QString::fromUtf8(c.name), c.location, QString::fromUtf8(c.ip));
            dialog.cmdOK->click();
            EXPECT_EQ(messages.arguments(), *c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList {});
            if (!*c.message) {
                EXPECT_EQ(dialog.txtName->text(), QString());
                EXPECT_EQ(dialog.cboLoca->currentIndex(), -1);
                EXPECT_EQ(dialog.txtIp->text(), QString());
                EXPECT_TRUE(dialog.focusWidget() == dialog.txtName);
            } else {
                EXPECT_EQ(dialog.cboLoca->currentIndex(), c.location) << "the dialog keeps what was typed";
            }
        }
        // The list behind already shows the saved ones.
        EXPECT_EQ(computer->spdComputer->maxRows(), 3);
        // A save leaves the dialog open for another entry, so it takes Cancel to end it.
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(title, QStringLiteral("计算机管理-新增"));
    // Names are stored trimmed and in upper case: " pc-new " became PC-NEW, with B01 from position
    // 1. The refused cases left no row.
    EXPECT_EQ(registry(), (QStringList { "PC-NEW|B01|10.0.0.9", "PC-OLD|A01|", "PC-ZZ|A01|" }));
    // Both system operators, S1 and S2, hold both new workstations, and C1 holds none. S2's
    // earlier grant for PC-NEW is there once: the registration accepted it and added no second
    // row.
    EXPECT_EQ(grants(), (QStringList { "S1|PC-NEW", "S1|PC-ZZ", "S2|PC-NEW", "S2|PC-ZZ" }));
    // The list is PC-NEW, PC-OLD, PC-ZZ, so the workstation saved last stands in row 3. The
    // selection follows that save, not the row that was current when the dialog opened.
    EXPECT_EQ(computer->spdComputer->selectedRows(), QList<int> { 3 });
    EXPECT_EQ(computer->m_strName, QStringLiteral("PC-ZZ"));
}

TEST_F(ComputerWindowTest, WithoutSystemOperatorsTheWorkstationIsSavedUngranted)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    // Neither 4 nor 5 makes a system operator, so there is nobody to grant the new workstation to.
    // The save must go through all the same.
    addOperator(QStringLiteral("C1"), QStringLiteral("45"));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        // The apostrophe must reach the table as data. Only the name is put in upper case: the
        // address fe80::1 is stored as typed.
        type(dialog, QStringLiteral("o'hara"), 0, QStringLiteral("fe80::1"));
        QTest::keyClick(dialog.txtIp, Qt::Key_Return); // Enter is OK
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(registry(), QStringList { "O'HARA|A01|fe80::1" });
    EXPECT_EQ(grants(), QStringList {});
    EXPECT_EQ(rows(*computer), QStringList { "O'HARA|中文书库|fe80::1" });
}

TEST_P(ComputerWorkstationsTest, ModifyChangesLocationAndAddressOfTheLockedName)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addLocation(QStringLiteral("B01"), QStringLiteral("外文书库"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("A01"), QStringLiteral("10.0.0.1"));
    addWorkstation(QStringLiteral("PC-Z"), QStringLiteral("GONE"), QStringLiteral("10.0.0.26"));
    addOperator(QStringLiteral("S1"), QStringLiteral("6"));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("计算机管理-修改"));
        EXPECT_TRUE(dialog.txtName->isReadOnly());
        EXPECT_EQ(dialog.txtName->palette().color(QPalette::Base), QColor(192, 192, 192));
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("PC-A"));
        EXPECT_EQ(dialog.cboLoca->currentText(), QStringLiteral("中文书库"));
        EXPECT_EQ(dialog.txtIp->text(), QStringLiteral("10.0.0.1"));
        // Typing into the locked box must change nothing; the registry below still lists PC-A and
        // has no name with an X added.
        TypeText(dialog.txtName, QStringLiteral("X"));
        dialog.cboLoca->setCurrentIndex(1);
        dialog.txtIp->clear();
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    // A double click on a row opens the dialog in its modify mode, the same one the Modify command
    // opens further down.
    DoubleClickGridCell(*computer->spdComputer, 1, 1);
    EXPECT_EQ(registry(), (QStringList { "PC-A|B01|", "PC-Z|GONE|10.0.0.26" }));
    EXPECT_EQ(rows(*computer).first(), QStringLiteral("PC-A|外文书库|"));
    // S1 is a system operator, yet a change grants nothing. Only the registration of a new
    // workstation writes grants.
    EXPECT_EQ(grants(), QStringList {});

    // A location missing from the locations is shown by its code and kept while the operator leaves it;
    // another location may be chosen.
    ClickGridCell(*computer->spdComputer, 2, 1);
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        EXPECT_EQ(dialog.cboLoca->currentText(), QStringLiteral("GONE"));
        dialog.txtIp->clear();
        TypeText(dialog.txtIp, QStringLiteral("10.0.0.27"));
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(registry(), (QStringList { "PC-A|B01|", "PC-Z|GONE|10.0.0.27" }));
    // The row is selected again, since the save before it read the list anew.
    ClickGridCell(*computer->spdComputer, 2, 1);
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        // Looked up by its name, so the step does not depend on where the entry for the missing
        // location stands in the list.
        dialog.cboLoca->setCurrentIndex(dialog.cboLoca->findText(QStringLiteral("中文书库")));
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(registry(), (QStringList { "PC-A|B01|", "PC-Z|A01|10.0.0.27" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(ComputerWindowTest, AnOperatorGrantedThisComputerLogsInFromIt)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addOperator(QStringLiteral("S1"), QStringLiteral("6"));
    addOperator(QStringLiteral("L2"), QStringLiteral("4"));
    // S1 and L2 get the same right, so that the refusal of L2 below comes from the missing
    // workstation grant.
    execute(QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'S1')"));
    execute(QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'L2')"));
    ASSERT_NE(open(), nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        // The name of the machine running the test is typed in lower case and stored in upper
        // case. The login must still recognise its own computer by it.
        type(dialog, GetComputerNameText().toLower(), 0, QString());
        dialog.cmdOK->click();
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.count(), 0);

    // S1, a system operator, was granted it with the registration; L2 is not granted.
    OperatorSessionData session;
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("s1"), QStringLiteral("plain"), session).status, 0);
    // The session takes its location from the registry row of this computer, which the dialog has
    // just stored under A01.
    EXPECT_EQ(session.workLocation, QStringLiteral("A01"));
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("L2"), QStringLiteral("plain"), session).status, -1);
    EXPECT_EQ(messages.arguments(), QStringList { "ECM503" });
    // The grant the operator editor writes lets L2 in.
    grant(QStringLiteral("L2"), GetComputerNameText().toUpper());
    EXPECT_EQ(CheckOperatorLogin(QStringLiteral("L2"), QStringLiteral("plain"), session).status, 0);
    EXPECT_EQ(session.workLocation, QStringLiteral("A01"));
}

// XT_loca_comp_lst inserts a name it does not find, so Modify checks under the lock of its write that
// the workstation is still stored: one another workstation deletes meanwhile is not brought back, and
// a name stored in lower case by another client is changed as it is, never given an upper-case twin.
TEST_P(ComputerWorkstationsTest, ModifyNeverBringsBackNorTwinsAWorkstation)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addLocation(QStringLiteral("B01"), QStringLiteral("外文书库"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("A01"));
    addWorkstation(QStringLiteral("pc-b"), QStringLiteral("A01"));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        dialog.cboLoca->setCurrentIndex(1);
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    // Row 2 is pc-b. The change must land on the stored lower-case row, so the registry still has
    // two rows and no PC-B beside it.
    DoubleClickGridCell(*computer->spdComputer, 2, 1);
    EXPECT_EQ(registry(), (QStringList { "PC-A|A01|", "pc-b|B01|" }));

    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "DELETE FROM loca_comp_lst WHERE comp_name='PC-A'" })) << other.lastError().toStdString();
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        dialog.cboLoca->setCurrentIndex(1);
        // The delete is held uncommitted while the dialog opens on PC-A and is committed only once
        // the click on OK waits for it. The save therefore cannot learn of it from what the dialog
        // read, only from its check under the lock.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*computer->spdComputer, 1, 1);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("计算机“PC-A”已被其他工作站删除") });
    EXPECT_EQ(registry(), QStringList { "pc-b|B01|" });
    EXPECT_EQ(rows(*computer), QStringList { QStringLiteral("pc-b|外文书库|") }) << "the list is read again";
}

// An operator save granting the workstation, still open when the delete starts (it holds the row,
// as the operator editor's save does), is waited for: its grant goes with the workstation.
TEST_P(ComputerWorkstationsTest, ADeleteWaitsForAGrantBeingSaved)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addWorkstation(QStringLiteral("PC-A"), QStringLiteral("A01"));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ClickGridCell(*computer->spdComputer, 1, 1);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    QStringList grantSave;
    // On PostgreSQL the row has to be locked by name for the delete to wait on it. SQLite has no
    // FOR UPDATE and needs none: an open write transaction keeps out other writers of the whole
    // database.
    if (GetParam() == TestBackend::Postgres)
        grantSave << QStringLiteral("SELECT 1 FROM loca_comp_lst WHERE comp_name='PC-A' FOR UPDATE");
    grantSave << QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('L1', 'PC-A')");
    ASSERT_TRUE(other.hold(grantSave)) << other.lastError().toStdString();
    messages.answer(PromptAnswer::Ok);
    // The grant becomes visible only after the delete has begun to wait. Grants removed or counted
    // before that wait would miss it and leave L1 with a grant for a workstation that is gone.
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click(QStringLiteral("Delete")); }));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(registry(), QStringList {});
    EXPECT_EQ(grants(), QStringList {});
}

// A workstation is addressed by its name as stored: deleting "PC1 ", which another client stored with a
// trailing blank, deletes it and its grants, never "PC1"; a change of "PC1 " changes only it.
TEST_P(ComputerWorkstationsTest, ANameWithABlankAddressesItsOwnRow)
{
    addLocation(QStringLiteral("A01"), QStringLiteral("中文书库"));
    addLocation(QStringLiteral("B01"), QStringLiteral("外文书库"));
    addWorkstation(QStringLiteral("PC1"), QStringLiteral("A01"), QStringLiteral("10.0.0.1"));
    addWorkstation(QStringLiteral("PC1 "), QStringLiteral("A01"), QStringLiteral("10.0.0.2"));
    grant(QStringLiteral("L1"), QStringLiteral("PC1"));
    grant(QStringLiteral("L1"), QStringLiteral("PC1 "));
    frmComputer* computer = open();
    ASSERT_NE(computer, nullptr);
    ScriptedMessages messages;
    // The two names look alike in the grid, so the row is found by its address. indexOf counts
    // from 0 and grid rows from 1: an address at index 1 is in row 2.
    const int blank = int(GridColumnTexts(*computer->spdComputer, frmComputer::kIpCol).indexOf("10.0.0.2")) + 1;
    PlayNextDialog<frmComputerEdit>([&](frmComputerEdit& dialog) {
        dialog.cboLoca->setCurrentIndex(dialog.cboLoca->findText(QStringLiteral("外文书库")));
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*computer->spdComputer, blank, 1);
    EXPECT_EQ(registry(), (QStringList { "PC1|A01|10.0.0.1", "PC1 |B01|10.0.0.2" }));

    // The same row number still holds, because the change touched only the location and the list
    // is ordered by name.
    ClickGridCell(*computer->spdComputer, blank, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(registry(), QStringList { "PC1|A01|10.0.0.1" });
    EXPECT_EQ(grants(), QStringList { "L1|PC1" });
}

// Supplies the two backends to the TEST_P tests above. Without an instantiation they would not run
// at all.
OSTREL_BOTH_BACKENDS(ComputerWorkstationsTest);
