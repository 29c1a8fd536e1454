#pragma once

#include <QString>
#include <QVariant>

namespace server {

// dump(text, 16) as the server writes it for a national-character value: "Typ=1 Len=n: hh,..."
// over the text's UTF-16 bytes, high byte first; "NULL" for NULL or an empty text.
QString DumpValue(const QVariant& value, int format);

// Makes the functions the program's SQL calls (nvl, to_number, chr, unistr, dump) known to every
// embedded database connection; PostgreSQL gets them from functions.pg.sql.
void InstallSqliteFunctions();

} // namespace server
