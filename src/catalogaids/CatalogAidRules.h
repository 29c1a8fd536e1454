#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The rules of the publisher register and the pinyin word list that need no window.

// The quick search's walk: the first row from `firstRow` to `lastRow` whose cell begins with the
// text, compared exactly (case, width and blanks count; the text is not trimmed); 0 when none does.
int FindRowStartingWith(const std::function<QString(int row)>& cell, int firstRow, int lastRow, const QString& text);

// The calls of the publisher procedures, as LIB_DB_CallProc takes them: every value quoted as
// typed. values are the fourteen columns of press in table order.
QString InsertPressCall(const QStringList& values);
QString UpdatePressCall(const QStringList& values, const QString& oldCode, const QString& oldName);

// The phrases that begin with the text, shortest first; every character of the text matches only
// itself ("%" and "_" included).
QString WordSearchSql(const QString& text);
// The serial number a new phrase is offered: the largest stored number plus one ("1" for an empty
// list, whose largest number reads as empty or 0).
QString NextWordSerial(const QVariant& largestStored);
// The number after the one shown (a text that is no number counts as 0).
QString WordSerialAfter(const QString& serial);

// The code a new sub-class of the new-book template gets: the highest of the stored codes that are
// plain decimal numbers, plus one, written with at least two digits ("01" when none is a number).
QString NextSubClassCode(const QStringList& storedCodes);
