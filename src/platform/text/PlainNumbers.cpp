#include "platform/text/PlainNumbers.h"

#include <algorithm>
#include <cmath>

PlainNumberParts SplitPlainNumber(const QString& number)
{
    PlainNumberParts parts;
    QString text = number;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        parts.negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    const qsizetype point = text.indexOf(u'.');
    parts.whole = point < 0 ? text : text.left(point);
    parts.fraction = point < 0 ? QString() : text.mid(point + 1);
    while (parts.whole.startsWith(u'0'))
        parts.whole.remove(0, 1);
    while (parts.fraction.endsWith(u'0'))
        parts.fraction.chop(1);
    if (parts.whole.isEmpty() && parts.fraction.isEmpty())
        parts.negative = false; // -0 is 0
    return parts;
}

QString RoundPlainNumber(const QString& number, int decimals)
{
    const PlainNumberParts parts = SplitPlainNumber(number);
    const QString fraction = parts.fraction.leftJustified(decimals + 1, u'0');
    QString kept = parts.whole + fraction.left(decimals);
    if (fraction[decimals] >= u'5') {
        qsizetype i = kept.size() - 1;
        for (; i >= 0 && kept[i] == u'9'; --i)
            kept[i] = u'0';
        if (i >= 0)
            kept[i] = QChar(kept[i].unicode() + 1);
        else
            kept.prepend(u'1');
    }
    kept = kept.rightJustified(decimals + 1, u'0');
    QString whole = kept.left(kept.size() - decimals);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    const QString rounded = decimals > 0 ? whole + u'.' + kept.right(decimals) : whole;
    // No pattern here: a price is rounded for every copy an import reads, and compiling one each time
    // cost the import a tenth of its time.
    const bool zero = std::none_of(rounded.begin(), rounded.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return parts.negative && !zero ? u'-' + rounded : rounded;
}

bool IsNearestToCents(double number)
{
    // Zero is left to the texts: they drop the sign of a negative zero.
    if (number == 0 || !std::isfinite(number) || std::fabs(number) >= 1e13)
        return false;
    // The division of two doubles that hold whole numbers exactly is the double nearest to their
    // quotient: equal to number only when number is the double nearest to cents / 100.
    const double cents = std::round(number * 100);
    return cents / 100 == number;
}
