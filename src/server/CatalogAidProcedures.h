#pragma once

namespace server {

// The save procedures of the cataloguing aids:
// - insert_press: the fourteen columns of press in table order; inserts the publisher;
// - update01_press: the fourteen new values, then the old code and the old name; changes the row of
//   the old pair and raises an error when no row has it (another workstation changed or deleted it),
//   so a change never passes for saved when nothing was written;
// - INSERT_max_class_serial (document type, scheme, class number, prefix, maximum) inserts a
//   book-number maximum; UPDATE01_max_class_serial (the same keys and prefix, the old maximum, the
//   new maximum) changes the prefix and maximum of the row of the three keys and raises an error when
//   there is none; DELETE01_max_class_serial (the three keys) deletes the row.
void RegisterCatalogAidProcedures();

} // namespace server
