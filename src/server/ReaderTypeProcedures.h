#pragma once

namespace server {

// The save procedures of the reader types. Both take the reader type's values in the order code,
// name, forced reservations allowed, suggestions allowed, the third attribute, check the card's
// validity, most loans, most debt, most reservations, days a reservation is kept, in use, remark;
// the four limits arrive as text and must be numbers ('' for none).
// - insert_reader_type: those twelve, the date of entry, the date of change and the operator;
//   inserts the reader type and refuses a code that is stored already (unique key);
// - XT_reader_type: those twelve and the operator; changes the reader type of the code, leaving its
//   third attribute and date of entry as stored and stamping the server's date as the date of
//   change. It raises an error when no row has the code (deleted meanwhile), so a change never
//   passes for saved when nothing was written.
void RegisterReaderTypeProcedures();

} // namespace server
