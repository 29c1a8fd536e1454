// The reader types on the real main window: the list, its toolbar and print, the handshake with the
// dialog, the delete, and the dialog's saves.
#include "circulation/CirculationWindows.h"
#include "circulation/frmReaderType.h"
#include "circulation/frmReaderTypeEdit.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/Legibility.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ProgramClockAt.h"
#include "support/ScriptedMessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

class ReaderTypeWindowTest : public ModuleWindowTest
{
protected:
    explicit ReaderTypeWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterCirculationWindows();
    }

    void addReaderType(const QString& code, const QString& name = QStringLiteral("类型"),
        const QString& flags = QStringLiteral("'1','1','0','0','Z'"))
    {
        execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, "
                               "max_preg_qty, max_preg_days, remark, code_use_flag, chk_validity_period, redr_attr_1, "
                               "redr_attr_2, redr_attr_3) VALUES (%1, %2, 5, 12.5, 2, 7, '备注', %3)")
                    .arg(QuoteSqlText(code), QuoteSqlText(name), flags));
    }

    frmReaderType* open()
    {
        auto* list = openModule<frmReaderType>(QStringLiteral("ReaderType"));
        EXPECT_NE(list, nullptr);
        return list;
    }

    static QStringList codes(const frmReaderType& list) { return GridColumnTexts(*list.spdReaderType, 1); }

    static void type(LibText* box, const QString& text)
    {
        box->clear();
        TypeText(box, text);
    }

    // The columns a save wrote, joined.
    QStringList stored(const QString& code)
    {
        return column(
            QStringLiteral("SELECT redr_type_name || '|' || coalesce(CAST(max_lend_qty AS VARCHAR(9)), '-') || "
                           "'|' || coalesce(remark, '-') || '|' || code_use_flag || chk_validity_period || "
                           "redr_attr_1 || redr_attr_2 || '|' || resp_wkr FROM reader_type "
                           "WHERE redr_type_code = ")
            + QuoteSqlText(code));
    }
};

class ReaderTypeWorkstationsTest : public ReaderTypeWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    ReaderTypeWorkstationsTest()
        : ReaderTypeWindowTest(GetParam())
    {
    }
};

} // namespace

TEST_F(ReaderTypeWindowTest, TheListLoadsElevenColumnsAndSwitchesTheRowCommands)
{
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("读者类型管理"));
    EXPECT_EQ(list->spdReaderType->maxRows(), 0);
    EXPECT_EQ(list->spdReaderType->maxCols(), 11);
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    list->GetNextReaderTypeCode();
    EXPECT_EQ(list->m_strCode, QStringLiteral("01"));
    EXPECT_TRUE(
        list->picHelp->text().startsWith(QStringLiteral("指图书馆读者的一种分类，用于读者在流通过程中的权限控制，")));
    EXPECT_TRUE(list->picHelp->text().endsWith(QStringLiteral("\n如本科生、硕士研究生、教师等。")));

    addReaderType(QStringLiteral("03"));
    addReaderType(QStringLiteral("02"), QStringLiteral("教师"), QStringLiteral("'Y','0','1','1','Z'"));
    ASSERT_EQ(list->intReaderType(), 0);
    EXPECT_EQ(codes(*list), (QStringList { "02", "03" }));
    EXPECT_EQ(list->spdReaderType->text(1, 4), QStringLiteral("12.50"));
    EXPECT_EQ(list->spdReaderType->text(1, 7), QStringLiteral("备注"));
    EXPECT_FALSE(list->spdReaderType->isChecked(1, 8)); // "Y" is no tick
    EXPECT_FALSE(list->spdReaderType->isChecked(1, 9));
    EXPECT_TRUE(list->spdReaderType->isChecked(1, 10));
    EXPECT_TRUE(list->spdReaderType->isChecked(1, 11));
    // A loaded list starts on its first row, which the row commands act on.
    EXPECT_EQ(list->spdReaderType->selectedRows(), QList<int> { 1 });
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));
    list->GetNextReaderTypeCode();
    EXPECT_EQ(list->m_strCode, QStringLiteral("04")); // the count gives 03, which a row holds

    // Every code held: "New" opens nothing and says why, naming the code.
    for (int code = 1; code <= 99; ++code)
        if (code != 2 && code != 3)
            addReaderType(QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')));
    list->intReaderType();
    ScriptedMessages messages;
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("读者类型代码00～99都已使用，不能再新增读者类型。") });
    EXPECT_EQ(list->m_strCode.size(), 3);
}

TEST_F(ReaderTypeWindowTest, TheDialogHandsTheSavedCodeBackAndTheListSelectsIt)
{
    addReaderType(QStringLiteral("01"));
    addReaderType(QStringLiteral("02"));
    addReaderType(QStringLiteral("04"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ClickGridCell(*list->spdReaderType, 2, 1);

    // New opens with the gap's code; two reader types in one opening; 06 is selected after.
    PlayNextDialog<frmReaderTypeEdit>([this](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增-读者类型管理"));
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("03"));
        EXPECT_TRUE(dialog.txtReaderType[0]->isEnabled());
        EXPECT_TRUE(dialog.chkValidate->isChecked());
        EXPECT_TRUE(dialog.chkCheck->isChecked());
        EXPECT_FALSE(dialog.chkPreg->isChecked());
        EXPECT_FALSE(dialog.chkSuggest->isChecked());
        type(dialog.txtReaderType[0], QStringLiteral("05"));
        type(dialog.txtReaderType[1], QStringLiteral("研究生"));
        type(dialog.txtReaderType[2], QStringLiteral("20"));
        dialog.chkPreg->click();
        dialog.cmdOk->click();
        // Ready for the next: 06, empty boxes, the default ticks.
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("06"));
        for (int i = 1; i <= 6; ++i)
            EXPECT_TRUE(dialog.txtReaderType[i]->text().isEmpty()) << i;
        EXPECT_TRUE(dialog.chkValidate->isChecked());
        EXPECT_FALSE(dialog.chkPreg->isChecked());
        type(dialog.txtReaderType[1], QStringLiteral("博士"));
        dialog.cmdOk->click();
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("07"));
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(codes(*list), (QStringList { "01", "02", "04", "05", "06" }));
    EXPECT_EQ(list->spdReaderType->activeRow(), 5);
    EXPECT_EQ(stored(QStringLiteral("05")), QStringList { QStringLiteral("研究生|20|-|1110|") + gOperator });
    EXPECT_EQ(stored(QStringLiteral("06")), QStringList { QStringLiteral("博士|-|-|1100|") + gOperator });

    // Cancel keeps the selection and writes nothing.
    ClickGridCell(*list->spdReaderType, 2, 1);
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[1], QStringLiteral("不存"));
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(list->spdReaderType->activeRow(), 2);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM reader_type")), QStringList { "5" });

    // After "99" the code box is left empty for the operator.
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[0], QStringLiteral("99"));
        dialog.cmdOk->click();
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QString());
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(list->spdReaderType->text(list->spdReaderType->activeRow(), 1), QStringLiteral("99"));
}

TEST_F(ReaderTypeWindowTest, ADialogSendsTrimmedEntriesAndStaysOpenOnARefusal)
{
    addReaderType(QStringLiteral("01"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmReaderTypeEdit>([this, &messages](frmReaderTypeEdit& dialog) {
        // A blank code is refused first.
        dialog.txtReaderType[0]->setText(QStringLiteral("  "));
        dialog.cmdOk->click();
        EXPECT_EQ(messages.arguments(), QStringList { "E读者类型代码不能为空！" });
        // A stored code is refused as a duplicate; the entries stay.
        dialog.txtReaderType[0]->setText(QStringLiteral("01"));
        type(dialog.txtReaderType[1], QStringLiteral("重复"));
        dialog.cmdOk->click();
        EXPECT_EQ(messages.texts().value(1), QStringLiteral("读者类型“01”已经存在。"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.txtReaderType[1]->text(), QStringLiteral("重复"));
        // A code is two digits: "3" would stand beside a stored "03" as another reader type. The mask
        // leaves a single digit as unfinished input, and text put into the box goes past the mask.
        execute(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('03', '夜校')"));
        for (const QString& code : { QStringLiteral(" 3 "), QStringLiteral("3"), QStringLiteral("0x") }) {
            messages.clearShown();
            dialog.txtReaderType[0]->setText(code);
            dialog.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { "E读者类型代码必须是两位数字！" }) << code.toStdString();
        }
        messages.clearShown();
        dialog.txtReaderType[0]->clear();
        TypeText(dialog.txtReaderType[0], QStringLiteral("3"));
        dialog.cmdOk->click();
        EXPECT_EQ(messages.arguments(), QStringList { "E读者类型代码必须是两位数字！" }) << "one digit typed";
        // The name is checked as it is stored: trimmed, and only with characters GBK holds.
        type(dialog.txtReaderType[0], QStringLiteral("04"));
        type(dialog.txtReaderType[1], QStringLiteral("学生😀"));
        messages.clearShown();
        dialog.cmdOk->click();
        EXPECT_EQ(messages.arguments(), QStringList { "E“读者类型名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。" });
        // Blanks around the name go; blank limits go as ''.
        dialog.txtReaderType[0]->setText(QStringLiteral("04"));
        dialog.txtReaderType[1]->setText(QStringLiteral("  夜校 "));
        dialog.txtReaderType[2]->setText(QStringLiteral("  "));
        messages.clearShown();
        dialog.cmdOk->click();
        EXPECT_TRUE(messages.arguments().isEmpty());
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(codes(*list), (QStringList { "01", "03", "04" }));
    EXPECT_EQ(stored(QStringLiteral("04")), QStringList { QStringLiteral("夜校|-|-|1100|") + gOperator });
    EXPECT_EQ(column(QStringLiteral("SELECT redr_type_name FROM reader_type WHERE redr_type_code = '01'")),
        QStringList { "类型" });
}

TEST_F(ReaderTypeWindowTest, ModifyShowsTheRowAndClosesAfterTheSave)
{
    addReaderType(QStringLiteral("01"));
    addReaderType(QStringLiteral("02"), QStringLiteral("教师"), QStringLiteral("'1','Y','1','0','Z'"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改-读者类型管理"));
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("02"));
        EXPECT_TRUE(dialog.txtReaderType[0]->isReadOnly());
        EXPECT_GE(TextContrast(dialog.txtReaderType[0]), 4.5);
        EXPECT_EQ(dialog.txtReaderType[1]->text(), QStringLiteral("教师"));
        EXPECT_EQ(dialog.txtReaderType[6]->text(), QStringLiteral("备注"));
        EXPECT_TRUE(dialog.chkValidate->isChecked());
        EXPECT_FALSE(dialog.chkCheck->isChecked()); // "Y"
        EXPECT_TRUE(dialog.chkPreg->isChecked());
        EXPECT_FALSE(dialog.chkSuggest->isChecked());
        type(dialog.txtReaderType[1], QStringLiteral("教工"));
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*list->spdReaderType, 2, 2);
    EXPECT_EQ(list->spdReaderType->text(2, 2), QStringLiteral("教工"));
    // A flag left as it showed goes back as stored, "Y" included.
    EXPECT_EQ(column(QStringLiteral("SELECT redr_attr_3 || chk_validity_period FROM reader_type WHERE "
                                    "redr_type_code = '02'")),
        QStringList { "ZY" });

    // Deleted meanwhile: empty boxes, and OK is refused for the empty code.
    ClickGridCell(*list->spdReaderType, 1, 1);
    execute(QStringLiteral("DELETE FROM reader_type WHERE redr_type_code = '01'"));
    ScriptedMessages messages;
    PlayNextDialog<frmReaderTypeEdit>([&messages](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QString());
        dialog.cmdOk->click();
        EXPECT_EQ(messages.arguments(), QStringList { "E读者类型代码不能为空！" });
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("Modify"));

    // A select that fails is reported and the dialog never opens.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE reader_type RENAME TO reader_type_away")), QString());
    messages.clearShown();
    list->subOperate(QStringLiteral("Modify"));
    EXPECT_EQ(messages.argumentCodes(), QStringList { "ECM012" });
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE reader_type_away RENAME TO reader_type")), QString());
}

// A code of another shape, stored by another client, still opens and saves: the change addresses
// the row by its code as read.
TEST_F(ReaderTypeWindowTest, AStoredCodeOfAnotherShapeIsChangedWhereItIs)
{
    addReaderType(QStringLiteral("3"), QStringLiteral("旧类型"));
    addReaderType(QStringLiteral("03"), QStringLiteral("夜校"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(codes(*list), (QStringList { "03", "3" }));
    ScriptedMessages messages;
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("3"));
        type(dialog.txtReaderType[1], QStringLiteral("新名称"));
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*list->spdReaderType, 2, 2);
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT redr_type_code || '=' || redr_type_name FROM reader_type ORDER BY "
                                    "redr_type_code")),
        (QStringList { "03=夜校", "3=新名称" }));
}

TEST_F(ReaderTypeWindowTest, DeleteAsksAndAnEmptiedListDisablesTheRowCommands)
{
    addReaderType(QStringLiteral("01"));
    addReaderType(QStringLiteral("02"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ClickGridCell(*list->spdReaderType, 2, 1);
    ScriptedMessages messages;
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok, PromptAnswer::Ok });
    list->subOperate(QStringLiteral("Delete"));
    EXPECT_EQ(codes(*list), (QStringList { "01", "02" }));
    list->subOperate(QStringLiteral("Delete"));
    EXPECT_EQ(codes(*list), QStringList { "01" });
    ClickGridCell(*list->spdReaderType, 1, 1);
    list->subOperate(QStringLiteral("Delete"));
    EXPECT_EQ(list->spdReaderType->maxRows(), 0);
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    EXPECT_EQ(messages.arguments(), (QStringList { "QCM003", "QCM003", "QCM003" }));
}

TEST_F(ReaderTypeWindowTest, ThePrintNumbersTheRowsAndLeavesTheThirdAttributeOut)
{
    addReaderType(QStringLiteral("01"), QStringLiteral("本科生"));
    addReaderType(QStringLiteral("02"), QStringLiteral("教师"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    PlayNextDialog<frmNewPrint>([](frmNewPrint& preview) {
        EXPECT_TRUE(preview.lblHeader->text().startsWith(QStringLiteral("日期：")));
        EXPECT_EQ(preview.lblHeader->text().size(), 13);
        const PrintBufferGrid& buffer = *preview.vsfBuf;
        EXPECT_EQ(buffer.rowCount(), 3);
        EXPECT_EQ(buffer.columnCount(), 12); // the row numbers and the eleven columns
        EXPECT_EQ(buffer.cellText(0, 1), QStringLiteral("读者类型代码"));
        EXPECT_EQ(buffer.cellText(0, 11), QStringLiteral("允许荐购"));
        EXPECT_EQ(buffer.cellText(2, 0), QStringLiteral("2"));
        EXPECT_EQ(buffer.cellText(2, 2), QStringLiteral("教师"));
        for (int row = 0; row < buffer.rowCount(); ++row)
            for (int col = 0; col < buffer.columnCount(); ++col)
                EXPECT_NE(buffer.cellText(row, col), QStringLiteral("Z"));
        preview.reject();
    });
    list->subOperate(QStringLiteral("Print"));
}

// A reader type another workstation deletes while its dialog is open is not changed, and the save
// says so: decided under the lock of the write, the dialog closes and the list is read again.
TEST_P(ReaderTypeWorkstationsTest, AReaderTypeDeletedMeanwhileIsToldAsSuch)
{
    addReaderType(QStringLiteral("01"));
    addReaderType(QStringLiteral("02"), QStringLiteral("教师"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[1], QStringLiteral("教工"));
        ASSERT_TRUE(other.hold({ "DELETE FROM reader_type WHERE redr_type_code='02'" }))
            << other.lastError().toStdString();
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOk->click(); }));
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*list->spdReaderType, 2, 2);
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("读者类型“02”已被其他工作站删除") });
    EXPECT_EQ(column(QStringLiteral("SELECT redr_type_code FROM reader_type")), QStringList { "01" });
    EXPECT_EQ(codes(*list), QStringList { "01" }) << "the list is read again";
}

// Two workstations adding one code: the second is told that the code exists, decided under the lock
// of its write rather than by the key's error, and keeps its entries; the first one's row stays.
TEST_P(ReaderTypeWorkstationsTest, ACodeStoredMeanwhileIsRefusedAsADuplicate)
{
    addReaderType(QStringLiteral("01"));
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        dialog.txtReaderType[0]->setText(QStringLiteral("02"));
        type(dialog.txtReaderType[1], QStringLiteral("研究生"));
        ASSERT_TRUE(other.hold({ "INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('02', '教师')" }))
            << other.lastError().toStdString();
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOk->click(); }));
        EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("读者类型“02”已经存在。") });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.txtReaderType[1]->text(), QStringLiteral("研究生"));
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_EQ(column(QStringLiteral("SELECT redr_type_code || redr_type_name FROM reader_type ORDER BY 1")),
        (QStringList { "01类型", "02教师" }));
}

// A reader type saved at an instant past 2037 or in 2100 carries the database's day: on the embedded
// database the program's local day by its zone's rules (not 2100-02-29, not the day before in New York),
// on the shared server the server's day whatever the program's clock says. A change stamps its day and
// leaves the day of registration.
TEST_P(ReaderTypeWorkstationsTest, ASavedReaderTypeCarriesTheDatabasesDayInEveryYear)
{
    const bool embedded = GetParam() == TestBackend::Sqlite;
    // The server's day, read before the saves and after them: its midnight may pass while the test runs.
    const auto serverToday
        = [this] { return column(QStringLiteral("SELECT to_char(localtimestamp, 'YYYY-MM-DD')")).value(0); };
    const QString dayBefore = embedded ? QString() : serverToday();
    QString dayAfter;
    const auto day = [&](const ClockCase& c) { return embedded ? QString::fromLatin1(c.local).left(10) : dayBefore; };
    // The days stored as expected, a server's day taken as the day after its midnight passed too.
    const auto expectDays = [&, this](const QString& sql, const QStringList& days) {
        QStringList after = days;
        if (!embedded)
            after.replaceInStrings(dayBefore, dayAfter);
        const QStringList stored = column(sql);
        EXPECT_TRUE(stored == days || stored == after) << stored.join(u'|').toStdString();
    };
    const auto code = [](int i) { return QStringLiteral("%1").arg(10 + i); };
    frmReaderType* list = open();
    ASSERT_NE(list, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        int i = 0;
        for (const ClockCase& c : kClockCases) {
            const ProgramClockAt clock(c.zone, UtcInstant(c.utc));
            type(dialog.txtReaderType[0], code(i++));
            type(dialog.txtReaderType[1], QString::fromLatin1(c.zone));
            dialog.cmdOk->click();
        }
        dialog.cmdCancel->click();
    });
    list->subOperate(QStringLiteral("New"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'|').toStdString();
    dayAfter = embedded ? QString() : serverToday();
    int i = 0;
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        expectDays(QStringLiteral("SELECT reg_day || ' ' || upt_day FROM reader_type WHERE redr_type_code = ")
                + QuoteSqlText(code(i++)),
            QStringList { day(c) + u' ' + day(c) });
    }

    // Changed at New Year 2201 in Shanghai.
    const ClockCase& first = kClockCases[0];
    const ClockCase& last = kClockCases[std::size(kClockCases) - 1];
    const ProgramClockAt clock(last.zone, UtcInstant(last.utc));
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        type(dialog.txtReaderType[1], QStringLiteral("改过"));
        dialog.cmdOk->click();
    });
    DoubleClickGridCell(*list->spdReaderType, 1, 2);
    dayAfter = embedded ? QString() : serverToday();
    expectDays(QStringLiteral("SELECT redr_type_name || ' ' || reg_day || ' ' || upt_day FROM reader_type "
                              "WHERE redr_type_code = '10'"),
        QStringList { QStringLiteral("改过 ") + day(first) + u' ' + day(last) });
}

OSTREL_BOTH_BACKENDS(ReaderTypeWorkstationsTest);
