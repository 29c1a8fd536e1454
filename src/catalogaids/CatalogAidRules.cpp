#include "catalogaids/CatalogAidRules.h"

#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "core/TypedTextSql.h"

#include <algorithm>
#include <cmath>

int FindRowStartingWith(const std::function<QString(int row)>& cell, int firstRow, int lastRow, const QString& text)
{
    for (int row = std::max(firstRow, 1); row <= lastRow; ++row)
        if (cell(row).startsWith(text, Qt::CaseSensitive))
            return row;
    return 0;
}

namespace {

QString quotedList(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted.append(QuoteSqlText(value));
    return quoted.join(QLatin1Char(','));
}

QString serialText(double number)
{
    return QString::number(qint64(std::floor(number)));
}

} // namespace

QString InsertPressCall(const QStringList& values)
{
    return QStringLiteral(" insert_press ") + quotedList(values);
}

QString UpdatePressCall(const QStringList& values, const QString& oldCode, const QString& oldName)
{
    return QStringLiteral(" update01_press ") + quotedList(values + QStringList { oldCode, oldName });
}

QString WordSearchSql(const QString& text)
{
    return QStringLiteral("SELECT id,zw,py FROM word_lst WHERE zw like ") + LikePrefixPattern(text)
        + QStringLiteral(" ORDER BY LENGTH(zw) ");
}

QString NextWordSerial(const QVariant& largestStored)
{
    return serialText(largestStored.toDouble() + 1);
}

QString WordSerialAfter(const QString& serial)
{
    return serialText(LeadingNumber(TrimBlanks(serial)) + 1);
}

QString NextSubClassCode(const QStringList& storedCodes)
{
    qulonglong highest = 0;
    for (const QString& code : storedCodes) {
        bool number = !code.isEmpty();
        for (const QChar ch : code)
            number = number && ch >= u'0' && ch <= u'9';
        // Codes are at most ten characters, so a number always fits.
        if (number)
            highest = std::max(highest, code.toULongLong());
    }
    return QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}
