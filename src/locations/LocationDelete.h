#pragma once

#include "core/GuardedWrite.h"

#include <QString>

// The delete of a holding location, without widgets: what keeps a location from going, and what goes
// with it in the same transaction.
//
// A location that still holds circulation items, copies or loans stays: they would be left on a code
// no location has. So does one that is the only location of a rule combination, which a list without
// it could no longer name. Otherwise its grants, workstations, business orders, opening times and
// closing periods are deleted with it, its code is taken out of the other locations' lending, return
// and fine lists and out of the rule combinations' location lists, and a campus that picked up its
// loans there picks them up nowhere.

// What holds on to a location.
struct LocationHolders
{
    qint64 items = 0; // item.location
    qint64 copies = 0; // indi_acct.location or dis_location
    qint64 loans = 0; // lend_lst.lend_location
    qint64 onlyLocationOfRules = 0; // rule_comp rows whose location list is this code alone

    bool any() const { return items > 0 || copies > 0 || loans > 0 || onlyLocationOfRules > 0; }
};

// The refusal, counting what holds on: "馆藏地“总馆书库”还有3条流通馆藏、1笔借阅，不能删除。".
QString LocationHoldersMessage(const QString& name, const LocationHolders& holders);

// Deletes the location the window showed (its row as shown, by its code as stored), under the lock of
// location_lst and, after it, of the tables read for what holds on. Refused when the row is gone or
// changed since it was shown (*reload set: the window reads its rows again), or when something holds
// on to it (said so, counted).
GuardedWrite DeleteHoldingLocation(const LoadedRow& shown, const QString& code, const QString& name, bool* reload);
