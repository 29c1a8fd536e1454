#pragma once

namespace server {

// The procedures the MARC import writes a record's holdings through, inside the record's transaction.
// An empty argument ('') is NULL, as the server has always taken it; a number argument is read as a
// number and fails with "invalid number" when it is none.
// - insert_call_no_lst (11 arguments: call number, class id, loan grade, circulation type, record
//   number, the six counters): one call_no_lst row; a call number that stands under its scheme
//   already fails under PK_CALL_NO_LST.
// - insert_indi_acct (21 arguments, in the order of the import's copy fields): one copy; a property
//   number that stands already fails under PK_INDI_ACCT, a bar code under INDI_BARCODE_IDX.
// - insert_item (22 arguments, the columns of item in order): one circulation item.
void RegisterHoldingsProcedures();

} // namespace server
