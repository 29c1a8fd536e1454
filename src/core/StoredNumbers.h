#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class QLineEdit;
class ResultShape;

// Numbers on their way from a column to a box and back. Other clients store the whole range of a
// column (a limit of 2147483647, a debt of 9999999999.99, NULL where nothing was set), so a box shows
// a stored number in plain digits, never with an exponent, NULL as an empty box; it holds every value
// its column's type holds; and what the operator types reaches SQL as the digits typed, checked
// against the column, never through a double (which keeps 15 digits and rounds the rest away).
//
// A select hands a numeric value over as the backend reads it: an integer, or a double for a column
// with decimals. A double read from a column of at most 15 digits gives back its digits exactly; a
// wider column is read exactly only when the select casts it to text, which StoredNumberText takes as
// it stands.

// What a number column holds, as its declared type says.
struct NumberColumn
{
    int integerDigits = 0; // digits before the point (10 for INTEGER)
    int decimals = 0; // digits after the point; -1: as many as typed (a floating-point column)
    QString largest; // the largest value in plain digits ("2147483647", "9999999999.99"); empty: none
    QString smallest; // the smallest ("-2147483648", "-9999999999.99"); empty: none

    // The characters a box needs for any value of the column: sign, digits and point.
    int boxLength() const;
};

// The column's range from 0 up: for a box whose value has no sign (a count, a period, an amount).
NumberColumn WithoutSign(NumberColumn column);

// The limits of a declared type: INTEGER (32 bits), SMALLINT, BIGINT, NUMERIC, DECIMAL and NUMBER
// with their precision and scale ("NUMERIC(12,2)", "number(10)"), REAL, DOUBLE and FLOAT; in any
// letter case. Nothing for a type that holds no number.
std::optional<NumberColumn> NumberColumnOfType(const QString& declaredType);

// The number columns of a table as the database declares them, by column name in lower case; read
// from the catalog of the backend that holds the database. 0, or -1 with the error record filled.
short ReadNumberColumns(const QString& table, QHash<QString, NumberColumn>& columns);

// A double in plain digits, without exponent: the shortest digits that read back as the same double
// (100000 is "100000", 0.1 is "0.1"); NaN and the infinities as QString::number writes them.
QString PlainNumberText(double d);

// A stored number as a box shows it: NULL as the empty text; an integer in its digits; a decimal in
// plain digits without exponent, with at least minDecimals decimals (12.5 with 2 gives "12.50"); a
// text (a cast the select made) as it stands.
QString StoredNumberText(const QVariant& stored, int minDecimals = 0);

// The answer of a select read as stored (LIB_DB_SelectAsStored) with every cell as a list shows it:
// NULL as the empty text, numbers in plain digits (StoredNumberText), texts with their blanks.
ResultShape StoredValuesAsTexts(const ResultShape& stored);

// A stored value as an SQL literal that stores it again unchanged: NULL, a number in plain digits, a
// text quoted (QuoteSqlText) with its blanks.
QString StoredValueSql(const QVariant& stored);

// What the operator typed into a number box.
struct TypedNumber
{
    enum State
    {
        Empty, // nothing but blanks
        Number,
        Refused,
    };
    State state = Empty;
    QString digits; // Number: the value in plain digits, without leading zeros, as SQL takes it unquoted
    QString reason; // Refused: why, after the box's label ("不是数字" ...)
};

// Reads the typed text as a number of the column: blanks around it dropped; an optional sign, digits
// and at most one point with places after it ("12." is refused); no more decimals than the column keeps
// and within its limits.
TypedNumber ReadTypedNumber(const QString& typed, const NumberColumn& column);

// The same for a box, its refusal shown in an error box under "“label”" and the focus given to the
// box: false when refused. *digits receives the number, or the empty text for an empty box.
bool TypedNumberStorable(QLineEdit* box, const QString& label, const NumberColumn& column, QString* digits);

// Compares two numbers in plain digits ("-12.5", "7"): <0, 0 or >0.
int ComparePlainNumbers(const QString& a, const QString& b);

// A number in plain digits rounded to that many decimals as a NUMERIC column rounds it: half away from
// zero, in decimal digits (1.005 is 1.01, 2.675 is 2.68, -1.015 is -1.02), never through a double;
// written with exactly that many decimals ("7" with 2 is "7.00").
QString RoundPlainNumber(const QString& number, int decimals);

// The exact sum of numbers in plain digits, each first rounded as a column of that many decimals stores
// it, written with that many decimals: 0.1 + 0.2 is 0.30, as the shared server adds its NUMERIC values.
// Nothing when a number has more than 30 digits before its point.
std::optional<QString> SumPlainNumbers(const QStringList& numbers, int decimals);
