#include "platform/grid/GridValidators.h"

#include <QRegularExpression>

bool AcceptsCellText(const GridColumn& column, const QString& text)
{
    if (text.isEmpty())
        return true;
    QString copy = text;
    int pos = 0;
    switch (column.type) {
    case GridCellType::Text:
        return column.maxLength <= 0 || text.size() <= column.maxLength;
    case GridCellType::Number:
        return NumberValidator(column.decimals, column.minimum, column.maximum).validate(copy, pos)
            == QValidator::Acceptable;
    case GridCellType::Time:
        return TimeValidator().validate(copy, pos) == QValidator::Acceptable;
    case GridCellType::Combo:
        return column.items.contains(text);
    case GridCellType::CheckBox:
        return text == QLatin1String("1") || text == QLatin1String("0");
    }
    return false;
}

QValidator::State TimeValidator::validate(QString& input, int& pos) const
{
    // Four digits typed without the colon get it put in.
    static const QRegularExpression bare(QStringLiteral("^\\d{3,4}$"));
    if (bare.match(input).hasMatch()) {
        input.insert(2, QLatin1Char(':'));
        if (pos > 2)
            ++pos;
    }
    static const QRegularExpression shape(QStringLiteral("^(\\d{0,2})(:(\\d{0,2}))?$"));
    const auto match = shape.match(input);
    if (!match.hasMatch())
        return Invalid;
    const QString hours = match.captured(1);
    const QString minutes = match.captured(3);
    if (!minutes.isEmpty() && hours.size() < 2)
        return Invalid;
    if ((hours.size() >= 1 && hours[0] > QLatin1Char('2')) || (hours.size() == 2 && hours.toInt() > 23))
        return Invalid;
    if (minutes.size() >= 1 && minutes[0] > QLatin1Char('5'))
        return Invalid;
    return hours.size() == 2 && minutes.size() == 2 ? Acceptable : Intermediate;
}

NumberValidator::NumberValidator(int decimals, double minimum, double maximum, QObject* parent)
    : QValidator(parent)
    , m_decimals(decimals)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
}

QValidator::State NumberValidator::validate(QString& input, int& pos) const
{
    const QString pattern
        = m_decimals > 0 ? QStringLiteral("^-?\\d*(\\.\\d{0,%1})?$").arg(m_decimals) : QStringLiteral("^-?\\d*$");
    if (!QRegularExpression(pattern).match(input).hasMatch())
        return Invalid;
    if (input.startsWith(QLatin1Char('-')) && m_minimum >= 0)
        return Invalid;
    bool ok = false;
    const double value = input.toDouble(&ok);
    if (!ok)
        return Intermediate; // "", "-" and "." are on their way to a number
    if (value > m_maximum || (value < 0 && value < m_minimum))
        return Invalid; // more digits only move it further out
    return value < m_minimum || input.endsWith(QLatin1Char('.')) ? Intermediate : Acceptable;
}

QString NumberCellDisplay(const GridColumn& column, const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || column.decimals < 0)
        return text;
    return QString::number(value, 'f', column.decimals);
}
