/*
 * Looks up codes and names in the global code tables and works out the circulation type of a class
 * number. The name lookups share nameOf, and the index lookups share findRow, which gives a
 * negative row for a value not found. CircTypeRules parses the range table once in its
 * constructor, and circTypeOf then only reads the parsed rules. A faulty range found on the way is
 * reported through a set kept for the whole run, until ForgetReportedClassRanges empties it.
 */
#include "core/CodeLookups.h"

#include "core/CodeTables.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/SysParams.h"
#include "core/TextHelpers.h"

#include <QSet>

namespace {

const QString kNoCircType = QStringLiteral("00");

short findRow(const ResultShape& table, int column, const QString& value)
{
    return short(table.findRow(column, value));
}

// An unknown code comes back as its own name, so a display still shows something that identifies
// it.
QString nameOf(const ResultShape& table, const QString& code)
{
    const short row = findRow(table, 0, code);
    return row < 0 ? code : table.text(1, row);
}

QSet<QString>& reportedRanges()
{
    static QSet<QString> ranges;
    return ranges;
}

void reportBadRange(const QString& clsId, const QString& range, const QString& classNo)
{
    // The tab keeps the two parts apart: scheme "1" with "23-x" and scheme "12" with "3-x" would
    // otherwise give one key. The class number is left out, so a faulty range is reported once and
    // not for each book that meets it.
    const QString key = clsId + u'\t' + range;
    if (reportedRanges().contains(key))
        return;
    reportedRanges().insert(key);
    LIB_WriteLogFile(QStringLiteral("GetCircTypeByClass"),
        QStringLiteral("分类法%1的流通类型区间\"%2\"的上限不是数字，分类号%3按流通类型00处理。")
            .arg(clsId, range, classNo));
    ShowMessage(QStringLiteral("E分类法%1的流通类型区间\"%2\"有误，请在流通类型区间分布中改正。").arg(clsId, range));
}

} // namespace

QString GetLocationName(const QString& location)
{
    return nameOf(gLocations, location);
}

QString GetDepartmentName(const QString& depId)
{
    return nameOf(gDepartments, depId);
}

QString GetDocTypeName(const QString& docTypeCode)
{
    return nameOf(gDocTypes, docTypeCode);
}

QString GetReaderTypeName(const QString& readerTypeCode)
{
    return nameOf(gReaderTypes, readerTypeCode);
}

QString GetCircTypeName(const QString& circTypeCode)
{
    return nameOf(gCircTypes, circTypeCode);
}

QString GetClassSchemeName(const QString& clsId)
{
    return nameOf(gClassSchemes, clsId);
}

short FindDocTypeIndex(const QString& docTypeCode)
{
    return findRow(gDocTypes, 0, docTypeCode);
}

short FindClassSchemeIndex(const QString& clsId)
{
    return findRow(gClassSchemes, 0, clsId);
}

// Searches the name column and, unlike the name lookups, answers an empty text when nothing
// matches.
QString GetClassSchemeId(const QString& clsName)
{
    const short row = findRow(gClassSchemes, 1, clsName);
    return row < 0 ? QString() : gClassSchemes.text(0, row);
}

short FindCodeIndex(const ResultShape& table, const QString& code)
{
    return findRow(table, 0, code);
}

CircTypeRules::CircTypeRules(const ResultShape& sorts)
    : m_separator(GetSysPara(20).toString())
{
    for (int i = 0; i < sorts.recordCount(); ++i) {
        Rule rule { sorts.text(0, i), sorts.text(1, i), {} };
        // The list ends at its first empty item ("A,,B" holds A only), as every client reads it.
        for (const QString& text : sorts.text(2, i).split(u',')) {
            if (text.isEmpty())
                break;
            Item item { text, -1, 0, 0, false };
            // An item without a dash is a prefix. "100-199.5" has its dash at 3, the low end read
            // from "100" and the high end 199.5. The high end must be a number as a whole, so
            // "199a" clears highIsNumber, which is acted on only when a lookup reaches the item.
            item.dash = text.indexOf(u'-');
            if (item.dash >= 0) {
                item.low = LeadingNumber(text.left(item.dash));
                item.high = TrimBlanks(text.mid(item.dash + 1)).toDouble(&item.highIsNumber);
            }
            rule.items.append(item);
        }
        m_rules.append(rule);
    }
}

QString CircTypeRules::circTypeOf(const QString& clsId, const QString& classNo) const
{
    QString cut = classNo;
    if (!m_separator.isEmpty()) {
        // Only the first character of the separator counts: with "/" the class number "TP312/5" is
        // cut to "TP312".
        const qsizetype at = classNo.indexOf(m_separator[0]);
        if (at >= 0)
            cut = classNo.left(at);
    }
    const double number = LeadingNumber(cut);
    const Rule* best = nullptr;
    qsizetype bestLength = 0;
    for (const Rule& rule : m_rules) {
        if (rule.clsId != clsId)
            continue;
        for (const Item& item : rule.items) {
            if (item.dash < 0) {
                // The longest prefix wins, so for "TP312" the item "TP3" beats "T". Between equal
                // lengths the earlier rule stays, because the comparison is strict.
                if (cut.startsWith(item.text) && item.text.size() > bestLength) {
                    best = &rule;
                    bestLength = item.text.size();
                }
                continue;
            }
            // A faulty range ends the lookup with "00", even if a prefix has matched already.
            // Ranges that matched before it have returned by then.
            if (!item.highIsNumber) {
                reportBadRange(clsId, item.text, classNo);
                return kNoCircType;
            }
            // Both ends are included. A matching range answers at once and so goes before any
            // prefix, however long; among ranges the first in table order decides.
            if (item.low <= number && number <= item.high)
                return rule.circType;
        }
    }
    return best ? best->circType : kNoCircType;
}

// Parses the table again on each call and so follows its current contents. For many class numbers,
// one CircTypeRules object can be kept and asked repeatedly.
QString GetCircTypeByClass(const QString& clsId, const QString& classNo)
{
    return CircTypeRules(gCircTypeSorts).circTypeOf(clsId, classNo);
}

// After this a range that is still faulty is logged and shown once more.
void ForgetReportedClassRanges()
{
    reportedRanges().clear();
}
