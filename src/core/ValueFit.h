#pragma once

#include <QDate>
#include <QString>

// Values at the limits of where they are stored. A value that does not fit its field is refused
// before anything is written, in the program's own words, naming the field and the value: never
// stored cut, and never left to the database's own (English) refusal.

// "“field”的值value超出了它能保存的范围（lowest～highest）": the refusal, before what became of the work.
QString ValueOutOfRangeText(const QString& field, const QString& value, const QString& lowest, const QString& highest);

// Days are stored as "yyyy-MM-dd": the last day that form holds.
QDate LastStoredDay();
// The day as stored ("yyyy-MM-dd"); "" for a day the form does not hold (invalid, before year 1 or
// after LastStoredDay()).
QString StoredDayText(const QDate& day);
// The refusal of a computed day past LastStoredDay() for the field.
QString DayOutOfRangeText(const QString& field, const QDate& day);
