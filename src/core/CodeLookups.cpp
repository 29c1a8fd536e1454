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
    const QString key = clsId + u'\t' + range;
    if (reportedRanges().contains(key))
        return;
    reportedRanges().insert(key);
    LIB_WriteLogFile(QStringLiteral("GetCircTypeByClass"),
        QStringLiteral("分类法%1的流通类型区间\"%2\"的上限不是数字，分类号%3按流通类型00处理。")
            .arg(clsId, range, classNo));
    ShowMessage(QStringLiteral("E分类法%1的流通类型区间\"%2\"有误，请在流通类型区间分布中改正。").arg(clsId, range));
}

// The class number before the call-number separator.
QString classPart(const QString& classNo)
{
    const QString separator = GetSysPara(20).toString();
    if (separator.isEmpty())
        return classNo;
    const qsizetype at = classNo.indexOf(separator[0]);
    return at < 0 ? classNo : classNo.left(at);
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

QString GetClassSchemeId(const QString& clsName)
{
    const short row = findRow(gClassSchemes, 1, clsName);
    return row < 0 ? QString() : gClassSchemes.text(0, row);
}

short FindCodeIndex(const ResultShape& table, const QString& code)
{
    return findRow(table, 0, code);
}

QString GetCircTypeByClass(const QString& clsId, const QString& classNo)
{
    const QString cut = classPart(classNo);
    const double number = LeadingNumber(cut);
    int bestRow = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < gCircTypeSorts.recordCount(); ++i) {
        if (gCircTypeSorts.text(0, i) != clsId)
            continue;
        for (const QString& item : gCircTypeSorts.text(2, i).split(u',')) {
            if (item.isEmpty())
                continue;
            const qsizetype dash = item.indexOf(u'-');
            if (dash < 0) {
                if (cut.startsWith(item) && item.size() > bestLength) {
                    bestRow = i;
                    bestLength = item.size();
                }
                continue;
            }
            bool highIsNumber = false;
            const double high = TrimBlanks(item.mid(dash + 1)).toDouble(&highIsNumber);
            if (!highIsNumber) {
                reportBadRange(clsId, item, classNo);
                return kNoCircType;
            }
            if (LeadingNumber(item.left(dash)) <= number && number <= high)
                return gCircTypeSorts.text(1, i);
        }
    }
    return bestRow < 0 ? kNoCircType : gCircTypeSorts.text(1, bestRow);
}

void ForgetReportedClassRanges()
{
    reportedRanges().clear();
}
