// Open, change one field, save: every other value another client stored comes back byte for byte, in
// every editor of the locations, the calendar, the workstations and the operators. Each case seeds rows
// of odd but legal values (NULL, empty and blank texts, lower-case keys with trailing blanks, texts at
// their column's full width in GBK bytes, values the lists do not offer), changes one field through the
// window's own widgets and compares every column as stored.
#include "OpenCloseWindowFixture.h"

#include "core/CodeTables.h"
#include "locations/frmCampus.h"
#include "locations/frmCampusEdit.h"
#include "locations/frmLocationSort.h"
#include "operators/OperatorWindows.h"
#include "operators/frmComputer.h"
#include "operators/frmComputerEdit.h"
#include "operators/frmUser.h"
#include "operators/frmUserEdit.h"
#include "platform/db/Connection.h"
#include "support/PickerHands.h"
#include "support/StoredRows.h"

#include <QRegularExpression>

#include <tuple>

namespace {

// Declared ahead because the two types need each other: a case holds function pointers that take
// the fixture, and the fixture's parameter type contains the case. The table of cases stands after
// the class body, so its functions can call the fixture's members.
class KeptValuesTest;
using F = KeptValuesTest;

// The rows of a table the condition selects, as the save must leave them.
struct KeptRows
{
    const char* table;
    // Empty where a case compares the whole table, as OneBusinessOrder does, so that rows of other
    // keys are covered too.
    const char* condition;
    // One text per row, columns joined by " | ", values in quotes and NULL as a bare <NULL>; this
    // keeps '', ' ' and NULL apart and shows trailing blanks. The lists are compared in order, and
    // the rows stand in order of their text: '6000' comes before '9999' in OperatorName although
    // it is inserted second.
    QStringList rows;
};

struct KeptValuesCase
{
    const char* name;
    // Null when the location seeded by SetUp is enough; the test checks before calling.
    void (*arrange)(F&); // the rows of the case
    // A plain function pointer, so the lambdas cannot capture and reach everything through the
    // fixture. An ASSERT that fails inside returns from the lambda alone, and the test then still
    // compares the rows.
    void (*changeOneField)(F&); // opens the editor, changes one field and saves
    QList<KeptRows> kept;
};

// GoogleTest finds this by the argument's namespace and prints the case name in place of the
// object's raw bytes.
void PrintTo(const KeptValuesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Twenty-five characters of two GBK bytes each: the address columns' full fifty bytes.
const QString kFullAddress = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五");

class KeptValuesTest : public OpenCloseWindowTest,
                       public ::testing::WithParamInterface<std::tuple<KeptValuesCase, TestBackend>>
{
public:
    KeptValuesTest()
        : OpenCloseWindowTest(std::get<1>(GetParam()))
    {
    }
    void SetUp() override
    {
        OpenCloseWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp just returns here, so it has to be checked
        // before the seeding below.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterOperatorWindows();
        // A location another client stored: a lower-case code with a trailing blank, a name with one,
        // no short name, the address at its full width, a blank telephone, an empty fine list, a campus
        // code no campus has, no circulation type.
        execute(QStringLiteral("INSERT INTO location_lst VALUES ('ab ', '阅览 ', NULL, '%1', '  ', NULL, 'a@b.c', "
                               "'一二三四五六七八九十', 'Dept ', 'ab ,01', NULL, '', '0a', NULL, '0001', NULL)")
                    .arg(kFullAddress));
        // The row above went in by SQL, so the location codes are read again for the windows to
        // know 'ab ' and its name.
        ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    }
    const KeptValuesCase& testCase() const { return std::get<0>(GetParam()); }

    using LocationWindowTest::clickNode;
    using LocationWindowTest::finishLabel;
    using LocationWindowTest::open;
    using LocationWindowTest::retype;
    using LocationWindowTest::window;
    using ModuleWindowTest::click;
    using ModuleWindowTest::execute;
    using ModuleWindowTest::openModule;
    using OpenCloseWindowTest::chooseLocation;
    using OpenCloseWindowTest::openTimes;
    using OpenCloseWindowTest::periods;
    using OpenCloseWindowTest::tickClosed;
    using OpenCloseWindowTest::typeTime;
    using OpenCloseWindowTest::win;

    // Once openCampus has run, the Campus window's tree takes precedence over the one in the
    // location window, so clickNode can serve the cases of both windows.
    LocationTree& tree() override { return campus ? *campus->trvLoca : *window->trvLoca; }
    void openCampus()
    {
        campus = openModule<frmCampus>(QStringLiteral("Campus"));
        ASSERT_NE(campus, nullptr);
    }
    // Public and static so that the captureless dialog lambdas can call it as F::retypeBox.
    static void retypeBox(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        // Delete on the full selection empties the box first, so the typed text replaces the
        // stored value and is not added to it.
        QTest::keyClick(box, Qt::Key_Delete);
        TypeText(box, text);
    }

    frmCampus* campus = nullptr;
};

// The odd location as stored, with the values given in place of its short name, campus, branch and
// stamp.
QString oddLocation(
    const QString& shortName, const QString& dept, const QString& property, const QString& group, const QString& stamp)
{
    // The arguments carry their own quotes or are <NULL>, because they are inserted as they stand;
    // the address alone gets its quotes here. The order is that of the INSERT in SetUp: "'简'" as
    // shortName becomes the third column. The single arg call fills all places in one pass, so
    // text already inserted is not searched for further markers.
    return QStringLiteral(
        "'ab ' | '阅览 ' | %1 | '%2' | '  ' | <NULL> | 'a@b.c' | '一二三四五六七八九十' | %3 | 'ab ,01' | "
        "<NULL> | '' | %4 | <NULL> | %5 | %6")
        .arg(shortName, kFullAddress, dept, property, group, stamp);
}

const KeptValuesCase kCases[] = {
    { "LocationShortName", nullptr,
        [](F& f) {
            f.open();
            // The node key is a letter followed by the code as stored, here "L" and "ab " with its
            // trailing blank; branches and campuses use "T", as in "T0003" and "T05".
            f.clickNode("Lab ");
            f.click("Modify");
            f.retype(2, QStringLiteral("简"));
            // This save also stamps the last column with 'ROOT', which the expected row allows
            // for. The moves to another branch or campus leave that column NULL.
            f.click("Save");
        },
        { { "location_lst", "location='ab '", { oddLocation("'简'", "'Dept '", "'0a'", "'0001'", "'ROOT'") } } } },
    { "LocationToAnotherBranch", nullptr,
        [](F& f) {
            f.open();
            f.clickNode("Lab ");
            // The branch column goes from '0001' to '0002'; the department text and the NULL stamp
            // must stay.
            f.window->MoveLocationToTeam(1); // 西区分馆
        },
        { { "location_lst", "location='ab '", { oddLocation("<NULL>", "'Dept '", "'0a'", "'0002'", "<NULL>") } } } },
    { "BranchName",
        [](F& f) {
            // The NULL use_flag must still be NULL after the rename, not a default value.
            f.execute("INSERT INTO loca_group (group_id, group_name, use_flag) VALUES ('0003', '旧名 ', NULL)");
        },
        [](F& f) {
            f.open();
            f.clickNode("T0003");
            f.click("Modify");
            f.finishLabel(QStringLiteral("新名"));
        },
        { { "loca_group", "group_id='0003'", { "'0003' | '新名' | <NULL>" } } } },
    { "CampusRemark",
        [](F& f) {
            f.execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                      "VALUES ('05', '校区 ', NULL, 'ab ')");
            // Puts the odd location into the edited campus. A changed remark must not touch it:
            // its department stays 'Dept ' and does not take the campus name.
            f.execute("UPDATE location_lst SET location_property='05' WHERE location='ab '");
        },
        [](F& f) {
            f.openCampus();
            f.clickNode("T05");
            // The steps are handed over before the click on Modify, because they run when that
            // click brings the dialog up.
            PlayNextDialog<frmCampusEdit>([](frmCampusEdit& dialog) {
                EXPECT_EQ(dialog.cmbTakeLocation->currentText(), QStringLiteral("ab ")) << "shown as stored";
                F::retypeBox(dialog.txtCampusRemark, QStringLiteral("北门"));
                QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
                // A closed dialog shows that the save was accepted; a refused one stays open, as
                // the width test below expects.
                EXPECT_FALSE(dialog.isVisible());
            });
            f.click("Modify");
        },
        { { "campus", "campus_code='05'", { "'05' | '校区 ' | '北门' | 'ab '" } },
            { "location_lst", "location='ab '", { oddLocation("<NULL>", "'Dept '", "'05'", "'0001'", "<NULL>") } } } },
    { "LocationToAnotherCampus",
        [](F& f) {
            f.execute("INSERT INTO campus (campus_code, campus_name) VALUES ('05', '校区 ')");
            f.execute("UPDATE location_lst SET location_property='00' WHERE location='ab '");
        },
        [](F& f) {
            f.openCampus();
            f.clickNode("Lab ");
            // The move writes two columns together: the campus code from '00' to '05', and the
            // department from 'Dept ' to the campus name '校区 ', whose trailing blank must survive
            // the copy.
            f.campus->MoveLocationToCampus(2); // 校区 (05)
        },
        { { "location_lst", "location='ab '", { oddLocation("<NULL>", "'校区 '", "'05'", "'0001'", "<NULL>") } } } },
    { "OneBusinessOrder",
        [](F& f) {
            // Two rows a renumbering would spoil: a sequence that is not three digits wide, and an
            // unusual type with a NULL sequence. Both are expected back unchanged after another
            // location is moved on the first page.
            f.execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('ab ', '3', '9')");
            f.execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', 'x', NULL)");
        },
        [](F& f) {
            auto* sort = f.openModule<frmLocationSort>(QStringLiteral("LocationSort"));
            ASSERT_NE(sort, nullptr);
            sort->sstLocationSort->setCurrentIndex(0);
            MoveToUsed(*sort->picker[0], { QStringLiteral("03    期刊室") });
            f.click("Save");
        },
        { { "location_sort", "",
            { "'01' | '3' | '001'", "'01' | 'x' | <NULL>", "'02' | '3' | '000'", "'03' | '0' | '000'",
                "'03' | '3' | '002'", "'04' | '2' | '000'", "'ab ' | '3' | '9'" } } } },
    { "OneWeekday",
        [](F& f) {
            // Times without a leading zero, with a trailing blank, empty and NULL: none may be
            // normalised when another time of the same row changes.
            f.execute("INSERT INTO open_time VALUES ('01', 'MON', '8:00', NULL, '9:00 ', '18:00', '', '00:00')");
        },
        [](F& f) {
            f.openTimes();
            f.chooseLocation(1); // 总馆书库
            f.typeTime(1, 9, "21:00"); // Monday's evening close only
            // The case seeds no Tuesday row, so this tick has to create one with all six times
            // '00:00', while the same save updates the Monday row.
            f.tickClosed(2);
            f.click("Save");
        },
        { { "open_time", "location='01'",
            { "'01' | 'MON' | '8:00' | <NULL> | '9:00 ' | '18:00' | '' | '21:00'",
                "'01' | 'TUE' | '00:00' | '00:00' | '00:00' | '00:00' | '00:00' | '00:00'" } } } },
    { "ClosingPeriodRemark",
        [](F& f) { f.execute("INSERT INTO close_day VALUES ('02', '2026-1-5', '2026-01-10', NULL, 'x  ')"); },
        [](F& f) {
            f.openTimes();
            // The closing periods are on the second tab, which is reached by a real click in the
            // middle of its header.
            QTest::mouseClick(
                f.win->sstOpenClose->tabBar(), Qt::LeftButton, {}, f.win->sstOpenClose->tabBar()->tabRect(1).center());
            PlayNextDialog<frmCloseDayEdit>([](frmCloseDayEdit& dialog) {
                // The unpadded date must reach the box unchanged, or saving the remark would write
                // it back in another form.
                EXPECT_EQ(dialog.txtCloseDayEdit[0]->text(), "2026-1-5") << "shown as stored";
                F::retypeBox(dialog.txtCloseDayEdit[3], QStringLiteral("新说明"));
                QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
                EXPECT_FALSE(dialog.isVisible());
            });
            DoubleClickGridCell(f.periods(), 1, 1);
        },
        { { "close_day", "location='02'", { "'02' | '2026-1-5' | '2026-01-10' | <NULL> | '新说明'" } } } },
    { "WorkstationAddress",
        [](F& f) {
            f.execute("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES ('ab ', 'pc1 ', NULL)");
        },
        [](F& f) {
            auto* computer = f.openModule<frmComputer>(QStringLiteral("Computer"));
            ASSERT_NE(computer, nullptr);
            PlayNextDialog<frmComputerEdit>([](frmComputerEdit& dialog) {
                // The list shows the location's name, trailing blank included, while the row
                // stores the code 'ab '.
                EXPECT_EQ(dialog.cboLoca->currentText(), QStringLiteral("阅览 "));
                // The stored address is NULL, so the box starts empty and needs no clearing before
                // the typing.
                TypeText(dialog.txtIp, QStringLiteral("10.0.0.9"));
                dialog.cmdOK->click();
                EXPECT_FALSE(dialog.isVisible());
            });
            DoubleClickGridCell(*computer->spdComputer, 1, 1);
        },
        { { "loca_comp_lst", "", { "'ab ' | 'pc1 ' | '10.0.0.9'" } } } },
    { "OperatorName",
        [](F& f) {
            f.execute(QStringLiteral("INSERT INTO lib_worker VALUES ('c1', 'Plain', NULL, '旧名', 'm', 'G1 ', '', "
                                     "'职位 ', '%1', ' ', NULL, 'a@b', '16x', NULL, NULL, NULL)")
                          .arg(kFullAddress));
            // The operator's rights, workstations and locations are kept in tables of their own.
            // Changing the name must leave these rows as they are, so all three tables are
            // compared along with lib_worker.
            f.execute("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('9999', 'c1')");
            f.execute("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'c1')");
            f.execute("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('c1', 'A')");
            f.execute("INSERT INTO user_location (wkr_no, location) VALUES ('c1', 'ZZZ')");
        },
        [](F& f) {
            auto* user = f.openModule<frmUser>(QStringLiteral("User"));
            ASSERT_NE(user, nullptr);
            // indexOf counts from 0 and the grid's rows from 1: the first operator listed has
            // index 0 and row 1.
            const int row = int(GridColumnTexts(*user->spdUser, frmUser::kIdCol).indexOf("c1")) + 1;
            PlayNextDialog<frmUserEdit>([](frmUserEdit& dialog) {
                EXPECT_EQ(dialog.txtName[8]->text(), kFullAddress) << "the address box holds its column";
                F::retypeBox(dialog.txtName[4], QStringLiteral("新名"));
                dialog.cmdOK->click();
                EXPECT_FALSE(dialog.isVisible());
            });
            DoubleClickGridCell(*user->spdUser, row, 1);
        },
        { { "lib_worker", "wkr_no='c1'",
              { QStringLiteral("'c1' | 'Plain' | <NULL> | '新名' | 'm' | 'G1 ' | '' | '职位 ' | '%1' | ' ' | <NULL> | "
                               "'a@b' | '16x' | <NULL> | <NULL> | <NULL>")
                      .arg(kFullAddress) } },
            { "user_auth_lst", "wkr_no='c1'", { "'6000' | 'c1'", "'9999' | 'c1'" } },
            { "user_comp_lst", "wkr_no='c1'", { "'c1' | 'A'" } },
            { "user_location", "wkr_no='c1'", { "'c1' | 'ZZZ'" } } } },
};

} // namespace

TEST_P(KeptValuesTest, AllButTheChangedFieldComeBackAsStored)
{
    if (testCase().arrange)
        testCase().arrange(*this);
    // A fatal failure inside arrange ends that function alone, so it is checked here before a
    // window is opened on half-seeded rows.
    ASSERT_FALSE(HasFatalFailure());
    // Created after the seeding and alive through the edit, so that a message box raised by the
    // editor is recorded. The edits are legal, hence the list must stay empty.
    ScriptedMessages messages;
    testCase().changeOneField(*this);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u' ').toStdString();
    // The rows are read from the database and not from the window, so a value that is shown
    // correctly but stored differently still fails.
    for (const KeptRows& kept : testCase().kept)
        EXPECT_EQ(StoredRows(database, QString::fromLatin1(kept.table), QString::fromLatin1(kept.condition)), kept.rows)
            << kept.table;
}

// Pairs the ten cases with both backends, which makes twenty tests.
INSTANTIATE_TEST_SUITE_P(Editors, KeptValuesTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    [](const ::testing::TestParamInfo<std::tuple<KeptValuesCase, TestBackend>>& info) {
        // GoogleTest needs these names to be unique within the suite, so the backend is part of
        // the name as well as the case.
        return CaseOnBackendName(std::get<0>(info.param).name, std::get<1>(info.param));
    });

namespace {

// A suite of its own, so that the check of the boxes runs once per backend and not once per case,
// while SetUp and the window helpers are inherited.
class EditorBoxLimitsTest : public KeptValuesTest
{
};

// A column's declared width, from the schema as the backend holds it.
int declaredWidth(const TestDatabase& database, const QString& table, const QString& column)
{
    const std::unique_ptr<db::Connection> connection = database.openConnection();
    db::RowSet rows;
    if (database.backend() == TestBackend::Postgres) {
        // current_schema() keeps a table of the same name in another schema out of the answer.
        if (!connection->query(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                              "WHERE table_schema = current_schema() AND table_name = '%1' "
                                              "AND column_name = '%2'")
                                   .arg(table, column),
                rows)
            || rows.rows.isEmpty())
            return -1;
        return rows.rows[0][0].toInt();
    }
    // SQLite keeps the declared type as text, so the width is cut out of it: a type written
    // VARCHAR(50) gives 50. A type without a width gives 0, and a failed query or unknown column
    // gives -1.
    if (!connection->query(
            QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'").arg(table, column), rows)
        || rows.rows.isEmpty())
        return -1;
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    return width.match(rows.rows[0][0].toString()).captured(1).toInt();
}

} // namespace

// Every box an editor of these windows writes takes its column's whole width (a stored value of
// single-byte characters fits it), and the save checks the text's GBK bytes against the same width:
// the operator's address box once held half of its column.
TEST_P(EditorBoxLimitsTest, EveryBoxHoldsItsColumn)
{
    struct Box
    {
        QLineEdit* box;
        const char* table;
        const char* column;
    };
    QList<Box> boxes;
    open();
    const char* const locationColumns[] = { "location", "location_name", "short_loca_name", "location_address",
        "location_tele", "location_fax", "location_email", "contact", "location_dept" };
    // The index in txtLocaField is also the index in locationColumns, so the two must keep the
    // same order; index 2, for example, is the short name retyped in LocationShortName.
    for (int i = 0; i < 9; ++i)
        boxes.append({ window->fraList->txtLocaField[i], "location_lst", locationColumns[i] });
    campus = openModule<frmCampus>(QStringLiteral("Campus"));
    ASSERT_NE(campus, nullptr);
    // The dialogs are built directly and not shown, since their boxes are only asked for their
    // maxLength. They stay in the scope of the test because the list holds plain pointers to their
    // boxes until the loop below has run.
    frmCampusEdit campusDialog(*campus);
    boxes.append({ campusDialog.txtCampusName, "campus", "campus_name" });
    boxes.append({ campusDialog.txtCampusRemark, "campus", "campus_remark" });
    openTimes();
    frmCloseDayEdit periodDialog(*win);
    boxes.append({ periodDialog.txtCloseDayEdit[3], "close_day", "remark" });
    auto* computer = openModule<frmComputer>(QStringLiteral("Computer"));
    ASSERT_NE(computer, nullptr);
    frmComputerEdit computerDialog(*computer);
    boxes.append({ computerDialog.txtName, "loca_comp_lst", "comp_name" });
    boxes.append({ computerDialog.txtIp, "loca_comp_lst", "comp_ip" });
    auto* user = openModule<frmUser>(QStringLiteral("User"));
    ASSERT_NE(user, nullptr);
    frmUserEdit userDialog(*user);
    // Box numbers in the operator dialog with the columns they write. The numbers have gaps, so
    // they are spelled out and not counted; those left out are not compared here.
    const std::pair<int, const char*> userColumns[]
        = { { 0, "wkr_no" }, { 3, "wkr_idcard" }, { 4, "wkr_name" }, { 6, "wkr_title" }, { 7, "wkr_duty" },
              { 8, "wkr_addr" }, { 9, "wkr_tele" }, { 10, "wkr_post" }, { 11, "wkr_email" }, { 14, "remark" } };
    for (const auto& [index, column] : userColumns)
        boxes.append({ userDialog.txtName[index], "lib_worker", column });
    // maxLength counts characters, not GBK bytes, so a box as wide as its column still accepts
    // text that is too long in bytes. The second half of the test covers that with the check made
    // on saving.
    for (const Box& b : boxes)
        EXPECT_EQ(b.box->maxLength(), declaredWidth(database, QLatin1String(b.table), QLatin1String(b.column)))
            << b.table << "." << b.column;

    // Twenty-six characters of two bytes are 52 bytes: more than the address column takes.
    ScriptedMessages messages;
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1, wkr_flag) VALUES ('C1', '流通员', '4', '1')");
    // The operator was inserted after the window opened, so the list is loaded again to give the
    // double click below a row to hit.
    user->subShowUserList();
    const QStringList before = StoredRows(database, "lib_worker", "wkr_no='C1'");
    PlayNextDialog<frmUserEdit>([](frmUserEdit& dialog) {
        // The box holds 50 characters and accepts these 26; it is their 52 bytes that the save
        // must refuse. The 25 characters of kFullAddress make exactly 50 and still fit.
        F::retypeBox(dialog.txtName[8], kFullAddress + QStringLiteral("六"));
        dialog.cmdOK->click();
        // The refused save leaves the dialog open, so it is closed with Cancel, and the row must
        // then equal the copy taken before.
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel->click();
    });
    DoubleClickGridCell(*user->spdUser, int(GridColumnTexts(*user->spdUser, frmUser::kIdCol).indexOf("C1")) + 1, 1);
    EXPECT_EQ(
        messages.texts(), QStringList { QStringLiteral("“家庭住址”超过50个字节（一个汉字占两个字节），不能保存。") });
    EXPECT_EQ(StoredRows(database, "lib_worker", "wkr_no='C1'"), before);
}

// The test body never reads its case, so the first one merely fills the parameter type inherited
// from KeptValuesTest; it seeds nothing of its own.
INSTANTIATE_TEST_SUITE_P(Editors, EditorBoxLimitsTest,
    ::testing::Combine(::testing::Values(kCases[0]), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    [](const ::testing::TestParamInfo<std::tuple<KeptValuesCase, TestBackend>>& info) {
        // With a single case the backend alone makes the name unique.
        return std::string(std::get<1>(info.param) == TestBackend::Sqlite ? "Sqlite" : "Postgres");
    });
