#pragma once

#include <QString>

// Record numbers: ten digits with leading zeros, as the record's 001 and every table of its family
// hold them. A family's register hands them out in order; past the last ten-digit number there is
// none to give.

constexpr qint64 kLastRecordNumber = 9999999999;

// The number as a record number ("0000100000"); the caller has checked it fits (RecordNumberFits).
QString RecordNumberText(qint64 number);
// Whether the text is written as a record number: ten ASCII digits.
bool IsRecordNumberText(const QString& text);
// Whether the number is a record number: 1 to kLastRecordNumber.
bool RecordNumberFits(qint64 number);
// Raises the refusal of a number past the last record number for the source (RaiseMarcRefusal), for
// the caller to report: nothing is stored under it.
void RaiseRecordNumberRefusal(const QString& source, qint64 number);
