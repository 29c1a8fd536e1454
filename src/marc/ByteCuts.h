#pragma once

#include <QString>
#include <QStringView>

// Cuts of a text by GBK byte counts, a double-byte character counting 2. Positions count from 1.

// How many leading characters to take so that a text fits in limit bytes without splitting a
// double-byte character, less the blanks that would end the cut part (they begin the next part).
// The text's length + 1 when the whole text fits with bytes to spare (an empty text gives 1).
int FitCharsToBytes(QStringView text, int limit);

// The characters of text that occupy bytes start to start + length - 1; a negative length reads to
// the end. A character that only partly lies in the range is left out.
QString MidByBytes(QStringView text, qint64 start, qint64 length);
