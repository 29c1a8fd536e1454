#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>
#include <QVariant>

class QLineEdit;

// Rows a window lists exactly as stored, so that what it shows, what it addresses and what a Modify
// or a Delete compares under its lock all come from one reading.

// LIB_DB_SelectAsStored (status in gResult); a failure is reported.
short SelectAsStoredOrReport(const QString& sql, ResultShape& result);

// The answer as LIB_DB_Select would have given it, for a list to show: texts without their trailing
// blanks, NULL as an empty text.
ResultShape AsSelected(const ResultShape& stored);

// Answer row i of an answer read as stored, as the LoadedRow that LoadRowAsStored(table, columns,
// condition) would give when the select named the same columns in the same order.
LoadedRow LoadedRowOf(
    const QString& table, const QString& columns, const QString& condition, const ResultShape& stored, int i);

// A stored value as a SQL literal that gives it back exactly: NULL, a number in all its digits, a text
// quoted with its blanks.
QString StoredValueLiteral(const QVariant& value);
// "column = literal", or "column IS NULL" for NULL: a condition that a stored value meets exactly.
QString StoredValueCondition(const QString& column, const QVariant& value);

// Puts a stored text into its box whole: a box takes as many characters as its column holds when
// typed into, but a value another client stored may be longer, and a box that cut it would show
// something other than is stored.
void ShowStoredText(QLineEdit* box, const QString& text);
