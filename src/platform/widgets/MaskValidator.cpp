#include "platform/widgets/MaskValidator.h"

#include <QDate>

MaskValidator::MaskValidator(const QString& mask, Mode mode, QObject* parent)
    : QValidator(parent)
    , m_mask(mask)
    , m_mode(mode)
{
    int run = 0;
    for (const QChar ch : mask) {
        if (ch == QLatin1Char('#')) {
            ++run;
            continue;
        }
        m_runs.append(run);
        m_separators.append(ch);
        run = 0;
    }
    m_runs.append(run);
}

namespace {

// The digits a number column stores: full-width and other scripts' digits are no numbers to SQL.
bool isAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

} // namespace

QValidator::State MaskValidator::validateByMode(const QString& input) const
{
    for (const QChar ch : input) {
        const bool allowed
            = m_mode == Mode::Any || isAsciiDigit(ch) || (m_mode == Mode::Date && ch == QLatin1Char('-'));
        if (!allowed)
            return Invalid;
    }
    return Acceptable;
}

bool MaskValidator::IsCalendarDate(const QString& text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

QValidator::State MaskValidator::validate(QString& input, int& pos) const
{
    if (m_mask.isEmpty())
        return validateByMode(input);
    if (m_shapes)
        return shape(input, pos);
    QString copy = input;
    int copyPos = pos;
    const State state = shape(copy, copyPos);
    if (state == Invalid)
        return Invalid;
    return copy == input ? state : Intermediate;
}

bool MaskValidator::isDateMask() const
{
    return m_mask == QLatin1String("####-##-##");
}

QValidator::State MaskValidator::checkDate(const QString& shaped, State state) const
{
    const QStringList parts = shaped.split(QLatin1Char('-'));
    if (parts.size() >= 2 && parts[1].size() == 2) {
        const int month = parts[1].toInt();
        if (month < 1 || month > 12)
            return Invalid;
    }
    if (parts.size() >= 3 && parts[2].size() == 2) {
        const int day = parts[2].toInt();
        if (day < 1 || day > 31)
            return Invalid;
    }
    // A whole date the calendar lacks (2026-02-31 while the month is being typed over before the day)
    // is a state on the way to a date: it is judged when the box is left or saved, not refused here.
    if (state == Acceptable && !IsCalendarDate(shaped))
        return Intermediate;
    return state;
}

QValidator::State MaskValidator::shape(QString& input, int& pos) const
{
    QString out;
    int run = 0;
    int digits = 0;
    // A date's part closed by its separator before it was full is still being typed ("2026-0-24");
    // a number mask's whole part may be shorter than its run ("12.50" in "###.##").
    bool everyRunFull = true;
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar ch = input[i];
        if (isAsciiDigit(ch)) {
            if (digits == m_runs[run]) { // the run is full: the separator comes first
                if (run + 1 >= m_runs.size())
                    return Invalid;
                out.append(m_separators[run]);
                ++run;
                digits = 0;
                if (i < pos)
                    ++newPos;
            }
            out.append(ch);
            ++digits;
        } else if (run < m_separators.size() && ch == m_separators[run]) {
            everyRunFull = everyRunFull && digits == m_runs[run];
            out.append(ch);
            ++run;
            digits = 0;
        } else {
            return Invalid;
        }
    }
    const bool complete = (everyRunFull || !isDateMask()) && run == m_runs.size() - 1 && digits == m_runs.last();
    State state = complete || out.isEmpty() ? Acceptable : Intermediate;
    if (isDateMask())
        state = checkDate(out, state);
    if (state == Invalid)
        return Invalid;
    input = out;
    pos = std::min(newPos, int(out.size()));
    return state;
}
