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
// number), is within the column's range; false, with ORA-01438 raised, when it is past it.
bool NumberFits(db::ProcContext& ctx, double number, NumberLimit limit);

// An amount of money as a NUMERIC(12,2) column keeps it: rounded to two decimal places, half away from
// zero, on the number as written in decimal (2.675 is 2.68, -0.005 is -0.01), as the server rounds the
// text of a number it is given. Every procedure that writes money stores this value, on both databases:
// the embedded database would keep every decimal, and one amount would then be two on the two backends.
double StoredMoney(double number);

} // namespace server
