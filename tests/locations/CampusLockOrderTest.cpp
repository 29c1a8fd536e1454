// Every write of locations and campuses takes its locks in one order, location_lst first: a campus
// delete another workstation runs in that order while this one moves a location into the campus or
// renames it never waits for this one while this one waits for it. The move or the rename waits, finds
// the campus gone and is refused; the location stays where it was.
#include "LocationWindowFixture.h"

#include "core/CodeTables.h"
#include "locations/frmCampus.h"
#include "locations/frmCampusEdit.h"
#include "support/BackendCases.h"
#include "support/DialogPlayer.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QPushButton>

#include <tuple>

namespace {

class CampusLockOrderTest : public LocationWindowTest,
                            public ::testing::WithParamInterface<std::tuple<const char*, TestBackend>>
{
protected:
    CampusLockOrderTest()
        : LocationWindowTest(std::get<1>(GetParam()))
    {
    }
    void SetUp() override
    {
        LocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execute("INSERT INTO campus (campus_code, campus_name) VALUES ('02', '西校区')");
        ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
        campus = openModule<frmCampus>(QStringLiteral("Campus"));
        ASSERT_NE(campus, nullptr);
    }
    LocationTree& tree() override { return *campus->trvLoca; }

    // Another workstation's campus delete: location_lst locked, found without a location of the
    // campus; the campus row is deleted once the program waits, then it commits.
    bool deleteCampusWhileProgramWaits(OtherWorkstation& other, const std::function<void()>& programWork)
    {
        const bool server = std::get<1>(GetParam()) == TestBackend::Postgres;
        const QString lock = server ? QStringLiteral("LOCK TABLE location_lst IN SHARE ROW EXCLUSIVE MODE")
                                    : QStringLiteral("DELETE FROM location_lst WHERE 1 = 0");
        if (!other.hold({ lock, "SELECT COUNT(*) FROM location_lst WHERE location_property='02'" }))
            return false;
        return other.commitWhileProgramWaits(programWork, { "DELETE FROM campus WHERE campus_code='02'" });
    }

    frmCampus* campus = nullptr;
};

} // namespace

TEST_P(CampusLockOrderTest, ACampusDeleteAndAMoveOrRenameNeverWaitForEachOther)
{
    ScriptedMessages messages;
    OtherWorkstation other(database);
    const QString write = QString::fromLatin1(std::get<0>(GetParam()));
    if (write == QLatin1String("Move")) {
        clickNode("L01");
        // the sub-menu's 西校区, as its action runs it
        EXPECT_TRUE(deleteCampusWhileProgramWaits(other, [&] { campus->MoveLocationToCampus(2); }))
            << other.lastError().toStdString();
        EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("校区“西校区”已被其他工作站删除") });
    } else {
        clickNode("T02");
        PlayNextDialog<frmCampusEdit>([&](frmCampusEdit& dialog) {
            dialog.txtCampusName->clear();
            TypeText(dialog.txtCampusName, QStringLiteral("西区"));
            EXPECT_TRUE(deleteCampusWhileProgramWaits(other, [&] { QTest::mouseClick(dialog.cmdOK, Qt::LeftButton); }))
                << other.lastError().toStdString();
            EXPECT_FALSE(dialog.isVisible());
        });
        click("Modify");
        EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("校区“02”已被其他工作站删除") });
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM campus WHERE campus_code='02'"), QStringList { "0" });
    EXPECT_EQ(column("SELECT location_property FROM location_lst WHERE location='01'"), QStringList { "00" });
    EXPECT_EQ(node("T02"), nullptr) << "the tree is read again";
}

OSTREL_BOTH_BACKENDS_OF_CASES(
    CampusLockOrderTest, ::testing::Values("Move", "Rename"), [](const char* write) { return write; });
