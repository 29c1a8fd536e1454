#pragma once

// The write paths of the location windows against another workstation, as a table of cases run on both
// backends: each case opens a window and loads what it will save, lets the other workstation get there
// first (delete or change the row, take the key, delete a row it points to), saves with a real click,
// and expects the save refused with the rules' message, nothing written and the window's rows read
// again.
#include "OpenCloseWindowFixture.h"

#include "core/CodeTables.h"
#include "locations/frmCampus.h"
#include "locations/frmCampusEdit.h"
#include "locations/frmLocationSort.h"
#include "support/OtherWorkstation.h"
#include "support/PickerHands.h"
#include "support/StoredRows.h"

#include <tuple>

class WritePathCaseTest;

struct WritePathCase
{
    const char* name;
    void (*arrange)(WritePathCaseTest&); // rows of the case, before the window opens; may be null
    void (*load)(WritePathCaseTest&); // opens the window and starts what the save will write
    QStringList other; // what the other workstation commits first
    void (*save)(WritePathCaseTest&); // the click that saves; it calls otherGoesFirst() when it must
    QString message; // the refusal shown
    QStringList tables; // the tables the save must leave as the other workstation left them
    void (*reloaded)(WritePathCaseTest&); // the window shows the rows as they are now
};

inline void PrintTo(const WritePathCase& c, std::ostream* os)
{
    *os << c.name;
}

class WritePathCaseTest : public OpenCloseWindowTest,
                          public ::testing::WithParamInterface<std::tuple<WritePathCase, TestBackend, OtherWrite>>
{
public:
    WritePathCaseTest()
        : OpenCloseWindowTest(std::get<1>(GetParam()))
    {
    }

    const WritePathCase& testCase() const { return std::get<0>(GetParam()); }

    // The operator's hands, for the cases.
    using LocationWindowTest::box;
    using LocationWindowTest::children;
    using LocationWindowTest::clickNode;
    using LocationWindowTest::finishLabel;
    using LocationWindowTest::node;
    using LocationWindowTest::open;
    using LocationWindowTest::retype;
    using LocationWindowTest::type;
    using LocationWindowTest::window;
    using ModuleWindowTest::click;
    using ModuleWindowTest::enabled;
    using ModuleWindowTest::execute;
    using OpenCloseWindowTest::chooseLocation;
    using OpenCloseWindowTest::dayInGrid;
    using OpenCloseWindowTest::enterPeriod;
    using OpenCloseWindowTest::openTimes;
    using OpenCloseWindowTest::periods;
    using OpenCloseWindowTest::storeDay;
    using OpenCloseWindowTest::storePeriod;
    using OpenCloseWindowTest::tickClosed;
    using OpenCloseWindowTest::typeTime;
    using OpenCloseWindowTest::win;

    // The window on its closing-day tab.
    void openPeriods()
    {
        openTimes();
        clickTab(1);
    }

    // The other workstation writes the case's statements, committed at once or held open until the save
    // waits for them; the tables as it leaves them is what the refused save must leave.
    void otherGoesFirst()
    {
        other = std::make_unique<MeanwhileWrite>(database, std::get<2>(GetParam()));
        ASSERT_TRUE(other->start(testCase().other, testCase().tables, &before)) << other->lastError().toStdString();
        otherDone = true;
    }

    void run()
    {
        if (testCase().arrange)
            testCase().arrange(*this);
        ASSERT_FALSE(HasFatalFailure());
        // Questions (a delete's QCM003) are answered OK where they offer it.
        ScriptedMessages shown(PromptAnswer::Ok);
        messages = &shown;
        testCase().load(*this);
        ASSERT_FALSE(HasFatalFailure());
        testCase().save(*this);
        ASSERT_TRUE(otherDone) << "the case never let the other workstation go first";
        EXPECT_TRUE(other->finish()) << other->lastError().toStdString();
        QStringList told;
        for (const MessagePrompt& box : shown.shown()) {
            if (box.buttons == PromptButtons::Ok)
                told << box.text;
        }
        EXPECT_EQ(told, QStringList { testCase().message });
        messages = nullptr;
        EXPECT_EQ(StoredTables(database, testCase().tables), before) << "nothing is written";
        if (testCase().reloaded)
            testCase().reloaded(*this);
    }

    // The window under test's tree: the campus editor's once it is open.
    LocationTree& tree() override { return campus ? *campus->trvLoca : *window->trvLoca; }

    frmCampus& openCampus()
    {
        campus = openModule<frmCampus>(QStringLiteral("Campus"));
        EXPECT_NE(campus, nullptr);
        return *campus;
    }
    frmLocationSort& openSort()
    {
        sort = openModule<frmLocationSort>(QStringLiteral("LocationSort"));
        EXPECT_NE(sort, nullptr);
        return *sort;
    }
    void addCampuses()
    {
        execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                "VALUES ('01', '东校区', '东门', '02')");
        execute("INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) "
                "VALUES ('02', '西校区', NULL, NULL)");
        execute("UPDATE location_lst SET location_property='01', location_dept='东校区' WHERE location IN ('02','03')");
        ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    }
    // Chooses the campus dialog's pick-up location by its name.
    static void chooseTake(frmCampusEdit& dialog, const QString& name)
    {
        dialog.cmbTakeLocation->setCurrentIndex(dialog.cmbTakeLocation->findText(name));
    }
    int periodRow(const QString& beginDay) { return int(GridColumnTexts(periods(), 1).indexOf(beginDay)) + 1; }

    frmCampus* campus = nullptr;
    frmLocationSort* sort = nullptr;
    ScriptedMessages* messages = nullptr;
    std::unique_ptr<MeanwhileWrite> other;
    QStringList before;
    bool otherDone = false;
};

inline std::string WritePathCaseName(
    const ::testing::TestParamInfo<std::tuple<WritePathCase, TestBackend, OtherWrite>>& info)
{
    return CaseOnBackendName(std::get<0>(info.param).name, std::get<1>(info.param)) + '_'
        + OtherWriteName(std::get<2>(info.param));
}
