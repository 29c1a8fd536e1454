#include "catalogaids/BookNumberRules.h"

namespace {

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

QString CallNumberClass(const QString& callNo, QChar separator)
{
    const qsizetype at = callNo.indexOf(separator);
    return at > 0 ? callNo.left(at) : QString();
}

QString BookNumberOf(
    const QString& callNo, const QString& cls, QChar separator, const QString& prefix, const QString& postfix)
{
    const QString head = cls + separator + prefix;
    if (!callNo.startsWith(head) || !callNo.endsWith(postfix))
        return QString();
    qsizetype pos = head.size();
    while (pos < callNo.size() && !isDigit(callNo[pos]))
        ++pos;
    while (pos < callNo.size() && callNo[pos] == QLatin1Char('0'))
        ++pos;
    qsizetype end = pos;
    while (end < callNo.size() && isDigit(callNo[end]))
        ++end;
    return end > pos ? callNo.mid(pos, end - pos) : QStringLiteral("0");
}

const QString& LargerNumber(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() > b.size() ? a : b;
    return QString::compare(a, b) >= 0 ? a : b;
}

QMap<QString, QString> BookNumberMaxima(
    const QStringList& callNumbers, QChar separator, const QString& prefix, const QString& postfix)
{
    QMap<QString, QString> largest;
    for (const QString& callNo : callNumbers) {
        const QString cls = CallNumberClass(callNo, separator);
        if (cls.isEmpty())
            continue;
        QString& maximum = largest[cls];
        if (maximum.isEmpty())
            maximum = QStringLiteral("0");
        const QString number = BookNumberOf(callNo, cls, separator, prefix, postfix);
        if (!number.isEmpty())
            maximum = LargerNumber(maximum, number);
    }
    for (QString& maximum : largest)
        maximum = prefix + maximum + postfix;
    return largest;
}
