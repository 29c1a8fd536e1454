// Every write path of the circulation codes, the class ranges, the reader types and the card
// parameters against a second workstation, on both backends: the window opens and takes the
// operator's edit, another workstation deletes or changes the row, takes its key or deletes a row it
// names (committed before the save), and the save (a real click) is refused with the rules' message,
// writes nothing over what the other stored, and the window shows the rows as they are now.
#include "basecodes/CodeGrid.h"
#include "circulation/CirculationCodeTables.h"
#include "circulation/CirculationWindows.h"
#include "circulation/frmCircBase.h"
#include "circulation/frmCurrent.h"
#include "circulation/frmReaderType.h"
#include "circulation/frmReaderTypeEdit.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/ContractCases.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Declared ahead because PathCase names the fixture, while the names of the test instances need
// contractCases before the table itself is defined further down.
class CirculationContractTest;
using PathCase = ContractCase<CirculationContractTest>;

const std::vector<PathCase>& contractCases();

// The parameter pairs an index into contractCases with the backend to run on. The helpers are
// public because the free functions that play the operator's steps receive the fixture as an
// argument.
class CirculationContractTest : public ModuleWindowTest,
                                public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    // The backend goes to the base class at construction, so it is settled before SetUp runs.
    CirculationContractTest()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that call, so it has to be
        // checked here. Without this the statements below would run on a set-up that did not
        // complete.
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterCirculationWindows();
        // The starting state that the cases count on: one reader type 01, circulation type 03 with
        // no class range, type 00 with range A in scheme 01, department D1, and parameter 27
        // holding L1. Parameter 26 is removed so that one case can save a value that had no row
        // when the window opened.
        for (const char* sql :
            {
                "INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, code_use_flag) VALUES "
                "('01', '本科生', 5, '1')",
                "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('03', '小说', '1')",
                "INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('D1', '文学院', '1')",
                "INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES ('01', '00', 'A')",
                "UPDATE sys_comm_para SET sys_para_value = 'L1' WHERE sys_para_code = '27'",
                "DELETE FROM sys_comm_para WHERE sys_para_code = '26'",
            })
            execute(QString::fromUtf8(sql));
        // The class-range tab lists the circulation types of the cache, as the program started it.
        ASSERT_EQ(SelectOrReport(CodeTableSql(CodeTable::CircTypes), CodeTableCache(CodeTable::CircTypes)), 0);
    }

    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    // Gives null when the active window is of another class, so callers assert on the result
    // before they use it.
    template <class Window> Window* shown() { return qobject_cast<Window*>(mainWindow().ActiveChildForm()); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    // Clicks the middle of the tab, as an operator would. The value of the enum doubles as the
    // index of the tab.
    void showTab(frmCircBase& window, CircCodeTab tab)
    {
        QTabBar* bar = window.sstCircBase->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
    }
};

// Reads the same table by the same index as the test bodies, so a failing test's name leads
// straight to its row in contractCases.
std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(contractCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

void typeInto(LibText* box, const QString& text)
{
    box->clear();
    TypeText(box, text);
}

// With 01 stored, the dialog offers 02 as the next code. The other workstation takes 02 after the
// dialog has shown it and before OK is clicked, so the save meets a key that was free when it was
// offered.
void newReaderType(CirculationContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmReaderType>("ReaderType"), nullptr);
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.txtReaderType[0]->text(), QStringLiteral("02"));
        typeInto(dialog.txtReaderType[1], QStringLiteral("研究生"));
        meanwhile();
        dialog.cmdOk->click();
        // Closes the dialog if OK left it open, so that the click on New can return and the checks
        // after it can run.
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press("New");
}

// The list holds the single type 01, so Modify opens that one without a row being picked. The
// other workstation writes while the dialog still holds the values it read, which makes them out
// of date by the time OK is clicked.
void modifyReaderType(CirculationContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmReaderType>("ReaderType"), nullptr);
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        typeInto(dialog.txtReaderType[1], QStringLiteral("研究生"));
        meanwhile();
        dialog.cmdOk->click();
        if (dialog.isVisible())
            dialog.cmdCancel->click();
    });
    t.press("Modify");
}

// The other write lands before Delete is pressed, while the list still shows the old row. The
// question QCM003 is therefore asked first and the refusal follows it, which is the order of
// messages the delete cases expect.
void deleteReaderType(CirculationContractTest& t, const Meanwhile& meanwhile)
{
    ASSERT_NE(t.open<frmReaderType>("ReaderType"), nullptr);
    meanwhile();
    t.press("Delete");
}

// The expected rows are captured by value because the returned check is kept in the static case
// table and runs long after this call has ended. The same holds for the other functions here that
// return a check.
std::function<void(CirculationContractTest&)> readerTypesShow(const QStringList& rows)
{
    return [rows](CirculationContractTest& t) {
        auto* list = t.shown<frmReaderType>();
        ASSERT_NE(list, nullptr);
        // The texts of a row's columns are joined with a bar, so code, name and quantity read as
        // 01|本科生|5. An empty list means that the grid must have no rows.
        EXPECT_EQ(GridRowTexts(*list->spdReaderType, { 1, 2, 3 }), rows);
    };
}

// The class ranges of scheme 01 (中国图书馆分类法): the row of a type typed into, then saved.
void saveClassRange(CirculationContractTest& t, const Meanwhile& meanwhile, const QString& type)
{
    auto* window = t.open<frmCircBase>("CircBase");
    ASSERT_NE(window, nullptr);
    t.showTab(*window, CircCodeTab::ClassRanges);
    // Grid rows count from 1 and list positions from 0. Among the types 00, 03 and 99, type 03 is
    // found at 1 and so sits in row 2. A type that is not there gives -1, hence row 0, which the
    // assertion turns away.
    const int row = int(GridColumnTexts(*window->spdCircSectionCode, 1).indexOf(type)) + 1;
    ASSERT_GT(row, 0);
    // TP appears in none of the expected rows, so a refused range that stayed on the screen would
    // fail the check afterwards.
    TypeIntoGridCell(*window->spdCircSectionCode, row, 3, QStringLiteral("TP"));
    // Finishes the entry in the cell before the other workstation writes, so that Save starts from
    // a completed edit.
    PressKeyInGrid(Qt::Key_Return);
    meanwhile();
    t.press("Save");
}

// Column 1 is the circulation type and column 3 its range. A text such as 03| is a type listed
// without a range.
std::function<void(CirculationContractTest&)> classRangesShow(const QStringList& rows)
{
    return [rows](CirculationContractTest& t) {
        auto* window = t.shown<frmCircBase>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GridRowTexts(*window->spdCircSectionCode, { 1, 3 }), rows);
    };
}

// The index of the box is also the code of the parameter: box 27 edits the row with sys_para_code
// 27. The L2 typed here differs from the stored L1 and from the L9 and C7 written by the other
// workstation, so the check can tell whose value is showing.
void saveCardParams(CirculationContractTest& t, const Meanwhile& meanwhile, int box)
{
    auto* window = t.open<frmCurrent>("Current");
    ASSERT_NE(window, nullptr);
    window->txtCurrent[box]->setFocus();
    typeInto(window->txtCurrent[box], QStringLiteral("L2"));
    meanwhile();
    t.press("Save");
}

// An empty value is what the box must show once the parameter's row is gone.
std::function<void(CirculationContractTest&)> cardParamsShow(int box, const QString& value)
{
    return [box, value](CirculationContractTest& t) {
        auto* window = t.shown<frmCurrent>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->txtCurrent[box]->text(), value);
    };
}

// The row of a code on a code-table tab, deleted with the toolbar's Delete.
void deleteCode(CirculationContractTest& t, const Meanwhile& meanwhile, CircCodeTab tab, const QString& code)
{
    auto* window = t.open<frmCircBase>("CircBase");
    ASSERT_NE(window, nullptr);
    t.showTab(*window, tab);
    // The same enum value picks both the tab and its grid, so the row is looked up in the grid
    // that was just brought to the front.
    DataGrid& grid = *window->grid(int(tab));
    const int row = int(GridCodes(grid).indexOf(code)) + 1;
    ASSERT_GT(row, 0);
    // The click makes the row current, and Delete then acts on it.
    ClickGridCell(grid, row, 2);
    meanwhile();
    t.press("Delete");
}

// The new name must be gone again after the refusal, as codesShow compares column 2 with the
// stored name. In CircTypeSaveChangedMeanwhile the other workstation changes only the remark, yet
// the rename is still refused: a change to a column the operator did not touch counts as well.
void renameCode(CirculationContractTest& t, const Meanwhile& meanwhile, CircCodeTab tab, const QString& code)
{
    auto* window = t.open<frmCircBase>("CircBase");
    ASSERT_NE(window, nullptr);
    t.showTab(*window, tab);
    DataGrid& grid = *window->grid(int(tab));
    const int row = int(GridCodes(grid).indexOf(code)) + 1;
    ASSERT_GT(row, 0);
    TypeIntoGridCell(grid, row, 2, QStringLiteral("新名"));
    PressKeyInGrid(Qt::Key_Return);
    meanwhile();
    t.press("Save");
}

// Compares code and name for the whole grid, so a row missing or left over fails the check just as
// a wrong name does.
std::function<void(CirculationContractTest&)> codesShow(CircCodeTab tab, const QStringList& rows)
{
    return [tab, rows](CirculationContractTest& t) {
        auto* window = t.shown<frmCircBase>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GridRowTexts(*window->grid(int(tab)), { 1, 2 }), rows);
    };
}

// The place marker takes the code of the circulation type. The cases put the letter E in front and
// the reason for the refusal behind it to form the full expected message. It must be initialised
// before contractCases is first called, since the table is built from it.
const QString kRanges = QStringLiteral("分类法“中国图书馆分类法”中流通类型“%1”的区间分布");

// A case gives its name, the statements of the other workstation, the messages expected in order,
// the tables concerned, the operator's steps and the check of the window. In
// ClassRangeKeyTakenMeanwhile, type 99 has no range when the window opens, the other workstation
// stores Z, the save of TP is refused as taken, and the grid must then show 99|Z.
const std::vector<PathCase>& contractCases()
{
    // Built once, on the first call. In ClassRangeCircTypeDeletedMeanwhile the row 03 stays in the
    // grid after its type is deleted, because the tab lists the types from the cache. The scheme
    // case deletes the ranges before the scheme they name, and edits type 03, which never had a
    // range, so the refusal is about the scheme and not about a lost range. Parameter 26 is
    // inserted by the other workstation, yet its message speaks of a change, unlike the class
    // range whose key was taken.
    static const std::vector<PathCase> cases = {
        // The reader-type dialog: New and Modify; the list's Delete.
        { "ReaderTypeNewKeyTakenMeanwhile",
            { "INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('02', '教师')" },
            { "E读者类型“02”已经存在。" }, { "reader_type" }, newReaderType, readerTypesShow({ "01|本科生|5" }) },
        { "ReaderTypeModifyDeletedMeanwhile", { "DELETE FROM reader_type WHERE redr_type_code = '01'" },
            { "E读者类型“01”已被其他工作站删除" }, { "reader_type" }, modifyReaderType, readerTypesShow({}) },
        { "ReaderTypeModifyChangedMeanwhile", { "UPDATE reader_type SET max_lend_qty = 30" },
            { "E读者类型“01”已被其他工作站修改" }, { "reader_type" }, modifyReaderType,
            readerTypesShow({ "01|本科生|30" }) },
        { "ReaderTypeDeleteChangedMeanwhile", { "UPDATE reader_type SET max_lend_qty = 30" },
            { "QCM003", "E读者类型“01”已被其他工作站修改" }, { "reader_type" }, deleteReaderType,
            readerTypesShow({ "01|本科生|30" }) },
        { "ReaderTypeDeleteDeletedMeanwhile", { "DELETE FROM reader_type" },
            { "QCM003", "E读者类型“01”已被其他工作站删除" }, { "reader_type" }, deleteReaderType, readerTypesShow({}) },
        // The class ranges of one scheme.
        { "ClassRangeChangedMeanwhile", { "UPDATE circ_type_sort SET class = 'X' WHERE circ_type_code = '00'" },
            { QStringLiteral("E") + kRanges.arg("00") + QStringLiteral("已被其他工作站修改") }, { "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveClassRange(t, m, QStringLiteral("00")); },
            classRangesShow({ "00|X", "03|", "99|" }) },
        { "ClassRangeDeletedMeanwhile", { "DELETE FROM circ_type_sort" },
            { QStringLiteral("E") + kRanges.arg("00") + QStringLiteral("已被其他工作站删除") }, { "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveClassRange(t, m, QStringLiteral("00")); },
            classRangesShow({ "00|", "03|", "99|" }) },
        { "ClassRangeKeyTakenMeanwhile",
            { "INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES ('01', '99', 'Z')" },
            { QStringLiteral("E") + kRanges.arg("99") + QStringLiteral("已被其他工作站使用") }, { "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveClassRange(t, m, QStringLiteral("99")); },
            classRangesShow({ "00|A", "03|", "99|Z" }) },
        { "ClassRangeCircTypeDeletedMeanwhile", { "DELETE FROM circ_type_code WHERE circ_type_code = '03'" },
            { "E流通类型“03”已被其他工作站删除" }, { "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveClassRange(t, m, QStringLiteral("03")); },
            classRangesShow({ "00|A", "03|", "99|" }) },
        { "ClassRangeSchemeDeletedMeanwhile",
            { "DELETE FROM circ_type_sort WHERE cls_id = '01'", "DELETE FROM classifica_code WHERE cls_id = '01'" },
            { "E分类法“中国图书馆分类法”已被其他工作站删除" }, { "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveClassRange(t, m, QStringLiteral("03")); },
            classRangesShow({ "00|", "03|", "99|" }) },
        // The union card's parameters.
        { "CardParamChangedMeanwhile", { "UPDATE sys_comm_para SET sys_para_value = 'L9' WHERE sys_para_code = '27'" },
            { "E系统参数“本馆标识：”已被其他工作站修改" }, { "sys_comm_para" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveCardParams(t, m, 27); },
            cardParamsShow(27, "L9") },
        { "CardParamDeletedMeanwhile", { "DELETE FROM sys_comm_para WHERE sys_para_code = '27'" },
            { "E系统参数“本馆标识：”已被其他工作站删除" }, { "sys_comm_para" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveCardParams(t, m, 27); }, cardParamsShow(27, "") },
        // 26 has no row when the window reads the set.
        { "CardParamKeyTakenMeanwhile",
            { "INSERT INTO sys_comm_para (sys_para_code, sys_para_descr, sys_para_value) VALUES ('26', '别处', 'C7')" },
            { "E系统参数“通用借书证标识：”已被其他工作站修改" }, { "sys_comm_para" },
            [](CirculationContractTest& t, const Meanwhile& m) { saveCardParams(t, m, 26); },
            cardParamsShow(26, "C7") },
        // The code tables of the window: a row's rename, and deletes that take what names the code along.
        { "CircTypeSaveChangedMeanwhile", { "UPDATE circ_type_code SET remark = '别处' WHERE circ_type_code = '03'" },
            { "E代码“03”已被其他工作站修改" }, { "circ_type_code" },
            [](CirculationContractTest& t, const Meanwhile& m) { renameCode(t, m, CircCodeTab::CircTypes, "03"); },
            codesShow(CircCodeTab::CircTypes, { "00|普通", "03|小说", "99|其他" }) },
        { "CircTypeDeleteChangedMeanwhile",
            { "UPDATE circ_type_code SET circ_type_name = '别处' WHERE circ_type_code = '03'" },
            { "QCM003", "E代码“03”已被其他工作站修改" }, { "circ_type_code", "circ_type_sort" },
            [](CirculationContractTest& t, const Meanwhile& m) { deleteCode(t, m, CircCodeTab::CircTypes, "03"); },
            codesShow(CircCodeTab::CircTypes, { "00|普通", "03|别处", "99|其他" }) },
        { "CircTypeDeleteDeletedMeanwhile", { "DELETE FROM circ_type_code WHERE circ_type_code = '03'" },
            { "QCM003", "E代码“03”已被其他工作站删除" }, { "circ_type_code" },
            [](CirculationContractTest& t, const Meanwhile& m) { deleteCode(t, m, CircCodeTab::CircTypes, "03"); },
            codesShow(CircCodeTab::CircTypes, { "00|普通", "99|其他" }) },
        { "DepartmentDeleteChangedMeanwhile", { "UPDATE department SET dep_name = '别处'" },
            { "QCM003", "E代码“D1”已被其他工作站修改" }, { "department", "rule_comp" },
            [](CirculationContractTest& t, const Meanwhile& m) { deleteCode(t, m, CircCodeTab::Departments, "D1"); },
            codesShow(CircCodeTab::Departments, { "D1|别处" }) },
        { "DepartmentDeleteDeletedMeanwhile", { "DELETE FROM department" }, { "QCM003", "E代码“D1”已被其他工作站删除" },
            { "department", "rule_comp" },
            [](CirculationContractTest& t, const Meanwhile& m) { deleteCode(t, m, CircCodeTab::Departments, "D1"); },
            codesShow(CircCodeTab::Departments, {}) },
    };
    return cases;
}

} // namespace

TEST_P(CirculationContractTest, ASaveAfterAnotherWorkstationsWriteIsRefusedAndWritesNothing)
{
    // Here the other workstation's write is committed before the save begins, so the save meets a
    // finished change.
    RunCommittedMeanwhile<CirculationContractTest>(*this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// The same cases with the other workstation's write still open when the save begins, committed once
// the save waits for it: the save reads what it compares under its lock, so it sees the write.
TEST_P(CirculationContractTest, AWriteCommittedWhileTheSaveWaitsIsRefusedAndWritesNothing)
{
    // Takes the same row of the table as the test above, so a case must expect the same messages
    // and rows with either timing.
    RunCommittedWhileTheSaveWaits<CirculationContractTest>(
        *this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// The upper end of the range is excluded, so the indexes run from 0 to the last case, and a case
// added to the table is picked up without a change here. The 18 cases on two backends make 36
// instances of each of the two tests.
INSTANTIATE_TEST_SUITE_P(Paths, CirculationContractTest,
    ::testing::Combine(::testing::Range(0, int(contractCases().size())),
        ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);
