#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The rules of the publisher register and the pinyin word list that need no window.

// The quick search's walk: the first row from `firstRow` to `lastRow` whose cell begins with the
// text, compared exactly (case, width and blanks count; the text is not trimmed); 0 when none does.
int FindRowStartingWith(const std::function<QString(int row)>& cell, int firstRow, int lastRow, const QString& text);

// The call of the procedure that adds a publisher, as LIB_DB_CallProc takes it: every value quoted
// as typed. values are the fourteen columns of press in table order.
QString InsertPressCall(const QStringList& values);

// The phrases that begin with the text, shortest first; "%" and "_" in the text act as wildcards, the
// backslash matches itself.
QString WordSearchSql(const QString& text);
// The select of the largest serial number stored, as its digits without leading zeros (an empty text
// for 0); serials that are no whole number take no part. Serials are compared as numbers of any length.
QString LargestWordSerialSql();
// The serial number a new phrase is offered: the largest stored number plus one, worked out on its
// digits ("1" for an empty list).
QString NextWordSerial(const QString& largestDigits);
// The number after the one shown: its leading digits plus one (a text without digits counts as 0).
QString WordSerialAfter(const QString& serial);
// The decimal number one more than the digits (leading zeros dropped; "" counts as 0), of any length.
QString DecimalPlusOne(const QString& digits);

// The code a new sub-class of the new-book template gets: the highest of the stored codes that are
// plain decimal numbers, plus one, written with at least two digits ("01" when none is a number).
QString NextSubClassCode(const QStringList& storedCodes);
