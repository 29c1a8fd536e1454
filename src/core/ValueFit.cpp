/*
 * Checks days against the range of the stored form and words the refusal of a value outside its
 * range.
 */
#include "core/ValueFit.h"

QString ValueOutOfRangeText(const QString& field, const QString& value, const QString& lowest, const QString& highest)
{
    return QStringLiteral("“%1”的值%2超出了它能保存的范围（%3～%4）").arg(field, value, lowest, highest);
}

QDate LastStoredDay()
{
    return QDate(9999, 12, 31);
}

QString StoredDayText(const QDate& day)
{
    // QDate also holds years before 1, so a valid day alone is not enough.
    if (!day.isValid() || day.year() < 1 || day > LastStoredDay())
        return QString();
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DayOutOfRangeText(const QString& field, const QDate& day)
{
    // The day as the calendar has it, whatever its number of digits.
    const QString value = day.isValid()
        ? QStringLiteral("%1-%2-%3")
              .arg(day.year())
              .arg(day.month(), 2, 10, QLatin1Char('0'))
              .arg(day.day(), 2, 10, QLatin1Char('0'))
        : QStringLiteral("（无效日期）");
    // The upper limit comes from LastStoredDay(), so message and check cannot drift apart.
    return ValueOutOfRangeText(field, value, QStringLiteral("0001-01-01"), StoredDayText(LastStoredDay()));
}
