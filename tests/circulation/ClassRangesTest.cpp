// The class-range rules without the window: which stored row each circulation type of the grid
// shows, and the text it shows.
#include "circulation/ClassRanges.h"
#include "support/ResultShapes.h"

#include <gtest/gtest.h>

TEST(ClassRanges, EachTypeGetsItsOwnRowAsStored)
{
    const ResultShape rows = MakeResultShape({ "circ_type_code", "class" },
        { { "01", "A,B" }, { "03", "01-02" }, { "07", "Z" }, { "a1", "tp" }, { "X ", "Q" } }); // 07 is not in the grid
    const QList<LoadedClassRange> ranges = ClassRangesOfTypes({ "00", "01", "03", "A1", "a1", "X" }, rows);
    ASSERT_EQ(ranges.size(), 6);
    QStringList texts;
    for (const LoadedClassRange& range : ranges)
        texts << ClassRangeText(range);
    EXPECT_EQ(texts, (QStringList { "", "A,B", "01-02", "", "tp", "Q" }));
    EXPECT_FALSE(ranges[0].has_value());
    EXPECT_FALSE(ranges[3].has_value()) << "A1 is another type than a1";
    EXPECT_EQ(ranges[4]->circType, QStringLiteral("a1"));
    EXPECT_EQ(ranges[5]->circType, QStringLiteral("X ")) << "the row is addressed by its code as stored";
    EXPECT_TRUE(ClassRangesOfTypes({}, rows).isEmpty());
}

TEST(ClassRanges, ARowUnderExactlyTheTypesCodeComesFirst)
{
    const ResultShape rows = MakeResultShape({ "circ_type_code", "class" }, { { "X ", "blank" }, { "X", "exact" } });
    const QList<LoadedClassRange> ranges = ClassRangesOfTypes({ "X" }, rows);
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ClassRangeText(ranges[0]), QStringLiteral("exact"));
}
