#pragma once

#include "core/ResultShape.h"

#include <QString>

class QLabel;

// Every location with its name (location_lst: location, location_name), each exactly as stored, so that
// a code addresses its location exactly; in the order of the codes, so that both databases give one
// order. The one reading of the locations that the location windows and the operators' windows offer.
// 0, or -1 with the error record filled; a failed reading leaves the rows as they were.
short LoadEveryLocation(ResultShape& locations);

// The circulation locations with their names (location, location_name), each exactly as stored, in the
// circulation order (location_sort, business 3); a listed code without a location is passed over. The
// one reading of them that the opening-times window and the rule-combination dialog offer. 0, or -1
// with the error record filled; a failed reading leaves the rows as they were.
short LoadCirculationOrderLocations(ResultShape& locations);

// What a window shows beside a list of circulation locations that is empty because no location is in
// the circulation order yet: such a list (the rule combinations' locations, the opening times, the
// closing days) stays empty until a location is put on the circulation page of the business order, and
// nothing else on the screen would say why.
QString NoCirculationLocationsNote();
// A label holding that note ("lblNoCirculationLocations"), hidden; the window shows it while its list of
// circulation locations is empty.
QLabel* NewNoCirculationLocationsLabel();
