#pragma once

#include "marc/MarcRecord.h"

#include <QString>

// Characters a record cannot be stored or written with: U+0000 (the database ends a text at it) and,
// where a record goes to GBK bytes, the characters GBK lacks. The engine refuses such a record and
// says where the character is, instead of cutting or replacing it.

// Where a record holds such a character: place names the field ("字段200") or the part ("头标区",
// "目次区", "数据区"); character is the character as a message shows it. Empty when there is none.
struct MarcCharFault
{
    QString place;
    QString character;
    bool found() const { return !place.isEmpty(); }
};

// The first U+0000 in the leader, the directory's tags or the data part.
MarcCharFault FindNulChar(const MarcRecord& record);
// The first character of the data part that GBK lacks (a record in wide storage can hold one).
MarcCharFault FindCharGbkLacks(const MarcRecord& record);
// The first character GBK lacks in the data part of a record being read: dataText with its directory
// entries, whose starts and lengths count GBK bytes of dataText.
MarcCharFault FindCharGbkLacks(QStringView dataText, const std::vector<MarcDirEntry>& dir);

// "字段200": the field of a tag, as messages name it.
QString MarcFieldPlace(const FixedText<3>& tag);
// The reason given when a character GBK lacks is refused: what and where, and that wide storage keeps it.
QString GbkLacksReason(const MarcCharFault& fault);
