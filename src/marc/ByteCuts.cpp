/*
 * Converts GBK byte limits and ranges into UTF-16 code unit positions, at which the text is then
 * cut between characters.
 */
#include "marc/ByteCuts.h"

#include "platform/text/Gbk.h"

int FitCharsToBytes(QStringView text, int limit)
{
    qint64 sum = 0;
    qsizetype taken = -1; // code units taken
    for (qsizetype i = 0; i < text.size();) {
        // A run of ASCII goes at once, the limit falling inside it or after it.
        if (const qsizetype run = gbk::asciiRun(text, i); run > 0) {
            // With limit 5 and two ASCII letters, one double-byte character and two more letters,
            // room is 1 at the last run, so taken becomes 3 + 1 = 4. A negative limit takes
            // nothing.
            const qint64 room = limit - sum;
            if (run >= room) {
                taken = i + qMax<qint64>(room, 0);
                break;
            }
            sum += run;
            i += run;
            continue;
        }
        const gbk::CharSize c = gbk::charSizeAt(text, i);
        sum += c.bytes;
        if (sum == limit) {
            taken = i + c.units;
            break;
        }
        if (sum > limit) {
            taken = i;
            break;
        }
        i += c.units;
    }
    // Reached only below the limit: "abc" gives 4 for limit 4, but 3 for limit 3.
    if (taken < 0)
        return int(text.size() + 1);
    while (taken > 0 && text[taken - 1] == u' ')
        --taken;
    return int(taken);
}

QString MidByBytes(QStringView text, qint64 start, qint64 length)
{
    if (text.isEmpty())
        return QString();
    const gbk::CharIndex index(text);
    // Zero-based, end excluded: start 3, length 2 becomes [2, 4).
    const qint64 from = qMax<qint64>(start, 1) - 1;
    const qint64 to = length < 0 ? index.byteSize() : from + length;
    const auto [first, last] = index.unitRange(from, to);
    return text.mid(first, last - first).toString();
}
