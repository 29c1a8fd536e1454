// The publisher register on the real main window: the list and its toolbar, the quick search of the
// main window's boxes, the delete, and the publisher dialog.
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmPress.h"
#include "catalogaids/frmPressEdit.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Plays the publisher register as a user would, with clicks, keys and scripted dialogs, and then
// checks the grid, the messages and the press table. Tests put rows in by SQL first and call
// open() afterwards, because the list shows what was stored when it was read. A dialog runs inside
// the click or key that opens it, so its script has to be handed to PlayNextDialog beforehand.
// Answers to confirmations are likewise queued ahead of the click. Tests on PressWindowTest run on
// SQLite alone, while those on PressBackendTest run once for each backend.
class PressWindowTest : public ModuleWindowTest
{
protected:
    // The default serves the TEST_F cases, which have no parameter; PressBackendTest passes its
    // own backend through the same constructor.
    explicit PressWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }

    void SetUp() override
    {
        // The base sets up first; the registration then has to come before open(), which asks for
        // the window by its name "Press".
        ModuleWindowTest::SetUp();
        RegisterCatalogAidWindows();
    }

    // Writes past the dialog and its checks, so a test can plant what the dialog would alter or
    // refuse: twin codes, trailing blanks, an unknown country. The address is the same for each
    // row, and later checks tell a changed row by it.
    void addPublisher(const QString& code, const QString& name, const QString& country = QStringLiteral("CN"))
    {
        // QuoteSqlText brings the quotes along, so the placeholders have none of their own; a name
        // such as O'Reilly depends on this. The three-argument arg() replaces in one pass, so a
        // "%2" inside a value is not taken for a placeholder.
        execute(QStringLiteral("INSERT INTO press (press_code, press_name, press_address, country_code) "
                               "VALUES (%1, %2, '北京', %3)")
                    .arg(QuoteSqlText(code), QuoteSqlText(name), QuoteSqlText(country)));
    }

    // Calling it again while the window exists reads the list anew, which is how tests make rows
    // inserted by SQL appear.
    frmPress* open()
    {
        frmPress* press = openModule<frmPress>(QStringLiteral("Press"));
        // EXPECT and not ASSERT, since a googletest ASSERT can only stand in a function returning
        // void. Callers therefore assert on the returned pointer themselves before using it.
        EXPECT_NE(press, nullptr);
        return press;
    }

    // Gives one "code|name" text per row in grid order, so a comparison checks the sorting too. It
    // is the text as shown: a trailing blank is already cut here, and stored() is needed to see
    // it.
    static QStringList codesAndNames(const frmPress& press) { return GridRowTexts(*press.spdPress, { 1, 2 }); }

    // Types into the dialog's fields: text box index to text.
    static void fill(frmPressEdit& dialog, const QMap<int, QString>& texts, int country = -1)
    {
        // QMap walks its keys in ascending order, so the boxes are filled by index whatever order
        // the caller lists them in. Each box is cleared first; boxes not named keep their text.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            dialog.txtPress[it.key()]->clear();
            TypeText(dialog.txtPress[it.key()], it.value());
        }
        // The default of -1 leaves the country as it is, so a second fill() keeps an earlier
        // choice; 0 is already a real entry.
        if (country >= 0)
            dialog.cmbCountry->setCurrentIndex(country);
    }

    // The stored values of a publisher, bracketed so that blanks show.
    QStringList stored(const QString& code, const QString& columns)
    {
        // The columns argument is pasted in as an SQL expression, so callers can join several
        // columns into one text. The code goes between plain quotes and must not hold an
        // apostrophe. One code can belong to several publishers, hence a list, ordered by name; it
        // is empty if there is none.
        return column(QStringLiteral("SELECT '[' || %1 || ']' FROM press WHERE press_code = '%2' ORDER BY press_name")
                          .arg(columns, code));
    }
};

class PressBackendTest : public PressWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    // GetParam() is static and googletest sets the parameter before it builds the fixture, so it
    // can already be used while the base class is being constructed.
    PressBackendTest()
        : PressWindowTest(GetParam())
    {
    }
};

} // namespace

// Gives the TEST_P cases their backends; without an instantiation they would not run. It may stand
// ahead of them, because googletest pairs tests and parameters only at start-up.
OSTREL_BOTH_BACKENDS(PressBackendTest);

// A box the press table cannot hold keeps the dialog open with nothing written; text that merely
// looks like SQL or a path is stored as typed.
TEST_P(PressBackendTest, HostileTextIsRefusedBoxByBoxOrStoredAsTyped)
{
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    // The script only runs once New is clicked at the end of the test. Its references to locals
    // hold, since the dialog is over before that click returns.
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        // Code, name and country are valid from the start, so in each case below the one bad box
        // is the sole reason for a refusal.
        fill(dialog, { { 0, QStringLiteral("7-09") }, { 1, QStringLiteral("出版社") } }, 0);
        const struct
        {
            int box;
            QString text;
            // The message names the box and the character. The lone surrogate U+DC00 is no
            // character that could be shown, so its message gives the code only, without the
            // quoted sign the others have.
            QString message;
        } refused[] = {
            { 1, QStringLiteral("出版😀社"),
                QStringLiteral("E“出版社名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
            { 2, QStringLiteral("北") + QChar(0) + QStringLiteral("京"),
                QStringLiteral("E“出版地”含有NUL字符（U+0000），NUL字符不能保存。") },
            { 8, QStringLiteral("a@b") + QChar(0xDC00),
                QStringLiteral("E“EMail”含有GBK中没有的字符U+DC00，不能保存。") },
            { 12, QStringLiteral("Ørsted"), QStringLiteral("E“说明”含有GBK中没有的字符“Ø”（U+00D8），不能保存。") },
        };
        for (const auto& c : refused) {
            // Forgets the message of the case before, so that exactly one is expected each time.
            messages.clearShown();
            // Put back at the end of the case; otherwise the next case would start with two bad
            // boxes.
            const QString before = dialog.txtPress[c.box]->text();
            dialog.txtPress[c.box]->clear();
            dialog.txtPress[c.box]->setFocus();
            EnterText(dialog.txtPress[c.box], c.text);
            dialog.cmdOK->click();
            EXPECT_EQ(messages.arguments(), QStringList { c.message });
            EXPECT_TRUE(dialog.focusWidget() == dialog.txtPress[c.box]);
            // The code 7-09 is valid in each case, so a row written in spite of the refusal would
            // turn up here.
            EXPECT_TRUE(stored(QStringLiteral("7-09"), QStringLiteral("press_name")).isEmpty());
            dialog.txtPress[c.box]->setText(before);
        }
        messages.clearShown();
        // Only the name and box 12 are replaced; the code 7-09 and the country chosen at the start
        // still stand. The texts hold quotes, a comment sign, backslashes and "%s", which would
        // break or change a statement put together without quoting.
        fill(dialog, { { 1, QStringLiteral("x'; DROP TABLE press; --") }, { 12, QStringLiteral("..\\..\\'\"%s") } });
        dialog.cmdOK->click();
        EXPECT_TRUE(messages.arguments().isEmpty());
        // A successful save of a new publisher leaves the dialog open for the next one, so the
        // script has to close it.
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    // Name and remark come back as one text, which shows both unchanged; that the query works at
    // all shows the table was not dropped.
    EXPECT_EQ(stored(QStringLiteral("7-09"), QStringLiteral("press_name || '|' || remark")),
        QStringList { QStringLiteral("[x'; DROP TABLE press; --|..\\..\\'\"%s]") });
}

TEST_F(PressWindowTest, TheListLoadsWholeAndSwitchesTheRowCommands)
{
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    // The table starts empty, so commands that act on a row are off while New is on.
    EXPECT_EQ(press->spdPress->maxRows(), 0);
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));
    EXPECT_FALSE(enabled(QStringLiteral("Search")));
    EXPECT_EQ(press->windowTitle(), QStringLiteral("出版社管理"));
    {
        ScriptedMessages messages; // Delete with no row to take asks nothing and does nothing
        // Called directly because the toolbar's Delete is off and a click on it would not get
        // through.
        press->subOperate(QStringLiteral("Delete"));
        EXPECT_EQ(messages.arguments(), QStringList {});
    }

    addPublisher(QStringLiteral("7-02"), QStringLiteral("中华书局"));
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    // Rows inserted by SQL are not in the open list, so it has to be read again.
    press = open();
    // 7-02 was inserted first, so the order shown comes from the code and not from the insertion.
    EXPECT_EQ(codesAndNames(*press), (QStringList { "7-01|人民出版社", "7-02|中华书局" }));
    EXPECT_TRUE(press->spdPress->isColumnHidden(15));
    // The hidden column reads "2" in the second row although that publisher was inserted first, so
    // here it follows the order of the list.
    EXPECT_EQ(press->spdPress->text(2, 15), QStringLiteral("2"));
    EXPECT_EQ(press->spdPress->text(1, 3), QStringLiteral("北京"));
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));
    // Search stays off even with rows; the quick search starts with Enter in the main window's
    // box.
    EXPECT_FALSE(enabled(QStringLiteral("Search")));
    EXPECT_TRUE(press->picHelp->text().contains(QStringLiteral("ISBN号/ISSN号")));
}

TEST_F(PressWindowTest, TheQuickSearchWalksDownTheMatchesOfTheChosenField)
{
    // The codes overlap as prefixes (7-02 and 7-020), and the names differ in capitals and in a
    // blank. Sorted by code they are rows 1 to 5 in the order given, which the row numbers below
    // rely on.
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    addPublisher(QStringLiteral("7-02"), QStringLiteral("中华书局"));
    addPublisher(QStringLiteral("7-020"), QStringLiteral("Press One"));
    addPublisher(QStringLiteral("7-100"), QStringLiteral("人民 文学出版社"));
    addPublisher(QStringLiteral("A-1"), QStringLiteral("press two"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    frmMain& main = mainWindow();
    // Kept by name because it is the one message after which the focus does not move to the search
    // box.
    const QString allDone = QStringLiteral("E向下搜索全部完成！");
    const struct
    {
        int field; // 0 code, 1 name
        const char* text;
        // True looks from row 1, false from the row below the selection. With "7-02": from the top
        // it finds row 2, from row 2 the longer code 7-020 in row 3, and from row 3 nothing more,
        // so row 3 stays selected.
        bool changed;
        int selected; // the row selected before
        int expectedRow;
        const char* message; // "" for none
        // A hit clears the flag, so the next Enter goes on downwards. A search from the top
        // without a hit, or with a blank text, leaves it set, so the next one starts from the top
        // again.
        bool changedAfter;
    } cases[] = {
        { 0, "7-02", true, 4, 2, "", false },
        { 0, "7-02", false, 2, 3, "", false },
        { 0, "7-02", false, 3, 3, "E向下搜索全部完成！", false },
        { 0, "7-0", true, 5, 1, "", false },
        { 0, "a-1", true, 1, 1, "E无该出版社！", true }, // case counts
        { 1, "press", true, 1, 5, "", false },
        { 1, "人民 ", true, 1, 4, "", false }, // the trailing blank counts
        { 1, "人民", false, 1, 4, "", false },
        { 1, "人民", false, 4, 4, "E向下搜索全部完成！", false },
        { 0, "9", true, 2, 2, "E无该出版社！", true },
        { 0, "   ", true, 3, 3, "ESC901", true },
        { 0, "", false, 3, 3, "ESC901", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.changed ? " from the top" : " from the selection"));
        main.cmbSearchPress->setCurrentIndex(c.field);
        main.txtInputPress->setText(QString::fromUtf8(c.text));
        press->spdPress->selectRow(c.selected);
        // Set after the boxes and the selection, so that nothing they trigger can replace the
        // value this case needs.
        press->blnChanged = c.changed;
        // The focus starts in the grid, so finding it in the search box afterwards proves that the
        // program moved it. The key still arrives, since keyClick sends it to the box directly.
        press->spdPress->view()->setFocus();
        // Made anew for each case, so messages do not add up from one to the next.
        ScriptedMessages messages;
        QTest::keyClick(main.txtInputPress, Qt::Key_Return);
        EXPECT_EQ(press->spdPress->activeRow(), c.expectedRow);
        EXPECT_EQ(press->spdPress->selectedRows(), QList<int> { c.expectedRow });
        EXPECT_EQ(messages.arguments(), *c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList {});
        EXPECT_EQ(press->blnChanged, c.changedAfter);
        // The focus goes to the box only when the text itself has to be corrected: for "7-9"-like
        // misses and blank texts, not after a hit and not at the end of the walk.
        const bool focusToBox = *c.message && QString::fromUtf8(c.message) != allDone;
        EXPECT_EQ(main.txtInputPress->hasFocus(), focusToBox);
    }

    // A click into the grid starts the walk at the top again.
    main.cmbSearchPress->setCurrentIndex(0);
    main.txtInputPress->setText(QStringLiteral("7-02"));
    // Cleared by hand, so that only the click can have set it again.
    press->blnChanged = false;
    ClickGridCell(*press->spdPress, 5, 2);
    EXPECT_TRUE(press->blnChanged);
    QTest::keyClick(main.txtInputPress, Qt::Key_Return);
    // Row 5 was selected by the click; a walk from there would have found nothing below, so
    // reaching row 2 proves the start from the top.
    EXPECT_EQ(press->spdPress->activeRow(), 2);
    // A reload starts with the code field and a search from the selection.
    main.cmbSearchPress->setCurrentIndex(1);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(main.cmbSearchPress->currentIndex(), 0);
}

// The grid shows a code typed with a trailing blank cut, as every select reads text; Modify and
// Delete still address the row as it is stored, so neither its twin nor nothing is changed.
TEST_P(PressBackendTest, ModifyAndDeleteAddressTheRowAsStored)
{
    // The first two rows differ only in the code's trailing blank and look alike in the grid. The
    // third has no twin: addressed by its shown text, it would match no row at all.
    addPublisher(QStringLiteral("7-5053"), QStringLiteral("甲社"));
    addPublisher(QStringLiteral("7-5053 "), QStringLiteral("甲社"));
    addPublisher(QStringLiteral("7-6000 "), QStringLiteral("乙社"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ASSERT_EQ(codesAndNames(*press), (QStringList { "7-5053|甲社", "7-5053|甲社", "7-6000|乙社" }));
    // Reads the codes in brackets along with the address, so it shows which of the twins was
    // touched.
    const auto rows = [this] {
        return column(
            QStringLiteral("SELECT '[' || press_code || ']' || press_address FROM press ORDER BY press_code"));
    };
    ScriptedMessages messages;
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        // The dialog has the blank that the grid cut, so it got the code from the stored row and
        // not from the cell.
        EXPECT_EQ(dialog.txtPress[0]->text(), QStringLiteral("7-5053 "));
        fill(dialog, { { 2, QStringLiteral("上海") } });
        dialog.cmdOK->click();
        // Unlike a new entry, a saved change closes the dialog.
        EXPECT_FALSE(dialog.isVisible());
    });
    DoubleClickGridCell(*press->spdPress, 2, 1);
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(rows(), (QStringList { "[7-5053]北京", "[7-5053 ]上海", "[7-6000 ]北京" }));

    // Two answers are queued at once, one for each Delete below.
    messages.answer({ PromptAnswer::Ok, PromptAnswer::Ok });
    ClickGridCell(*press->spdPress, 2, 1);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(rows(), (QStringList { "[7-5053]北京", "[7-6000 ]北京" }));
    // With the twin gone, "7-6000 " has moved up to row 2, so the same cell now means another
    // publisher.
    ClickGridCell(*press->spdPress, 2, 1);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(rows(), QStringList { "[7-5053]北京" });
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "QCM003" }));
}

TEST_F(PressWindowTest, DeleteRemovesOnlyTheActiveRowsPairAfterConfirmation)
{
    // Two names share one code, so a delete by the code alone would remove both. The apostrophe in
    // the third name tries the quoting in the delete.
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民文学"));
    addPublisher(QStringLiteral("7-02"), QStringLiteral("O'Reilly"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ClickGridCell(*press->spdPress, 2, 1);
    ScriptedMessages messages;
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(press->spdPress->maxRows(), 3);
    messages.answer(PromptAnswer::Ok);
    // No new click into the grid is needed: a cancelled delete leaves row 2 active.
    click(QStringLiteral("Delete"));
    EXPECT_EQ(codesAndNames(*press), (QStringList { "7-01|人民出版社", "7-02|O'Reilly" }));
    // The deletion moved O'Reilly from row 3 to row 2.
    ClickGridCell(*press->spdPress, 2, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(column(QStringLiteral("SELECT press_name FROM press")), QStringList { "人民出版社" });
    // Three codes for two deletions, as the cancelled attempt asked too.
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "QCM003", "QCM003" }));
    EXPECT_FALSE(enabled(QStringLiteral("Delete"))) << "the last row deleted: no row took its place";
}

TEST_F(PressWindowTest, TheDialogAsksForCodeNameAndCountryAndRefusesARegisteredPair)
{
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    QStringList titles;
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        titles << dialog.windowTitle();
        // A new entry starts without a country, which lets the country check below be reached.
        EXPECT_EQ(dialog.cmbCountry->currentIndex(), -1);
        EXPECT_EQ(dialog.cmbCountry->itemText(0), QStringLiteral("澳大利亚")) << "ordered by country code";
        // Blanks alone count as an empty code.
        fill(dialog, { { 0, QStringLiteral("   ") } });
        dialog.cmdOK->click();
        fill(dialog, { { 0, QStringLiteral("7-01") }, { 1, QStringLiteral("  ") } });
        dialog.cmdOK->click();
        fill(dialog, { { 1, QStringLiteral("人民出版社") } });
        dialog.cmdOK->click();
        // Three clicks on OK give three messages, so each click stops at the first fault: code,
        // then name, then country.
        EXPECT_EQ(messages.arguments(),
            (QStringList { "E出版社代码不能为空！", "E出版社名称不能为空！", "E国别代码不能为空" }));
        messages.clearShown();
        dialog.cmbCountry->setCurrentIndex(0);
        // Moves the focus away, so that finding it in the code box afterwards is the program's
        // doing.
        dialog.txtPress[3]->setFocus();
        dialog.cmdOK->click();
        EXPECT_EQ(messages.arguments(), QStringList { "ESC110" });
        EXPECT_TRUE(dialog.focusWidget() == dialog.txtPress[0]);
        // The same code with another name is another publisher.
        fill(dialog, { { 1, QStringLiteral("人民文学") } });
        dialog.cmdOK->click();
        // Still the one message from before: the second name was accepted without a word, and the
        // emptied code box shows the dialog is ready for the next entry.
        EXPECT_EQ(messages.count(), 1);
        EXPECT_EQ(dialog.txtPress[0]->text(), QString());
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(titles, QStringList { "出版社管理- 新增" });
    EXPECT_EQ(codesAndNames(*press), (QStringList { "7-01|人民出版社", "7-01|人民文学" }));
}

TEST_F(PressWindowTest, ContinuousEntryStoresValuesAsTypedAndSelectsTheLastCode)
{
    addPublisher(QStringLiteral("7-50"), QStringLiteral("已有"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        // Each value tries one way of altering text: a leading blank, a trailing blank, an inner
        // blank, a date typed as bare digits, and capitals.
        fill(dialog,
            { { 0, QStringLiteral(" 7-05") }, { 1, QStringLiteral("O'Reilly ") }, { 2, QStringLiteral("北 京") },
                { 10, QStringLiteral("20010203") }, { 12, QStringLiteral("Ab") } },
            0);
        dialog.cmdOK->click();
        // The list is already up to date while the dialog is still open. The leading blank is
        // shown and sorts before "7", whereas the name's trailing blank is cut in the grid.
        EXPECT_EQ(codesAndNames(*press), (QStringList { " 7-05|O'Reilly", "7-50|已有" }));
        EXPECT_EQ(dialog.txtPress[1]->text(), QString());
        EXPECT_EQ(dialog.cmbCountry->currentIndex(), -1);
        EXPECT_TRUE(dialog.focusWidget() == dialog.txtPress[0]);
        // Only code, name and country are given, so the remaining boxes are saved empty; the check
        // of 7-06 below shows what is stored for them.
        fill(dialog, { { 0, QStringLiteral("7-06") }, { 1, QStringLiteral("第二") } }, 1);
        dialog.cmdOK->click();
        EXPECT_EQ(press->spdPress->maxRows(), 3);
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
    // The list now runs " 7-05", "7-06", "7-50", so the code saved last is in row 2.
    EXPECT_EQ(press->spdPress->selectedRows(), QList<int> { 2 });
    EXPECT_EQ(press->spdPress->text(2, 1), QStringLiteral("7-06"));
    EXPECT_EQ(press->m_strCode, QStringLiteral("7-06"));
    // Read from the table, the name still has its trailing blank, and the digits 20010203 have
    // become 2001-02-03.
    EXPECT_EQ(stored(QStringLiteral(" 7-05"), QStringLiteral("press_name || '|' || press_address || '|' || reg_date")),
        QStringList { "[O'Reilly |北 京|2001-02-03]" });
    // Boxes left empty are stored as a single blank, not as empty text; the second country in the
    // box has the code CA.
    EXPECT_EQ(stored(QStringLiteral("7-06"), QStringLiteral("press_tele || '|' || remark || '|' || country_code")),
        QStringList { "[ | |CA]" });

    // Cancelling without a save selects the row of the code saved before.
    ClickGridCell(*press->spdPress, 1, 1);
    PlayNextDialog<frmPressEdit>([](frmPressEdit& dialog) { dialog.cmdCancel->click(); });
    click(QStringLiteral("New"));
    // Row 1 was clicked before the dialog, so the return to row 2 comes from the remembered code
    // 7-06.
    EXPECT_EQ(press->spdPress->selectedRows(), QList<int> { 2 });

    // Stored blanks read back empty in the change dialog.
    PlayNextDialog<frmPressEdit>([](frmPressEdit& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("出版社管理- 修改"));
        EXPECT_EQ(dialog.txtPress[4]->text(), QString());
        EXPECT_EQ(dialog.txtPress[12]->text(), QString());
        EXPECT_EQ(dialog.cmbCountry->currentText(), QStringLiteral("加拿大"));
        dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*press->spdPress, 2, 1);
}

TEST_F(PressWindowTest, AChangeUpdatesTheRowOfTheOldPair)
{
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民文学"));
    // ZZ is planted by SQL as a country the dialog's box does not offer.
    addPublisher(QStringLiteral("7-02"), QStringLiteral("无国别"), QStringLiteral("ZZ"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    ClickGridCell(*press->spdPress, 2, 2);
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        EXPECT_EQ(dialog.txtPress[1]->text(), QStringLiteral("人民文学"));
        // Code and name both change, so the row can only be found by the pair it had when the
        // dialog opened.
        fill(dialog, { { 0, QStringLiteral("7-09") }, { 1, QStringLiteral("新名") } });
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    // The other publisher with code 7-01 is untouched, and the renamed one has sorted to the end.
    // That puts 7-02 in row 2, where the double click below expects it.
    EXPECT_EQ(codesAndNames(*press), (QStringList { "7-01|人民出版社", "7-02|无国别", "7-09|新名" }));

    // A stored country not in use is shown as stored.
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        EXPECT_EQ(dialog.cmbCountry->currentText(), QStringLiteral("ZZ"));
        dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*press->spdPress, 2, 1);
}

// Decided under the lock of the write: a new publisher (or a change to another code and name) never
// takes the pair of one another workstation registers meanwhile, and a change of a publisher another
// workstation deletes meanwhile is told as such, the dialog closed and the list read again.
TEST_P(PressBackendTest, APublisherIsNeitherTakenTwiceNorChangedAfterItsDelete)
{
    addPublisher(QStringLiteral("7-01"), QStringLiteral("人民出版社"));
    addPublisher(QStringLiteral("7-02"), QStringLiteral("文学社"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    OtherWorkstation other(database);
    // The insert is held without a commit, so the pair is not yet registered when the dialog
    // opens.
    ASSERT_TRUE(
        other.hold({ "INSERT INTO press (press_code, press_name, press_address) VALUES ('7-05', '新社', '他')" }))
        << other.lastError().toStdString();
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        fill(dialog, { { 0, QStringLiteral("7-05") }, { 1, QStringLiteral("新社") } }, 0);
        // The save runs into the held write, and the other workstation commits while it waits. A
        // check made before the wait would have found the pair free.
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.focusWidget() == dialog.txtPress[0]);
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(messages.arguments(), QStringList { "ESC110" });
    // One row with the other workstation's address: nothing was added and nothing overwritten.
    EXPECT_EQ(stored(QStringLiteral("7-05"), QStringLiteral("press_address")), QStringList { "[他]" });

    // a change onto another publisher's pair
    messages.clearShown();
    ClickGridCell(*press->spdPress, 1, 1);
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        // No second workstation is needed here; the pair belongs to row 2 of the same list.
        fill(dialog, { { 0, QStringLiteral("7-02") }, { 1, QStringLiteral("文学社") } });
        dialog.cmdOK->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(messages.arguments(), QStringList { "ESC110" });

    messages.clearShown();
    ClickGridCell(*press->spdPress, 1, 1);
    // Held before Modify is clicked, so the dialog still opens on a row whose deletion is not yet
    // committed.
    ASSERT_TRUE(other.hold({ "DELETE FROM press WHERE press_code = '7-01'" })) << other.lastError().toStdString();
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        fill(dialog, { { 1, QStringLiteral("改名") } });
        EXPECT_TRUE(other.commitWhileProgramWaits([&] { dialog.cmdOK->click(); }));
        // A taken pair can be corrected, so that dialog stays open; a deleted publisher leaves
        // nothing to correct, so this one closes.
        EXPECT_FALSE(dialog.isVisible());
    });
    click(QStringLiteral("Modify"));
    // The message names the publisher by its old name, not by the one just typed.
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("出版社“7-01 人民出版社”已被其他工作站删除") });
    EXPECT_EQ(
        column(QStringLiteral("SELECT press_code FROM press ORDER BY press_code")), (QStringList { "7-02", "7-05" }));
    // 7-05 was committed by the other workstation during the first dialog, and 7-01 is gone.
    EXPECT_EQ(codesAndNames(*press), (QStringList { "7-02|文学社", "7-05|新社" })) << "the list is read again";
}

// The registration date is corrected in place, part by part, in the dialog Enter opens: the month typed
// over to one whose days end before the day shown is taken while typing, refused at OK with the dialog
// left open and nothing stored, and stored once the day is typed over too; the year and a Backspace
// likewise.
TEST_P(PressBackendTest, EachPartOfTheRegistrationDateIsTypedOverInPlace)
{
    addPublisher(QStringLiteral("7-5053"), QStringLiteral("甲社"));
    execute(QStringLiteral("UPDATE press SET reg_date = '2026-01-31'"));
    frmPress* press = open();
    ASSERT_NE(press, nullptr);
    ScriptedMessages messages;
    // If Enter opened no dialog, the script and its checks would simply not run; this flag turns
    // that into a failure.
    bool played = false;
    PlayNextDialog<frmPressEdit>([&](frmPressEdit& dialog) {
        played = true;
        LibText* date = dialog.txtPress[10];
        ASSERT_EQ(date->text(), QStringLiteral("2026-01-31"));
        // In "2026-01-31" position 5 with length 2 is the month; 8 with 2 is the day and 0 with 4
        // the year.
        SelectInBox(date, 5, 2);
        QTest::keyClicks(date, QStringLiteral("02"));
        // February 31 has to pass while typing, or the month could not be changed before the day.
        EXPECT_EQ(date->text(), QStringLiteral("2026-02-31"));
        dialog.cmdOK->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages.arguments(), QStringList { "E注册日期不是有效日期" });
        EXPECT_EQ(stored(QStringLiteral("7-5053"), QStringLiteral("reg_date")), QStringList { "[2026-01-31]" });
        SelectInBox(date, 8, 2);
        QTest::keyClicks(date, QStringLiteral("28"));
        SelectInBox(date, 0, 4);
        QTest::keyClicks(date, QStringLiteral("2025"));
        // Length 0 only sets the cursor, right behind the month. Backspace then removes the 2 of
        // "02" and leaves the dash, and the 3 typed next fills the gap to give "03".
        SelectInBox(date, 7, 0);
        QTest::keyClick(date, Qt::Key_Backspace);
        EXPECT_EQ(date->text(), QStringLiteral("2025-0-28"));
        QTest::keyClick(date, Qt::Key_3);
        EXPECT_EQ(date->text(), QStringLiteral("2025-03-28"));
        dialog.cmdOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    press->spdPress->setFocus();
    press->spdPress->setActiveCell(1, 1);
    // Enter goes to the grid's view with row 1 active, so the dialog opens without the mouse.
    QTest::keyClick(press->spdPress->view(), Qt::Key_Return);
    EXPECT_TRUE(played);
    EXPECT_EQ(stored(QStringLiteral("7-5053"), QStringLiteral("reg_date")), QStringList { "[2025-03-28]" });
    // The one message is the refusal of February 31; the second OK raised none.
    EXPECT_EQ(messages.count(), 1);
}
