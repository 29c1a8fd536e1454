// The location editor's stored procedures and its grant to the system operators, on both backends.
#include "core/LibDb.h"
#include "locations/LocationDetails.h"
#include "operators/SystemOperatorGrants.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Drives the procedures as the program does, by sending call text and checking the returned
// status, then reads the tables back, so a status of 0 alone does not pass a case. The cases share
// no rows and each one inserts what it needs.
class LocationProceduresTest : public ConnectedBackendTest
{
};

// The column order here is the order of the expected lists below.
const QString kRow = QStringLiteral("SELECT location_name,short_loca_name,location_dept,lend_location,"
                                    "location_property,circ_type,group_id,resp_wkr FROM location_lst "
                                    "WHERE location='05'");

} // namespace

TEST_P(LocationProceduresTest, ANewCodeIsInsertedAndAStoredOneRewrittenKeepingItsCampusAndBranch)
{
    ASSERT_EQ(call(" XT_location_lst '05','新馆','简',' ',' ',' ',' ',' ','总馆','05,01',' ',' ','00','0',NULL,NULL,"
                   "NULL,'ROOT'"),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(row(kRow), (QStringList { "新馆", "简", "总馆", "05,01", "00", "0", "", "ROOT" }));
    // These three values differ from what the first call stored, so the next check can tell a kept
    // column from a rewritten one.
    execute("UPDATE location_lst SET group_id='0002', location_dept='东校区', location_property='01' "
            "WHERE location='05'");
    // a modification: empty campus arguments, which the database layer hands over as NULL
    ASSERT_EQ(
        call(" XT_location_lst '05','新馆二',' ',' ',' ',' ',' ',' ','',' ',' ',' ','','0','x','y','z','0001'"), 0)
        << gErrDesc.toStdString();
    // An argument of '' keeps the stored value, as with 东校区 and 01, while ' ' clears it: the lend
    // list 05,01 and the short name read back empty. None of x, y and z reaches group_id.
    EXPECT_EQ(row(kRow), (QStringList { "新馆二", "", "东校区", "", "01", "0", "0002", "0001" }));
    EXPECT_EQ(column("SELECT location FROM location_lst"), QStringList { "05" });
}

TEST_P(LocationProceduresTest, TheSaveRefusesAMissingCodeAndAWrongArgumentCount)
{
    EXPECT_LT(call(" XT_location_lst '','A',' ',' ',' ',' ',' ',' ','',' ',' ',' ','','0',NULL,NULL,NULL,'ROOT'"), 0);
    // 1400 is Oracle's number for a NULL in a mandatory column, expected from either backend.
    EXPECT_EQ(GetOraErrorCode(), 1400);
    EXPECT_LT(call(" XT_location_lst '05','A'"), 0);
    EXPECT_TRUE(column("SELECT location FROM location_lst").isEmpty());
}

TEST_P(LocationProceduresTest, DeleteRemovesOnlyTheGivenCode)
{
    execute("INSERT INTO location_lst (location, location_name) VALUES ('05', 'A')");
    execute("INSERT INTO location_lst (location, location_name) VALUES ('06', 'B')");
    ASSERT_EQ(call("LT_DEL01_location_lst '05'"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column("SELECT location FROM location_lst"), QStringList { "06" });
    // A code that matches no row counts as success.
    EXPECT_EQ(call("LT_DEL01_location_lst 'ZZ'"), 0);
}

TEST_P(LocationProceduresTest, TheGrantReachesEverySystemOperatorWhoLacksTheLocationOrWorkstation)
{
    // The grant looks for a 6 anywhere in code1: '46' and '6' qualify, '4' and NULL do not.
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0001', 'A', '46')");
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0002', 'B', '4')");
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0003', 'C', NULL)");
    execute("INSERT INTO lib_worker (wkr_no, wkr_name, code1) VALUES ('0004', 'D', '6')");
    // a row left over from an earlier location of the same code
    execute("INSERT INTO user_location (wkr_no, location) VALUES ('0004', '05')");
    execute("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('0001', 'PC5')");
    ASSERT_EQ(GrantToSystemOperators(SystemOperatorGrant::Location, "05"), 0) << gErrDesc.toStdString();
    ASSERT_EQ(GrantToSystemOperators(SystemOperatorGrant::Workstation, "PC5"), 0) << gErrDesc.toStdString();
    // Worker 0004 already held the location, so a single entry shows that the grant added no
    // duplicate.
    EXPECT_EQ(column("SELECT wkr_no FROM user_location WHERE location='05' ORDER BY wkr_no"),
        (QStringList { "0001", "0004" }));
    EXPECT_EQ(column("SELECT wkr_no FROM user_comp_lst WHERE comp_name='PC5' ORDER BY wkr_no"),
        (QStringList { "0001", "0004" }));
}

OSTREL_BOTH_BACKENDS(LocationProceduresTest);
