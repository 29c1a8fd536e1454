#pragma once

#include <QString>

// A number in plain digits ("-012.50", "7", ".5"), split: its sign, the digits before the point without
// leading zeros, and those after it without trailing zeros ("-0" and "0.0" are zero, without a sign).
struct PlainNumberParts
{
    bool negative = false;
    QString whole;
    QString fraction;
};
PlainNumberParts SplitPlainNumber(const QString& number);

// A number in plain digits rounded to that many decimals as a NUMERIC column rounds it: half away from
// zero, in decimal digits (1.005 is 1.01, 2.675 is 2.68, -1.015 is -1.02), never through a double;
// written with exactly that many decimals ("7" with 2 is "7.00").
QString RoundPlainNumber(const QString& number, int decimals);

// Whether a double other than zero is the one nearest to a decimal of at most two places smaller than
// 10^13 (a price read from its text, say). Such a double's shortest text and its text of fifteen significant digits
// are that decimal, with no third place: a number read back from either, or rounded to two places as
// a money column rounds, is the double itself, and no text need be made to know it.
bool IsNearestToCents(double number);
