// The virtual-branch rules on the real main window: the list opened from the side bar and driven by
// the toolbar, its dialog worked by the dialog player through the real pickers.
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "loanrules/LoanRuleWindows.h"
#include "loanrules/frmGroupRule.h"
#include "loanrules/frmGroupRuleNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TwoListPicker.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/PickerHands.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Carries the database rows and the operator's actions that the tests below share, once per
// backend. Rules are put in with addRule or through the dialog, and are read back twice over:
// rules() asks the table, gridRows() the list on screen. Comparing both shows whether the window
// reloaded after a change.
class GroupRuleWindowTest : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    GroupRuleWindowTest()
        : ModuleWindowTest(GetParam())
    {
    }

    void SetUp() override
    {
        // The base comes first, since the inserts below need the database it sets up.
        ModuleWindowTest::SetUp();
        RegisterLoanRuleWindows();
        // A fatal failure or a skip in the base set-up only returns from that function, so it has
        // to be asked for here before any row is inserted.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Two reader types of one name; a type no longer in use of each kind.
        execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES "
                               "('1', '本科生', '1'), ('2', '教工', '1'), ('3', '教工', '1'), ('4', '停用', '0')"));
        execute(QStringLiteral("INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES "
                               "('A', '图书', '1'), ('B', '参考', '1'), ('C', '期刊', '1'), ('Z', '停用', '0')"));
    }

    // Branches, inserted in the order given (the dialog lists them by id).
    void addBranches()
    {
        execute(QStringLiteral("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('G2', '东区', '1')"));
        execute(QStringLiteral("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('G1', '西区', '1')"));
    }
    // Writes straight to the table and checks nothing, so a test can store what the dialog would
    // not offer: a branch that does not exist, or a type no longer in use.
    void addRule(const QString& group, const QString& readers, const QString& circTypes, int limit)
    {
        // The first arg call fills %1 to %3 in one go and leaves %4 for the number, giving for
        // example VALUES ('G1', '*', 'A,B', 5).
        execute(QStringLiteral("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, "
                               "max_lend_qty) VALUES (%1, %2, %3, %4)")
                    .arg(QuoteSqlText(group), QuoteSqlText(readers), QuoteSqlText(circTypes))
                    .arg(limit));
    }
    // The stored rules, "branch|readers|circulation types|limit", sorted.
    QStringList rules()
    {
        ResultShape rows;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty "
                                               "FROM group_rule_comp"),
                      rows),
            0);
        QStringList out;
        // ResultShape takes the column first and then the row, both from 0; the grid in gridRows
        // takes the row first and counts from 1.
        for (int k = 0; k < rows.recordCount(); ++k)
            out << QStringList { rows.text(0, k), rows.text(1, k), rows.text(2, k), rows.text(3, k) }.join(u'|');
        // The SELECT names no order, so without the sort the comparisons would depend on how the
        // database returns its rows.
        out.sort();
        return out;
    }
    static QStringList gridRows(const frmGroupRule& window)
    {
        QStringList out;
        for (int row = 1; row <= window.spdGroupRule->maxRows(); ++row) {
            QStringList cells;
            // The cells are branch name, reader types, circulation types, limit and branch id. The
            // fifth column is hidden on screen but can still be read.
            for (int col = 1; col <= 5; ++col)
                cells << window.spdGroupRule->text(row, col);
            out << cells.join(u'|');
        }
        return out;
    }

    // Takes the operator's way in through the side bar. A failed EXPECT does not stop the test,
    // and the cast gives null for a window of another kind, so callers assert on the result.
    frmGroupRule* openFromSideBar()
    {
        ClickSideBarNode(mainWindow().tvRecycleParam, QStringLiteral("CirculateGroupRule"));
        auto* window = qobject_cast<frmGroupRule*>(mainWindow().ActiveChildForm());
        EXPECT_NE(window, nullptr);
        return window;
    }
    // The enabled keys among these three, in this fixed order, so that a test can compare them
    // with a plain list.
    QStringList toolbar()
    {
        QStringList on;
        for (const char* key : { "New", "Modify", "Delete" })
            if (enabled(QString::fromLatin1(key)))
                on << QString::fromLatin1(key);
        return on;
    }

    // The operator's hands on the dialog.
    static void showTab(frmGroupRuleNew& dialog, int tab)
    {
        // Clicks in the middle of the tab itself instead of setting the index, so the page changes
        // the way it does for an operator.
        QTabBar* bar = dialog.sstGroupRule->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        EXPECT_EQ(dialog.sstGroupRule->currentIndex(), tab);
    }
    // Tab 0 holds the reader types and tab 1 the circulation types, and pickers has the same
    // order. The page must be in front before its lists can be worked. The order of the moves
    // matters, because the codes are stored in the order they were moved.
    static void use(frmGroupRuleNew& dialog, int tab, const QStringList& names)
    {
        showTab(dialog, tab);
        MoveToUsed(*dialog.pickers[size_t(tab)], names);
    }
    // A click toggles the box, so calling this twice on one tab clears it again.
    static void tickAll(frmGroupRuleNew& dialog, int tab)
    {
        showTab(dialog, tab);
        dialog.pickers[size_t(tab)]->chkAll->click();
    }
    static void typeLimit(frmGroupRuleNew& dialog, const QString& text)
    {
        // The old limit is removed first; otherwise the typed digits would join those already in
        // the field.
        dialog.txtMaxLendQty->selectAll();
        QTest::keyClick(dialog.txtMaxLendQty, Qt::Key_Delete);
        TypeText(dialog.txtMaxLendQty, text);
    }
    // Goes one arrow key at a time until the wanted branch is current. Use it only where the
    // branch can be changed: in the dialog for an existing rule the keys have no effect and the
    // loop would not end.
    static void chooseBranch(frmGroupRuleNew& dialog, const QString& name)
    {
        const int index = dialog.cmbGroupId->findText(name);
        ASSERT_GE(index, 0);
        dialog.cmbGroupId->setFocus();
        while (dialog.cmbGroupId->currentIndex() != index)
            QTest::keyClick(dialog.cmbGroupId, dialog.cmbGroupId->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }
};

} // namespace

// The list: an empty table, the rows of existing branches only, the help and the hidden id column.
TEST_P(GroupRuleWindowTest, TheListShowsTheRulesOfExistingBranches)
{
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("虚拟分馆规则管理"));
    EXPECT_EQ(window->spdGroupRule->maxRows(), 0);
    // With no row there is nothing to change or delete, so only New is on.
    EXPECT_EQ(toolbar(), QStringList { "New" });
    EXPECT_EQ(window->picHelp->text().split(u'\n'),
        (QStringList {
            "虚拟分馆规则是按照虚拟分馆，读者类型两者进行匹配。", "读者类型允许设定多个值。", "*号表示全部。" }));
    EXPECT_TRUE(window->spdGroupRule->isColumnHidden(frmGroupRule::kGroupIdCol));

    addBranches();
    addRule(QStringLiteral("G1"), QStringLiteral("*"), QStringLiteral("A,B"), 5);
    addRule(QStringLiteral("G9"), QStringLiteral("*"), QStringLiteral("*"), 3); // a branch that is gone
    addRule(QStringLiteral("G2"), QStringLiteral("2,1"), QStringLiteral("*"), 7);
    // The rows above were inserted behind the window's back, so the module is opened again to read
    // them.
    window = openModule<frmGroupRule>(QStringLiteral("GroupRule"));
    ASSERT_NE(window, nullptr);
    // The rule of G9 is in the table but gets no row, as no branch supplies its name.
    EXPECT_EQ(gridRows(*window), (QStringList { "西区|*|A,B|5|G1", "东区|2,1|*|7|G2" }));
    EXPECT_EQ(toolbar(), (QStringList { "New", "Modify", "Delete" }));
    // A double click on the header row opens nothing (a dialog would fail the test's player).
    DoubleClickGridCell(*window->spdGroupRule, 0, 1);
}

// New rules as the operator chooses them, one case each on a fresh table.
TEST_P(GroupRuleWindowTest, NewRulesAreStoredAsChosen)
{
    using Play = std::function<void(frmGroupRuleNew&, ScriptedMessages&)>;
    // Each play works the open dialog and has to leave it closed, by 确认 or by 取消. The strings in
    // before and after have the form that rules() returns, and after must be listed in sorted
    // order.
    const struct
    {
        const char* name;
        bool branches;
        QStringList before; // rules stored before
        Play play;
        // The texts shown during the play, in the order they appeared.
        QStringList messages;
        QStringList after;
    } cases[] = {
        { "both all boxes", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                // A checked box is stored as "*" and switches its two lists off.
                tickAll(d, 0);
                tickAll(d, 1);
                EXPECT_FALSE(d.pickers[0]->lstUse->isEnabled());
                EXPECT_FALSE(d.pickers[1]->lstNoUse->isEnabled());
                typeLimit(d, QStringLiteral("5"));
                d.cmdOK->click();
            },
            {}, { "G1|*|*|5" } },
        { "the same rule again, then corrected", true, { "G1|*|*|5" },
            [](frmGroupRuleNew& d, ScriptedMessages& messages) {
                tickAll(d, 0);
                tickAll(d, 1);
                typeLimit(d, QStringLiteral("6"));
                d.cmdOK->click();
                // The same branch and types count as the same rule even though the limit is 6 and
                // not 5. The refusal keeps the dialog open with its input, so the operator can
                // correct it.
                EXPECT_EQ(messages.texts(), QStringList { "该规则已经存在。" });
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(d.txtMaxLendQty->text(), QStringLiteral("6"));
                tickAll(d, 1); // the box cleared: the lists come back
                use(d, 1, { "参考" });
                d.cmdOK->click();
            },
            { "该规则已经存在。" }, { "G1|*|*|5", "G1|*|B|6" } },
        { "the same types in another order", true, { "G1|1,2|*|5" },
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                // Moving 教工 and then 本科生 gives "2,1". The check for an existing rule compares this
                // text, so the stored "1,2" does not stand in its way and both rules remain.
                use(d, 0, { "教工" });
                use(d, 0, { "本科生" });
                tickAll(d, 1);
                typeLimit(d, QStringLiteral("4"));
                d.cmdOK->click();
            },
            {}, { "G1|1,2|*|5", "G1|2,1|*|4" } },
        { "types moved one at a time, to another branch", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                EXPECT_EQ(d.cmbGroupId->currentText(), QStringLiteral("西区")) << "the first branch by id";
                chooseBranch(d, QStringLiteral("东区"));
                use(d, 0, { "本科生" });
                // C is moved first and A and B after it, so the stored text is "C,A,B" and not in
                // code order.
                use(d, 1, { "期刊" });
                use(d, 1, { "图书", "参考" });
                EXPECT_EQ(EntryNames(d.pickers[1]->lstUse), (QStringList { "期刊", "图书", "参考" }));
                typeLimit(d, QStringLiteral("12"));
                d.cmdOK->click();
            },
            {}, { "G2|1|C,A,B|12" } },
        { "the arrows pressed by Enter with the focus on them", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                showTab(d, 0);
                TwoListPicker& readers = *d.pickers[0];
                // The arrow button is off until an entry is selected, so the first entry, 本科生, is
                // clicked before the button can take part.
                QTest::mouseClick(readers.lstNoUse->viewport(), Qt::LeftButton, {},
                    readers.lstNoUse->visualItemRect(readers.lstNoUse->item(0)).center());
                ASSERT_TRUE(readers.cmdUse->isEnabled());
                readers.cmdUse->setFocus();
                // Enter must work the button that has the focus. If it went to the dialog's
                // default button instead, the rule would be saved or refused at this point.
                QTest::keyClick(readers.cmdUse, Qt::Key_Return);
                EXPECT_EQ(EntryNames(readers.lstUse), QStringList { "本科生" }) << "← moved the entry";
                EXPECT_TRUE(d.isVisible()) << "and pressed no 确认";
                tickAll(d, 1);
                typeLimit(d, QStringLiteral("2"));
                d.cmdOK->setFocus();
                QTest::keyClick(d.cmdOK, Qt::Key_Return);
            },
            {}, { "G1|1|*|2" } },
        { "Ctrl+Tab from the limit above the tabs, Enter in the empty list", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                d.activateWindow();
                // Keyboard shortcuts reach a window only while it is active, and activation may
                // take a moment, so the keys wait for it.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                d.txtMaxLendQty->setFocus();
                // The focus is in the limit field, outside the tab widget, so this shows that the
                // dialog passes the keys on: Ctrl+Tab goes to page 1 and Ctrl+PageUp back to page
                // 0.
                QTest::keyClick(d.txtMaxLendQty, Qt::Key_Tab, Qt::ControlModifier);
                EXPECT_EQ(d.sstGroupRule->currentIndex(), 1) << "the next tab page";
                QTest::keyClick(d.txtMaxLendQty, Qt::Key_PageUp, Qt::ControlModifier);
                EXPECT_EQ(d.sstGroupRule->currentIndex(), 0);
                d.pickers[0]->lstUse->setFocus();
                QTest::keyClick(d.pickers[0]->lstUse, Qt::Key_Down);
                QTest::keyClick(d.pickers[0]->lstUse, Qt::Key_Return);
                EXPECT_TRUE(d.isVisible()) << "Enter in the empty 已使用 list pressed no 确认";
                d.cmdCancel->click();
            },
            {}, {} },
        { "an empty limit", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                tickAll(d, 0);
                tickAll(d, 1);
                // An empty limit is no error and is stored as 0.
                d.cmdOK->click();
            },
            {}, { "G1|*|*|0" } },
        { "two types of one name", true, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                // The list shows the same name twice. Only the codes behind the entries tell them
                // apart, and both must be stored: "2,3".
                use(d, 0, { "教工", "教工" });
                tickAll(d, 1);
                typeLimit(d, QStringLiteral("1"));
                d.cmdOK->click();
            },
            {}, { "G1|2,3|*|1" } },
        { "nothing chosen, then no branch", false, {},
            [](frmGroupRuleNew& d, ScriptedMessages&) {
                EXPECT_EQ(d.cmbGroupId->count(), 0);
                // The checks run in the order reader types, circulation types, branch, and stop at
                // the first that fails. Each click therefore brings one message, and each step
                // fills in just what was missing.
                d.cmdOK->click();
                tickAll(d, 0);
                d.cmdOK->click();
                tickAll(d, 1);
                d.cmdOK->click();
                EXPECT_TRUE(d.isVisible());
                d.cmdCancel->click();
            },
            { "读者类型不能为空。", "流通类型不能为空。", "虚拟分馆不能为空。" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so branches and rules are cleared before each of them.
        execute(QStringLiteral("DELETE FROM group_rule_comp"));
        execute(QStringLiteral("DELETE FROM loca_group"));
        if (c.branches)
            addBranches();
        for (const QString& rule : c.before) {
            const QStringList cells = rule.split(u'|');
            addRule(cells[0], cells[1], cells[2], cells[3].toInt());
        }
        // New for each case, so that texts() holds the messages of this case alone.
        ScriptedMessages messages;
        frmGroupRule* window = openModule<frmGroupRule>(QStringLiteral("GroupRule"));
        ASSERT_NE(window, nullptr);
        // Set up before the click, because New opens the dialog and the code after the click runs
        // when the dialog is done.
        PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增-虚拟分馆规则管理"));
            EXPECT_EQ(dialog.sstGroupRule->currentIndex(), 0);
            // The type no longer in use is not offered, and the shared name appears once for each
            // of its two codes.
            EXPECT_EQ(EntryNames(dialog.pickers[0]->lstNoUse), (QStringList { "本科生", "教工", "教工" }));
            EXPECT_FALSE(dialog.pickers[0]->cmdUse->isEnabled());
            c.play(dialog, messages);
        });
        click(QStringLiteral("New"));
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_EQ(rules(), c.after);
        EXPECT_EQ(window->spdGroupRule->maxRows(), c.after.size()) << "the list reloaded";
    }
}

// Changes write the limit on the row the list handed over, whatever its lists hold.
TEST_P(GroupRuleWindowTest, AChangeWritesTheLimitOfTheRuleHandedOver)
{
    addBranches();
    addRule(QStringLiteral("G1"), QStringLiteral("*"), QStringLiteral("*"), 5);
    // Chosen so that the dialog cannot show it as stored: the codes are out of order, 4 is no
    // longer in use, and 40000 does not fit a 16-bit number.
    addRule(QStringLiteral("G2"), QStringLiteral("3,1,4"), QStringLiteral("B,A"), 40000);
    ScriptedMessages messages;
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);

    // The "*" rule: both boxes checked, every type unused, only the limit open.
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改-虚拟分馆规则管理"));
        EXPECT_EQ(dialog.cmbGroupId->currentText(), QStringLiteral("西区"));
        EXPECT_TRUE(IsFieldReadOnly(dialog.cmbGroupId));
        EXPECT_GE(TextContrast(dialog.cmbGroupId), 4.5);
        dialog.cmbGroupId->setFocus();
        // Read-only must hold for the keyboard too: a change here would move the rule to another
        // branch.
        QTest::keyClick(dialog.cmbGroupId, Qt::Key_Down);
        EXPECT_EQ(dialog.cmbGroupId->currentText(), QStringLiteral("西区")) << "the branch stays";
        for (TwoListPicker* picker : dialog.pickers) {
            EXPECT_TRUE(picker->allChecked());
            EXPECT_FALSE(picker->chkAll->isEnabled());
            EXPECT_FALSE(picker->lstNoUse->isEnabled());
            EXPECT_TRUE(picker->usedCodes().isEmpty());
        }
        EXPECT_EQ(dialog.txtMaxLendQty->text(), QStringLiteral("5"));
        typeLimit(dialog, QStringLiteral("8"));
        dialog.cmdOK->click();
    });
    // A double click on a row opens the same dialog as Modify.
    DoubleClickGridCell(*window->spdGroupRule, 1, 1);
    EXPECT_EQ(rules(), (QStringList { "G1|*|*|8", "G2|3,1,4|B,A|40000" }));

    // A rule in another order naming a type no longer in use, with a limit past 32767.
    ClickGridCell(*window->spdGroupRule, 2, 1);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        EXPECT_EQ(dialog.cmbGroupId->currentText(), QStringLiteral("东区"));
        // The lists follow code order and leave out the unused type 4, so "3,1,4" shows as the
        // names of 1 and 3.
        EXPECT_EQ(EntryNames(dialog.pickers[0]->lstUse), (QStringList { "本科生", "教工" }));
        EXPECT_EQ(EntryNames(dialog.pickers[1]->lstUse), (QStringList { "图书", "参考" }));
        EXPECT_EQ(dialog.txtMaxLendQty->text(), QStringLiteral("40000"));
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    // Saved without a change, the row keeps "3,1,4" and "B,A". A save that wrote the lists back
    // from the dialog would have stored "1,3" and "A,B" and lost type 4.
    EXPECT_EQ(rules(), (QStringList { "G1|*|*|8", "G2|3,1,4|B,A|40000" }));
    ClickGridCell(*window->spdGroupRule, 2, 1);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        typeLimit(dialog, QStringLiteral("999999"));
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(rules(), (QStringList { "G1|*|*|8", "G2|3,1,4|B,A|999999" }));

    // Cancel after changing the limit writes nothing.
    ClickGridCell(*window->spdGroupRule, 2, 1);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        EXPECT_EQ(dialog.txtMaxLendQty->text(), QStringLiteral("999999"));
        typeLimit(dialog, QStringLiteral("3"));
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(rules(), (QStringList { "G1|*|*|8", "G2|3,1,4|B,A|999999" }));
    // Neither the saves nor the cancelled change asked or reported anything.
    EXPECT_EQ(messages.count(), 0);

    // A rule deleted meanwhile is not shown as saved: reported, the list read again.
    ClickGridCell(*window->spdGroupRule, 1, 1);
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        // Deleted while the dialog is open, so it still holds the old rule and its save finds no
        // row to change.
        execute(QStringLiteral("DELETE FROM group_rule_comp WHERE r_group_id = 'G1'"));
        typeLimit(dialog, QStringLiteral("9"));
        dialog.cmdOK->click();
        // Unlike a duplicate, a rule that is gone leaves nothing to correct, so the dialog closes.
        EXPECT_FALSE(dialog.isVisible());
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(messages.texts(), QStringList { "该规则已被其他工作站删除" });
    EXPECT_EQ(rules(), QStringList { "G2|3,1,4|B,A|999999" });
    // The deleted rule has left the grid as well, not just the table.
    EXPECT_EQ(gridRows(*window), QStringList { "东区|3,1,4|B,A|999999|G2" });
}

// Delete removes the row of the grid's own texts; Cancel removes nothing.
TEST_P(GroupRuleWindowTest, DeleteRemovesTheRuleOfTheRowByItsOwnTexts)
{
    addBranches();
    // The two rules differ only in the order of the reader types and in the limit. A delete that
    // matched the branch alone, or treated the codes as a set, would remove both.
    addRule(QStringLiteral("G1"), QStringLiteral("1,2"), QStringLiteral("A,B"), 5);
    addRule(QStringLiteral("G1"), QStringLiteral("2,1"), QStringLiteral("A,B"), 6);
    ScriptedMessages messages;
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->spdGroupRule->maxRows(), 2);
    // Which of the two stands in row 2 is not taken for granted: its text is read here and
    // compared after the delete.
    const QString second = window->spdGroupRule->text(2, frmGroupRule::kReaderTypesCol);

    ClickGridCell(*window->spdGroupRule, 2, 1);
    // The answer is queued before the click, since the prompt appears while Delete is being
    // handled.
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(messages.codes(), QStringList { "QCM003" });
    EXPECT_EQ(rules().size(), 2);

    ClickGridCell(*window->spdGroupRule, 2, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    ASSERT_EQ(rules().size(), 1);
    // Field 1 of "branch|readers|types|limit" is the reader types, so the rule left over must be
    // the one that was not in row 2.
    EXPECT_NE(rules().first().section(u'|', 1, 1), second);
    EXPECT_EQ(window->spdGroupRule->maxRows(), 1);
    EXPECT_EQ(toolbar(), QStringList { "New" }) << "the last row deleted: no row took its place";

    // After a delete no row is current, so one has to be clicked before Delete is available again.
    ClickGridCell(*window->spdGroupRule, 1, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_TRUE(rules().isEmpty());
    EXPECT_EQ(toolbar(), QStringList { "New" });
}

// The print names the codes through the types in use; an empty list prints the header row only.
TEST_P(GroupRuleWindowTest, ThePrintNamesTheTypesInUse)
{
    struct Printed
    {
        QString header;
        QList<QStringList> rows;
    };
    // Takes a copy of what the preview shows and then closes it with reject. The copy is filled
    // while the click on Print is handled, so it is complete when the lambda returns.
    const auto print = [this] {
        Printed printed;
        PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
            printed.header = preview.lblHeader->text();
            // Counted from 0, unlike the rule grid: row 0 is the header and column 0 the running
            // number.
            for (int row = 0; row < preview.vsfBuf->rowCount(); ++row) {
                QStringList cells;
                for (int col = 0; col <= 4; ++col) {
                    const QTableWidgetItem* item = preview.vsfBuf->item(row, col);
                    // A cell that was not filled has no item, and reading its text would go
                    // through a null pointer.
                    cells << (item ? item->text() : QString());
                }
                printed.rows << cells;
            }
            preview.reject();
        });
        click(QStringLiteral("Print"));
        return printed;
    };
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    Printed empty = print();
    // Only the start is compared, so the test does not depend on the day it runs.
    EXPECT_TRUE(empty.header.startsWith(QStringLiteral("日期：20")));
    ASSERT_EQ(empty.rows.size(), 1);
    // The first header cell, above the running numbers, is left out of the comparison.
    EXPECT_EQ(empty.rows[0].mid(1), (QStringList { "虚拟分馆", "读者类型", "流通类型", "最大借阅册数" }));

    addBranches();
    addRule(QStringLiteral("G1"), QStringLiteral("*"), QStringLiteral("*"), 5);
    // Mixes codes in use with 4 and Z, which are not.
    addRule(QStringLiteral("G2"), QStringLiteral("4,1,3"), QStringLiteral("Z,C"), 7);
    window = openModule<frmGroupRule>(QStringLiteral("GroupRule"));
    ASSERT_NE(window, nullptr);
    const Printed printed = print();
    ASSERT_EQ(printed.rows.size(), 3);
    EXPECT_EQ(printed.rows[1], (QStringList { "1", "西区", "*", "*", "5" }));
    // A code in use is replaced by its name and any other stays as it is: "4,1,3" becomes
    // "4,本科生,教工" and "Z,C" becomes "Z,期刊". The stored order is kept.
    EXPECT_EQ(printed.rows[2], (QStringList { "2", "东区", "4,本科生,教工", "Z,期刊", "7" }));
    // The caches keep the columns their other readers expect.
    EXPECT_EQ(gReaderTypes.fieldCount(), CodeTableCache(CodeTable::ReaderTypes).fieldCount());
    EXPECT_EQ(gCircTypes.fieldCount(), 3);
}

// What a person does: a limit of 5 for a branch, the same rule refused, the limit changed to 8, the
// list printed and the rule deleted.
TEST_P(GroupRuleWindowTest, ARuleIsAddedChangedPrintedAndDeleted)
{
    addBranches();
    ScriptedMessages messages;
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    // Called twice with the same input: the first call stores the rule, the second is refused.
    const auto addRuleByHand = [&] {
        PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
            tickAll(dialog, 0);
            use(dialog, 1, { "图书", "期刊" });
            typeLimit(dialog, QStringLiteral("5"));
            // Enter in the limit field acts as 确认.
            QTest::keyClick(dialog.txtMaxLendQty, Qt::Key_Return);
            // A refused rule leaves the dialog open, and it must be closed for the click on New to
            // return.
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        click(QStringLiteral("New"));
    };
    addRuleByHand();
    EXPECT_EQ(rules(), QStringList { "G1|*|A,C|5" });
    addRuleByHand();
    EXPECT_EQ(messages.texts(), QStringList { "该规则已经存在。" });
    EXPECT_EQ(rules(), QStringList { "G1|*|A,C|5" });

    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        typeLimit(dialog, QStringLiteral("8"));
        dialog.cmdOK->click();
    });
    DoubleClickGridCell(*window->spdGroupRule, 1, 2);
    EXPECT_EQ(rules(), QStringList { "G1|*|A,C|8" });
    EXPECT_EQ(gridRows(*window), QStringList { "西区|*|A,C|8|G1" });

    // Stays false if no preview opens. Two rows are the header and the one rule.
    bool printed = false;
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        printed = preview.vsfBuf->rowCount() == 2;
        preview.reject();
    });
    click(QStringLiteral("Print"));
    EXPECT_TRUE(printed);

    // No row is clicked first: Delete acts on the row that was double-clicked above, which is
    // still current.
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_TRUE(rules().isEmpty());
}

// Tests of this fixture that are defined further down are covered too, as GoogleTest expands
// parameterised suites when it starts and not at this line.
OSTREL_BOTH_BACKENDS(GroupRuleWindowTest);

// Two workstations add one rule to a branch at once: each takes the lock of the branch's row before
// it counts, so the second waits for the first one's commit and is refused; the branch keeps one
// limit. The other workstation does what the dialog does.
TEST_P(GroupRuleWindowTest, TheSameRuleFromTwoWorkstationsIsStoredOnce)
{
    addBranches();
    ScriptedMessages messages;
    frmGroupRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    OtherWorkstation other(database);
    // Postgres can lock the branch's row alone. For the other backend a DELETE that matches no row
    // is used: it removes nothing but is still a write.
    const QString branchLock = GetParam() == TestBackend::Postgres
        ? QStringLiteral("SELECT 1 FROM loca_group WHERE group_id = 'G1' FOR UPDATE")
        : QStringLiteral("DELETE FROM loca_group WHERE 1 = 0");
    // Both statements stay uncommitted until the dialog below is waiting, so the rule exists but
    // the program cannot see it yet.
    ASSERT_TRUE(other.hold({ branchLock,
        QStringLiteral("INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) "
                       "VALUES ('G1', '*', '*', 5)") }))
        << other.lastError().toStdString();
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        tickAll(dialog, 0);
        tickAll(dialog, 1);
        typeLimit(dialog, QStringLiteral("9"));
        // The click has to run into the lock, and the other side commits during that wait. The
        // program then counts the committed rule and refuses its own, even though the limit is 9
        // and not 5.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_EQ(messages.texts(), QStringList { "该规则已经存在。" });
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(rules(), QStringList { "G1|*|*|5" });

    // A branch deleted meanwhile takes no rule.
    messages.clearShown();
    PlayNextDialog<frmGroupRuleNew>([&](frmGroupRuleNew& dialog) {
        // The dialog was filled before the branch went, so it still offers 西区.
        ASSERT_TRUE(other.run({ QStringLiteral("DELETE FROM loca_group WHERE group_id = 'G1'") }));
        tickAll(dialog, 0);
        // These types differ from the stored rule, so a refusal must come from the missing branch
        // and not from the check for duplicates.
        use(dialog, 1, { "参考" });
        dialog.cmdOK->click();
        // With its branch gone the rule cannot be corrected in place, so the dialog closes, unlike
        // after a duplicate.
        EXPECT_FALSE(dialog.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.texts(), QStringList { "虚拟分馆“西区”已被其他工作站删除" });
    // The earlier rule of G1 is still in the table, because the other workstation deleted only the
    // branch row.
    EXPECT_EQ(rules(), QStringList { "G1|*|*|5" });
}
