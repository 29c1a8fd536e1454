#pragma once

#include "marc/MarcRecord.h"

#include <QString>

#include <utility>
#include <vector>

// The index terms of a record: the values that the index groups of its MARC type name (the index
// parameters), normalised, filtered and cut as index rows store them. Terms are upper case and at
// most gIdxContLen GBK bytes.

// One index row: the group code (two characters), the first four characters of the field reference
// that gave the term, and the term.
struct MarcIndexEntry
{
    QString grp;
    QString field;
    QString term;
    bool operator==(const MarcIndexEntry&) const = default;
};

// Which MARC types pass their stopword groups' terms through the filter: saving filters every type,
// re-indexing only the bibliographic ones (CNMARC and USMARC).
enum class StopwordScope
{
    EveryType,
    BibliographicTypes
};

// The short key of a term: its words cut by the short-index mode of the type (0 CNMARC, 1 USMARC), one
// mode character per word: "A" keeps the word, a digit n its first n characters; a word past the mode
// (the fifth on, or past a shorter mode) keeps its first character. An empty mode gives "".
QString BuildWordKey(const QString& text, int typeIndex);

// Every index entry of the record, in the order of the groups, their references and the values.
std::vector<MarcIndexEntry> DeriveIndexTerms(const MarcRecord& record, StopwordScope scope);
// Whether a reference of the index groups of the record's MARC type may read the field with the tag
// (any reference that names it counts), so that its terms depend on that field.
bool IndexTermsMayRead(const MarcRecord& record, QStringView tag);

// Variant characters folded to one form in wide storage mode, so a term written with either is found:
// each pair replaces every character of its set by the replacement (and the lower-case forms by its
// lower-case form). The program holds no pairs; the writer stores a folded term as a further row.
extern std::vector<std::pair<QString, QString>> gCharVariants; // (replacement, characters)
// The folded term; *changed tells whether folding changed it. Plain mode leaves every term as it is.
QString FoldCharVariants(const QString& term, bool* changed);
