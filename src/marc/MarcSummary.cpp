/*
 * Derives short texts from a record's fields and writes them to the header row of its family. One
 * column table per family drives the statement, the values and the names alike, so placeholders
 * and arguments agree in number and order. Each column's item code leads to the title fields or to
 * a list-display row, whose references are read from the record; the value is then cut and bound
 * as an argument. While gMarcSummary is off, no values are made and nothing is written.
 */
#include "marc/MarcSummary.h"

#include "core/LibDb.h"
#include "marc/ByteCuts.h"
#include "marc/FieldCursor.h"
#include "marc/IndexParams.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/WideStorage.h"

#include <QStringList>

namespace {

struct SummaryColumn
{
    const char* name;
    int width; // GBK bytes
    // The code GetMarcSummaryItem and itemReferences take; 0 is the title.
    int item;
};

// The columns of each family, in the order they are written.
const std::vector<SummaryColumn>& columnsOf(short kind)
{
    static const std::vector<SummaryColumn> bibliographic { { "m_call_no", 40, 4 }, { "m_title", 100, 0 },
        { "m_author", 100, 1 }, { "m_publisher", 100, 3 }, { "m_pub_year", 20, 8 }, { "m_isbn", 40, 2 } };
    // Differs from the bibliographic list only in the call number: item 7 instead of 4.
    static const std::vector<SummaryColumn> copyCataloguing { { "m_call_no", 40, 7 }, { "m_title", 100, 0 },
        { "m_author", 100, 1 }, { "m_publisher", 100, 3 }, { "m_pub_year", 20, 8 }, { "m_isbn", 40, 2 } };
    static const std::vector<SummaryColumn> authority { { "m_classno", 40, 13 }, { "m_heading", 80, 10 },
        { "m_see", 40, 11 }, { "m_seealso", 40, 12 } };
    return kind == 1 ? copyCataloguing : kind == 2 ? authority : bibliographic;
}

// The list-display row of each item, -1 for an item that has none.
int listRowOf(int item)
{
    // Items 1 and 11 share row 2, and items 2 and 13 share row 4; the MARC type index picks the
    // references within the row. Item 0 has no case because both callers give it row 1 themselves.
    switch (item) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 7;
    case 7:
        return 6;
    case 8:
        return 10;
    case 10:
        return 1;
    case 11:
        return 2;
    case 12:
        return 3;
    case 13:
        return 4;
    default:
        return -1;
    }
}

QString listValue(const MarcRecord& record, int row, int typeIndex)
{
    if (row < 0 || row >= gListParams.size())
        return QString();
    return GetFirstMarcValue(record, gListParams[row][typeIndex].fields);
}

// Every value of the title fields in order, each after its separator, less the first separator.
QString titleOf(const MarcRecord& record, const QStringList& refs, bool cnmarc)
{
    QString title;
    bool partNumberSeen = false;
    for (const QString& ref : refs) {
        // The cursor is shared state that NextSubfieldValue moves on, so each reference has to
        // start its search afresh.
        ResetMarcCursor();
        for (QString v = NextSubfieldValue(record, ref); !v.isEmpty(); v = NextSubfieldValue(record, ref)) {
            QChar separator = u' ';
            if (cnmarc) {
                // With references 200a, 200h, 200i and values A, 1, B the title grows to ".A.1,B"
                // and ends as "A.1,B"; without a 200h before it, B would follow a full stop. The
                // flag outlives the inner loop because 200h and 200i are separate references.
                separator = ref == QLatin1String("200i") && partNumberSeen ? u','
                    : ref == QLatin1String("200e")                         ? u':'
                                                                           : u'.';
                partNumberSeen = partNumberSeen || ref == QLatin1String("200h");
            }
            title += separator + v;
        }
    }
    return title.mid(1);
}

// The summary update of the family, its values bound: the columns in order, then the record number.
const QString& summaryUpdate(const MarcFamily& family)
{
    static const auto make = [](short kind) {
        const MarcFamily& f = GetMarcFamily(kind);
        QStringList assignments;
        for (const SummaryColumn& c : columnsOf(kind))
            assignments << QLatin1String(c.name) + QStringLiteral("=?");
        return QStringLiteral("UPDATE ") + f.headerTable + QStringLiteral(" set ") + assignments.join(u',')
            + QStringLiteral(" WHERE ") + f.recNoColumn + QStringLiteral("=?");
    };
    // Built once, on the first call, so the returned reference stays valid; family.kind indexes
    // the array and must be 0, 1 or 2.
    static const QString statements[] = { make(0), make(1), make(2) };
    return statements[family.kind];
}

// A value as the column gets it: NULL when there is none; a value cut to nothing stays an empty text.
QVariant valueArgument(const QString& value, int width)
{
    if (value.isEmpty())
        return QVariant();
    const QString cut = value.left(FitCharsToBytes(value, width));
    // The literal is empty but not null, which keeps it apart from the NULL returned above.
    return cut.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(cut);
}

// The references an item reads for a MARC type: the title fields, or a list-display row's list.
QString itemReferences(int item, int typeIndex)
{
    // Makes the same choice of source as GetMarcSummaryItem. The two must change together, or
    // MarcSummaryMayRead would miss a field that the summary does read.
    if (item == 0 && typeIndex == 0)
        return gTitleFieldsCn.join(u',');
    if (item == 0 && typeIndex == 1)
        return gTitleFieldsUs.join(u',');
    const int row = item == 0 ? 1 : listRowOf(item);
    return row < 0 || row >= gListParams.size() ? QString() : gListParams[row][typeIndex].fields;
}

} // namespace

QString GetMarcSummaryItem(const MarcRecord& record, int item)
{
    const int t = GetMarcTypeIndex(record);
    if (item == 0 && t == 0)
        return titleOf(record, gTitleFieldsCn, true);
    if (item == 0 && t == 1)
        return titleOf(record, gTitleFieldsUs, false);
    // A title comes here only for type indexes 2 and 3, the authority forms.
    return listValue(record, item == 0 ? 1 : listRowOf(item), t);
}

short UpdateMarcSummary(const MarcRecord& record)
{
    if (WriteMarcSummary(record) < 0) {
        ReportMarcError();
        return -1;
    }
    return 0;
}

const QString& MarcSummaryStatement(short kind)
{
    return summaryUpdate(GetMarcFamily(kind));
}

bool MarcSummaryMayRead(const MarcRecord& record, QStringView tag)
{
    if (!gMarcSummary)
        return false;
    const int t = GetMarcTypeIndex(record);
    for (const SummaryColumn& c : columnsOf(GetMarcFamily(record.kind).kind)) {
        // A plain substring search over the joined references: tag "200" is found in "200a,200e".
        // A chance match only answers true needlessly.
        if (itemReferences(c.item, t).contains(tag))
            return true;
    }
    return false;
}

QStringList MarcSummaryColumnNames(short kind)
{
    QStringList names;
    for (const SummaryColumn& c : columnsOf(GetMarcFamily(kind).kind))
        names << QLatin1String(c.name);
    return names;
}

QVariantList MarcSummaryValues(const MarcRecord& record)
{
    QVariantList values;
    if (!gMarcSummary)
        return values;
    for (const SummaryColumn& c : columnsOf(GetMarcFamily(record.kind).kind))
        values << valueArgument(GetMarcSummaryItem(record, c.item), c.width);
    return values;
}

short WriteMarcSummary(const MarcRecord& record)
{
    return WriteMarcSummaryValues(record, MarcSummaryValues(record));
}

short WriteMarcSummaryValues(const MarcRecord& record, QVariantList values)
{
    if (!gMarcSummary)
        return 0;
    // The number goes last, to match the WHERE placeholder after the column assignments. values is
    // a copy, so the caller's list stays without it.
    values << record.recno;
    gResult = LIB_DB_ExecuteArgs(summaryUpdate(GetMarcFamily(record.kind)), values);
    return gResult;
}
