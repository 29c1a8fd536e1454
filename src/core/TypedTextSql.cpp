/*
 * Builds quoted LIKE patterns with an explicit escape clause and restores the trailing blanks of
 * keys read back.
 */
#include "core/TypedTextSql.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"

QString LikePrefixPattern(const QString& prefix)
{
    QString escaped;
    escaped.reserve(prefix.size() + 4);
    for (const QChar ch : prefix) {
        // Only the "%" appended after this loop stays a wildcard.
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            escaped += u'\\';
        escaped += ch;
    }
    return QuoteSqlText(escaped + u'%') + QStringLiteral(" ESCAPE '\\'");
}

QString LikePrefixWildcardPattern(const QString& prefix)
{
    QString escaped = prefix;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return QuoteSqlText(escaped + u'%') + QStringLiteral(" ESCAPE '\\'");
}

QString StoredText(const ResultShape& rows, int col, int lengthCol, int i)
{
    const QString read = rows.text(col, i);
    const int length = int(rows.number(lengthCol, i));
    // "ab" with a stored length of 4 comes back with two blanks added.
    return length > read.size() ? read + QString(length - read.size(), QLatin1Char(' ')) : read;
}
