#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The code a code-table editor proposes for a new row, from the codes of its grid in row order (after
// a load that is code order; rows added since stand at the end) and the code's format ("00", "000",
// "0000": a number written with that many digits).
//
// Codes are read as numbers for counting and finding gaps; a code that is not a plain number (or is
// too large for the rule's 16-bit arithmetic) is passed over. With n numeric codes, the first a and
// the last z, the default is n + 1, or n when exactly one of a = 0 and z = 99 holds, or n - 1 when
// both hold. The first number inside a gap between neighbouring codes (p, q with q - p > 1) that no
// row holds replaces the default. A proposal that a row already holds (compared as text, in the
// format) moves on to the next number no row holds. The reader types count their codes more simply:
// the default is n + 1, or n when a = 0; a last 99 takes no step (CodeCountRule::ZeroOnly).
//
// Nothing is proposed (std::nullopt) when the proposal has more digits than the format: the table is
// full for that width.
enum class CodeCountRule
{
    ZeroAnd99, // the base and circulation code tables: a first 0 and a last 99 each take a step off
    ZeroOnly, // the reader types: only a first 0 does
};

std::optional<QString> ProposeNextCode(
    const QStringList& codes, const QString& format, CodeCountRule rule = CodeCountRule::ZeroAnd99);

// The number written in the format: 3 in "00" is "03"; a number with more digits keeps them.
QString FormatCode(int number, const QString& format);
