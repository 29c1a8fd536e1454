// The circulation code editor as the operator drives it: opened by the main window on a fresh
// database, clicked and typed into offscreen, answering the message boxes from a script.
#include "basecodes/CodeGrid.h"
#include "basecodes/CodeTableFrame.h"
#include "circulation/CirculationCodeTables.h"
#include "circulation/CirculationWindows.h"
#include "circulation/frmCircBase.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Grid rows and columns count from 1. In the range grid, column 1 holds the type code, column 2
// its name and column 3 the class text, the one column an operator can edit.
constexpr int kClassColumn = 3;

// Drives the editor through clicks and keys, then compares three views: the grid's texts, the
// enabled buttons and the stored rows. The helpers read the window member, so a test must call
// open() or set that member before it uses them. The backend defaults to SQLite, which is what the
// plain TEST_F cases run on; a derived fixture can pass another.
class CircBaseWindowTest : public ModuleWindowTest
{
protected:
    explicit CircBaseWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }

    // The base set-up runs first, then the circulation windows are registered, so that CircBase is
    // known before a test asks the main window for it.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterCirculationWindows();
    }

    // Stores the opened window in the member that the other helpers read. The tests call it for
    // that effect and may ignore the returned reference.
    frmCircBase& open()
    {
        window = openModule<frmCircBase>(QStringLiteral("CircBase"));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The enum value serves both as tab index and as grid index. This holds for the five code
    // tables; the class ranges have their own grid, reached through ranges().
    DataGrid& grid(CircCodeTab tab) { return *window->grid(int(tab)); }
    DataGrid& ranges() { return *window->spdCircSectionCode; }
    int currentTab() const { return window->sstCircBase->currentIndex(); }
    // A click on the tab's caption.
    void showTab(CircCodeTab tab)
    {
        // A real mouse click takes the operator's path, so leaving a tab with unsaved edits raises
        // its question. The change can be refused, and a test that expects this checks
        // currentTab() afterwards.
        QTabBar* bar = window->sstCircBase->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
    }
    // Return ends the cell edit, so the buttons and the grid text can be checked straight
    // afterwards.
    void type(DataGrid& g, int row, int col, const QString& text)
    {
        TypeIntoGridCell(g, row, col, text);
        PressKeyInGrid(Qt::Key_Return);
    }
    // The typed x replaces the old content and Backspace then removes it, so the edit ends on an
    // empty text. With OLD in the cell, the steps give x and then nothing.
    void clearCell(DataGrid& g, int row, int col)
    {
        TypeIntoGridCell(g, row, col, QStringLiteral("x"));
        PressKeyInGrid(Qt::Key_Backspace);
        PressKeyInGrid(Qt::Key_Return);
    }
    // Turns the list index, which counts from 0, into a grid row, which counts from 1. With 00, 05
    // and 99 shown, 05 has index 1 and so row 2. A code not in the grid gives 0, which is no data
    // row.
    int rowOf(DataGrid& g, const QString& code) { return int(GridCodes(g).indexOf(code)) + 1; }
    // The next or the previous scheme, chosen with an arrow key in the selector.
    void stepScheme(Qt::Key key) { QTest::keyClick(window->cmbSortCode, key); }
    // Reads what the table holds for one scheme, each row as code=class, so that class A for type
    // 00 reads 00=A. The sort by type code gives the lists a fixed order to compare.
    QStringList storedRanges(const QString& clsId)
    {
        return column(QStringLiteral("SELECT circ_type_code || '=' || class FROM circ_type_sort WHERE cls_id = '%1' "
                                     "ORDER BY circ_type_code")
                          .arg(clsId));
    }
    // These are the texts in the grid, unsaved edits included. Tests set them beside
    // storedRanges() to tell a pending edit from a written one.
    QStringList classTexts() { return GridColumnTexts(ranges(), kClassColumn); }

    frmCircBase* window = nullptr;
};

} // namespace

TEST_F(CircBaseWindowTest, OpensOnTheLendGradesWithTheFiveTablesLoaded)
{
    // A violation table with a column of its own beyond the four the grid shows.
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE violate_code ADD COLUMN local_note VARCHAR(10)")), QString());
    // The insert has to follow the ALTER, since it gives a fifth value for the added column. That
    // X must not reach the grid, which is checked below to have four columns.
    execute(QStringLiteral("INSERT INTO violate_code VALUES ('01', '逾期', '超期还书', '1', 'X')"));
    ScriptedMessages messages;
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("流通基本代码管理"));
    EXPECT_EQ(window->hcCircBase->caption(), QStringLiteral("流通基本代码管理"));
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("CircBase"));
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(enabledButtons(), QStringList { "New" }); // no lend grades yet: nothing to delete
    // Five code tables and the class ranges. The ranges tab is not part of the loop below, so its
    // caption is checked on its own.
    ASSERT_EQ(window->sstCircBase->count(), 6);
    EXPECT_EQ(window->sstCircBase->tabText(int(CircCodeTab::ClassRanges)), QStringLiteral("流通类型区间分布"));
    for (CircCodeTab tab : { CircCodeTab::LendGrades, CircCodeTab::ViolateCodes, CircCodeTab::CircTypes,
             CircCodeTab::Departments, CircCodeTab::LimitTypes }) {
        SCOPED_TRACE(int(tab));
        // The expected values come from the table's own definition, so caption, grid name, column
        // count, help text and key order are checked against the same source for each of the five.
        const CodeTableDef& def = CirculationCodeTable(tab);
        EXPECT_EQ(window->sstCircBase->tabText(int(tab)), def.caption);
        DataGrid& g = grid(tab);
        EXPECT_EQ(g.objectName(), def.gridName);
        EXPECT_EQ(g.maxCols(), def.columns.size());
        EXPECT_TRUE(g.isColumnLocked(1));
        // The definition's line ends are turned into plain newlines before comparing, as the
        // panel's text has those. The text is copied first because replace() changes the string it
        // is called on.
        EXPECT_EQ(window->frame()->helpPanel(int(tab))->text(), QString(def.helpText).replace("\r\n", "\n"));
        EXPECT_EQ(GridCodes(g), column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(def.keyColumn, def.table)));
    }
    EXPECT_EQ(grid(CircCodeTab::LendGrades).maxRows(), 0);
    // These codes come with the fresh database; no insert in this test adds them. Other tests
    // count on them when they work out row numbers and free codes.
    EXPECT_EQ(GridCodes(grid(CircCodeTab::CircTypes)), (QStringList { "00", "99" }));
    EXPECT_EQ(GridCodes(grid(CircCodeTab::LimitTypes)), (QStringList { "98", "99" }));
    DataGrid& violations = grid(CircCodeTab::ViolateCodes);
    EXPECT_EQ(violations.maxCols(), 4);
    EXPECT_EQ(violations.text(1, 2), QStringLiteral("逾期"));
    EXPECT_EQ(violations.text(1, 3), QStringLiteral("超期还书"));
    EXPECT_TRUE(violations.isChecked(1, 4));
    // The class ranges are read only when their tab is shown.
    EXPECT_EQ(ranges().maxRows(), 0);
    // The selector is still empty at this point as well: schemes are filled in with the ranges, on
    // the first visit to their tab.
    EXPECT_EQ(window->cmbSortCode->count(), 0);
    EXPECT_TRUE(
        window->classRangeHelp->text().startsWith(QStringLiteral("流通类型代码是用于定义借阅规则而设定的。\n")));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CircBaseWindowTest, NewProposesTheFirstFreeCodeWithItsUseFlagTicked)
{
    execute(QStringLiteral("INSERT INTO violate_code VALUES ('01', '逾期', NULL, '1'), ('02', '损坏', NULL, '1')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ViolateCodes);
    DataGrid& violations = grid(CircCodeTab::ViolateCodes);
    click(QStringLiteral("New"));
    // The table holds four rows, the two inserted and the two that come with the database, so the
    // new one is appended as row 5 even though its code 03 sorts before 98.
    ASSERT_EQ(violations.maxRows(), 5);
    EXPECT_EQ(violations.text(5, 1), QStringLiteral("03")); // 01, 02, 98, 99: the gap after 02
    EXPECT_TRUE(violations.isCellLocked(5, 1));
    EXPECT_TRUE(violations.isChecked(5, 4));
    // Save is missing because the proposed row has no name yet.
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Delete", "Cancel" }));

    // Answers are queued before the step that raises the box. Ok here lets the tab change go ahead
    // and drops the unsaved row, which is why the grid is back to four rows.
    messages.answer(PromptAnswer::Ok);
    showTab(CircCodeTab::LendGrades);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(violations.maxRows(), 4);
    click(QStringLiteral("New"));
    DataGrid& grades = grid(CircCodeTab::LendGrades);
    // With no code in the table the first free one is 01. The use flag sits in column 3 here, not
    // 4, because lend grades have one column fewer than violations.
    ASSERT_EQ(grades.maxRows(), 1);
    EXPECT_EQ(grades.text(1, 1), QStringLiteral("01"));
    EXPECT_TRUE(grades.isChecked(1, 3));
}

TEST_F(CircBaseWindowTest, DeleteLeavesTheReservedCodesAlone)
{
    // Reservation depends on the table, not on the code alone. 98 is reserved for violations and
    // limit types but not for circulation types, and 99 is an ordinary code for lend grades and
    // departments. These rows give each unreserved case something to delete.
    execute(QStringLiteral("INSERT INTO circ_type_code VALUES ('98', '特藏', NULL, '1')"));
    execute(QStringLiteral("INSERT INTO violate_code VALUES ('01', '逾期', NULL, '1')"));
    execute(QStringLiteral("INSERT INTO limit_type VALUES ('01', '停借', NULL, '1')"));
    execute(QStringLiteral("INSERT INTO lend_grd VALUES ('99', '高级', '1')"));
    execute(QStringLiteral("INSERT INTO department VALUES ('99', '其他', '1')"));
    ScriptedMessages messages;
    open();
    const struct
    {
        CircCodeTab tab;
        const char* code;
        bool reserved;
    } cases[] = {
        { CircCodeTab::CircTypes, "00", true },
        { CircCodeTab::CircTypes, "99", true },
        { CircCodeTab::CircTypes, "98", false },
        { CircCodeTab::ViolateCodes, "98", true },
        { CircCodeTab::ViolateCodes, "99", true },
        { CircCodeTab::ViolateCodes, "01", false },
        { CircCodeTab::LimitTypes, "98", true },
        { CircCodeTab::LimitTypes, "99", true },
        { CircCodeTab::LimitTypes, "01", false },
        { CircCodeTab::LendGrades, "99", false },
        { CircCodeTab::Departments, "99", false },
    };
    for (const auto& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        const CodeTableDef& def = CirculationCodeTable(c.tab);
        SCOPED_TRACE(def.table.toStdString() + " " + c.code);
        showTab(c.tab);
        DataGrid& g = grid(c.tab);
        g.selectRow(rowOf(g, code));
        // Forgets the boxes of the previous case, so that the checks below see only what this
        // Delete raised.
        messages.clearShown();
        // An answer is queued only where a question is expected. For a reserved code no box may
        // appear at all.
        if (!c.reserved)
            messages.answer(PromptAnswer::Ok);
        click(QStringLiteral("Delete"));
        EXPECT_EQ(messages.argumentCodes(), c.reserved ? QStringList() : QStringList { "QCM003" });
        if (!c.reserved) {
            // value(0) yields an empty string when no box was shown, so a missing question fails
            // the check instead of reading past the end of the list.
            EXPECT_TRUE(messages.arguments().value(0).contains(u'“' + code)) << "the question names the row";
        }
        EXPECT_EQ(GridCodes(g).contains(code), c.reserved);
        // The grid and the table are checked separately, since a row could vanish from the one and
        // remain in the other. The key column fills both places marked %1.
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE %1 = '%3'").arg(def.keyColumn, def.table, code);
        EXPECT_EQ(column(stored).size(), c.reserved ? 1 : 0);
    }
}

TEST_F(CircBaseWindowTest, ADepartmentCodeIsTypedAndLockedOnceSaved)
{
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::Departments);
    DataGrid& departments = grid(CircCodeTab::Departments);
    EXPECT_EQ(enabledButtons(), QStringList { "New" });
    click(QStringLiteral("New"));
    ASSERT_EQ(departments.maxRows(), 1);
    // Unlike the other tables, where New proposes a code and locks it, a department's code cell
    // starts open and active, waiting for the operator to type it.
    EXPECT_FALSE(departments.isCellLocked(1, 1));
    EXPECT_EQ(departments.activeRow(), 1);
    EXPECT_EQ(departments.activeCol(), 1);
    EXPECT_TRUE(departments.isChecked(1, 3));
    // Delete stays off although the grid has a row: that row is not stored yet and the table has
    // no other.
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Cancel" }));

    type(departments, 1, 2, QStringLiteral("计算机系"));
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Save", "Cancel" })); // only the name is required
    click(QStringLiteral("Save")); // a department without its code is refused and stays to be mended
    EXPECT_EQ(messages.count(), 1);
    EXPECT_TRUE(column(QStringLiteral("SELECT dep_id FROM department")).isEmpty());
    EXPECT_FALSE(departments.isCellLocked(1, 1));
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Save", "Cancel" }));

    type(departments, 1, 1, QStringLiteral("cs"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(column(QStringLiteral("SELECT dep_id || ':' || dep_name || ':' || use_flag FROM department")),
        QStringList { "CS:计算机系:1" });
    // The code is stored in upper case as CS, while the grid goes on showing cs as it was typed.
    EXPECT_EQ(departments.text(1, 1), QStringLiteral("cs"));
    // Once the row is saved its code is the key it is stored under, so the cell is locked. After
    // the refused save above it was still open.
    EXPECT_TRUE(departments.isCellLocked(1, 1));
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Delete" }));
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(CircBaseWindowTest, TheCirculationTypeCacheFollowsEverySaveAndDeleteOfTheTypes)
{
    execute(QStringLiteral("INSERT INTO circ_type_code VALUES ('05', '小说', NULL, '1')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::CircTypes);
    DataGrid& types = grid(CircCodeTab::CircTypes);

    // The cache is emptied before each step, so a count other than 0 afterwards proves that the
    // step loaded it again. Here that gives 3, for types 00, 05 and 99.
    gCircTypes = ResultShape();
    types.selectRow(rowOf(types, QStringLiteral("00")));
    click(QStringLiteral("Delete")); // reserved: nothing asked
    EXPECT_EQ(gCircTypes.recordCount(), 3);

    // Even a delete the operator calls off reloads the cache, so the count is 3 again with nothing
    // changed in the table.
    gCircTypes = ResultShape();
    types.selectRow(rowOf(types, QStringLiteral("05")));
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(gCircTypes.recordCount(), 3);

    click(QStringLiteral("New"));
    // With 00, 05 and 99 taken, the first free code is 01, and it is appended below them as row 4.
    EXPECT_EQ(types.text(4, 1), QStringLiteral("01"));
    type(types, 4, 2, QStringLiteral("计算机"));
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral(
            "CREATE TRIGGER refuse_types BEFORE INSERT ON circ_type_code BEGIN SELECT RAISE(ABORT, 'refused'); END")),
        QString());
    // After the failed insert the cache must hold the three stored types and not the pending 01.
    // Save stays enabled, so the same row can be saved again without retyping once the trigger is
    // gone.
    gCircTypes = ResultShape();
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.arguments().size(), 2); // QCM003, then the failure
    EXPECT_EQ(gCircTypes.recordCount(), 3);
    EXPECT_TRUE(enabled(QStringLiteral("Save")));

    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TRIGGER refuse_types")), QString());
    click(QStringLiteral("Save"));
    ASSERT_EQ(gCircTypes.recordCount(), 4);
    // The cache takes the field first and the record second, both from 0, unlike the grid's row
    // and column from 1. Sorted by code the records are 00, 01, 05 and 99, so record 1 is the new
    // type.
    EXPECT_EQ(gCircTypes.text(0, 1), QStringLiteral("01"));

    ClickGridCell(types, rowOf(types, QStringLiteral("05")), 4); // fiction goes out of use
    click(QStringLiteral("Save"));
    // The cache holds only types in use: without 05 there remain 00, 01 and 99. The grid still has
    // the row of 05, since it lists the whole table.
    EXPECT_EQ(gCircTypes.recordCount(), 3);

    // The class ranges list the types in use as the cache holds them at the visit.
    showTab(CircCodeTab::ClassRanges);
    EXPECT_EQ(GridCodes(ranges()), (QStringList { "00", "01", "99" }));
    EXPECT_EQ(ranges().text(2, 2), QStringLiteral("计算机"));
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(CircBaseWindowTest, TheClassRangeTabOpensOnTheFirstSchemeAndKeepsKeptEdits)
{
    // The two schemes hold different ranges, and scheme 01 has none for type 99, so the grid texts
    // tell which scheme is shown and a missing row shows as an empty text.
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('02', '00', '01-02'), "
                           "('02', '99', '03-05')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    // This tab offers neither New nor Delete, so with nothing edited no button is enabled.
    EXPECT_EQ(enabledButtons(), QStringList());
    QComboBox& schemes = *window->cmbSortCode;
    ASSERT_EQ(schemes.count(), 2);
    EXPECT_EQ(schemes.itemText(0), QStringLiteral("中国图书馆分类法"));
    EXPECT_EQ(schemes.currentIndex(), 0);
    EXPECT_EQ(GridCodes(ranges()), (QStringList { "00", "99" }));
    EXPECT_EQ(ranges().text(1, 2), QStringLiteral("普通"));
    EXPECT_EQ(classTexts(), (QStringList { "A", "" }));
    EXPECT_TRUE(ranges().isCellLocked(1, 1));
    EXPECT_TRUE(ranges().isCellLocked(1, 2));
    EXPECT_FALSE(ranges().isCellLocked(1, kClassColumn));

    // With no edits pending the scheme changes without a question; the list of messages is still
    // empty up to the tab change below.
    stepScheme(Qt::Key_Down);
    EXPECT_EQ(schemes.currentIndex(), 1);
    EXPECT_EQ(classTexts(), (QStringList { "01-02", "03-05" }));
    type(ranges(), 1, kClassColumn, QStringLiteral("x"));
    EXPECT_EQ(enabledButtons(), (QStringList { "Save", "Cancel" }));

    // Cancel in the box must keep the tab, the chosen scheme and the typed text together. If the
    // scheme went back to the first, a later Save would put the text under the wrong one.
    messages.answer(PromptAnswer::Cancel);
    showTab(CircCodeTab::LendGrades);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_EQ(currentTab(), int(CircCodeTab::ClassRanges));
    EXPECT_EQ(schemes.currentIndex(), 1);
    EXPECT_EQ(classTexts(), (QStringList { "x", "03-05" }));
    EXPECT_EQ(enabledButtons(), (QStringList { "Save", "Cancel" }));

    // The Cancel button asks a question of its own, WCM001, where leaving the tab asks WCM003.
    // Answering it with Cancel keeps the edits.
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM003", "WCM001" }));
    EXPECT_EQ(classTexts(), (QStringList { "x", "03-05" }));

    messages.answer(PromptAnswer::Ok);
    showTab(CircCodeTab::LendGrades);
    EXPECT_EQ(currentTab(), int(CircCodeTab::LendGrades));
    EXPECT_EQ(enabledButtons(), QStringList { "New" }); // no lend grades to delete
    // The x typed for type 00 was dropped and never written.
    EXPECT_EQ(storedRanges(QStringLiteral("02")), (QStringList { "00=01-02", "99=03-05" }));

    showTab(CircCodeTab::ClassRanges); // a new visit: the first scheme again
    EXPECT_EQ(schemes.currentIndex(), 0);
    EXPECT_EQ(classTexts(), (QStringList { "A", "" }));
    type(ranges(), 2, kClassColumn, QStringLiteral("y"));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(classTexts(), (QStringList { "A", "" }));
    EXPECT_EQ(enabledButtons(), QStringList());
    // Four boxes in all: leaving and cancelling were each asked about twice, once refused and once
    // confirmed.
    EXPECT_EQ(messages.count(), 4);
}

TEST_F(CircBaseWindowTest, ChoosingAnotherSchemeWithEditsAsksFirst)
{
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('02', '00', 'B')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    type(ranges(), 1, kClassColumn, QStringLiteral("x"));

    messages.answer(PromptAnswer::Cancel);
    stepScheme(Qt::Key_Down);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    // The selector returns to the scheme whose ranges the grid still shows, so that the pending x
    // stays tied to scheme 01.
    EXPECT_EQ(window->cmbSortCode->currentIndex(), 0);
    EXPECT_EQ(classTexts(), (QStringList { "x", "" }));
    EXPECT_EQ(enabledButtons(), (QStringList { "Save", "Cancel" }));

    messages.answer(PromptAnswer::Ok);
    stepScheme(Qt::Key_Down);
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM003", "WCM003" }));
    EXPECT_EQ(window->cmbSortCode->currentIndex(), 1);
    EXPECT_EQ(classTexts(), (QStringList { "B", "" }));
    EXPECT_EQ(enabledButtons(), QStringList());
    EXPECT_EQ(storedRanges(QStringLiteral("01")), QStringList { "00=A" });
}

TEST_F(CircBaseWindowTest, ASaveStoresTheSchemeRangesOfTheTypesShown)
{
    execute(QStringLiteral("INSERT INTO circ_type_code VALUES ('01', '文学', NULL, '1'), ('02', '计算机', NULL, '1'), "
                           "('03', '旧书', NULL, '0')"));
    // The grid takes its types from the cache, and the insert above went past it. Without this
    // reload types 01 and 02 would not be listed.
    ASSERT_EQ(ReloadCodeTable(CodeTable::CircTypes), 0);
    // Each row guards one rule: Z belongs to a type that is not shown, OLD is there to be cleared,
    // and K belongs to the other scheme. K must not appear for type 01 while scheme 01 is shown.
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '03', 'Z'), ('01', '99', 'OLD'), "
                           "('02', '01', 'K')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    ASSERT_EQ(GridCodes(ranges()), (QStringList { "00", "01", "02", "99" }));
    EXPECT_EQ(classTexts(), (QStringList { "", "", "", "OLD" }));

    type(ranges(), 2, kClassColumn, QStringLiteral("A,B"));
    type(ranges(), 3, kClassColumn, QStringLiteral("TP"));
    // Emptying a text deletes its row when saved: 99 is gone from the stored list below, not kept
    // with an empty class.
    clearCell(ranges(), 4, kClassColumn);
    EXPECT_EQ(classTexts(), (QStringList { "", "A,B", "TP", "" }));
    click(QStringLiteral("Save"));
    // Type 03 is out of use and not shown: its row stays.
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "01=A,B", "02=TP", "03=Z" }));
    EXPECT_EQ(storedRanges(QStringLiteral("02")), QStringList { "01=K" });
    EXPECT_EQ(enabledButtons(), QStringList());

    // Only the outer blanks are trimmed and the letters upper-cased, so the stored text is TP, A1
    // with its inner blank kept.
    type(ranges(), 1, kClassColumn, QStringLiteral(" tp, a1 "));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=TP, A1", "01=A,B", "02=TP", "03=Z" }));
    EXPECT_EQ(ranges().text(1, kClassColumn), QStringLiteral(" tp, a1 ")); // shown as typed
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// A class text is checked as it is stored, trimmed and upper-cased: what GBK lacks is refused with
// its cell made active, and nothing of the scheme is written.
TEST_F(CircBaseWindowTest, AClassTextTheTableCannotHoldIsRefused)
{
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('01', '99', 'B')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    // The second case shows that the check sees the text after upper-casing: GBK has é but not É,
    // and the message names É although é was typed.
    const struct
    {
        QString typed;
        QString message;
    } refused[] = {
        { QStringLiteral("TP😀"),
            QStringLiteral("E第2行“流通类型区间分布”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
        { QStringLiteral("tpé"),
            QStringLiteral("E第2行“流通类型区间分布”含有GBK中没有的字符“É”（U+00C9），不能保存。") },
    };
    for (const auto& c : refused) {
        // Row 1 gets a valid change in each round, so the stored 00=A proves that one refused text
        // holds back the whole save and not just its own row.
        type(ranges(), 1, kClassColumn, QStringLiteral("c"));
        type(ranges(), 2, kClassColumn, c.typed);
        messages.clearShown();
        click(QStringLiteral("Save"));
        EXPECT_EQ(messages.arguments(), QStringList { c.message });
        EXPECT_EQ(ranges().activeRow(), 2);
        EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=A", "99=B" }));
        EXPECT_EQ(enabledButtons(), (QStringList { "Save", "Cancel" }));
    }
}

TEST_F(CircBaseWindowTest, AFailedWriteLeavesTheSchemeAsItWas)
{
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('01', '99', 'B')"));
    // The trigger compares with BAD because that is the form stored; the text typed below is bad.
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER refuse_class BEFORE UPDATE ON circ_type_sort WHEN NEW.class = 'BAD' "
                                 "BEGIN SELECT RAISE(ABORT, 'bad class'); END")),
        QString());
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    type(ranges(), 1, kClassColumn, QStringLiteral("c"));
    type(ranges(), 2, kClassColumn, QStringLiteral("bad"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    // The valid change to type 00 must not survive either, so the rows of one save stand or fall
    // together.
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=A", "99=B" }));
    EXPECT_EQ(classTexts(), (QStringList { "c", "bad" }));
    EXPECT_EQ(enabledButtons(), (QStringList { "Save", "Cancel" }));

    // Only the refused text is typed again. The c in row 1 is still pending from the failed save,
    // and is stored now as C.
    type(ranges(), 2, kClassColumn, QStringLiteral("d"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=C", "99=D" }));
}

TEST_F(CircBaseWindowTest, AFailedSchemeQueryKeepsTheSchemeTheGridShows)
{
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('02', '00', 'B')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    // With its table renamed, the query for the next scheme fails.
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE circ_type_sort RENAME TO circ_type_sort_away")), QString());
    stepScheme(Qt::Key_Down);
    EXPECT_EQ(messages.count(), 1);
    // The selector goes back to scheme 01, whose ranges are still in the grid. The save further
    // down proves it: X lands in scheme 01 and scheme 02 keeps its B.
    EXPECT_EQ(window->cmbSortCode->currentIndex(), 0);
    EXPECT_EQ(classTexts(), (QStringList { "A", "" }));
    EXPECT_TRUE(window->isOpen());

    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("ALTER TABLE circ_type_sort_away RENAME TO circ_type_sort")), QString());
    type(ranges(), 1, kClassColumn, QStringLiteral("x"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedRanges(QStringLiteral("01")), QStringList { "00=X" });
    EXPECT_EQ(storedRanges(QStringLiteral("02")), QStringList { "00=B" });
}

TEST_F(CircBaseWindowTest, WithoutASchemeInUseTheRangesCannotBeEdited)
{
    execute(QStringLiteral("UPDATE classifica_code SET code_use_flag = '0'"));
    // The selector is filled from the cached schemes, so the change made by SQL has to be loaded
    // before the window opens.
    ASSERT_EQ(ReloadCodeTable(CodeTable::ClassSchemes), 0);
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    EXPECT_EQ(window->cmbSortCode->count(), 0);
    EXPECT_EQ(GridCodes(ranges()), (QStringList { "00", "99" }));
    // Without a scheme there is nothing to store a range under, so even the class column is
    // locked. Typing into it changes no text and enables no button.
    EXPECT_TRUE(ranges().isCellLocked(1, kClassColumn));
    type(ranges(), 1, kClassColumn, QStringLiteral("x"));
    EXPECT_EQ(classTexts(), (QStringList { "", "" }));
    EXPECT_EQ(enabledButtons(), QStringList());
    // The button is disabled, so the command is given to the window directly. It must write
    // nothing by this way as well.
    window->subOperate(QStringLiteral("Save"));
    EXPECT_TRUE(column(QStringLiteral("SELECT cls_id FROM circ_type_sort")).isEmpty());
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(CircBaseWindowTest, TheSideBarOpensTheWindowOnTheClassRanges)
{
    ScriptedMessages messages;
    mainWindow().OpenModuleTab(QStringLiteral("CircBase"), int(CircCodeTab::ClassRanges));
    // The window was opened straight on a tab and not through open(), so the member the helpers
    // read has to be set here.
    window = qobject_cast<frmCircBase*>(mainWindow().ActiveChildForm());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(currentTab(), int(CircCodeTab::ClassRanges));
    EXPECT_EQ(window->cmbSortCode->currentIndex(), 0);
    EXPECT_EQ(GridCodes(ranges()), (QStringList { "00", "99" }));
    EXPECT_EQ(enabledButtons(), QStringList());
    window->subOperate(QStringLiteral("New")); // neither adds nor deletes here
    window->subOperate(QStringLiteral("Delete"));
    EXPECT_EQ(ranges().maxRows(), 2);

    showTab(CircCodeTab::CircTypes);
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Delete" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

namespace {

// Runs the saves that compete with another connection on each backend. The rows changed elsewhere
// are written with plain SQL, as the SQLite trigger syntax used above would not suit both.
class CircBaseWorkstationsTest : public CircBaseWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    CircBaseWorkstationsTest()
        : CircBaseWindowTest(GetParam())
    {
    }
    QStringList storedGrades()
    {
        // The sort is by the joined text, which begins with the code and so gives code order.
        return column(QStringLiteral("SELECT lend_grd || '|' || remark FROM lend_grd ORDER BY 1"));
    }
    // Gives code and remark in the same form as storedGrades(), so that one expected list serves
    // for both the table and the grid.
    QStringList gridGrades() { return GridRowTexts(grid(CircCodeTab::LendGrades), { 1, 2 }); }
};

} // namespace

// Save writes the rows this grid added or changed, never the others: what another workstation
// renamed, deleted or added since the load stays as it stored it.
TEST_P(CircBaseWorkstationsTest, ASaveWritesOnlyTheRowsChangedHere)
{
    execute(QStringLiteral("INSERT INTO lend_grd VALUES ('01', 'GRADE1', '1'), ('02', 'GRADE2', '1'), "
                           "('03', 'GRADE3', '1')"));
    ScriptedMessages messages;
    open();
    // The other connection writes after the window has loaded its rows, so the grid holds old data
    // when the save runs.
    OtherWorkstation other(database);
    ASSERT_TRUE(other.run({ "UPDATE lend_grd SET remark = 'B-EDIT' WHERE lend_grd = '02'",
        "DELETE FROM lend_grd WHERE lend_grd = '03'", "INSERT INTO lend_grd VALUES ('04', 'B-NEW', '1')" }));
    DataGrid& grades = grid(CircCodeTab::LendGrades);
    type(grades, 1, 2, QStringLiteral("a-edit"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u' ').toStdString();
    // Had the save written all the rows of the grid, 02 would be back to GRADE2 and the deleted 03
    // would return.
    EXPECT_EQ(storedGrades(), (QStringList { "01|A-EDIT", "02|B-EDIT", "04|B-NEW" }));
    EXPECT_EQ(enabledButtons(), (QStringList { "New", "Delete" }));

    // The row saved here is compared as now stored: saved again, nothing is refused.
    type(grades, 1, 2, QStringLiteral("A-AGAIN"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.texts().join(u' ').toStdString();
    EXPECT_EQ(storedGrades().value(0), QStringLiteral("01|A-AGAIN"));
}

// A row changed here that another workstation changed or deleted since the load, or a new row whose
// code another workstation stored, is refused by its code: nothing is written and the grid shows the
// table as it is.
TEST_P(CircBaseWorkstationsTest, ASaveOverAnotherWorkstationsChangeIsRefused)
{
    execute(QStringLiteral("INSERT INTO lend_grd VALUES ('01', 'GRADE1', '1'), ('02', 'GRADE2', '1')"));
    ScriptedMessages messages;
    open();
    DataGrid& grades = grid(CircCodeTab::LendGrades);
    OtherWorkstation other(database);
    // The cases build on each other, so their order matters. The first leaves 02 as B1, the second
    // deletes it, and so in the third the grid holds only 01, New proposes 02, and the new row is
    // row 2.
    const struct
    {
        const char* what;
        const char* elsewhere;
        std::function<void()> edit;
        const char* message;
        QStringList after;
    } cases[] = {
        { "changed", "UPDATE lend_grd SET remark = 'B1' WHERE lend_grd = '02'",
            [&] { type(grades, 2, 2, QStringLiteral("A1")); }, "代码“02”已被其他工作站修改", { "01|GRADE1", "02|B1" } },
        { "deleted", "DELETE FROM lend_grd WHERE lend_grd = '02'", [&] { type(grades, 2, 2, QStringLiteral("A2")); },
            "代码“02”已被其他工作站删除", { "01|GRADE1" } },
        { "stored under the new code", "INSERT INTO lend_grd VALUES ('02', 'B3', '1')",
            [&] {
                click(QStringLiteral("New"));
                type(grades, 2, 2, QStringLiteral("A3"));
            },
            "代码“02”已被其他工作站使用", { "01|GRADE1", "02|B3" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clearShown();
        ASSERT_TRUE(other.run({ QString::fromUtf8(c.elsewhere) })) << other.lastError().toStdString();
        // The edit comes after the other workstation's write, while the grid still shows the old
        // rows. In the last case this is why New proposes 02 although it has just been stored
        // elsewhere.
        c.edit();
        click(QStringLiteral("Save"));
        EXPECT_EQ(messages.texts(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_EQ(storedGrades(), c.after);
        EXPECT_EQ(gridGrades(), c.after) << "the grid is read again";
        // Save and Cancel are off: the refused edit is given up when the grid is read again, and
        // the operator has to make it anew.
        EXPECT_EQ(enabledButtons(), (QStringList { "New", "Delete" }));
    }
}

// A class-range save writes the rows the operator changed: one another workstation changed since the
// load is refused and read again; a change elsewhere to a row this save does not write is kept.
TEST_P(CircBaseWorkstationsTest, AClassRangeSaveIsRefusedOnlyOverAChangeToARowItWrites)
{
    execute(QStringLiteral("INSERT INTO circ_type_sort VALUES ('01', '00', 'A'), ('01', '99', 'B')"));
    ScriptedMessages messages;
    open();
    showTab(CircCodeTab::ClassRanges);
    OtherWorkstation other(database);
    ASSERT_TRUE(other.run({ "UPDATE circ_type_sort SET class = 'B-ELSEWHERE' WHERE cls_id = '01' AND "
                            "circ_type_code = '99'" }));
    type(ranges(), 1, kClassColumn, QStringLiteral("C"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.texts().isEmpty());
    // Only the row of type 00 was edited, so the change made elsewhere to 99 neither blocks the
    // save nor is overwritten by the old B.
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=C", "99=B-ELSEWHERE" }));
    EXPECT_EQ(enabledButtons(), QStringList());

    // This time the change elsewhere hits the very row edited next, and the grid still holds the C
    // it saved before.
    ASSERT_TRUE(other.run({ "UPDATE circ_type_sort SET class = 'C-ELSEWHERE' WHERE cls_id = '01' AND "
                            "circ_type_code = '00'" }));
    type(ranges(), 1, kClassColumn, QStringLiteral("D"));
    click(QStringLiteral("Save"));
    ASSERT_EQ(messages.texts().size(), 1);
    // Only the end of the message is compared; what comes before it is left open here.
    EXPECT_TRUE(messages.texts().first().endsWith(QStringLiteral("的区间分布已被其他工作站修改")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=C-ELSEWHERE", "99=B-ELSEWHERE" }));
    EXPECT_EQ(classTexts(), (QStringList { "C-ELSEWHERE", "B-ELSEWHERE" })) << "the scheme is read again";
    EXPECT_EQ(enabledButtons(), QStringList());

    // Read again, the save goes through and the next one compares with what it stored.
    type(ranges(), 1, kClassColumn, QStringLiteral("C"));
    click(QStringLiteral("Save"));
    type(ranges(), 2, kClassColumn, QStringLiteral("D"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedRanges(QStringLiteral("01")), (QStringList { "00=C", "99=D" }));
    // Still the one refusal from before: neither of the last two saves was refused.
    EXPECT_EQ(messages.texts().size(), 1);
}

// TEST_P cases run only once their suite is instantiated, which this does for the backends that
// GetParam() hands to the fixture.
OSTREL_BOTH_BACKENDS(CircBaseWorkstationsTest);
