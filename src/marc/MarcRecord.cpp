/*
 * Reads and writes the five-digit numbers in a record's leader and works out the lengths they
 * hold. UpdateLeaderLengths must run after the directory count or the data has changed, as nothing
 * here calls it by itself.
 */
#include "marc/MarcRecord.h"

#include <algorithm>
#include <atomic>
#include <climits>

quint64 MarcDirectory::NewVersion()
{
    static std::atomic<quint64> counter { 0 };
    return ++counter;
}

short GetMarcTypeIndex(const MarcRecord& record)
{
    switch (record.marc_type.at(0).unicode()) {
    case u'U':
        return 1;
    case u'c':
        return 2;
    case u'u':
        return 3;
    default:
        return 0;
    }
}

// Lenient reading: blanks are skipped even between digits, and another character ends the number.
// "1 2" gives 12, "-5x" gives -5, and empty input gives 0.
int ReadMarcNumber(QStringView digits)
{
    // The common case, digits only.
    int plain = 0;
    qsizetype k = 0;
    // Nine digits at most, since 999999999 still fits an int.
    for (; k < digits.size() && k < 9 && digits[k] >= u'0' && digits[k] <= u'9'; ++k)
        plain = plain * 10 + (digits[k].unicode() - u'0');
    if (k == digits.size())
        return plain;
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == u' ')
        ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == u'-' || digits[i] == u'+')) {
        negative = digits[i] == u'-';
        ++i;
    }
    int value = 0;
    for (; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c == u' ')
            continue;
        if (c < u'0' || c > u'9')
            break;
        // Stops before the next digit could overflow: up to 214748363 the result is at most
        // 2147483639.
        if (value > (INT_MAX - 9) / 10)
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

// Positions count from 1, the string from 0.
int LeaderNumber(const MarcRecord& record, int position)
{
    return ReadMarcNumber(record.leader.view().mid(position - 1, 5));
}

void SetLeaderNumber(MarcRecord& record, int position, int value)
{
    // Five digits with leading zeros, written from the last (every edit of a record sets two of them).
    int rest = std::clamp(value, 0, 99999);
    for (int i = 4; i >= 0; --i, rest /= 10)
        record.leader.setAt(position - 1 + i, QChar(u'0' + rest % 10));
}

qint64 RecordByteLength(const MarcRecord& record)
{
    return kLeaderSize + kDirEntrySize * qint64(record.count) + 1 + record.data.byteSize();
}

void UpdateLeaderLengths(MarcRecord& record)
{
    // Capped while still 64 bits wide, so that the narrowing to int cannot change the value.
    SetLeaderNumber(record, kLeaderRecordLength, int(qMin<qint64>(RecordByteLength(record), 99999)));
    SetLeaderNumber(record, kLeaderBaseAddress, kLeaderSize + 1 + kDirEntrySize * record.count);
}
