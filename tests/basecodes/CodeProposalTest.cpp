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

// The reader types count their codes without the step for a last 99, and never propose a held code.
TEST(CodeProposal, ReaderTypesTakeNoStepForALast99)
{
    const auto codes
        = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    QStringList all99;
    for (int i = 1; i <= 99; ++i)
        all99.append(FormatCode(i, QStringLiteral("00")));
    const struct
    {
        QStringList codes;
        std::optional<QString> expected;
    } cases[] = {
        { codes(""), QStringLiteral("01") },
        { codes("01 02 03"), QStringLiteral("04") },
        { codes("00 01 02"), QStringLiteral("03") },
        { codes("01 02 05"), QStringLiteral("03") },
        { codes("01 03 04"), QStringLiteral("02") },
        { codes("02 03"), QStringLiteral("04") }, // the count gives 03, which a row holds
        { codes("01 02 99"), QStringLiteral("03") }, // the gap before 99
        { codes("01 99"), QStringLiteral("02") },
        { codes("98 99"), QStringLiteral("03") }, // 98 and 99 are no step: 2 + 1
        { codes("01 AB 02"), QStringLiteral("03") }, // a code that is no number is passed over
        { codes("AB"), QStringLiteral("01") },
        { all99, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes.size() > 10 ? std::string("01 to 99") : c.codes.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(ProposeNextCode(c.codes, QStringLiteral("00"), CodeCountRule::ZeroOnly), c.expected);
    }
}
