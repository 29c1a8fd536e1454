#pragma once

#include "core/CodeAndName.h"

#include <QList>
#include <QString>

// The lists of locations the location windows offer, read as stored: a code addresses its location
// exactly.

using NamedLocation = CodeAndName;

// Every location, in the order of the codes, so that both databases give one order. 0, or -1 with the
// error record filled.
short LoadLocationNames(QList<NamedLocation>& locations);

// The circulation locations, in the circulation order (a listed code without a location is passed
// over). 0, or -1 with the error record filled.
short LoadCirculationLocations(QList<NamedLocation>& locations);
