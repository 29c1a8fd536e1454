#pragma once

#include <QString>

// A system operator (code1 holds "6") may use every location and every workstation: each new one is
// granted to all of them in the transaction that stores it.
enum class SystemOperatorGrant
{
    Location, // user_location
    Workstation, // user_comp_lst
};

// Grants the location or workstation (its code or name as stored) to every system operator who lacks
// it: one may still hold a grant of the key, left from an earlier location or workstation. 0, or -1
// with the error record filled.
short GrantToSystemOperators(SystemOperatorGrant kind, const QString& key);
