// The loan-rule list and editor on the real main window, on both backends: opened from the side
// bar, driven through the toolbar, the editor worked by the dialog player.
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/LibDb.h"
#include "loanrules/LoanRuleWindows.h"
#include "loanrules/frmRuleEdit.h"
#include "loanrules/frmRuleEditNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Every column a rule stores but the days and the code and name.
const QString kValueColumns = QStringLiteral(
    "time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, max_renew_times, renew_bef_exp_days, "
    "fst_renew_days, add_renew_days, preg_keep_days, min_use_days, use_bef_exp_days, use_aft_asback_days, "
    "max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, fst_fine_days, fst_fine_price, "
    "other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, thd_notice_no, preg_notice_no, "
    "keep_book_qty, renew_calc_flag, rule_flag");

class LoanRuleWindowTest : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LoanRuleWindowTest()
        : ModuleWindowTest(GetParam())
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterLoanRuleWindows();
    }

    // A rule with a value in every column, the hidden ones included.
    void addFullRule(const QString& code, const QString& name, const QString& flag = QStringLiteral("1"))
    {
        execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, "
                               "max_lend_qty, perg_ysno, renew_ysno, max_renew_times, renew_bef_exp_days, "
                               "fst_renew_days, add_renew_days, preg_keep_days, min_use_days, use_bef_exp_days, "
                               "use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, "
                               "unfine_ext_days, fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, "
                               "fst_notice_no, snd_notice_no, thd_notice_no, preg_notice_no, keep_book_qty, "
                               "renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr) VALUES (%1, %2, 'H', 30, 5, "
                               "6, '1', '1', 2, 3, 10, 11, 4, 1, 7, 2, 8, 15, 30, 45, 1, 10, 12.5, 0.1, 20, 3, 'N1', "
                               "'N2', 'N3', 'N4', 1, '1', %3, '2001-01-01', '2001-01-01', 'X')")
                    .arg(QuoteSqlText(code), QuoteSqlText(name), QuoteSqlText(flag)));
    }
    // The stored values of a rule joined by "|", numbers as the program reads them.
    QString values(const QString& code)
    {
        ResultShape rule;
        EXPECT_EQ(
            LIB_DB_Select(
                QStringLiteral("SELECT %1 FROM circ_rule WHERE rule_no = %2").arg(kValueColumns, QuoteSqlText(code)),
                rule),
            0);
        QStringList cells;
        for (int col = 0; col < rule.fieldCount(); ++col)
            cells << rule.text(col, 0);
        return cells.join(u'|');
    }
    QStringList codes() { return column(QStringLiteral("SELECT rule_no FROM circ_rule ORDER BY rule_no")); }

    frmRuleEdit* openFromSideBar()
    {
        ClickSideBarNode(mainWindow().tvRecycleParam, QStringLiteral("CirculateRuleEdit"));
        auto* window = qobject_cast<frmRuleEdit*>(mainWindow().ActiveChildForm());
        EXPECT_NE(window, nullptr);
        return window;
    }

    static QStringList gridCodes(const frmRuleEdit& window) { return GridColumnTexts(*window.spdRuleEdit, 1); }
    static int selectedRow(const frmRuleEdit& window) { return window.spdRuleEdit->selectedRows().value(0, 0); }

    // Enters a field, types into it and leaves it with Enter, as the operator does.
    static void typeAndLeave(frmRuleEditNew& editor, int field, const QString& text)
    {
        LibText* box = editor.txtField[field];
        box->setFocus();
        // The offscreen dialog is never the active window, so its focus changes are told by hand.
        QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &enter);
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            TypeText(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &leave);
    }

    QStringList toolbar()
    {
        QStringList on;
        for (const char* key : { "New", "Copy", "Modify", "Delete" })
            if (enabled(QString::fromLatin1(key)))
                on << QString::fromLatin1(key);
        return on;
    }
};

class LoanRuleWindowSqliteTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterLoanRuleWindows();
    }
};

} // namespace

TEST_P(LoanRuleWindowTest, ARuleIsAddedPaddedCopiedAndModified)
{
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("借阅规则管理"));
    EXPECT_EQ(window->spdRuleEdit->maxRows(), 0);
    EXPECT_EQ(toolbar(), QStringList { "New" });
    EXPECT_EQ(
        window->picHelp->text(), QStringLiteral("用于定义该读者类型，在当前馆藏地，借阅所属图书流通类型书刊的细则。"));
    addFullRule(QStringLiteral("0000000001"), QStringLiteral("教师"));

    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("借阅规则管理- 新增"));
        EXPECT_FALSE(editor.cmdOk->isEnabled());
        EXPECT_TRUE(editor.chkEnabled->isChecked());
        EXPECT_TRUE(editor.optTimeUnit[1]->isChecked());
        EXPECT_TRUE(editor.optRenewDay[0]->isChecked());
        // The dialog opens with the focus in the first field, which shows the general help.
        EXPECT_EQ(editor.focusWidget(), editor.txtField[0]);
        EXPECT_EQ(editor.lblHelp[0]->text(), QStringLiteral("借阅规则：")) << "the first field shows the general help";
        typeAndLeave(editor, 0, QStringLiteral("   "));
        EXPECT_TRUE(editor.cmdOk->isEnabled());
        editor.cmdOk->click();
        typeAndLeave(editor, 0, QStringLiteral("1"));
        EXPECT_EQ(editor.txtField[0]->text(), QStringLiteral("0000000001"));
        editor.cmdOk->click();
        EXPECT_EQ(messages.arguments(), (QStringList { "ELT703", "ELT700" }));
        EXPECT_TRUE(editor.isVisible());
        typeAndLeave(editor, 0, QStringLiteral("7"));
        EXPECT_EQ(editor.txtField[0]->text(), QStringLiteral("0000000007"));
        typeAndLeave(editor, 1, QStringLiteral("七天"));
        // Without a help file a field shows its caption; leaving it empties the text.
        EXPECT_EQ(editor.lblHelp[0]->text(), QStringLiteral("借阅规则名称："));
        EXPECT_EQ(editor.lblHelp[1]->text(), QString());
        typeAndLeave(editor, 3, QStringLiteral("7"));
        typeAndLeave(editor, 22, QStringLiteral("12"));
        EXPECT_EQ(editor.txtField[22]->text(), QStringLiteral("12.00"));
        typeAndLeave(editor, 23, QStringLiteral("."));
        EXPECT_EQ(editor.txtField[23]->text(), QStringLiteral("."));
        editor.cmdOk->click();
        EXPECT_FALSE(editor.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(codes(), (QStringList { "0000000001", "0000000007" }));
    EXPECT_EQ(values(QStringLiteral("0000000007")),
        QStringLiteral("D|7|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|12|0|0|0|||||0|0|1"));
    EXPECT_EQ(gridCodes(*window), (QStringList { "0000000001", "0000000007" }));
    EXPECT_EQ(selectedRow(*window), 2) << "the saved rule is selected under its padded code";
    EXPECT_EQ(toolbar(), (QStringList { "New", "Copy", "Modify", "Delete" }));
    // The grid's texts.
    EXPECT_EQ(window->spdRuleEdit->text(1, 3), QStringLiteral("小时"));
    EXPECT_EQ(window->spdRuleEdit->text(2, 3), QStringLiteral("天"));
    EXPECT_EQ(window->spdRuleEdit->text(1, 32), QStringLiteral("期满日起"));
    EXPECT_EQ(window->spdRuleEdit->text(2, 32), QStringLiteral("续借日起"));
    EXPECT_TRUE(window->spdRuleEdit->isChecked(1, 33));
    for (int col : { 15, 17, 27, 28, 29, 30 })
        EXPECT_TRUE(window->spdRuleEdit->isColumnHidden(col)) << col;

    // Copy keeps everything but code and name, the hidden fields included.
    ClickGridCell(*window->spdRuleEdit, 1, 2);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("借阅规则管理- 复制"));
        EXPECT_EQ(editor.txtField[0]->text(), QString());
        EXPECT_EQ(editor.txtField[1]->text(), QString());
        EXPECT_EQ(editor.txtField[22]->text(), QStringLiteral("12.50"));
        EXPECT_EQ(editor.txtField[23]->text(), QStringLiteral("0.10"));
        EXPECT_TRUE(editor.optTimeUnit[0]->isChecked());
        typeAndLeave(editor, 0, QStringLiteral("8"));
        typeAndLeave(editor, 1, QStringLiteral("教师副本"));
        editor.cmdOk->click();
    });
    click(QStringLiteral("Copy"));
    EXPECT_EQ(codes(), (QStringList { "0000000001", "0000000007", "0000000008" }));
    EXPECT_EQ(values(QStringLiteral("0000000008")), values(QStringLiteral("0000000001")));
    EXPECT_EQ(selectedRow(*window), 3);
    // Copy cancelled: the source stays selected.
    ClickGridCell(*window->spdRuleEdit, 2, 2);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) { editor.cmdCancel->click(); });
    click(QStringLiteral("Copy"));
    EXPECT_EQ(selectedRow(*window), 2);

    // Modify, by a double click: the code stays locked, the change is stored.
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("借阅规则管理- 修改"));
        EXPECT_TRUE(editor.txtField[0]->isReadOnly());
        EXPECT_GE(TextContrast(editor.txtField[0]), 4.5);
        EXPECT_TRUE(editor.chkEnabled->isEnabled()) << "no combination or loan uses it";
        EXPECT_FALSE(editor.cmdOk->isEnabled());
        typeAndLeave(editor, 4, QStringLiteral("9"));
        editor.chkEnabled->setChecked(false);
        editor.cmdOk->click();
    });
    DoubleClickGridCell(*window->spdRuleEdit, 3, 2);
    EXPECT_TRUE(values(QStringLiteral("0000000008")).startsWith(QStringLiteral("H|30|9|")));
    EXPECT_TRUE(values(QStringLiteral("0000000008")).endsWith(QStringLiteral("|0")));
    EXPECT_EQ(column(QStringLiteral("SELECT rule_name FROM circ_rule WHERE rule_no = '0000000008'")),
        QStringList { "教师副本" });
    EXPECT_FALSE(window->spdRuleEdit->isChecked(3, 33));
    EXPECT_EQ(messages.count(), 2);

    // A double click on the header row opens nothing.
    DoubleClickGridCell(*window->spdRuleEdit, 0, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The printed list.
    QString header;
    int rows = 0;
    QString firstCode;
    PlayNextDialog<frmNewPrint>([&](frmNewPrint& preview) {
        header = preview.lblHeader->text();
        rows = preview.vsfBuf->rowCount();
        if (const QTableWidgetItem* item = preview.vsfBuf->item(1, 1))
            firstCode = item->text();
        preview.reject();
    });
    click(QStringLiteral("Print"));
    EXPECT_TRUE(header.startsWith(QStringLiteral("日期：20"))) << header.toStdString();
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(firstCode, QStringLiteral("0000000001"));
}

// A rule name the rule table cannot hold keeps the editor open with nothing stored; one that looks
// like SQL is stored as typed.
// Enter on 确认 with the focus on it saves, and on 取消 cancels: never the default button in its place. A
// fine left as "12." stays as typed, and 确认 refuses it naming it, as a grid's number cell refuses it.
TEST_P(LoanRuleWindowTest, EnterOnAFocusedButtonPressesItAndAHalfTypedFineIsRefused)
{
    ScriptedMessages messages;
    ASSERT_NE(openFromSideBar(), nullptr);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("7"));
        typeAndLeave(editor, 1, QStringLiteral("七天"));
        typeAndLeave(editor, 22, QStringLiteral("12."));
        EXPECT_EQ(editor.txtField[22]->text(), QStringLiteral("12.")) << "shown as typed";
        editor.cmdOk->setFocus();
        QTest::keyClick(editor.cmdOk, Qt::Key_Return);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("写作“12.”，不是完整的数字")))
            << messages.texts()[0].toStdString();
        EXPECT_TRUE(editor.isVisible());
        editor.cmdCancel->setFocus();
        QTest::keyClick(editor.cmdCancel, Qt::Key_Return);
        EXPECT_FALSE(editor.isVisible()) << "取消 closed the dialog";
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(codes(), QStringList()) << "nothing stored";
    EXPECT_EQ(messages.count(), 1);

    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("7"));
        typeAndLeave(editor, 1, QStringLiteral("七天"));
        typeAndLeave(editor, 22, QStringLiteral("12.5"));
        editor.cmdOk->setFocus();
        QTest::keyClick(editor.cmdOk, Qt::Key_Return);
        EXPECT_FALSE(editor.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(codes(), QStringList { "0000000007" });
}

TEST_P(LoanRuleWindowTest, ANameTheRuleTableCannotHoldIsRefused)
{
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("7"));
        typeAndLeave(editor, 3, QStringLiteral("7"));
        const struct
        {
            QString name;
            QString message;
        } refused[] = {
            { QStringLiteral("七天😀"), QStringLiteral("E“借阅规则名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
            { QStringLiteral("Woche ß"),
                QStringLiteral("E“借阅规则名称”含有GBK中没有的字符“ß”（U+00DF），不能保存。") },
        };
        for (const auto& c : refused) {
            messages.clearShown();
            typeAndLeave(editor, 1, c.name);
            editor.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { c.message });
            EXPECT_TRUE(editor.isVisible());
            EXPECT_TRUE(codes().isEmpty());
        }
        messages.clearShown();
        typeAndLeave(editor, 1, QStringLiteral("x'; DROP TABLE circ_rule; --\\"));
        editor.cmdOk->click();
        EXPECT_TRUE(messages.arguments().isEmpty());
        EXPECT_FALSE(editor.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(column(QStringLiteral("SELECT rule_no || '|' || rule_name FROM circ_rule")),
        QStringList { QStringLiteral("0000000007|x'; DROP TABLE circ_rule; --\\") });
}

// A number field takes only what its column stores without a sign, however the text arrives: a phrase an
// input method commits, a paste or the keys; a value a program puts there past the rule is refused on
// save, naming the field, and nothing is stored.
TEST_P(LoanRuleWindowTest, ANumberFieldTakesOnlyPlainDigitsHoweverTheyArrive)
{
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("7"));
        typeAndLeave(editor, 1, QStringLiteral("七天"));
        constexpr int kWhole = 3; // 正常借期
        constexpr int kMoney = 22; // 首次罚款单价
        const struct
        {
            int field;
            const char* arriving;
            const char* shown; // the box after it, from empty
        } arrivals[] = { { kWhole, "一二", "" }, { kWhole, "１２", "12" }, { kWhole, "5天", "" }, { kWhole, "3.5", "" },
            { kWhole, "-7", "" }, { kWhole, "١٢", "" }, { kWhole, "12", "12" }, { kMoney, "十元", "" },
            { kMoney, "1.234", "" }, { kMoney, "１.５", "1.5" }, { kMoney, "-5.00", "" }, { kMoney, "1.5", "1.5" } };
        for (const bool pasted : { false, true }) {
            for (const auto& a : arrivals) {
                SCOPED_TRACE(std::string(a.arriving) + (pasted ? " pasted" : " committed"));
                LibText* box = editor.txtField[a.field];
                box->clear();
                box->setFocus();
                if (pasted)
                    EXPECT_TRUE(PasteFromContextMenu(box, QString::fromUtf8(a.arriving)));
                else
                    CommitFromInputMethod(box, QString::fromUtf8(a.arriving));
                EXPECT_EQ(box->text(), QString::fromUtf8(a.shown));
            }
        }
        const struct
        {
            int field;
            const char* set;
            const char* message;
        } refused[] = { { kWhole, "-7", "E“正常借期”超出范围（0～2147483647），不能保存。" },
            { kWhole, "１２", "E“正常借期”不是数字，不能保存。" },
            { kMoney, "-5.00", "E“首次罚款单价”超出范围（0～9999999999.99），不能保存。" },
            { kMoney, "1.234", "E“首次罚款单价”最多有2位小数，不能保存。" } };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.set);
            messages.clearShown();
            editor.txtField[kWhole]->setText(QStringLiteral("14"));
            editor.txtField[kMoney]->setText(QStringLiteral("0.5"));
            editor.txtField[r.field]->setText(QString::fromUtf8(r.set)); // as a program sets it
            editor.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { QString::fromUtf8(r.message) });
            EXPECT_TRUE(editor.isVisible());
            EXPECT_TRUE(codes().isEmpty());
        }
        messages.clearShown();
        editor.txtField[kWhole]->setText(QStringLiteral("14"));
        editor.txtField[kMoney]->setText(QStringLiteral("0.5"));
        editor.cmdOk->click();
        EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(column(QStringLiteral("SELECT CASE WHEN norm_term = 14 AND fst_fine_price = 0.5 THEN 'stored' ELSE "
                                    "'other' END FROM circ_rule")),
        QStringList { "stored" });
}

TEST_P(LoanRuleWindowTest, ARuleInUseIsNeitherSwitchedOffNorDeleted)
{
    addFullRule(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("0"));
    addFullRule(QStringLiteral("B"), QStringLiteral("乙"));
    addFullRule(QStringLiteral("C"), QStringLiteral("丙"));
    execute(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                           "VALUES (1, 'A', '*', '*', '*')"));
    execute(QStringLiteral("INSERT INTO lend_lst (prop_no, rule_no_f, lend_location, due_day) VALUES ('P1', 'B', '01', "
                           "'2030-01-01')"));
    database.folder().writeFile(
        QStringLiteral("CFG/sys/ruleedit.txt"), gbk::encode(QStringLiteral("03：正常借期：一次借阅的期限\r\n")));
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);

    // Stored switched off and used by a combination: OK switches it on again and refuses.
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        EXPECT_FALSE(editor.chkEnabled->isEnabled());
        EXPECT_FALSE(editor.chkEnabled->isChecked());
        typeAndLeave(editor, 3, QStringLiteral("31"));
        QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor.txtField[3], &enter);
        EXPECT_EQ(editor.lblHelp[0]->text(), QStringLiteral("正常借期："));
        EXPECT_EQ(editor.lblHelp[1]->text(), QStringLiteral("一次借阅的期限"));
        editor.cmdOk->click();
        EXPECT_EQ(messages.arguments(), QStringList { "ELT702" });
        EXPECT_TRUE(editor.chkEnabled->isChecked());
        EXPECT_TRUE(editor.isVisible());
        editor.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_TRUE(values(QStringLiteral("A")).startsWith(QStringLiteral("H|30|")));

    // The rule of a loan alone is in use too.
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        EXPECT_FALSE(editor.chkEnabled->isEnabled());
        editor.cmdCancel->click();
    });
    DoubleClickGridCell(*window->spdRuleEdit, 2, 1);

    messages.clearShown();
    messages.answer(PromptAnswer::Cancel);
    for (int row : { 1, 2, 3 }) {
        ClickGridCell(*window->spdRuleEdit, row, 1);
        click(QStringLiteral("Delete"));
    }
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "ELT701", "ELT701", "QCM003" }));
    EXPECT_EQ(codes(), (QStringList { "A", "B", "C" }));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(codes(), (QStringList { "A", "B" }));
    EXPECT_EQ(gridCodes(*window), (QStringList { "A", "B" }));
}

// A combination or a loan another workstation stores while a rule is switched off or deleted keeps the
// rule as it is: the check runs under the lock of the write, so it waits for that commit and sees it.
TEST_P(LoanRuleWindowTest, ARuleTakenUpMeanwhileIsNeitherSwitchedOffNorDeleted)
{
    addFullRule(QStringLiteral("A"), QStringLiteral("甲"));
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    OtherWorkstation other(database);
    const QStringList forget { "DELETE FROM rule_comp", "DELETE FROM lend_lst" };
    for (const char* use : { "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                             "VALUES (1, 'A', '*', '*', '*')",
             "INSERT INTO lend_lst (prop_no, rule_no_f, lend_location, due_day) "
             "VALUES ('P1', 'A', '01', '2030-01-01')" }) {
        SCOPED_TRACE(use);
        messages.clearShown();
        ASSERT_TRUE(other.hold({ QString::fromUtf8(use) })) << other.lastError().toStdString();
        PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
            ASSERT_TRUE(editor.chkEnabled->isEnabled()) << "unused when the editor opened";
            typeAndLeave(editor, 3, QStringLiteral("31"));
            editor.chkEnabled->click();
            ASSERT_FALSE(editor.chkEnabled->isChecked());
            EXPECT_TRUE(other.commitWhileProgramWaits([&] { editor.cmdOk->click(); }));
            EXPECT_EQ(messages.arguments(), QStringList { "ELT702" });
            EXPECT_TRUE(editor.chkEnabled->isChecked());
            EXPECT_TRUE(editor.isVisible());
            editor.cmdCancel->click();
        });
        ClickGridCell(*window->spdRuleEdit, 1, 1);
        click(QStringLiteral("Modify"));
        EXPECT_EQ(column(QStringLiteral("SELECT rule_flag || norm_term FROM circ_rule")), QStringList { "130" });

        ASSERT_TRUE(other.run(forget)) << other.lastError().toStdString();
        ASSERT_TRUE(other.hold({ QString::fromUtf8(use) })) << other.lastError().toStdString();
        messages.clearShown();
        messages.answer(PromptAnswer::Ok);
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { click(QStringLiteral("Delete")); }));
        EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "ELT701" }));
        EXPECT_EQ(codes(), QStringList { "A" });
        EXPECT_EQ(gridCodes(*window), QStringList { "A" });
        ASSERT_TRUE(other.run(forget)) << other.lastError().toStdString();
    }
}

// The procedure updates or inserts by the code, so the editor decides under the lock of its write:
// New and Copy never overwrite a rule another workstation stores meanwhile, and Modify never brings
// back one another workstation deletes meanwhile.
TEST_P(LoanRuleWindowTest, ARuleIsNeverOverwrittenNorBroughtBack)
{
    addFullRule(QStringLiteral("A"), QStringLiteral("甲"));
    addFullRule(QStringLiteral("B"), QStringLiteral("乙"));
    ScriptedMessages messages;
    frmRuleEdit* window = openFromSideBar();
    ASSERT_NE(window, nullptr);
    const auto names
        = [&] { return column(QStringLiteral("SELECT rule_no || '=' || rule_name FROM circ_rule ORDER BY 1")); };
    OtherWorkstation other(database);

    ASSERT_TRUE(
        other.hold({ "INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('0000000009', '他', '1')" }))
        << other.lastError().toStdString();
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("9"));
        typeAndLeave(editor, 1, QStringLiteral("新"));
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { editor.cmdOk->click(); }));
        EXPECT_TRUE(editor.isVisible());
        editor.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.arguments(), QStringList { "ELT700" });

    // a copy onto a stored code
    messages.clearShown();
    ClickGridCell(*window->spdRuleEdit, 1, 1);
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 0, QStringLiteral("B"));
        typeAndLeave(editor, 1, QStringLiteral("复制"));
        editor.cmdOk->click();
        EXPECT_TRUE(editor.isVisible());
        editor.cmdCancel->click();
    });
    click(QStringLiteral("Copy"));
    EXPECT_EQ(messages.arguments(), QStringList { "ELT700" });
    EXPECT_EQ(names(), (QStringList { "0000000009=他", "A=甲", "B=乙" }));

    // a modify of a rule deleted meanwhile
    messages.clearShown();
    window->subRuleEdit();
    ASSERT_EQ(gridCodes(*window), (QStringList { "0000000009", "A", "B" }));
    ASSERT_TRUE(other.hold({ "DELETE FROM circ_rule WHERE rule_no = 'B'" })) << other.lastError().toStdString();
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        typeAndLeave(editor, 3, QStringLiteral("9"));
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { editor.cmdOk->click(); }));
        EXPECT_FALSE(editor.isVisible());
    });
    DoubleClickGridCell(*window->spdRuleEdit, 3, 1);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("借阅规则“B”已被其他工作站删除") });
    EXPECT_EQ(names(), (QStringList { "0000000009=他", "A=甲" }));
    EXPECT_EQ(gridCodes(*window), (QStringList { "0000000009", "A" })) << "the list is read again";
}

TEST_P(LoanRuleWindowTest, TheReadOnlyViewCannotSave)
{
    addFullRule(QStringLiteral("A"), QStringLiteral("甲"));
    ScriptedMessages messages;
    frmRuleEditNew view(frmRuleEditNew::kModify, QStringLiteral("A"), nullptr, nullptr);
    view.MakeReadOnlyView();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("借阅规则"));
    EXPECT_FALSE(view.cmdOk->isVisibleTo(&view));
    EXPECT_EQ(view.cmdCancel->text(), QStringLiteral("退出(&Q)"));
    // The rule reads as it stands: nothing takes input, nothing is greyed out.
    for (QGroupBox* frame : view.fraRule) {
        EXPECT_TRUE(frame->isEnabled());
        for (LibText* field : frame->findChildren<LibText*>())
            EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
    }
    for (LibText* field : { view.txtField[0], view.txtField[1] }) {
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_GE(TextContrast(field), 4.5);
    }
    EXPECT_EQ(view.txtField[1]->text(), QStringLiteral("甲"));
    view.show();
    QTest::keyClick(&view, Qt::Key_Return);
    view.cmdOk->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(view.strRuleNo, QStringLiteral("A"));
    EXPECT_EQ(view.intDealType, frmRuleEditNew::kModify);
    EXPECT_EQ(column(QStringLiteral("SELECT upt_day FROM circ_rule")), QStringList { "2001-01-01" });
    view.reject();
}

OSTREL_BOTH_BACKENDS(LoanRuleWindowTest);

// Failures of the database: a failed check ends the command, a failed save keeps the editor open.
TEST_F(LoanRuleWindowSqliteTest, NothingIsStoredOrDeletedOnAFailedCheckAndAFailedSaveKeepsTheEditor)
{
    execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('A', '甲', '1')"));
    execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('B', '乙', '1')"));
    ScriptedMessages messages;
    auto* window = openModule<frmRuleEdit>(QStringLiteral("RuleEdit"));
    ASSERT_NE(window, nullptr);
    auto stored = [&] {
        return column(
            QStringLiteral("SELECT rule_no || rule_flag || coalesce(norm_term, '') FROM circ_rule ORDER BY rule_no"));
    };

    // The loans cannot be read: neither Delete nor switching off goes on.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE lend_lst RENAME TO lend_lst_away")), QString());
    ClickGridCell(*window->spdRuleEdit, 1, 1);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_NE(messages.argumentCodes().value(0), QStringLiteral("QCM003"));
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        messages.clearShown();
        TypeText(editor.txtField[3], QStringLiteral("1"));
        editor.chkEnabled->setChecked(false);
        editor.cmdOk->click();
        EXPECT_EQ(messages.count(), 1) << "the failed check is reported";
        EXPECT_TRUE(editor.isVisible());
        editor.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(stored(), (QStringList { "A1", "B1" }));
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE lend_lst_away RENAME TO lend_lst")), QString());

    // The save fails: reported, the editor keeps what was typed, the code is not handed back.
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER refuse_rule BEFORE INSERT ON circ_rule BEGIN SELECT RAISE(ABORT, "
                                 "'refused'); END")),
        QString());
    PlayNextDialog<frmRuleEditNew>([&](frmRuleEditNew& editor) {
        messages.clearShown();
        TypeText(editor.txtField[0], QStringLiteral("C"));
        TypeText(editor.txtField[3], QStringLiteral("5"));
        editor.cmdOk->click();
        EXPECT_EQ(messages.count(), 1);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(editor.txtField[3]->text(), QStringLiteral("5"));
        EXPECT_EQ(editor.strRuleNo, QString());
        EXPECT_EQ(editor.intDealType, frmRuleEditNew::kNew);
        ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER refuse_rule")), QString());
        editor.cmdOk->click();
        EXPECT_FALSE(editor.isVisible());
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(stored(), (QStringList { "A1", "B1", "C15" }));
}
