#pragma once

#include "platform/grid/GridTypes.h"

#include <QValidator>

// Whether an operator's text may stand in a cell of this column (an empty text always may).
bool AcceptsCellText(const GridColumn& column, const QString& text);

// How the column's rule judges an operator's text: Acceptable as AcceptsCellText says, Intermediate for
// a number or time cell's text on its way to one (a part emptied or cut short while it is typed over),
// Invalid for what can never become one. An Intermediate text stands in the cell until it is saved,
// and the save refuses it.
QValidator::State CellTextState(const GridColumn& column, const QString& text);
// The word to the operator about a cell left with such a text.
QString HalfTypedCellWord(const GridColumn& column, const QString& text);

// What a number cell shows: a number with the column's decimals ("7.1" as 7.10 in a column of two);
// a number on its way ("12.", "-") and a text that is no number as they stand. The cell keeps its text;
// only the display is formatted.
QString NumberCellDisplay(const GridColumn& column, const QString& text);

// "HH:MM" on a 24-hour clock; a text still being typed, or typed over in any part, is Intermediate.
class TimeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A decimal number with the column's decimals and range; typing towards a valid number is
// Intermediate, anything that can never become one is Invalid.
class NumberValidator : public QValidator
{
public:
    NumberValidator(int decimals, double minimum, double maximum, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    int m_decimals;
    double m_minimum;
    double m_maximum;
};
