#pragma once

namespace server {

// The save procedures of the cataloguing aids:
// - insert_press: the fourteen columns of press in table order; inserts the publisher;
// - update01_press: the fourteen new values, then the old code and the old name; changes the row of
//   the old pair and raises an error when no row has it (another workstation changed or deleted it),
//   so a change never passes for saved when nothing was written.
void RegisterCatalogAidProcedures();

} // namespace server
