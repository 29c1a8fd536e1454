#pragma once

#include <QString>
#include <QStringView>

#include <utility>

// Small text routines shared by the whole program. Positions count from 1; searches are exact;
// a blank is the space character only; a double-byte character is one that takes two bytes in GBK.

// The text without leading and trailing blanks (the space character only).
QString TrimBlanks(const QString& text);
// Where the text less its leading and trailing blanks lies: [first, last), empty for blanks alone.
std::pair<qsizetype, qsizetype> BlankTrimmedRange(QStringView text);
// Calls take(word) for every word of the text in order; words are separated by runs of blanks.
template <typename Take> void ForEachWord(QStringView text, Take take)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j] != u' ')
            ++j;
        take(text.mid(i, j - i));
        i = j;
    }
}

// Trims, collapses runs of blanks to one, and drops a blank next to a double-byte character.
QString NormalizeSpaces(const QString& text);

// Replaces every occurrence of find at or after position start (0 or 1: from the start) and
// leaves start just behind the last replacement, or 0 when no further occurrence was found.
// Inserted text is never searched again.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement, int& start);

// The part before the first separator; text keeps what follows it (or becomes empty).
QString PopToken(QString& text, const QString& separator);
// The first blank-delimited word of text (which is trimmed first); text keeps what follows.
QString PopWord(QString& text);

// Keys a numeric field lets through: backspace, carriage return, "." and the digits.
bool IsNumericKey(int keyCode);
bool IsDoubleByteChar(const QString& ch);

// The number the text begins with ("12.5kg" 12.5, "1.2.3" 1.2, "abc" 0).
double LeadingNumber(const QString& text);
// The first run of digits and "." in the text, rounded to two decimals ("共12.346元" 12.35).
double ExtractNumber(const QString& text);

// A date text in the given format ("yyyy-mm-dd"): "2009/9/16" 2009-09-16, "98" 1998-01-01,
// "民国98年" 2009-01-01. A text it cannot read comes back unchanged.
QString NormalizeDateText(const QString& dateText, const QString& format);
