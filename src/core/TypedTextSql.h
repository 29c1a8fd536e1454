#pragma once

#include <QString>

class ResultShape;

// SQL that carries text the operator typed, or keys read back to address their rows.

// The pattern of a LIKE that finds the texts beginning with prefix, taken literally, with its escape
// clause: "'c\_1%' ESCAPE '\'" for "c_1". "%", "_" and the escape character in the prefix match only
// themselves, on every backend alike (one takes "\" as an escape by default, another has none).
QString LikePrefixPattern(const QString& prefix);

// The pattern of a LIKE that finds the texts beginning with prefix typed into a search box, where "%"
// and "_" act as the wildcards they are in a LIKE, with its escape clause: "'c\\d%' ESCAPE '\'" for
// "c\d". The backslash matches only itself, on every backend alike (one takes it as an escape by
// default, another has none).
QString LikePrefixWildcardPattern(const QString& prefix);

// Answer row i of a text column as stored: the select cuts trailing blanks, so a key that must address
// its row exactly is read with its LENGTH() beside it, in lengthCol, and gets them back.
QString StoredText(const ResultShape& rows, int col, int lengthCol, int i);
