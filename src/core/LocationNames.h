#pragma once

#include "core/ResultShape.h"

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
