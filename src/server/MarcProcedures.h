#pragma once

namespace server {

// The stored procedures that store MARC records of the three families (bibliographic, copy-cataloguing,
// authority): the header insert and update, the delete before an update, one data row, one index row,
// and the number registers, which hand out a family's next record number in their :MARCNO argument;
// and insert_marc_idx_para, one row of the index definitions.
void RegisterMarcProcedures();

} // namespace server
