/*
 * Holds the lookups, SQL texts and number arithmetic behind the publisher, phrase and sub-class
 * entry. The functions run no statement themselves: they return text to execute or work on values
 * the caller has read. For a phrase serial, the largest stored digits are selected first and then
 * raised by one as text, so the length of a serial is not bound by an integer type.
 */
#include "catalogaids/CatalogAidRules.h"

#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "core/TypedTextSql.h"

#include <algorithm>

int FindRowStartingWith(const std::function<QString(int row)>& cell, int firstRow, int lastRow, const QString& text)
{
    // Starting no lower than row 1 keeps 0 free to mean that no row matched.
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

} // namespace

QString InsertPressCall(const QStringList& values)
{
    return QStringLiteral(" insert_press ") + quotedList(values);
}

QString WordSearchSql(const QString& text)
{
    return QStringLiteral("SELECT id,zw,py FROM word_lst WHERE zw like ") + LikePrefixWildcardPattern(text)
        + QStringLiteral(" ORDER BY LENGTH(zw) ");
}

QString LargestWordSerialSql()
{
    // A serial is a whole number when nothing is left of it once its digits are stripped; the longest
    // number without leading zeros is the largest, and of equal lengths the last in order.
    const QString digits = QStringLiteral("LTRIM(TRIM(id),'0')");
    // Blank ids are shut out first, since they too would strip down to nothing. Length sorts
    // before text, so "12" comes ahead of "9".
    return QStringLiteral("SELECT ") + digits + QStringLiteral(" FROM word_lst WHERE TRIM(id)<>'' AND ")
        + QStringLiteral("LTRIM(TRIM(id),'0123456789')='' ORDER BY LENGTH(") + digits + QStringLiteral(") DESC,")
        + digits + QStringLiteral(" DESC LIMIT 1");
}

QString DecimalPlusOne(const QString& digits)
{
    QString number = digits;
    while (number.startsWith(u'0'))
        number.remove(0, 1);
    // Trailing nines turn to zeros until a digit can take the carry: "0199" becomes "199", then
    // "200". With none left, as in "99" or an empty text, a 1 goes in front, giving "100" or "1".
    qsizetype i = number.size() - 1;
    while (i >= 0 && number[i] == u'9')
        number[i--] = u'0';
    if (i < 0)
        number.prepend(u'1');
    else
        number[i] = QChar(number[i].unicode() + 1);
    return number;
}

QString NextWordSerial(const QString& largestDigits)
{
    return DecimalPlusOne(largestDigits);
}

QString WordSerialAfter(const QString& serial)
{
    const QString text = TrimBlanks(serial);
    // Counting stops at the first character that is no ASCII digit, so "12a" gives "13".
    qsizetype end = 0;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return DecimalPlusOne(text.left(end));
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
    // The width of two is a minimum: "07" and "A3" give "08", and "99" gives "100".
    return QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}
