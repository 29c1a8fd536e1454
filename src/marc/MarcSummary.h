#pragma once

#include "marc/MarcRecord.h"

#include <QString>
#include <QVariantList>

// The summary columns of the record header tables: short texts taken from the record (title, author,
// publisher, year, ISBN, call number; for authority records heading, see, see also and class number)
// that other clients list without parsing the record. Kept only where the schema has them
// (gMarcSummary).

// The value of one summary item, not cut: 0 the title (from the title fields; for the authority
// types from list-display row 1), every other item from the first value of a list-display row of the
// record's MARC type (1 author, 2 ISBN, 3 publisher, 4 call number, 7 copy-cataloguing call number,
// 8 year, 10 heading, 11 see, 12 see also, 13 class number). Rows the parameters lack give "".
QString GetMarcSummaryItem(const MarcRecord& record, int item);

// Rewrites the summary columns of the record's header row, each value cut to its column's width in
// GBK bytes; an empty value is written as NULL. 0 written or nothing to write; -1 failed, reported.
short UpdateMarcSummary(const MarcRecord& record);
// The same write, for a batch whose failure is reported as a whole: -1 failed, the error record filled
// and nothing reported.
short WriteMarcSummary(const MarcRecord& record);

// The values WriteMarcSummary writes, in the order of the columns, worked out apart from the writing
// (a save does it while its number is on the way); empty when the schema keeps no summary.
QVariantList MarcSummaryValues(const MarcRecord& record);
// The summary columns of a family (kind 0, 1 or 2) in the order of MarcSummaryValues.
QStringList MarcSummaryColumnNames(short kind);
// Writes values worked out by MarcSummaryValues to the header row of the record's number as it is now.
short WriteMarcSummaryValues(const MarcRecord& record, QVariantList values);
// Whether an item of the summary may read the field with the tag (any reference that names it counts).
bool MarcSummaryMayRead(const MarcRecord& record, QStringView tag);
// The statement WriteMarcSummary runs for a family (kind 0, 1 or 2): the error record of a batch that
// failed on it names it, also when the shared server refused it only at the batch's end.
const QString& MarcSummaryStatement(short kind);
