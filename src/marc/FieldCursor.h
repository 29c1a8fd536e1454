#pragma once

#include "marc/MarcRecord.h"

#include <QString>

// Reading a record's fields and subfields by tag, subfield code or field reference. One cursor serves the
// whole program: every reader calls ResetMarcCursor before it starts on a record or a reference, and no
// two readings interleave.
//
// Field references: a tag (the whole field); a tag and a subfield code (that subfield; for a tag up to
// "009" the whole control field); eight characters, a linking tag, "1", an embedded tag and a code
// (that subfield of the field embedded in a CNMARC 4XX linking field). Tags and codes compare
// exactly, letter case included.

extern short gFieldCursor; // the directory index at which the next field search begins
extern short gSubfieldPos; // the 1-based position in a field text at which the next subfield search begins

inline void ResetMarcCursor()
{
    gFieldCursor = 0;
    gSubfieldPos = 1;
}

// The text of directory entry i without its closing 0x1E: a data field's begins with its indicators.
QString MarcFieldText(const MarcRecord& record, int i);
// Whether a tag names a control field (compares as text up to "009"). Inline: every subfield read
// asks it.
inline bool IsControlTag(QStringView tag)
{
    constexpr char16_t last[] = u"009";
    for (qsizetype i = 0; i < 3; ++i) {
        if (i == tag.size())
            return true; // a shorter text compares less
        if (tag[i].unicode() != last[i])
            return tag[i].unicode() < last[i];
    }
    return tag.size() == 3;
}
// Whether a reference has the form of a CNMARC linking reference: eight characters, a tag above 400 and below 500.
bool IsLinkingReference(QStringView ref);

// The next field with the tag at or after the cursor, which moves past it; empty when none is left.
QString NextMarcField(const MarcRecord& record, QStringView tag);
// The same, leaving the cursor on the field found.
QString PeekMarcField(const MarcRecord& record, QStringView tag);
// The next value of subfield code in a field text, from gSubfieldPos on; empty when none.
QString NextSubfield(QStringView fieldText, QStringView code);
// The next value of a four-character reference over all fields with its tag; empty when exhausted.
QString NextSubfieldValue(const MarcRecord& record, QStringView ref);
// The subfield of a field embedded in the next linking field (eight-character reference).
QString GetEmbeddedSubfield(const MarcRecord& record, QStringView ref);
// A field text with its indicators and subfield marks turned into blanks, trimmed.
QString FieldToText(QStringView fieldText);
// The first non-empty value of a comma-separated reference list; empty when none gives one.
QString GetFirstMarcValue(const MarcRecord& record, QString refList);
