/*
 * Works out the code for a new row. The codes that read as numbers are collected in row order, a
 * free number in a gap between neighbours is preferred, and a count of the rows serves when there
 * is none. The result then steps past codes already held and must still fit the format's width.
 */
#include "basecodes/CodeProposal.h"

#include <QSet>

#include <limits>

namespace {

// The code as a number the rule can use: digits only (blanks around them allowed), within 16 bits.
std::optional<int> codeNumber(const QString& code)
{
    const QString digits = code.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value > std::numeric_limits<short>::max())
        return std::nullopt;
    return value;
}

// The list must not be empty, because its first and last entries are read.
int defaultProposal(const QList<int>& numbers, CodeCountRule rule)
{
    const int n = int(numbers.size());
    const bool startsAtZero = numbers.first() == 0;
    const bool endsAt99 = rule == CodeCountRule::ZeroAnd99 && numbers.last() == 99;
    if (startsAtZero && endsAt99)
        return n - 1;
    if (startsAtZero || endsAt99)
        return n;
    return n + 1;
}

// Neighbours are pairs in row order. With 01, 02, 05, 03 the gap after 2 yields 4, since the last
// row already holds 03.
std::optional<int> firstFreeInGaps(const QList<int>& numbers, const QSet<QString>& taken, const QString& format)
{
    for (int i = 0; i + 1 < numbers.size(); ++i) {
        for (int candidate = numbers[i] + 1; candidate < numbers[i + 1]; ++candidate)
            if (!taken.contains(FormatCode(candidate, format)))
                return candidate;
    }
    return std::nullopt;
}

} // namespace

QString FormatCode(int number, const QString& format)
{
    return QStringLiteral("%1").arg(number, int(format.size()), 10, QLatin1Char('0'));
}

std::optional<QString> ProposeNextCode(const QStringList& codes, const QString& format, CodeCountRule rule)
{
    const QSet<QString> taken(codes.begin(), codes.end());
    QList<int> numbers;
    for (const QString& code : codes)
        if (const std::optional<int> number = codeNumber(code))
            numbers.append(*number);

    int proposal = 1;
    if (!numbers.isEmpty())
        proposal = firstFreeInGaps(numbers, taken, format).value_or(defaultProposal(numbers, rule));
    proposal = std::max(proposal, 0);
    while (taken.contains(FormatCode(proposal, format)))
        ++proposal;

    const QString code = FormatCode(proposal, format);
    // With 01 to 99 held in "00", the default 99 is taken, the loop reaches 100, and its three
    // digits do not fit.
    if (code.size() > format.size())
        return std::nullopt;
    return code;
}
