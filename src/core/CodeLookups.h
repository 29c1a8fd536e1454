#pragma once

#include "core/ResultShape.h"

#include <QList>
#include <QString>

// Lookups over the code-table caches. Codes and names compare exactly (case and blanks count);
// row indexes count from 0. A name lookup gives the code itself back when the cache has no such
// code, an index lookup -1.

QString GetLocationName(const QString& location);
QString GetDepartmentName(const QString& depId);
QString GetDocTypeName(const QString& docTypeCode);
QString GetReaderTypeName(const QString& readerTypeCode);
QString GetCircTypeName(const QString& circTypeCode);
QString GetClassSchemeName(const QString& clsId);

short FindDocTypeIndex(const QString& docTypeCode);
short FindClassSchemeIndex(const QString& clsId);
// The cls_id of a scheme name, "" when there is none.
QString GetClassSchemeId(const QString& clsName);
// The row whose column 0 holds the code, -1 when none does.
short FindCodeIndex(const ResultShape& table, const QString& code);

// The circulation type of a class number under a classification scheme, from the class lists of
// gCircTypeSorts ("00" when nothing matches). The class number is cut at the call-number separator
// (system parameter 20). A numeric range ("100-199") that holds the number the class number begins
// with wins at once; otherwise the longest matching prefix, the first among equals. A list ends
// at its first empty item: the items after two adjacent commas are never read. A range whose high bound is no number makes the answer "00"; it is written to
// the log and shown once, until gCircTypeSorts is loaded again.
QString GetCircTypeByClass(const QString& clsId, const QString& classNo);

// The same answer from rules read once: a job that classifies many call numbers builds this from
// gCircTypeSorts before its first row instead of splitting every class list again for each.
class CircTypeRules
{
public:
    explicit CircTypeRules(const ResultShape& sorts);
    QString circTypeOf(const QString& clsId, const QString& classNo) const;

private:
    struct Item
    {
        QString text;
        qsizetype dash; // -1 for a prefix
        double low;
        double high;
        bool highIsNumber;
    };
    struct Rule
    {
        QString clsId;
        QString circType;
        QList<Item> items;
    };
    QString m_separator;
    QList<Rule> m_rules;
};

// Forgets which bad ranges were reported (a new load of gCircTypeSorts).
void ForgetReportedClassRanges();
