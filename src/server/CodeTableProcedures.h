#pragma once

namespace server {

// The save procedures of the code tables. Base codes: XT_doc_type_code, XT_classifica_code,
// XT_carrier_code, XT_country_code, XT_language_code, XT_money_type and XT_cls_group_code;
// circulation codes: XT_lend_grd, LT_violate_code, XT_circ_type_code, lt_dep_code and
// lt_limit_type. Each takes one row's columns in table order and inserts the row, or updates it
// when its code is stored already: the editors send the rows added or changed since their load, a
// stored row under its stored code. A row without its code (NULL or '') is refused.
void RegisterCodeTableProcedures();

} // namespace server
