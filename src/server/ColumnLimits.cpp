#include "server/ColumnLimits.h"

#include <cmath>

namespace server {

bool NumberFits(db::ProcContext& ctx, double number, NumberLimit limit)
{
    // Compared after the rounding the column makes, as the server compares.
    const double rounded = limit == NumberLimit::Money ? std::round(number * 100) / 100 : std::round(number);
    const bool fits = limit == NumberLimit::Money ? std::fabs(rounded) < 1e10
                                                  : rounded >= -2147483648.0 && rounded <= 2147483647.0;
    return fits || ctx.fail(1438, QStringLiteral("value larger than specified precision allowed for this column"));
}

} // namespace server
