// The code a code-table editor proposes for a new row.
#include "basecodes/CodeProposal.h"

#include <gtest/gtest.h>

#include <optional>

TEST(CodeProposal, ProposesTheFirstFreeNumberInTheFormat)
{
    const auto codes
        = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    const QStringList all99 = [] {
        QStringList list;
        for (int i = 1; i <= 99; ++i)
            list.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        return list;
    }();
    const struct
    {
        QStringList codes;
        const char* format;
        std::optional<QString> expected;
    } cases[] = {
        { codes(""), "00", QStringLiteral("01") },
        { codes(""), "000", QStringLiteral("001") },
        { codes(""), "0000", QStringLiteral("0001") },
        { codes("01 02 03"), "00", QStringLiteral("04") },
        { codes("00 01 02"), "00", QStringLiteral("03") },
        { codes("01 02 99"), "00", QStringLiteral("03") },
        { codes("00 01 99"), "00", QStringLiteral("02") },
        { codes("01 03 04"), "00", QStringLiteral("02") },
        { codes("05"), "00", QStringLiteral("02") },
        { codes("01 02 98 99"), "00", QStringLiteral("03") },
        // rows added since the load stand at the end; 03 is found taken in the last row
        { codes("01 02 05 03"), "00", QStringLiteral("04") },
        // a taken default moves on to the next free number
        { codes("02 03 04"), "00", QStringLiteral("05") },
        { codes("03 01"), "00", QStringLiteral("04") }, // descending neighbours are no gap
        // codes that are no numbers, or too large for the rule, are passed over
        { codes("01 AB 03"), "00", QStringLiteral("02") },
        { codes("XX"), "00", QStringLiteral("01") },
        { codes("001 99999 002"), "000", QStringLiteral("003") },
        // an unformatted code does not hold the formatted one
        { codes("1 2"), "00", QStringLiteral("03") },
        // full for the width: nothing
        { all99, "00", std::nullopt },
        { codes("98 99"), "00", QStringLiteral("02") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.join(QLatin1Char(' ')).toStdString() + " / " + c.format);
        EXPECT_EQ(ProposeNextCode(c.codes, QString::fromLatin1(c.format)), c.expected);
    }
}
