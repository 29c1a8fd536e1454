/*
 * Pads, recognises and range-checks ten-digit record numbers, and words the refusal of one out of
 * range; padding and text check share one digit count.
 */
#include "marc/RecordNumbers.h"

#include "core/ValueFit.h"
#include "marc/MarcErrors.h"

#include <algorithm>

namespace {

constexpr int kRecnoDigits = 10;

} // namespace

QString RecordNumberText(qint64 number)
{
    // The width is a minimum: 42 gives "0000000042", but eleven digits would come out uncut.
    return QStringLiteral("%1").arg(number, kRecnoDigits, 10, QLatin1Char('0'));
}

bool IsRecordNumberText(const QString& text)
{
    // Full-width digits fail the range test; "0000000000" passes, though RecordNumberFits refuses
    // 0.
    return text.size() == kRecnoDigits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool RecordNumberFits(qint64 number)
{
    return number >= 1 && number <= kLastRecordNumber;
}

void RaiseRecordNumberRefusal(const QString& source, qint64 number)
{
    RaiseMarcRefusal(source,
        ValueOutOfRangeText(
            QStringLiteral("记录号"), QString::number(number), RecordNumberText(1), RecordNumberText(kLastRecordNumber))
            + QStringLiteral("：十位的记录号已经用完，记录没有保存。"));
}
