#pragma once

#include "marc/MarcRecord.h"

#include <QString>

// Loading one stored record by its number: the header row gives the attributes, the data rows (by
// data_serial, three chunk columns each, NULL chunks skipped) joined give its ISO 2709 text. In wide
// mode the chunks are read through the database's dump function. gSql and gResult are overwritten.
//
// None fails to its caller: a record that cannot be loaded comes back empty (count 0). LoadMarc
// reports nothing; LoadAuMarc reports every failure, LoadAsordMarc all but a failed header select.
// A stored text that cannot be parsed also sets gResult to -1; LoadMarc then keeps the number.
MarcRecord LoadMarc(const QString& recno);
MarcRecord LoadAsordMarc(const QString& recno);
MarcRecord LoadAuMarc(const QString& recno);
