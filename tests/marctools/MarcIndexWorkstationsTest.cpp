// The index definition editor's writes while another workstation writes the definitions, on both
// backends: Save, a group's delete and a title row's delete compare the tables, under their lock, with
// what the window loaded. Another workstation's delete, change or new row meanwhile refuses the write
// with the rules' message; nothing is written, and the window reads the definitions again.
#include "core/LibDb.h"
#include "marctools/MarcToolWindows.h"
#include "marctools/frmMarcIndex.h"
#include "platform/grid/DataGrid.h"
#include "support/BackendCases.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <tuple>

namespace {

// Declared ahead because IndexCase::run takes the fixture by reference, while the fixture in turn
// hands out an IndexCase.
class MarcIndexWorkstations;

// One refused write as data. The other workstation's statements, the message expected and the
// user's part sit together, so a single test body serves the whole table.
struct IndexCase
{
    const char* name;
    QStringList other; // held by another workstation, committed once the program waits for it
    // Compared for equality with one recorded message argument, so it must be the complete
    // argument, including its leading letter.
    QString message;
    // Must call writeAgainstOther once its edits are typed, since the test fails unless that call
    // set the saved flag. Its own checks come after the call and look at what the window shows
    // once it has read the tables again.
    std::function<void(MarcIndexWorkstations&)> run; // edits, writes with a real click, looks
};

// Both tables are compared in every case, even when the other workstation touches one, so a
// partial write to the second table would also show up.
const QStringList kTables { "marc_idx_para", "title_field" };
const QString kChanged = QStringLiteral("EMARC索引定义已被其他工作站修改");

// Declared here because thisCase() needs it inside the class, while the table itself can be
// defined only after the class, as its lambdas call the fixture's members.
const std::vector<IndexCase>& indexCases();

// Parameterized by an index into indexCases() and a backend. The members from click onwards are
// public because the case lambdas are not members and reach the fixture from outside.
class MarcIndexWorkstations : public ModuleWindowTest,
                              public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
protected:
    MarcIndexWorkstations()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested again
        // here before the database and the main window are used.
        if (IsSkipped())
            return;
        RegisterMarcToolWindows();
        other = std::make_unique<OtherWorkstation>(database);
        ASSERT_TRUE(other->ok());
        ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
        window = qobject_cast<frmMarcIndex*>(mainWindow().ActiveChildForm());
        ASSERT_NE(window, nullptr);
    }

public:
    using ModuleWindowTest::click;
    const IndexCase& thisCase() const { return indexCases()[std::get<0>(GetParam())]; }

    // The write, clicked while another workstation holds its write and commits it once the program
    // waits for it: the tables must end as that workstation leaves them.
    void writeAgainstOther(const QString& command)
    {
        // A failed ASSERT leaves only this helper, not the case that called it. The saved flag
        // then stays false, and the test body stops on it.
        ASSERT_TRUE(other->hold(thisCase().other)) << other->lastError().toStdString();
        // Read over the other workstation's own connection, which sees its uncommitted rows. This
        // gives the state after its commit before the program's click has had any chance to write.
        expected = StoredTables(other->connection(), kTables);
        saved = true;
        // The click runs inside the callback because the commit has to fall while the program's
        // write is already waiting. Committing before the click would not exercise the comparison
        // made under the lock.
        EXPECT_TRUE(other->commitWhileProgramWaits([&] { click(command); }));
    }
    DataGrid& grid(int k) { return *window->spdMarcIndex[k]; }
    DataGrid& titles(int k) { return *window->spdMarcSimple[k]; }
    // Return ends the cell's editing, so the text is in the grid before the toolbar command is
    // clicked.
    void type(DataGrid& g, int row, int col, const QString& text)
    {
        TypeIntoGridCell(g, row, col, text);
        PressKeyInGrid(Qt::Key_Return);
    }
    // A real click at the centre of the tab, as a user would do it, rather than setting the
    // current index.
    void showTab(int tab)
    {
        QTabBar* bar = window->sstMarcIndex->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }

    frmMarcIndex* window = nullptr;
    std::unique_ptr<OtherWorkstation> other;
    QStringList expected;
    bool saved = false;
};

// The table is a function-local static, built once on first use, so the references that thisCase()
// returns stay valid for the whole run.
const std::vector<IndexCase>& indexCases()
{
    using T = MarcIndexWorkstations;
    static const std::vector<IndexCase> cases {
        { "SaveAfterAGroupDeleted",
            { "DELETE FROM marc_idx_para WHERE marc_type_id = 0 AND marc_idx_grp = '05' AND use_type < 2" }, kChanged,
            [](T& t) {
                // The edit is in row 3 and the deletion is of group 05, so the refusal has to come
                // from comparing the whole table, not just the edited row.
                t.type(t.grid(0), 3, 2, QStringLiteral("作者"));
                t.writeAgainstOther(QStringLiteral("Save"));
                EXPECT_EQ(t.grid(0).maxRows(), 10) << "the definitions are read again";
                // The typed name is gone and the stored one is back: a refused Save drops the
                // window's unsaved edits when it reads again.
                EXPECT_EQ(t.grid(0).text(3, 2), QStringLiteral("责任者"));
            } },
        { "SaveAfterAGroupChanged",
            { "UPDATE marc_idx_para SET marc_field = '999a' WHERE use_type = 0 AND marc_type_id = 0 AND "
              "marc_idx_grp = '03'" },
            kChanged,
            [](T& t) {
                // Here the other workstation changes the same group that is being edited, but a
                // different column. That still counts as a conflict, and its field value is what
                // the window shows afterwards.
                t.type(t.grid(0), 3, 2, QStringLiteral("作者"));
                t.writeAgainstOther(QStringLiteral("Save"));
                EXPECT_EQ(t.grid(0).text(3, 4), QStringLiteral("999a"));
            } },
        { "SaveOfANewGroupWhoseCodeWasTaken",
            { "INSERT INTO marc_idx_para (use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, stopword_flag, "
              "marc_field) VALUES (0, 0, '12', '他组', 0, '999a'), (1, 0, '12', '他组', 0, '999a')" },
            kChanged,
            [](T& t) {
                t.click(QStringLiteral("New"));
                // New adds row 12, and the other workstation takes code 12 meanwhile. After the
                // refusal the same row shows that workstation's group instead of the typed one.
                t.type(t.grid(0), 12, 2, QStringLiteral("附注"));
                t.writeAgainstOther(QStringLiteral("Save"));
                EXPECT_EQ(t.grid(0).text(12, 2), QStringLiteral("他组"));
            } },
        { "SaveAfterATitleChanged",
            { "UPDATE title_field SET marc_field = '200z' WHERE marc_type_id = 0 AND serial = 1" }, kChanged,
            [](T& t) {
                // Only a group name is edited while a title row changes, which shows that Save
                // compares the title table too.
                t.type(t.grid(0), 3, 2, QStringLiteral("作者"));
                t.writeAgainstOther(QStringLiteral("Save"));
                EXPECT_EQ(t.titles(0).text(1, 1), QStringLiteral("200z"));
            } },
        { "GroupDeleteOfAGroupDeleted",
            { "DELETE FROM marc_idx_para WHERE marc_type_id = 0 AND marc_idx_grp = '01' AND use_type < 3" },
            QStringLiteral("E索引组“01”已被其他工作站删除"),
            [](T& t) {
                // The selected group is itself the one that vanished, so the message names group
                // 01 instead of using the general text. Afterwards row 1 holds group 02.
                ClickGridCell(t.grid(0), 1, 2);
                t.writeAgainstOther(QStringLiteral("Delete"));
                EXPECT_EQ(t.grid(0).text(1, 1), QStringLiteral("02"));
            } },
        { "GroupDeleteAfterAnotherChange",
            { "UPDATE marc_idx_para SET marc_idx_grp_name = '他名' WHERE use_type = 0 AND marc_type_id = 0 AND "
              "marc_idx_grp = '02'" },
            kChanged,
            [](T& t) {
                // Group 01 is selected but group 02 was changed: deleting one group is refused
                // even when the change is in another.
                ClickGridCell(t.grid(0), 1, 2);
                t.writeAgainstOther(QStringLiteral("Delete"));
                EXPECT_EQ(t.grid(0).text(2, 2), QStringLiteral("他名"));
            } },
        { "TitleDeleteAfterATitleChanged",
            { "UPDATE title_field SET marc_field = '200z' WHERE marc_type_id = 0 AND serial = 1" }, kChanged,
            [](T& t) {
                t.showTab(3);
                // Row 2 is to be deleted and row 1 is changed elsewhere. The list expected below
                // still has 200e in second place, so the selected row survived the refusal.
                ClickGridCell(t.titles(0), 2, 1);
                t.writeAgainstOther(QStringLiteral("Delete"));
                EXPECT_EQ(GridColumnTexts(t.titles(0), 1), (QStringList { "200z", "200e", "200h", "200i" }));
            } },
        { "TitleDeleteAfterATitleDeleted", { "DELETE FROM title_field WHERE marc_type_id = 0 AND serial = 4" },
            kChanged,
            [](T& t) {
                t.showTab(3);
                ClickGridCell(t.titles(0), 2, 1);
                t.writeAgainstOther(QStringLiteral("Delete"));
                // Only the last title, deleted by the other workstation, is missing. Had the
                // refused delete gone through, 200e would be missing as well.
                EXPECT_EQ(GridColumnTexts(t.titles(0), 1), (QStringList { "200a", "200e", "200h" }));
            } },
    };
    return cases;
}

} // namespace

// The stored tables must equal the snapshot taken before the click, so a row the program added,
// changed or removed fails the test.
TEST_P(MarcIndexWorkstations, AWriteAfterAnotherWorkstationsWriteIsRefusedAndWritesNothing)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    thisCase().run(*this);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(messages.arguments().contains(thisCase().message)) << messages.arguments().join(u'/').toStdString();
    EXPECT_EQ(StoredTables(database, kTables), expected);
}

// The range ends at the table's size, so a new entry in indexCases() runs without a change here.
// The eight present cases give indices 0 to 7.
OSTREL_BOTH_BACKENDS_OF_CASES(MarcIndexWorkstations, ::testing::Range(0, int(indexCases().size())),
    [](int index) { return indexCases()[index].name; });

namespace {

// Parameterized by backend alone. The test opens the window itself, because the other
// workstation's change has to come after the definitions are loaded.
class MarcIndexTwoWorkstations : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    MarcIndexTwoWorkstations()
        : ModuleWindowTest(GetParam())
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (!IsSkipped())
            RegisterMarcToolWindows();
    }
};

} // namespace

// Two workstations' edits of different groups: the second Save is refused while the first one's change
// is unseen; once the window has read it, the second Save writes only its own row, and both stay.
TEST_P(MarcIndexTwoWorkstations, ASaveAfterReadingAgainKeepsTheOtherWorkstationsRows)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
    auto* window = qobject_cast<frmMarcIndex*>(mainWindow().ActiveChildForm());
    ASSERT_NE(window, nullptr);
    DataGrid& groups = *window->spdMarcIndex[0];
    OtherWorkstation other(database);
    // Committed after the window was opened and before anything is typed, so the window still
    // holds the old name of group 02.
    ASSERT_TRUE(other.run({ "UPDATE marc_idx_para SET marc_idx_grp_name = '他名' WHERE use_type = 0 AND "
                            "marc_type_id = 0 AND marc_idx_grp = '02'" }));
    // The edit is typed again on the second pass because the refused Save made the window read the
    // tables afresh, dropping the first text.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TypeIntoGridCell(groups, 3, 2, QStringLiteral("作者"));
        PressKeyInGrid(Qt::Key_Return);
        click(QStringLiteral("Save"));
    }
    // Exactly one message for two Saves: the first was refused and the second went through without
    // a box.
    EXPECT_EQ(messages.arguments(), QStringList { kChanged });
    const QString group = QStringLiteral("use_type = 0 AND marc_type_id = 0 AND marc_idx_grp = '%1'");
    // value(0) gives an empty value when no row matches, so a lost row fails the check instead of
    // indexing past the end.
    EXPECT_TRUE(StoredRows(database, "marc_idx_para", group.arg("02")).value(0).contains(QStringLiteral("'他名'")));
    EXPECT_TRUE(StoredRows(database, "marc_idx_para", group.arg("03")).value(0).contains(QStringLiteral("'作者'")));
}

OSTREL_BOTH_BACKENDS(MarcIndexTwoWorkstations);
