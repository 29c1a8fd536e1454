// The workstation procedure on both backends.
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class OperatorProceduresTest : public ConnectedBackendTest
{
protected:
    // A call of its own transaction, as the dialog makes it.
    short call(const QString& text) { return callInOwnTransaction(text, 0); }
    QStringList registry()
    {
        return column(QStringLiteral("SELECT comp_name || '|' || location || '|' || coalesce(comp_ip, '') "
                                     "FROM loca_comp_lst ORDER BY comp_name"));
    }
};

} // namespace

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
    EXPECT_EQ(gOraCode, 1) << gErrDesc.toStdString();
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'C01','PC-3','10.0.0.3','1'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(registry(), (QStringList { "PC-1|B01|fe80::1", "PC-2|A02|", "PC-3|C01|10.0.0.3" }));

    // Apostrophes stay data.
    ASSERT_EQ(call(QStringLiteral("XT_loca_comp_lst 'A01','O''HARA','x'' OR 1=1'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT comp_ip FROM loca_comp_lst WHERE comp_name = 'O''HARA'")),
        QStringList { "x' OR 1=1" });
    EXPECT_EQ(registry().size(), 4);
}

OSTREL_BOTH_BACKENDS(OperatorProceduresTest);
