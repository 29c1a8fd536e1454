#include "marcexchange/HoldingsWidths.h"

#include "core/ColumnWidths.h"
#include "core/StorableText.h"
#include "core/ValueFit.h"
#include "marcexchange/HoldingsFields.h"

#include <algorithm>
#include <functional>

namespace {

template <std::size_t N> QStringList columnNames(const std::array<QLatin1StringView, N>& columns)
{
    QStringList names;
    for (QLatin1StringView c : columns)
        names << QString(c);
    return names;
}

// The first value that does not fit its column, as the refusal's reason. what names the call number or
// copy; it is worked out only for a refusal (most values fit, and every copy's thirteen are checked).
QString firstUnstorable(
    const std::function<QString()>& what, const QStringList& names, const QStringList& values, const QList<int>& widths)
{
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        if (widths.value(i) <= 0)
            continue;
        StorableTextRule rule;
        rule.maxBytes = widths.value(i);
        rule.refused = QStringLiteral("没有导入");
        // The export writes a value as stored, a remark of several lines too, and the record's length
        // carries it whole: its tabs and line breaks are the value's own.
        rule.lineBreaks = true;
        // Whether the value fits does not depend on how the reason names it.
        if (UnstorableTextReason(QString(), values[i], rule).isEmpty())
            continue;
        return UnstorableTextReason(QStringLiteral("%1的%2“%3”").arg(what(), names[i], values[i]), values[i], rule);
    }
    return QString();
}

// The price column of the copies and of the items, the narrower of the two.
bool readPrice(NumberColumn* price)
{
    *price = NumberColumn();
    const QString column = QStringLiteral("price");
    for (const char* table : { "indi_acct", "item" }) {
        QHash<QString, NumberColumn> columns;
        if (ReadNumberColumns(QString::fromLatin1(table), columns) < 0)
            return false;
        const NumberColumn declared = columns.value(column);
        if (!declared.largest.isEmpty()
            && (price->largest.isEmpty() || ComparePlainNumbers(declared.largest, price->largest) < 0))
            *price = declared;
    }
    return true;
}

} // namespace

bool ReadHoldingWidths(HoldingWidths* widths)
{
    const QStringList callNumber = columnNames(HoldingsFields::kCallNumberColumns);
    const QStringList copy = columnNames(HoldingsFields::kCopyColumns);
    if (!ReadDeclaredWidths(QStringLiteral("call_no_lst"), callNumber, &widths->callNumber)
        || !ReadDeclaredWidths(QStringLiteral("indi_acct"), copy, &widths->copy))
        return false;
    // A copy with a bar code is an item as well: its values go to the item's columns of the same names.
    static const QStringList notInItem { QStringLiteral("get_mode_code"), QStringLiteral("remark") };
    QStringList inItem;
    for (const QString& c : copy)
        if (!notInItem.contains(c))
            inItem << c;
    QList<int> item;
    if (!ReadDeclaredWidths(QStringLiteral("item"), inItem, &item))
        return false;
    for (qsizetype i = 0; i < inItem.size(); ++i) {
        int& width = widths->copy[copy.indexOf(inItem[i])];
        if (item[i] > 0)
            width = width > 0 ? std::min(width, item[i]) : item[i];
    }
    return readPrice(&widths->price);
}

QString UnstorableCallNumber(const QStringList& values, const HoldingWidths& widths)
{
    static const QStringList names = columnNames(HoldingsFields::kCallNumberColumns);
    return firstUnstorable(
        [&values] { return QStringLiteral("索书号“%1”").arg(values.value(0)); }, names, values, widths.callNumber);
}

QString UnstorableCopy(const QStringList& values, const HoldingWidths& widths)
{
    static const QStringList names = columnNames(HoldingsFields::kCopyColumns);
    return firstUnstorable(
        [&values] { return QStringLiteral("财产号“%1”的复本").arg(values.value(0)); }, names, values, widths.copy);
}

QString UnstorablePrice(const QString& propNo, const QString& price, const QString& argument, const HoldingWidths& widths)
{
    const NumberColumn& column = widths.price;
    if (argument.isEmpty() || argument == QLatin1String("NULL") || column.largest.isEmpty())
        return QString();
    if (ComparePlainNumbers(argument, column.largest) <= 0
        && (column.smallest.isEmpty() || ComparePlainNumbers(argument, column.smallest) >= 0))
        return QString();
    return QStringLiteral("财产号“%1”的复本的").arg(propNo)
        + ValueOutOfRangeText(QStringLiteral("价格"), price.trimmed(), column.smallest, column.largest)
        + QStringLiteral("，没有导入");
}
