#include "platform/grid/GridValidators.h"

#include <QRegularExpression>

QValidator::State CellTextState(const GridColumn& column, const QString& text)
{
    if (AcceptsCellText(column, text))
        return QValidator::Acceptable;
    QString copy = text;
    int pos = int(text.size());
    if (column.type == GridCellType::Number)
        return NumberValidator(column.decimals, column.minimum, column.maximum).validate(copy, pos)
                == QValidator::Intermediate
            ? QValidator::Intermediate
            : QValidator::Invalid;
    if (column.type == GridCellType::Time)
        return TimeValidator().validate(copy, pos) == QValidator::Intermediate && copy == text ? QValidator::Intermediate
                                                                                                 : QValidator::Invalid;
    return QValidator::Invalid;
}

QString HalfTypedCellWord(const GridColumn& column, const QString& text)
{
    if (column.type == GridCellType::Time)
        return QStringLiteral("“%1”不是完整的时间，时间写作“时:分”，如 08:30。").arg(text);
    if (column.type == GridCellType::Number)
        return QStringLiteral("“%1”不是完整的数字。").arg(text);
    return QStringLiteral("“%1”不合此格的内容要求。").arg(text);
}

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
    // Digits typed without the colon get it put in after the hour; so does a Backspace or Delete of the
    // colon, which leaves the time as it was.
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
    // Any part may be typed over in place: an hour or minutes emptied or cut short ("0:30" after a
    // Backspace, ":30" with the hour selected and deleted, "08:3") is a text on its way, and is judged
    // when the cell is left or saved. Only a whole part out of its range can never become a time.
    if ((hours.size() == 2 && hours.toInt() > 23) || (minutes.size() == 2 && minutes.toInt() > 59))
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
    // A number on its way ("12.", "-") shows as typed, as the save's refusal names it.
    if (CellTextState(column, text) == QValidator::Intermediate)
        return text;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || column.decimals < 0)
        return text;
    return QString::number(value, 'f', column.decimals);
}
