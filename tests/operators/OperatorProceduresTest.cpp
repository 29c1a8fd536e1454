// The workstation, operator and grant procedures on both backends.
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Calls the stored procedures behind the workstation and operator dialogs as text, a name followed
// by its quoted values, and compares the tables afterwards. Every call runs in a transaction of
// its own and returns 0 or -1, with the details left in gErrDesc and gOraCode. The tests build on
// rows stored by their earlier calls, so the order of the calls within a test matters. Both
// backends must give the same results.
class OperatorProceduresTest : public ConnectedBackendTest
{
protected:
    // A call of its own transaction, as the dialog makes it.
    short call(const QString& text) { return callInOwnTransaction(text, 0); }
    // An address that reads back as NULL on one backend and as empty text on the other gives the
    // same line here.
    QStringList registry()
    {
        return column(QStringLiteral("SELECT comp_name || '|' || location || '|' || coalesce(comp_ip, '') "
                                     "FROM loca_comp_lst ORDER BY comp_name"));
    }
};

} // namespace

// The optional fourth value '1' decides what happens to a name already stored: without it the row
// is changed, with it the call fails.
TEST_P(OperatorProceduresTest, AWorkstationIsRegisteredOnceAndChangedByItsName)
{
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'A01','PC-1','10.0.0.1'")), 0) << gErrDesc.toStdString();
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'A02','PC-2',''")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(registry(), (QStringList { "PC-1|A01|10.0.0.1", "PC-2|A02|" }));

    // A stored name takes the new location and address; no second row.
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'B01','PC-1','fe80::1'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(registry(), (QStringList { "PC-1|B01|fe80::1", "PC-2|A02|" }));

    // A new workstation is only inserted: a name registered meanwhile fails on the key, and the
    // stored row keeps its location and address.
    EXPECT_EQ(call(QStringLiteral("XT_loca_comp_lst 'C01','PC-2','10.9.9.9','1'")), -1);
    // Both backends must report the duplicate key under the same code, so a caller can tell it
    // from other failures.
    EXPECT_EQ(gOraCode, 1) << gErrDesc.toStdString();
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'C01','PC-3','10.0.0.3','1'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(registry(), (QStringList { "PC-1|B01|fe80::1", "PC-2|A02|", "PC-3|C01|10.0.0.3" }));

    // Apostrophes stay data.
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'A01','O''HARA','x'' OR 1=1'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT comp_ip FROM loca_comp_lst WHERE comp_name = 'O''HARA'")),
        QStringList { "x' OR 1=1" });
    EXPECT_EQ(registry().size(), 4);
}

TEST_P(OperatorProceduresTest, AnOperatorIsInsertedThenUpdatedByItsId)
{
    // A NULL password shows as <null>, so it cannot be mistaken for an empty one. The other
    // coalesce calls keep a single NULL column from blanking the whole line.
    const QString worker = QStringLiteral("SELECT wkr_no || '|' || coalesce(password, '<null>') || '|' || "
                                          "coalesce(wkr_idcard, '') || '|' || wkr_name || '|' || wkr_sex || '|' || "
                                          "coalesce(wkr_dept, '') || '|' || coalesce(wkr_title, '') || '|' || "
                                          "coalesce(wkr_duty, '') || '|' || coalesce(wkr_addr, '') || '|' || "
                                          "coalesce(wkr_tele, '') || '|' || coalesce(wkr_post, '') || '|' || "
                                          "coalesce(wkr_email, '') || '|' || code1 || '|' || code2 || '|' || "
                                          "wkr_flag || '|' || coalesce(remark, '') FROM lib_worker ORDER BY wkr_no");
    ASSERT_EQ(call(QStringLiteral("XT_lib_worker 'W1','h1','110','王五','M','G1','T','D','addr','tel','100',"
                                  "'a@b','14','0','1','O''Hara','0001'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(worker), QStringList { "W1|h1|110|王五|M|G1|T|D|addr|tel|100|a@b|14|0|1|O'Hara" });

    // The same id updates; a NULL password keeps the stored one.
    ASSERT_EQ(call(QStringLiteral("XT_lib_worker 'W1',NULL,'','赵六','F','G2','','','','','','',' ','1','0','',"
                                  "'0001'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(worker), QStringList { "W1|h1||赵六|F|G2||||||| |1|0|" });
    ASSERT_EQ(call(QStringLiteral("XT_lib_worker 'W1','h2','','赵六','F','G2','','','','','','',' ','1','0','',"
                                  "'0001'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT password FROM lib_worker")), QStringList { "h2" });
    // Sixteen values are not enough.
    EXPECT_EQ(call(QStringLiteral("XT_lib_worker 'W2','h','','x','F','','','','','','','',' ','0','1',''")), -1);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM lib_worker")), QStringList { "1" });
}

TEST_P(OperatorProceduresTest, GrantsAreAddedOnce)
{
    // The repeated calls must succeed and add nothing, so a caller need not look first whether a
    // grant exists. Six calls leave two rows in each table.
    for (const char* text :
        { "XT_user_comp_lst 'PC-1','W1'", "XT_user_comp_lst 'PC-1','W1'", "XT_user_comp_lst 'A','W2'",
            "XT_user_location 'A01','W1'", "XT_user_location 'A01','W1'", "XT_user_location 'O''B','W2'" })
        ASSERT_EQ(call(QString::fromUtf8(text)), 0) << text << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_no || '|' || comp_name FROM user_comp_lst ORDER BY 1")),
        (QStringList { "W1|PC-1", "W2|A" }));
    EXPECT_EQ(column(QStringLiteral("SELECT wkr_no || '|' || location FROM user_location ORDER BY 1")),
        (QStringList { "W1|A01", "W2|O'B" }));
}

OSTREL_BOTH_BACKENDS(OperatorProceduresTest);
