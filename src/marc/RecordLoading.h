#pragma once

#include "marc/MarcRecord.h"

#include <QString>

#include <optional>

// Loading one stored record by its number: the header row gives the attributes, the data rows (by
// data_serial, three chunk columns each, NULL chunks skipped) joined give its ISO 2709 text, read as
// stored in both storage modes. gSql and gResult are overwritten.
//
// None fails to its caller: a record that cannot be loaded comes back empty (count 0). LoadMarc
// reports nothing; LoadAuMarc reports every failure, LoadAsordMarc all but a failed header select.
// A stored text that cannot be parsed also sets gResult to -1; LoadMarc then keeps the number.
MarcRecord LoadMarc(const QString& recno);
MarcRecord LoadAsordMarc(const QString& recno);
MarcRecord LoadAuMarc(const QString& recno);

// The stored text of a record of the family (kind 0, 1, 2) as the loaders join it, without the parse:
// the chunks exactly as stored, nothing when there are none. Nothing at all when the select failed
// (gResult -1, the error record filled).
std::optional<QString> ReadStoredMarcText(short kind, const QString& recno);
