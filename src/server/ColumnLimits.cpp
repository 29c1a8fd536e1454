#include "server/ColumnLimits.h"

#include "platform/text/PlainNumbers.h"

#include <QLocale>

#include <cmath>

namespace server {

double StoredMoney(double number)
{
    if (!std::isfinite(number) || std::fabs(number) >= 1e15) // far past the column: refused, not stored
        return number;
    // A price read from its text is mostly the double of a number of cents already, which the rounding
    // below gives back unchanged.
    if (IsNearestToCents(number))
        return number;
    // The shortest decimal text that reads back as the number: the one the operator or the file gave.
    const QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
    return RoundPlainNumber(text, 2).toDouble();
}

bool NumberFits(db::ProcContext& ctx, double number, NumberLimit limit)
{
    // Compared after the rounding the column makes, as the server compares.
    const double rounded = limit == NumberLimit::Money ? StoredMoney(number) : std::round(number);
    const bool fits = limit == NumberLimit::Money ? std::fabs(rounded) < 1e10
                                                  : rounded >= -2147483648.0 && rounded <= 2147483647.0;
    return fits || ctx.fail(1438, QStringLiteral("value larger than specified precision allowed for this column"));
}

} // namespace server
