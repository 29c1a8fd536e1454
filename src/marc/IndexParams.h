#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

// The index parameters, read from marc_idx_para, title_field and stopword: which subfields feed which
// index group, which groups pass the stopword filter, which get a short key and how it is cut, which
// subfields give the list-display values behind the summary columns, and how the title summary is
// assembled. Loaded at start-up and again by the index rebuild and batch field tools; index writing,
// term derivation and the summaries read only these shapes.

// MARC type indexes, the columns of the per-type tables.
constexpr int kMarcTypeCount = 4; // 0 CNMARC, 1 USMARC, 2 CNMARC authority, 3 USMARC authority

// One group of one MARC type.
struct MarcIndexGroup
{
    QString grp; // two characters (a longer code cut, a shorter one padded); empty in an empty row
    QString fields; // comma-separated field references
    QString name;
    short stopword_flag = 0; // 1: the group's terms pass the stopword filter
};

// A table of groups indexed [row][MARC type index].
using MarcGroupTable = QVector<std::array<MarcIndexGroup, kMarcTypeCount>>;

extern MarcGroupTable gIdxParams; // use type 0: index groups, rows in group-code order per type
extern MarcGroupTable gListParams; // use type 1: list-display groups, likewise
extern short gIdxParamRows; // the most rows any type has; both tables hold rows 0 to it
extern QStringList gTitleFieldsCn; // title_field references of CNMARC, in serial order
extern QStringList gTitleFieldsUs; // and of USMARC
extern std::array<QString, 2> gShortIdxModes; // [0] CNMARC short-index mode, [1] USMARC
extern QString gShortIdxGroups; // the CNMARC short-index group codes, each followed by ","
extern std::array<QString, 4> gStopwords; // word list, string list, two character sets

// Reads all three tables into the shapes above. 0 loaded; -1 when a select failed (the error record
// holds why) or the stopword table has fewer than three rows (logged).
short LoadMarcIndexParams();

// Whether terms of the group with this code pass the stopword filter: the CNMARC row of the code
// decides for every MARC type; a code that matches no group gives false.
bool IsStopwordGroup(const QString& code);
