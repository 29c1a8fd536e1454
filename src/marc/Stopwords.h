#pragma once

#include <QString>

// The stopword filter of the index groups that use it, over gStopwords (the index parameters): the
// characters of the two character sets are deleted, words of the word list dropped and the strings
// of the string list removed. Comparisons are exact; only upper-case entries of the word list can
// match, since each word is compared in upper case.
QString ApplyStopwords(const QString& text);
