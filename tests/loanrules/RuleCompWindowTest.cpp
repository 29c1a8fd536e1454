// The rule combinations on the real main window: the list opened from the side bar and driven by
// the toolbar, its dialog worked by the dialog player through the real pickers.
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/SysParams.h"
#include "loanrules/LoanRuleWindows.h"
#include "loanrules/frmRule.h"
#include "loanrules/frmRuleEditNew.h"
#include "loanrules/frmRuleNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TwoListPicker.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/PickerHands.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

class RuleCompWindowTest : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    RuleCompWindowTest()
        : ModuleWindowTest(GetParam())
    {
    }
    explicit RuleCompWindowTest(TestBackend backend)
        : ModuleWindowTest(backend)
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterLoanRuleWindows();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Locations in their circulation order 02, 01, 03; 04 has none.
        for (const auto& [code, name, sequence] :
            { std::tuple { "01", "中文书库", "002" }, std::tuple { "02", "外文书库", "001" },
                std::tuple { "03", "期刊库", "003" }, std::tuple { "04", "密集库", "" } }) {
            execute(QStringLiteral("INSERT INTO location_lst (location, location_name) VALUES ('%1', '%2')")
                        .arg(QString::fromUtf8(code), QString::fromUtf8(name)));
            if (*sequence)
                execute(QStringLiteral("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('%1', '3', "
                                       "'%2')")
                            .arg(QString::fromUtf8(code), QString::fromUtf8(sequence)));
        }
        execute(QStringLiteral("INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES "
                               "('A', '图书', '1'), ('B', '参考', '1'), ('C', '停用', '0')"));
        // Two reader types of one name.
        execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, code_use_flag) VALUES "
                               "('1', '本科生', '1'), ('2', '教工', '1'), ('3', '教工', '1')"));
        execute(QStringLiteral("INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D1', '文学院', '1'), "
                               "('D2', '理学院', '1')"));
        for (const char* rule : { "R1", "R2" })
            execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, time_unit, renew_calc_flag, rule_flag) "
                                   "VALUES ('%1', '规则%1', 'D', '0', '1')")
                        .arg(QString::fromUtf8(rule)));
        execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R0', '停用规则', '0')"));
    }

    void addRow(int no, const QString& rule, const QString& locations = QStringLiteral("*"),
        const QString& readers = QStringLiteral("*"), const QString& departments = QString(),
        const QString& remark = QString())
    {
        execute(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, "
                               "r_dep_id, remark) VALUES (%1, %2, %3, '*', %4, %5, %6)")
                    .arg(no)
                    .arg(QuoteSqlText(rule), QuoteSqlText(locations), QuoteSqlText(readers), QuoteSqlText(departments),
                        QuoteSqlText(remark)));
    }
    // The table: position and rule of each row, in order.
    QStringList table()
    {
        ResultShape rows;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT no, rule_no FROM rule_comp ORDER BY no"), rows), 0);
        QStringList out;
        for (int k = 0; k < rows.recordCount(); ++k)
            out << rows.text(0, k) + u':' + rows.text(1, k);
        return out;
    }
    QStringList storedRow(int no)
    {
        ResultShape rows;
        EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, "
                                               "r_dep_id, remark FROM rule_comp WHERE no = %1")
                                    .arg(no),
                      rows),
            0);
        QStringList cells;
        for (int col = 0; col < 6; ++col)
            cells << rows.text(col, 0);
        return cells;
    }
    static QStringList gridRules(const frmRule& window) { return GridRowTexts(*window.spdRule, { 1, 2 }, u':'); }

    frmRule* openFromSideBar()
    {
        ClickSideBarNode(mainWindow().tvRecycleParam, QStringLiteral("CirculateRule"));
        auto* window = qobject_cast<frmRule*>(mainWindow().ActiveChildForm());
        EXPECT_NE(window, nullptr);
        return window;
    }
    QStringList toolbar()
    {
        QStringList on;
        for (const char* key : { "New", "Modify", "Delete", "Up", "Down" })
            if (enabled(QString::fromLatin1(key)))
                on << QString::fromLatin1(key);
        return on;
    }

    // The operator's hands on the dialog.
    static void showTab(frmRuleNew& dialog, int tab)
    {
        QTabBar* bar = dialog.sstRule->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        ASSERT_EQ(dialog.sstRule->currentIndex(), tab);
    }
    // Moves the named entries to the used list, one click each and then the button.
    static void use(frmRuleNew& dialog, int pair, const QStringList& names)
    {
        showTab(dialog, pair + 1);
        MoveToUsed(*dialog.pickers[size_t(pair)], names);
    }
    static void tickAll(frmRuleNew& dialog, int pair)
    {
        showTab(dialog, pair + 1);
        dialog.pickers[size_t(pair)]->chkAll->click();
    }
};

class RuleCompSqliteTest : public RuleCompWindowTest
{
protected:
    RuleCompSqliteTest()
        : RuleCompWindowTest(TestBackend::Sqlite)
    {
    }
};

} // namespace

// New, Delete, Up and Down over a few lengths of the list: the numbering, the current row and the
// toolbar after each.
TEST_P(RuleCompWindowTest, RowsAreInsertedDeletedAndMovedWithTheirNumbers)
{
    const struct
    {
        int rows;
        QStringList loaded; // the toolbar after the load
        int newAt; // the position of a new row
    } cases[] = {
        { 0, { "New" }, 1 },
        { 1, { "New", "Modify", "Delete" }, 2 },
        { 3, { "New", "Modify", "Delete", "Down" }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        execute(QStringLiteral("DELETE FROM rule_comp"));
        for (int k = 1; k <= c.rows; ++k)
            addRow(k, QStringLiteral("R%1").arg(k % 2 + 1));
        ScriptedMessages messages;
        frmRule* window = c.rows == 0 ? openFromSideBar() : openModule<frmRule>(QStringLiteral("Rule"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->intCurPosi, c.rows > 0 ? 1 : 0);
        EXPECT_EQ(toolbar(), c.loaded);
        EXPECT_TRUE(window->spdRule->isColumnHidden(1));
        const QStringList before = table();

        PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增-规则组合管理"));
            EXPECT_EQ(dialog.spdRuleNew->selectedRows(), QList<int> { 1 });
            for (int pair : { 0, 1, 2 })
                tickAll(dialog, pair);
            EXPECT_TRUE(dialog.pickers[2]->allChecked());
            dialog.cmdOk->click();
            EXPECT_EQ(messages.texts(), QStringList {});
        });
        click(QStringLiteral("New"));
        QStringList expected;
        for (int k = 1; k <= c.rows + 1; ++k)
            expected << QString::number(k) + u':'
                    + (k == c.newAt ? QStringLiteral("R1")
                                    : before.value(k < c.newAt ? k - 1 : k - 2).section(u':', 1));
        EXPECT_EQ(table(), expected);
        EXPECT_EQ(storedRow(c.newAt), (QStringList { "R1", "*", "*", "*", "", "" }));
        EXPECT_EQ(window->intCurPosi, c.newAt);
        EXPECT_EQ(window->spdRule->selectedRows(), QList<int> { c.newAt });
        EXPECT_EQ(window->spdRule->text(c.newAt, 1), QStringLiteral("%1").arg(c.newAt, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(enabled(QStringLiteral("Up")), c.newAt > 1);
        EXPECT_EQ(enabled(QStringLiteral("Down")), c.newAt < c.rows + 1);

        if (c.rows == 3) {
            // Up on row 2 exchanges it with row 1 and disables Up; Down twice reaches the last row.
            click(QStringLiteral("Up"));
            EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2", "3:R1", "4:R2" }));
            EXPECT_EQ(window->intCurPosi, 1);
            EXPECT_EQ(toolbar(), (QStringList { "New", "Modify", "Delete", "Down" }));
            ClickGridCell(*window->spdRule, 3, 2);
            click(QStringLiteral("Down"));
            EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2", "3:R2", "4:R1" }));
            EXPECT_EQ(window->intCurPosi, 4);
            EXPECT_EQ(toolbar(), (QStringList { "New", "Modify", "Delete", "Up" }));
            // A click on the header row changes nothing.
            QHeaderView* captions = window->spdRule->view()->horizontalHeader();
            QTest::mouseClick(captions->viewport(), Qt::LeftButton, {},
                QPoint(captions->sectionViewportPosition(1) + captions->sectionSize(1) / 2, captions->height() / 2));
            EXPECT_EQ(window->spdRule->selectedRows(), QList<int> { 4 });
            EXPECT_EQ(window->intCurPosi, 4);
            // Deleting a middle row renumbers the rows below it.
            ClickGridCell(*window->spdRule, 2, 2);
            messages.answer(PromptAnswer::Ok);
            click(QStringLiteral("Delete"));
            EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2", "3:R1" }));
            EXPECT_EQ(window->intCurPosi, 2);
        }
        // Cancel deletes nothing; deleting the last row leaves none current: no row took its place, so the
        // next Delete takes nothing the operator did not highlight.
        messages.answer(PromptAnswer::Cancel);
        const QStringList kept = table();
        click(QStringLiteral("Delete"));
        EXPECT_EQ(table(), kept);
        const int last = window->spdRule->maxRows();
        ClickGridCell(*window->spdRule, last, 2);
        messages.answer(PromptAnswer::Ok);
        click(QStringLiteral("Delete"));
        EXPECT_EQ(table().size(), last - 1);
        EXPECT_EQ(window->intCurPosi, 0);
        EXPECT_EQ(window->spdRule->selectedRows(), QList<int>());
        EXPECT_FALSE(enabled(QStringLiteral("Modify")));
        EXPECT_FALSE(enabled(QStringLiteral("Down")));
        EXPECT_EQ(gridRules(*window).size(), last - 1);
    }
}

// The highlight moved in the grid makes its row current as soon as it moves, whatever moved it: an
// arrow key held down (no key released yet), a move made by the program.
TEST_P(RuleCompWindowTest, TheHighlightedRowIsCurrentHoweverTheHighlightMoved)
{
    for (int k = 1; k <= 3; ++k)
        addRow(k, QStringLiteral("R1"));
    frmRule* window = openModule<frmRule>(QStringLiteral("Rule"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->intCurPosi, 1);
    ClickGridCell(*window->spdRule, 1, 2);
    QTableView* view = window->spdRule->view();
    QTest::keyPress(view, Qt::Key_Down);
    EXPECT_EQ(window->intCurPosi, 2);
    EXPECT_TRUE(enabled(QStringLiteral("Up")));
    EXPECT_TRUE(enabled(QStringLiteral("Down")));
    QTest::keyRelease(view, Qt::Key_Down);
    window->spdRule->setActiveCell(3, 2);
    EXPECT_EQ(window->intCurPosi, 3);
    EXPECT_FALSE(enabled(QStringLiteral("Down")));
}

TEST_P(RuleCompWindowTest, TheDialogChecksAndStoresTheChosenCodes)
{
    ScriptedMessages messages;
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->picHelp->text().startsWith(QStringLiteral("流通借阅规则是按照读者类型")));
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        EXPECT_EQ(dialog.sstRule->tabText(1), QStringLiteral(" 馆藏地 "));
        EXPECT_EQ(dialog.spdRuleNew->maxRows(), 2) << "the rules in use";
        EXPECT_EQ(dialog.spdRuleNew->text(1, 3), QStringLiteral("天"));
        EXPECT_EQ(dialog.spdRuleNew->text(1, 32), QStringLiteral("当前日算起"));
        TwoListPicker* locations = dialog.pickers[0];
        EXPECT_EQ(EntryNames(locations->lstNoUse), (QStringList { "外文书库", "中文书库", "期刊库" }));

        // The checks in their order.
        dialog.cmdOk->click();
        tickAll(dialog, 0);
        EXPECT_FALSE(locations->lstUse->isEnabled());
        EXPECT_FALSE(locations->lstNoUse->isEnabled());
        dialog.cmdOk->click();
        use(dialog, 1, { "图书" });
        dialog.cmdOk->click();
        EXPECT_EQ(messages.texts(), (QStringList { "馆藏地不能为空。", "流通类型不能为空。", "读者类型不能为空。" }));
        EXPECT_TRUE(dialog.isVisible());

        // Unticked, the lists come back as they were; the entries go in the order of their moves.
        tickAll(dialog, 0);
        EXPECT_TRUE(locations->lstNoUse->isEnabled());
        use(dialog, 0, { "期刊库" });
        use(dialog, 0, { "中文书库" });
        EXPECT_EQ(EntryNames(locations->lstUse), (QStringList { "期刊库", "中文书库" }));
        use(dialog, 1, { "普通", "其他", "参考" }); // every circulation type: "*"
        use(dialog, 2, { "教工", "教工" }); // two entries of one name keep their codes
        use(dialog, 3, { "理学院" });
        use(dialog, 3, { "文学院" });
        // A double click moves back.
        QListWidget* used = dialog.pickers[3]->lstUse;
        const QPoint first = used->visualItemRect(used->item(0)).center();
        QTest::mouseClick(used->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        QTest::mouseDClick(used->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        EXPECT_EQ(EntryNames(used), QStringList { "文学院" });
        use(dialog, 3, { "理学院" }); // every department stays a list
        TypeText(dialog.txtRemark, QStringLiteral("  本科 说明 "));
        // The second rule, chosen by a click.
        showTab(dialog, 0);
        ClickGridCell(*dialog.spdRuleNew, 2, 2);
        messages.clearShown();
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(storedRow(1), (QStringList { "R2", "03,01", "*", "2,3", "D1,D2", "本科 说明" }));
    EXPECT_EQ(gridRules(*window), QStringList { "001:R2" });
}

// The dialog by keys: Ctrl+Tab and Ctrl+PageDown change its tab from the rules' grid and from a picker's
// list; Enter on an entry of a picker moves it, and the dialog's OK does not take the key (it would say
// "流通类型不能为空。").
TEST_P(RuleCompWindowTest, KeysChangeTheDialogsTabAndEnterMovesAPickersEntry)
{
    ScriptedMessages messages;
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        // The dialog is the active window, as it is for the operator in front of it.
        QApplication::setActiveWindow(&dialog);
        ASSERT_EQ(QApplication::activeWindow(), &dialog);
        showTab(dialog, 0);
        dialog.spdRuleNew->view()->setFocus();
        dialog.spdRuleNew->setActiveCell(1, 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dialog.sstRule->currentIndex(), 1) << "Ctrl+Tab in the grid";
        dialog.pickers[0]->lstNoUse->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(dialog.sstRule->currentIndex(), 2) << "Ctrl+PageDown in a picker's list";

        TwoListPicker* types = dialog.pickers[1];
        const QStringList unused = EntryNames(types->lstNoUse);
        ASSERT_GE(unused.size(), 2);
        types->lstNoUse->setFocus();
        QTest::keyClick(types->lstNoUse, Qt::Key_End);
        QTest::keyClick(types->lstNoUse, Qt::Key_Up);
        ASSERT_NE(types->lstNoUse->currentItem(), nullptr);
        const QString reached = types->lstNoUse->currentItem()->text();
        EXPECT_EQ(reached, unused[unused.size() - 2]);
        QTest::keyClick(types->lstNoUse, Qt::Key_Return);
        EXPECT_EQ(EntryNames(types->lstUse), QStringList { reached });
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(types->lstUse, Qt::Key_Home);
        QTest::keyClick(types->lstUse, Qt::Key_Return);
        EXPECT_TRUE(EntryNames(types->lstUse).isEmpty()) << "Enter in the used list moves it back";
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialog.sstRule->currentIndex(), 1) << "Ctrl+Shift+Tab";
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_TRUE(table().isEmpty());
}

TEST_P(RuleCompWindowTest, ModifyShowsTheCombinationInSlotOrderAndItsRuleReadOnly)
{
    addRow(1, QStringLiteral("R2"), QStringLiteral("03,02,04"), QStringLiteral("3"), QString(), QStringLiteral("备注"));
    addRow(2, QStringLiteral("R0"));
    ScriptedMessages messages;
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->spdRule->text(1, 3), QStringLiteral("03,02,04")) << "the list shows the stored codes";
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改-规则组合管理"));
        EXPECT_EQ(dialog.spdRuleNew->selectedRows(), QList<int> { 2 });
        EXPECT_EQ(EntryNames(dialog.pickers[0]->lstUse), (QStringList { "外文书库", "期刊库" }))
            << "in circulation order";
        EXPECT_TRUE(dialog.pickers[1]->allChecked());
        EXPECT_FALSE(dialog.pickers[1]->lstNoUse->isEnabled());
        EXPECT_EQ(dialog.pickers[2]->usedCodes(), QStringList { "3" });
        EXPECT_EQ(dialog.txtRemark->text(), QStringLiteral("备注"));
        EXPECT_FALSE(dialog.pickers[0]->cmdUse->isEnabled());

        // The rule, read-only, over the dialog.
        PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& view) {
            EXPECT_EQ(view.windowTitle(), QStringLiteral("借阅规则"));
            EXPECT_FALSE(view.cmdOk->isVisible());
            EXPECT_EQ(view.cmdCancel->text(), QStringLiteral("退出(&Q)"));
            EXPECT_EQ(view.txtField[0]->text(), QStringLiteral("R2"));
            EXPECT_EQ(view.txtField[1]->text(), QStringLiteral("规则R2"));
            EXPECT_FALSE(view.chkEnabled->isEnabled()) << "a combination uses it";
            view.cmdCancel->click();
        });
        DoubleClickGridCell(*dialog.spdRuleNew, 2, 2);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.spdRuleNew->text(2, 1), QStringLiteral("R2"));
        dialog.cmdOk->click();
    });
    click(QStringLiteral("Modify"));
    // OK without a change gives every list back as stored, its order and a code the slot no longer
    // offers included: only a pair the operator changes is written from its boxes.
    EXPECT_EQ(storedRow(1), (QStringList { "R2", "03,02,04", "*", "3", "", "备注" }));
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        dialog.pickers[0]->lstUse->item(0)->setSelected(true);
        dialog.pickers[0]->cmdNoUse->setEnabled(true);
        dialog.pickers[0]->cmdNoUse->click();
        dialog.cmdOk->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(storedRow(1), (QStringList { "R2", "03", "*", "3", "", "备注" }));

    // A rule no longer in use: nothing is selected, and OK keeps it.
    ClickGridCell(*window->spdRule, 2, 2);
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        EXPECT_TRUE(dialog.spdRuleNew->selectedRows().isEmpty());
        dialog.cmdOk->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(storedRow(2), (QStringList { "R0", "*", "*", "*", "", "" }));
    EXPECT_EQ(messages.count(), 0);

    // No rule in use at all: New is refused.
    execute(QStringLiteral("UPDATE circ_rule SET rule_flag = '0'"));
    window = openModule<frmRule>(QStringLiteral("Rule"));
    ASSERT_NE(window, nullptr);
    PlayNextDialog<frmRuleNew>([&](frmRuleNew& dialog) {
        for (int pair : { 0, 1, 2 })
            tickAll(dialog, pair);
        dialog.cmdOk->click();
        EXPECT_EQ(messages.texts(), QStringList { "借阅规则不能为空。" });
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(table().size(), 2);
}

TEST_P(RuleCompWindowTest, ThePrintNamesTheCodesOfTheTable)
{
    addRow(1, QStringLiteral("R1"), QStringLiteral("02,01"), QStringLiteral("2,9"), QStringLiteral("D2"),
        QStringLiteral("甲"));
    addRow(2, QStringLiteral("R2"));
    ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    QString header;
    QList<QStringList> rows;
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        header = preview.lblHeader->text();
        for (int row = 1; row < preview.vsfBuf->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col <= 6; ++col) {
                const QTableWidgetItem* item = preview.vsfBuf->item(row, col);
                cells << (item ? item->text() : QString());
            }
            rows << cells;
        }
        preview.reject();
    });
    click(QStringLiteral("Print"));
    EXPECT_TRUE(header.startsWith(QStringLiteral("日期：20")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList { "1", "R1", "外文书库,中文书库", "*", "教工,9", "理学院", "甲" }));
    EXPECT_EQ(rows[1], (QStringList { "2", "R2", "*", "*", "*", "", "" }));
    // The caches keep the columns their other readers expect.
    EXPECT_EQ(gCircTypes.fieldCount(), 3);
    EXPECT_EQ(gReaderTypes.fieldCount(), CodeTableCache(CodeTable::ReaderTypes).fieldCount());
}

// A list longer than a print takes prints nothing in part: the operator is told how many rows it has and
// the most a print takes, and is offered the whole list as a file, which holds every row.
TEST_P(RuleCompWindowTest, AListTooLongToPrintSaysSoAndIsOfferedWholeAsAFile)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) INSERT INTO rule_comp "
            "(no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) SELECT i, 'R1', '*', '*', '*' FROM n");
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    const QString question = QStringLiteral("列表共有40000行，一次最多能打印32767行，没有打印。\n"
                                            "要把整个列表导出到文本文件（可在其他程序中分批打印）吗？");
    for (const bool exported : { false, true }) {
        SCOPED_TRACE(exported ? "exported" : "declined");
        ScriptedMessages messages;
        messages.answer(exported ? PromptAnswer::Ok : PromptAnswer::Cancel);
        ScriptedFileDialogs dialogs;
        const QString path = QDir(GetSysInfo(13).toString()).filePath(QStringLiteral("rules.txt"));
        if (exported)
            dialogs.answerSave(path, 1);
        click(QStringLiteral("Print"));
        EXPECT_EQ(messages.texts(), QStringList { question });
        QFile file(path);
        ASSERT_EQ(file.open(QIODevice::ReadOnly), exported);
        if (!exported)
            continue;
        const QStringList lines = gbk::decode(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 40001);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1|R1|"))) << lines[1].toStdString();
        EXPECT_TRUE(lines[40000].startsWith(QStringLiteral("40000|R1|"))) << lines[40000].toStdString();
    }
}

// Two workstations rewrite the table at once: the second waits for the first one's commit and is then
// refused, since the table it loaded has changed; no row is written twice and the order stays.
TEST_P(RuleCompWindowTest, ARewriteWaitsForAnotherWorkstationsAndIsRefused)
{
    addRow(1, QStringLiteral("R1"));
    addRow(2, QStringLiteral("R2"));
    ScriptedMessages messages;
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ QStringLiteral("DELETE FROM rule_comp"),
        QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                       "VALUES (1, 'R2', '*', '*', '*')"),
        QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                       "VALUES (2, 'R1', '*', '*', '*')") }))
        << other.lastError().toStdString();
    ClickGridCell(*window->spdRule, 1, 2);
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { click(QStringLiteral("Down")); }));
    EXPECT_EQ(messages.texts(), QStringList { "规则组合已被其他工作站修改，列表已重新读入。" });
    EXPECT_EQ(table(), (QStringList { "1:R2", "2:R1" }));
    EXPECT_EQ(gridRules(*window), (QStringList { "1:R2", "2:R1" }));
}

OSTREL_BOTH_BACKENDS(RuleCompWindowTest);

// A save that fails keeps the table and the changed grid; a table another workstation changed is
// not overwritten.
TEST_F(RuleCompSqliteTest, AFailedSaveKeepsTheTableAndAnotherWorkstationsChangeIsKept)
{
    addRow(1, QStringLiteral("R1"));
    addRow(2, QStringLiteral("R2"));
    ScriptedMessages messages;
    frmRule* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER refuse_comp BEFORE UPDATE ON rule_comp BEGIN SELECT RAISE(ABORT, "
                                 "'refused'); END")),
        QString());
    click(QStringLiteral("Down"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2" }));
    EXPECT_EQ(gridRules(*window), (QStringList { "1:R2", "2:R1" }));
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER refuse_comp")), QString());
    // The next save writes the grid as it stands.
    click(QStringLiteral("Up"));
    EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2" }));
    click(QStringLiteral("Down"));
    EXPECT_EQ(table(), (QStringList { "1:R2", "2:R1" }));

    // Another workstation adds a row: this window's next save is refused and the list read again.
    auto other = database.openConnection();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, "
                                           "redr_type_code_c) VALUES (3, 'R1', '01', '*', '*')")));
    messages.clearShown();
    click(QStringLiteral("Up"));
    EXPECT_EQ(messages.texts(), QStringList { "规则组合已被其他工作站修改，列表已重新读入。" });
    EXPECT_EQ(table(), (QStringList { "1:R2", "2:R1", "3:R1" }));
    EXPECT_EQ(gridRules(*window), (QStringList { "1:R2", "2:R1", "3:R1" }));
    click(QStringLiteral("Down"));
    EXPECT_EQ(table(), (QStringList { "1:R1", "2:R2", "3:R1" }));
}
