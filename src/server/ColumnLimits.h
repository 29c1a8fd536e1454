#pragma once

#include "platform/db/Procedures.h"

namespace server {

// The number columns the procedures write, by the range their type holds: INTEGER (32 bits) and money,
// NUMERIC(12,2). The shared server refuses a value past it (ORA-01438); the embedded database would
// store it whole, so a procedure refuses it there too, and the two databases hold alike.
enum class NumberLimit
{
    Integer,
    Money,
};

// Whether the number, rounded as the column rounds it (money to its two decimals, an integer to a whole
// number), is within the column's range; false, with ORA-01438 raised, when it is past it. The value the
// caller stores is its own: a stored number with more decimals than the server keeps stays as it is on
// the embedded database.
bool NumberFits(db::ProcContext& ctx, double number, NumberLimit limit);

} // namespace server
