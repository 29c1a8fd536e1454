#pragma once

namespace server {

// The save procedures of the operators and their workstations:
// - XT_loca_comp_lst: location code, computer name, IP address and, optionally, "1" for a new
//   workstation. Leaves exactly one registry row for the computer name holding the given location
//   and IP address: the row of a stored name takes them, an unknown name is inserted. A new
//   workstation is only ever inserted, so a name that another workstation registered meanwhile fails
//   on the registry's key instead of overwriting that workstation's location and address.
void RegisterOperatorProcedures();

} // namespace server
