#include "platform/widgets/MaskValidator.h"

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

QValidator::State MaskValidator::validateByMode(const QString& input) const
{
    for (const QChar ch : input) {
        const bool allowed = m_mode == Mode::Any || ch.isDigit() || (m_mode == Mode::Date && ch == QLatin1Char('-'));
        if (!allowed)
            return Invalid;
    }
    return Acceptable;
}

QValidator::State MaskValidator::validate(QString& input, int& pos) const
{
    if (m_mask.isEmpty())
        return validateByMode(input);
    QString out;
    int run = 0;
    int digits = 0;
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar ch = input[i];
        if (ch.isDigit() && ch.unicode() < 128) {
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
            out.append(ch);
            ++run;
            digits = 0;
        } else {
            return Invalid;
        }
    }
    input = out;
    pos = std::min(newPos, int(out.size()));
    const bool complete = run == m_runs.size() - 1 && digits == m_runs.last();
    return complete || out.isEmpty() ? Acceptable : Intermediate;
}
