#pragma once

namespace server {

// The save procedures of the operators and their workstations:
// - XT_loca_comp_lst: location code, computer name, IP address and, optionally, "1" for a new
//   workstation. Leaves exactly one registry row for the computer name holding the given location
//   and IP address: the row of a stored name takes them, an unknown name is inserted. A new
//   workstation is only ever inserted, so a name that another workstation registered meanwhile fails
//   on the registry's key instead of overwriting that workstation's location and address.
// - XT_lib_worker: the operator record's sixteen values in the order of lib_worker's first columns
//   and a fixed tag that is not stored. Updates the operator of that wkr_no or inserts it; a NULL
//   password keeps the stored one on update.
// - XT_user_comp_lst (comp_name, wkr_no) and XT_user_location (location, wkr_no): add one grant row
//   of the operator; a grant the operator holds already stays one row.
void RegisterOperatorProcedures();

} // namespace server
