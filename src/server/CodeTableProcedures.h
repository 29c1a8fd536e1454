#pragma once

namespace server {

// The save procedures of the base code tables: XT_doc_type_code, XT_classifica_code,
// XT_carrier_code, XT_country_code, XT_language_code, XT_money_type and XT_cls_group_code. Each
// takes one row's columns in table order and inserts the row, or updates it when its code is
// stored already: the editors send every row of a table at every save.
void RegisterCodeTableProcedures();

} // namespace server
