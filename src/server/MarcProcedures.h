#pragma once

#include <QString>
#include <QStringList>

namespace server {

// The stored procedures that store MARC records of the three families (bibliographic, copy-cataloguing,
// authority): the header insert and update, the delete before an update, one data row, one index row,
// and the number registers, which hand out a family's next record number in their :MARCNO argument;
// and insert_marc_idx_para, one row of the index definitions.
void RegisterMarcProcedures();

// The statements of the header procedures of a family's header table (marc, asord_marc, au_marc), with
// further columns of the table written in the same row. The insert takes the procedure's arguments and
// then a value for each further column; the update sets every column the procedure's update sets and
// then the further ones, and takes the record number last. Empty for a table that has no header
// procedures.
QString MarcHeaderInsert(const QString& table, const QStringList& more);
QString MarcHeaderUpdate(const QString& table, const QStringList& more);

} // namespace server
