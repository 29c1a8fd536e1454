// Every write path of the workstation registry and the operator editor against another workstation
// that got there first, as a table of cases on both backends: the row the window read deleted or
// changed meanwhile, the key it takes stored meanwhile, a location it names deleted meanwhile. Each
// save is refused with the rules' message, writes nothing and reads again.
#include "core/LibDb.h"
#include "operators/OperatorWindows.h"
#include "operators/frmComputer.h"
#include "operators/frmComputerEdit.h"
#include "operators/frmUser.h"
#include "operators/frmUserEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace {

// Plays each row of a table of cases through run(): load opens the window, save fills the dialog
// or clicks Delete, and otherGoesFirst() lets a second connection write just before the saving
// click. That call also records the tables in before; at the end they must be unchanged, and
// exactly one refusal must have been shown. A save that never calls otherGoesFirst() fails its
// case. The class is declared ahead because the functions in the table take it by reference.
class OperatorWritePathTest;
using F = OperatorWritePathTest;

// The steps are plain function pointers, so the lambdas in the table cannot capture anything;
// whatever they need they reach through the fixture passed to them.
struct OperatorWritePathCase
{
    const char* name;
    void (*load)(F&); // opens the window
    QStringList other; // what the other workstation commits first
    void (*save)(F&); // the clicks that save; they call otherGoesFirst() when they must
    QString message; // the refusal: a stored message's code, or the text shown
    // The tables compared before and after the save. They have to include the ones the save would
    // have written, or a partial write would go unnoticed.
    QStringList tables;
    // Checks that the window shows the other workstation's state after the refusal; null where a
    // case has nothing more to check.
    void (*reloaded)(F&);
};

// GoogleTest finds this function by its name and argument type and prints the case by name, not as
// the raw bytes of the struct.
void PrintTo(const OperatorWritePathCase& c, std::ostream* os)
{
    *os << c.name;
}

// Two locations, workstation PC-A of 中文书库 at 10.0.0.1, and operator C1 with one right.
class OperatorWritePathTest
    : public ModuleWindowTest,
      public ::testing::WithParamInterface<std::tuple<OperatorWritePathCase, TestBackend, OtherWrite>>
{
public:
    OperatorWritePathTest()
        : ModuleWindowTest(std::get<1>(GetParam()))
    {
    }
    // A skip or a fatal failure in the base SetUp returns only from that function. Without the
    // check the inserts below would go on without a prepared database.
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterOperatorWindows();
        execute("INSERT INTO location_lst (location, location_name) VALUES ('A01', '中文书库')");
        execute("INSERT INTO location_lst (location, location_name) VALUES ('B01', '外文书库')");
        execute("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('A01', 'PC-A', '10.0.0.1')");
        execute("INSERT INTO lib_worker (wkr_no, password, wkr_name, code1, wkr_flag) "
                "VALUES ('C1', 'Plain', '流通员', '4', '1')");
        execute("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'C1')");
    }
    const OperatorWritePathCase& testCase() const { return std::get<0>(GetParam()); }
    using ModuleWindowTest::click;

    // The other workstation's write, committed at once or held open until the save waits for it.
    void otherGoesFirst()
    {
        other = std::make_unique<MeanwhileWrite>(database, std::get<2>(GetParam()));
        // The snapshot in before has to contain the other workstation's own write, since run()
        // compares it with the tables after that write is committed.
        ASSERT_TRUE(other->start(testCase().other, testCase().tables, &before)) << other->lastError().toStdString();
        // Reached only if the write started. A failed ASSERT above leaves just this function, so
        // run() needs the flag to notice it.
        otherDone = true;
    }

    void run()
    {
        // Every prompt is answered with Ok, so the question before a delete is always confirmed.
        ScriptedMessages shown(PromptAnswer::Ok);
        testCase().load(*this);
        // An ASSERT that fails inside load ends only load. Stopping here keeps save from using a
        // window that was not opened.
        ASSERT_FALSE(HasFatalFailure());
        testCase().save(*this);
        ASSERT_TRUE(otherDone) << "the case never let the other workstation go first";
        EXPECT_TRUE(other->finish()) << other->lastError().toStdString();
        QStringList told;
        // Only boxes with a single Ok button count as refusals, so the question of a delete is
        // left out. A stored message is compared by its code, a composed one by its text.
        for (const MessagePrompt& box : shown.shown()) {
            if (box.buttons == PromptButtons::Ok)
                told << (box.code.isEmpty() ? box.text : box.code);
        }
        // The list must hold this one message: a missing refusal fails, and so does a second one.
        EXPECT_EQ(told, QStringList { testCase().message });
        EXPECT_EQ(StoredTables(database, testCase().tables), before) << "nothing is written";
        if (testCase().reloaded)
            testCase().reloaded(*this);
    }

    void openComputers()
    {
        computer = openModule<frmComputer>(QStringLiteral("Computer"));
        ASSERT_NE(computer, nullptr);
    }
    void openUsers()
    {
        user = openModule<frmUser>(QStringLiteral("User"));
        ASSERT_NE(user, nullptr);
    }
    // The workstation dialog: play, the other workstation, OK; it stays open (refused there, then
    // cancelled) or closes.
    void computerDialog(const char* command, void (*play)(frmComputerEdit&), bool staysOpen, const QString& gone = {})
    {
        // The order matters: the dialog has read its row and the input is made before the other
        // workstation writes, so the dialog holds outdated data when OK is clicked.
        PlayNextDialog<frmComputerEdit>([this, play, staysOpen, gone](frmComputerEdit& dialog) {
            play(dialog);
            otherGoesFirst();
            dialog.cmdOK->click();
            EXPECT_EQ(dialog.isVisible(), staysOpen);
            if (!gone.isEmpty()) {
                EXPECT_EQ(dialog.cboLoca->findText(gone), -1) << "the locations are read again";
            }
            // A refused dialog that stays open must be cancelled, or the click that opened it
            // would not return.
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        // Wrapped in QLatin1String because == on two char pointers would compare addresses, not
        // the text.
        if (QLatin1String(command) == QLatin1String("Modify"))
            DoubleClickGridCell(*computer->spdComputer, 1, 1);
        else
            click(QString::fromLatin1(command));
    }
    // The operator dialog is expected to close on these refusals. The case where it stays open, a
    // location that is gone, plays its dialog itself in the table.
    void userDialog(void (*play)(frmUserEdit&))
    {
        PlayNextDialog<frmUserEdit>([this, play](frmUserEdit& dialog) {
            play(dialog);
            otherGoesFirst();
            dialog.cmdOK->click();
            EXPECT_FALSE(dialog.isVisible());
        });
        DoubleClickGridCell(*user->spdUser, 1, 1);
    }

    frmComputer* computer = nullptr;
    frmUser* user = nullptr;
    // Kept in the fixture because the write is started inside a dialog callback and finished later
    // in run().
    std::unique_ptr<MeanwhileWrite> other;
    QStringList before;
    bool otherDone = false;
};

// GoogleTest needs a distinct name for each combination, so case, backend and timing are all part
// of it.
std::string caseName(const ::testing::TestParamInfo<std::tuple<OperatorWritePathCase, TestBackend, OtherWrite>>& info)
{
    return CaseOnBackendName(std::get<0>(info.param).name, std::get<1>(info.param)) + '_'
        + OtherWriteName(std::get<2>(info.param));
}

// The other workstation registers the same name as pc-n, so the refusal also shows that letter
// case does not make a name new.
void typeNewWorkstation(frmComputerEdit& dialog)
{
    TypeText(dialog.txtName, QStringLiteral("PC-N"));
    dialog.cboLoca->setCurrentIndex(dialog.cboLoca->findText(QStringLiteral("中文书库")));
}

void changeAddress(frmComputerEdit& dialog)
{
    dialog.txtIp->clear();
    TypeText(dialog.txtIp, QStringLiteral("10.0.0.2"));
}

// Box 4 holds the operator's name, a field none of the other workstation's writes in the two
// modify cases touch. The save is refused even though the two changes do not overlap.
void renameOperator(frmUserEdit& dialog)
{
    dialog.txtName[4]->clear();
    dialog.txtName[4]->setFocus();
    TypeText(dialog.txtName[4], QStringLiteral("改名"));
}

// The row was selected in load, before the write, so the delete starts from a row the list read
// earlier.
void deleteAfterOther(F& f)
{
    f.otherGoesFirst();
    f.click(QStringLiteral("Delete"));
}

QStringList gridColumn(const DataGrid& grid, int col)
{
    return GridColumnTexts(grid, col);
}

// Each entry gives its steps in the order of the struct's fields. Deletes are refused for a
// changed row as well as for a missing one. In OperatorModifyGrantsChanged the operator's own row
// is untouched and only a right was added, so the grants must be compared too.
const OperatorWritePathCase kCases[] = {
    { "WorkstationNewNameTaken", [](F& f) { f.openComputers(); },
        { "INSERT INTO loca_comp_lst (location, comp_name) VALUES ('B01', 'pc-n')" },
        [](F& f) { f.computerDialog("New", typeNewWorkstation, true); }, QStringLiteral("EXT101"),
        { "loca_comp_lst", "user_comp_lst" }, nullptr },
    { "WorkstationNewLocationGone", [](F& f) { f.openComputers(); },
        { "DELETE FROM location_lst WHERE location='A01'" },
        [](F& f) { f.computerDialog("New", typeNewWorkstation, true, QStringLiteral("中文书库")); },
        QStringLiteral("馆藏地“中文书库”已被其他工作站删除"), { "loca_comp_lst", "user_comp_lst" }, nullptr },
    { "WorkstationModifyChanged", [](F& f) { f.openComputers(); },
        { "UPDATE loca_comp_lst SET comp_ip='10.9.9.9' WHERE comp_name='PC-A'" },
        [](F& f) { f.computerDialog("Modify", changeAddress, false); },
        QStringLiteral("计算机“PC-A”已被其他工作站修改"), { "loca_comp_lst" },
        [](F& f) {
            EXPECT_EQ(gridColumn(*f.computer->spdComputer, frmComputer::kIpCol), QStringList { "10.9.9.9" });
        } },
    { "WorkstationModifyLocationGone", [](F& f) { f.openComputers(); },
        { "DELETE FROM location_lst WHERE location='B01'" },
        [](F& f) {
            f.computerDialog(
                "Modify",
                [](frmComputerEdit& dialog) {
                    // PC-A is stored under A01; the dialog moves it to B01, the location that
                    // disappears. The workstation row itself is unchanged, so the refusal comes
                    // from the chosen location alone.
                    dialog.cboLoca->setCurrentIndex(dialog.cboLoca->findText(QStringLiteral("外文书库")));
                },
                true, QStringLiteral("外文书库"));
        },
        QStringLiteral("馆藏地“外文书库”已被其他工作站删除"), { "loca_comp_lst" }, nullptr },
    { "WorkstationDeleteDeleted",
        [](F& f) {
            f.openComputers();
            ClickGridCell(*f.computer->spdComputer, 1, 1);
        },
        { "DELETE FROM loca_comp_lst WHERE comp_name='PC-A'" }, deleteAfterOther,
        QStringLiteral("计算机“PC-A”已被其他工作站删除"), { "loca_comp_lst", "user_comp_lst" },
        [](F& f) { EXPECT_EQ(f.computer->spdComputer->maxRows(), 0); } },
    { "WorkstationDeleteChanged",
        [](F& f) {
            f.openComputers();
            ClickGridCell(*f.computer->spdComputer, 1, 1);
        },
        { "UPDATE loca_comp_lst SET location='B01' WHERE comp_name='PC-A'" }, deleteAfterOther,
        QStringLiteral("计算机“PC-A”已被其他工作站修改"), { "loca_comp_lst", "user_comp_lst" },
        [](F& f) {
            // The other workstation moved PC-A to B01, and the list shows that location by its
            // name.
            EXPECT_EQ(gridColumn(*f.computer->spdComputer, frmComputer::kLocationNameCol), QStringList { "外文书库" });
        } },
    { "OperatorModifyChanged", [](F& f) { f.openUsers(); },
        { "UPDATE lib_worker SET wkr_tele='123' WHERE wkr_no='C1'" }, [](F& f) { f.userDialog(renameOperator); },
        QStringLiteral("用户“C1”已被其他工作站修改"), { "lib_worker", "user_auth_lst" },
        [](F& f) { EXPECT_EQ(gridColumn(*f.user->spdUser, frmUser::kIdCol).count("C1"), 1); } },
    { "OperatorModifyGrantsChanged", [](F& f) { f.openUsers(); },
        { "INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6001', 'C1')" },
        [](F& f) { f.userDialog(renameOperator); }, QStringLiteral("用户“C1”的权限已被其他工作站修改"),
        { "lib_worker", "user_auth_lst" }, nullptr },
    { "OperatorNewLocationGone", [](F& f) { f.openUsers(); }, { "DELETE FROM location_lst WHERE location='A01'" },
        [](F& f) {
            PlayNextDialog<frmUserEdit>([&f](frmUserEdit& dialog) {
                // Box 0 takes the operator's id and box 4 the name.
                for (int box : { 0, 4 }) {
                    dialog.txtName[box]->setFocus();
                    TypeText(dialog.txtName[box], box == 0 ? QStringLiteral("C2") : QStringLiteral("新人"));
                }
                // Ticks A01, the location the other workstation then deletes. The refusal names it
                // by its code.
                dialog.lstCompLoca->item(0)->setCheckState(Qt::Checked); // 中文书库
                f.otherGoesFirst();
                dialog.cmdOK->click();
                EXPECT_TRUE(dialog.isVisible());
                // Two locations were listed; after the refusal only B01 is left.
                EXPECT_EQ(dialog.lstCompLoca->count(), 1) << "the lists are read again";
                dialog.cmdCancel->click();
            });
            f.click(QStringLiteral("New"));
        },
        QStringLiteral("馆藏地“A01”已被其他工作站删除"), { "lib_worker", "user_location" }, nullptr },
    { "OperatorDeleteDeleted",
        [](F& f) {
            f.openUsers();
            ClickGridCell(*f.user->spdUser, 1, 1);
        },
        { "DELETE FROM user_auth_lst WHERE wkr_no='C1'", "DELETE FROM lib_worker WHERE wkr_no='C1'" }, deleteAfterOther,
        QStringLiteral("用户“C1”已被其他工作站删除"), { "lib_worker", "user_auth_lst" },
        [](F& f) { EXPECT_FALSE(gridColumn(*f.user->spdUser, frmUser::kIdCol).contains("C1")); } },
    { "OperatorDeleteChanged",
        [](F& f) {
            f.openUsers();
            ClickGridCell(*f.user->spdUser, 1, 1);
        },
        { "UPDATE lib_worker SET wkr_name='别名' WHERE wkr_no='C1'" }, deleteAfterOther,
        QStringLiteral("用户“C1”已被其他工作站修改"), { "lib_worker", "user_auth_lst" },
        [](F& f) { EXPECT_EQ(gridColumn(*f.user->spdUser, frmUser::kNameCol).count(QStringLiteral("别名")), 1); } },
};

} // namespace

TEST_P(OperatorWritePathTest, AnotherWorkstationGotThereFirst)
{
    run();
}

// Eleven cases on two backends with two timings make 44 tests. Committed shows that a save notices
// a finished change; HeldUntilTheSaveWaits shows that it still does when the change is committed
// while the save is already waiting.
INSTANTIATE_TEST_SUITE_P(Operators, OperatorWritePathTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres),
        ::testing::Values(OtherWrite::Committed, OtherWrite::HeldUntilTheSaveWaits)),
    caseName);
