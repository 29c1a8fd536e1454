#pragma once

namespace server {

// The procedures of the library calendar and of the extension of loans over a closing period:
// - XT_open_time (location, week, morning open, morning close, afternoon open, afternoon close,
//   evening open, evening close): stores the opening times of a location on a weekday, inserting the
//   row or rewriting the stored one.
// - XT_close_day (location, begin day, end day, extension days, remark): stores a closing period,
//   rewriting the period of the same location and begin day when one is stored, so a period saved
//   again never fails on the key nor stands twice. The extension days must be a whole number.
// - LT_batch_lend_lst2 (begin day, end day, new due day, location, a fifth argument accepted and
//   ignored): gives every loan of the location whose due day lies from the begin to the end day,
//   both included, the new due day. Days are 'YYYY-MM-DD' texts, compared as texts.
void RegisterCalendarProcedures();

} // namespace server
