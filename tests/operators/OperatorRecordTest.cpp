// The operator editor's rules without widgets: the business-type code, the right tabs, the
// workstation entries and the locks.
#include "operators/OperatorRecord.h"

#include <gtest/gtest.h>

namespace {

// Checks the operator editor's plain functions by value, with neither a window nor a database.
// Business types are encoded into the stored code1 and decoded again, right codes are mapped to
// tab positions, workstation entries are padded into columns, and locks decide which grants are
// written. The helper builds the expected types from the digits as they appear in code1, where
// digit 1 is kept at index 0.
BusinessTypes typesOf(std::initializer_list<int> digits, bool systemOperator)
{
    BusinessTypes types;
    for (int digit : digits)
        types.types[digit - 1] = true;
    types.systemOperator = systemOperator;
    return types;
}

} // namespace

TEST(OperatorRecord, BusinessTypesEncodeAndDecodeAsCode1)
{
    // The digits come in ascending order, and a system operator adds a 6 at the end: type 2 gives
    // "26". With nothing ticked the code is one blank, not empty text. The names leave out the
    // system operator.
    const struct
    {
        std::initializer_list<int> digits;
        bool systemOperator;
        const char* code1;
        const char* names;
    } cases[] = {
        { { 1, 4 }, false, "14", "采访,流通" },
        { { 2 }, true, "26", "编目" },
        { {}, true, "6", "" },
        { {}, false, " ", "" },
        { { 1, 3, 4 }, false, "134", "采访,典藏,流通" },
    };
    // Each case goes both ways, so a code that is written can also be read back to the same ticks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code1);
        const BusinessTypes types = typesOf(c.digits, c.systemOperator);
        EXPECT_EQ(EncodeBusinessTypes(types), QString::fromUtf8(c.code1));
        const BusinessTypes decoded = DecodeBusinessTypes(QString::fromUtf8(c.code1));
        EXPECT_EQ(decoded.types, types.types);
        EXPECT_EQ(decoded.systemOperator, types.systemOperator);
        EXPECT_EQ(BusinessTypeNames(decoded), QString::fromUtf8(c.names));
    }
    // A stored " " comes back from a select as "": nothing ticked. Other characters are passed over.
    const BusinessTypes empty = DecodeBusinessTypes(QString());
    EXPECT_EQ(EncodeBusinessTypes(empty), QStringLiteral(" "));
    // Only the 4 means something here; the 9, the letter, the blank and the 0 are dropped and do
    // not come back on encoding.
    const BusinessTypes odd = DecodeBusinessTypes(QStringLiteral("9x4 0"));
    EXPECT_EQ(EncodeBusinessTypes(odd), QStringLiteral("4"));
}

TEST(OperatorRecord, RightCodesFindTheirTabsAndWorkstationsLineUp)
{
    // The first character picks the tab: 1 to 7 give 0 to 6, so "6007" is tab 5. Any other start,
    // or an empty code, gives -1.
    EXPECT_EQ(RightSheetOf(QStringLiteral("1001")), 0);
    EXPECT_EQ(RightSheetOf(QStringLiteral("6007")), 5);
    EXPECT_EQ(RightSheetOf(QStringLiteral("7")), 6);
    for (const char* code : { "8001", "0001", "A1", "" })
        EXPECT_EQ(RightSheetOf(QString::fromUtf8(code)), -1) << code;

    // Names are padded to 16 characters and followed by three blanks: PC-1 has 4, so 12 + 3 blanks
    // follow. The name of 23 characters below is not cut and gets just the three.
    EXPECT_EQ(WorkstationEntryText(QStringLiteral("PC-1"), QStringLiteral("书库")),
        QStringLiteral("PC-1") + QString(12 + 3, u' ') + QStringLiteral("书库"));
    const QString longName = QStringLiteral("READING-ROOM-COUNTER-07");
    EXPECT_EQ(WorkstationEntryText(longName, QStringLiteral("书库")), longName + QStringLiteral("   书库"));
}

TEST(OperatorRecord, LocksWriteEverythingListed)
{
    const AccessLocks system = LocksAfterLoad(true, false, false, false);
    EXPECT_TRUE(system.rights && system.workstations && system.locations);
    const AccessLocks root = LocksAfterLoad(false, true, false, false);
    EXPECT_TRUE(root.rights && root.workstations && root.locations);
    // When only the third flag is set, the workstations alone are locked; rights and locations
    // stay free to edit.
    const AccessLocks allStored = LocksAfterLoad(false, false, true, false);
    EXPECT_FALSE(allStored.rights);
    EXPECT_TRUE(allStored.workstations);
    EXPECT_FALSE(allStored.locations);
    const AccessLocks freed = LocksOfSystemOperatorBox(false);
    EXPECT_FALSE(freed.rights || freed.workstations || freed.locations);

    // Three entries are listed and one is ticked. Unlocked, only the ticked B01 is written;
    // locked, all three are, whatever the ticks say.
    OperatorGrants grants { { "A01", "B01", "C01" }, { "B01" }, false };
    EXPECT_EQ(grants.written(), QStringList { "B01" });
    grants.locked = true;
    EXPECT_EQ(grants.written(), (QStringList { "A01", "B01", "C01" }));
}
