#pragma once

#include "core/ResultShape.h"

#include <QString>

// The wide-character storage mode (gUnicodeMarc): MARC text goes to the database as unistr escapes
// and comes back through the database's dump function in hexadecimal.

// "\XXXX" per UTF-16 code unit, upper-case hexadecimal: 中文 gives \4E2D\6587.
QString ToUnistrEscapes(QStringView text);

// A MARC text (a data chunk, an index term, a summary value) as a SQL argument in the run's storage
// mode: QuoteSqlText in plain mode, unistr('\XXXX...') in wide mode, where an apostrophe travels as
// an escape. An empty text gives '' in either mode.
QString MarcTextArgument(QStringView text);

// The text that a dump value in hexadecimal ("Typ=1 Len=4: 4e,2d,65,87") lists as UTF-16 bytes, high
// byte first; "NULL" and "" give "". A list that is not hexadecimal bytes sets *ok to false.
QString DumpToText(const QString& dumpValue, bool* ok = nullptr);

// LIB_DB_Select that, in wide mode, turns every text cell beginning "Typ=" or equal to "NULL" into
// the text it dumps. A dump that cannot be read fails the select as a database failure would.
short LIB_DB_SelectDump(const QString& sql, ResultShape& result);
