// Every write path of the base code tables and the system parameters against a second workstation,
// on both backends: the window opens and takes the operator's edit, another workstation deletes or
// changes the row or takes its key (committed before the save), and the save (a real click) is
// refused with the rules' message, writes nothing over what the other stored, and the window shows
// the rows as they are now.
#include "basecodes/BaseCodeTables.h"
#include "basecodes/BaseCodeWindows.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/ContractCases.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// The case type needs the fixture's name before the class is defined, because the functions in the
// table take the fixture by reference.
class BaseCodeContractTest;
using PathCase = ContractCase<BaseCodeContractTest>;

// Declared ahead because caseName reads the table, while the table itself comes last, after the
// helpers its entries call.
const std::vector<PathCase>& contractCases();

// The parameter is an index into contractCases() and the backend to run on. The helpers are public
// because the free functions below drive the window through them.
class BaseCodeContractTest : public ModuleWindowTest, public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    BaseCodeContractTest()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A failed assertion or a skip in the base SetUp leaves only that function, so it has to
        // be asked for here before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterBaseCodeWindows();
        // Parameter 02 is removed for every case, before a window opens. ParamsKeyTakenMeanwhile
        // inserts that row itself and needs its key free.
        execute(QStringLiteral("DELETE FROM sys_comm_para WHERE sys_para_code = '02'"));
    }

    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    // Gives the window that is active after the save, or null if it is of another class. The
    // closing checks use it instead of a pointer kept from before.
    template <class Window> Window* shown() { return qobject_cast<Window*>(mainWindow().ActiveChildForm()); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    // The enum's number serves as the tab's position here and as the index of its grid in the
    // callers. When the window does not open, null is returned without a click, and the callers
    // assert on it.
    frmBaseCode* openTab(BaseCodeTab tab)
    {
        auto* window = open<frmBaseCode>("BaseCode");
        if (window) {
            QTabBar* bar = window->sstBaseCode->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
        }
        return window;
    }
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(contractCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

// Grid rows count from 1, so the second code, at index 1, is row 2, and a code not found (-1)
// becomes 0. The match is exact: "qq" does not find "QQ".
int rowOf(DataGrid& grid, const QString& code)
{
    return int(GridCodes(grid).indexOf(code)) + 1;
}

// The order is the point of the case: the window has read the row and holds the edit, then
// meanwhile() brings in the other workstation's write, then Save is clicked. Were meanwhile()
// called before the tab opens, the window would load the new state and there would be nothing to
// refuse.
void renameCode(BaseCodeContractTest& t, const Meanwhile& meanwhile, BaseCodeTab tab, const QString& code)
{
    frmBaseCode* window = t.openTab(tab);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(tab));
    ASSERT_GT(rowOf(grid, code), 0);
    TypeIntoGridCell(grid, rowOf(grid, code), 2, QStringLiteral("新名"));
    // Return ends the cell's editor, so the typed name is in the grid before Save.
    PressKeyInGrid(Qt::Key_Return);
    meanwhile();
    t.press("Save");
}

void newCountry(BaseCodeContractTest& t, const Meanwhile& meanwhile)
{
    frmBaseCode* window = t.openTab(BaseCodeTab::Countries);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(BaseCodeTab::Countries));
    t.press("New");
    // Read after New, so it is the number of the row just added at the end.
    const int row = grid.maxRows();
    // Typed in lower case on purpose: the other workstation stores "QQ" and the refusal names
    // “QQ”, so the clash is found on the upper-cased code.
    TypeIntoGridCell(grid, row, 1, QStringLiteral("qq"));
    PressKeyInGrid(Qt::Key_Return);
    TypeIntoGridCell(grid, row, 2, QStringLiteral("某国"));
    PressKeyInGrid(Qt::Key_Return);
    meanwhile();
    t.press("Save");
}

// Nothing is edited here; the click only selects the row. The other workstation writes before
// Delete is clicked, so the question QCM003 still comes first and the refusal after it.
void deleteCode(BaseCodeContractTest& t, const Meanwhile& meanwhile, BaseCodeTab tab, const QString& code)
{
    frmBaseCode* window = t.openTab(tab);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(tab));
    ASSERT_GT(rowOf(grid, code), 0);
    ClickGridCell(grid, rowOf(grid, code), 2);
    meanwhile();
    t.press("Delete");
}

// The tab shows the code's row as it is stored now, or no row for it.
std::function<void(BaseCodeContractTest&)> codeShows(BaseCodeTab tab, const QString& code, const QString& name)
{
    // The values are captured by copy because the function is kept in the static table long after
    // the arguments of this call are gone.
    return [tab, code, name](BaseCodeContractTest& t) {
        auto* window = t.shown<frmBaseCode>();
        ASSERT_NE(window, nullptr);
        DataGrid& grid = *window->grid(int(tab));
        const int row = rowOf(grid, code);
        // A null name, QString(), means that the row must be gone. An empty but non-null string
        // would instead be compared with the cell.
        if (name.isNull()) {
            EXPECT_EQ(row, 0);
            return;
        }
        ASSERT_GT(row, 0);
        EXPECT_EQ(grid.text(row, 2), name);
        // For the new country this shows that the typed "qq" is not left in the grid beside the
        // stored "QQ".
        EXPECT_TRUE(GridCodes(grid).count(QStringLiteral("QQ")) + GridCodes(grid).count(QStringLiteral("qq")) <= 1);
    };
}

// box is the index in txtBaseParam. The old text is selected first, so that "NEW" replaces it and
// is not added to it.
void saveParams(BaseCodeContractTest& t, const Meanwhile& meanwhile, int box)
{
    auto* window = t.open<frmBaseParam>("BaseParam");
    ASSERT_NE(window, nullptr);
    LibText* field = window->txtBaseParam[box];
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("NEW"));
    meanwhile();
    t.press("Save");
}

// A deleted parameter is expected as QString(), which compares equal to the empty text of its box;
// unlike codeShows, no row has to vanish.
std::function<void(BaseCodeContractTest&)> paramShows(int box, const QString& value)
{
    return [box, value](BaseCodeContractTest& t) {
        auto* window = t.shown<frmBaseParam>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->txtBaseParam[box]->text(), value);
    };
}

const std::vector<PathCase>& contractCases()
{
    // Each entry holds the case's name, the other workstation's statements, the messages in order,
    // the tables concerned, the operator's actions and the check of the window.
    // CodeSaveChangedMeanwhile changes only doc_type_prop, so finding “中文图书” again, and not the
    // typed “新名”, proves that the window was read anew. For ParamsKeyTakenMeanwhile the expected
    // message says changed, not taken.
    static const std::vector<PathCase> cases = {
        { "CodeSaveChangedMeanwhile", { "UPDATE doc_type_code SET doc_type_prop = '1' WHERE doc_type_code = '01'" },
            { "E代码“01”已被其他工作站修改" }, { "doc_type_code" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { renameCode(t, m, BaseCodeTab::DocTypes, "01"); },
            codeShows(BaseCodeTab::DocTypes, "01", QStringLiteral("中文图书")) },
        { "CodeSaveDeletedMeanwhile", { "DELETE FROM doc_type_code WHERE doc_type_code = '01'" },
            { "E代码“01”已被其他工作站删除" }, { "doc_type_code" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { renameCode(t, m, BaseCodeTab::DocTypes, "01"); },
            codeShows(BaseCodeTab::DocTypes, "01", QString()) },
        { "CodeNewKeyTakenMeanwhile",
            { "INSERT INTO country_code (country_code, country_name, code_use_flag) VALUES ('QQ', '别处', '1')" },
            { "E代码“QQ”已被其他工作站使用" }, { "country_code" }, newCountry,
            codeShows(BaseCodeTab::Countries, "QQ", QStringLiteral("别处")) },
        { "CodeDeleteChangedMeanwhile",
            { "UPDATE doc_type_code SET doc_type_name = '别处' WHERE doc_type_code = '01'" },
            { "QCM003", "E代码“01”已被其他工作站修改" }, { "doc_type_code" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { deleteCode(t, m, BaseCodeTab::DocTypes, "01"); },
            codeShows(BaseCodeTab::DocTypes, "01", QStringLiteral("别处")) },
        { "CodeDeleteDeletedMeanwhile", { "DELETE FROM doc_type_code WHERE doc_type_code = '01'" },
            { "QCM003", "E代码“01”已被其他工作站删除" }, { "doc_type_code" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { deleteCode(t, m, BaseCodeTab::DocTypes, "01"); },
            codeShows(BaseCodeTab::DocTypes, "01", QString()) },
        { "SchemeDeleteChangedMeanwhile", { "UPDATE classifica_code SET remark = '别处' WHERE cls_id = '04'" },
            { "QCM003", "E代码“04”已被其他工作站修改" }, { "classifica_code", "circ_type_sort" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { deleteCode(t, m, BaseCodeTab::ClassSchemes, "04"); },
            codeShows(BaseCodeTab::ClassSchemes, "04", QStringLiteral("杜威十进分类法")) },
        { "SchemeDeleteDeletedMeanwhile", { "DELETE FROM classifica_code WHERE cls_id = '04'" },
            { "QCM003", "E代码“04”已被其他工作站删除" }, { "classifica_code", "circ_type_sort" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { deleteCode(t, m, BaseCodeTab::ClassSchemes, "04"); },
            codeShows(BaseCodeTab::ClassSchemes, "04", QString()) },
        { "ParamsChangedMeanwhile", { "UPDATE sys_comm_para SET sys_para_value = '别处' WHERE sys_para_code = '01'" },
            { "E系统参数“图书馆名称”已被其他工作站修改" }, { "sys_comm_para" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { saveParams(t, m, 1); },
            paramShows(1, QStringLiteral("别处")) },
        { "ParamsDeletedMeanwhile", { "DELETE FROM sys_comm_para WHERE sys_para_code = '01'" },
            { "E系统参数“图书馆名称”已被其他工作站删除" }, { "sys_comm_para" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { saveParams(t, m, 1); }, paramShows(1, QString()) },
        // 02 has no row when the window reads the set.
        { "ParamsKeyTakenMeanwhile",
            { "INSERT INTO sys_comm_para (sys_para_code, sys_para_descr, sys_para_value) VALUES ('02', '网址', "
              "'http://x')" },
            { "E系统参数“图书馆WWW地址”已被其他工作站修改" }, { "sys_comm_para" },
            [](BaseCodeContractTest& t, const Meanwhile& m) { saveParams(t, m, 2); },
            paramShows(2, QStringLiteral("http://x")) },
    };
    return cases;
}

} // namespace

TEST_P(BaseCodeContractTest, ASaveAfterAnotherWorkstationsWriteIsRefusedAndWritesNothing)
{
    // The index picks the case: 0 is CodeSaveChangedMeanwhile.
    RunCommittedMeanwhile<BaseCodeContractTest>(*this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// The same cases with the other workstation's write still open when the save begins, committed once
// the save waits for it: the save reads what it compares under its lock, so it sees the write.
TEST_P(BaseCodeContractTest, AWriteCommittedWhileTheSaveWaitsIsRefusedAndWritesNothing)
{
    RunCommittedWhileTheSaveWaits<BaseCodeContractTest>(
        *this, database, contractCases()[size_t(std::get<0>(GetParam()))]);
}

// The range follows the table's size, so a new entry runs without a change here. Ten cases on two
// backends give 20 runs of each test above.
INSTANTIATE_TEST_SUITE_P(Paths, BaseCodeContractTest,
    ::testing::Combine(::testing::Range(0, int(contractCases().size())),
        ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);
