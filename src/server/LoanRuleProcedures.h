#pragma once

namespace server {

// The save procedures of the loan rules and their combinations:
// - LT_circ_rule: the 33 values of a rule in circ_rule's column order (rule_no to rule_flag), then
//   the operator for resp_wkr. Leaves exactly one row of that rule_no holding the values: a stored
//   rule takes them, another is inserted. reg_day is the server's date of the insert, upt_day that
//   of every write.
// - LT_rule_comp: the seven texts of one combination row (no, rule_no, the four code lists,
//   remark), inserted as they come; no arrives as "001" and is stored as its number.
void RegisterLoanRuleProcedures();

} // namespace server
