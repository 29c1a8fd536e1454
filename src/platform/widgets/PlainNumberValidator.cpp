#include "platform/widgets/PlainNumberValidator.h"

PlainNumberValidator::PlainNumberValidator(int integerDigits, int decimals, QObject* parent)
    : QValidator(parent)
    , m_integerDigits(integerDigits)
    , m_decimals(decimals)
{
}

QValidator::State PlainNumberValidator::validate(QString& input, int& /*pos*/) const
{
    int whole = 0;
    int fraction = 0;
    bool point = false;
    for (const QChar ch : input) {
        if (ch == u'.') {
            if (point || m_decimals <= 0)
                return Invalid;
            point = true;
        } else if (ch >= u'0' && ch <= u'9') {
            ++(point ? fraction : whole);
        } else {
            return Invalid;
        }
    }
    if (whole > m_integerDigits || fraction > m_decimals)
        return Invalid;
    // A point with no places after it ("12.", ".") is a number on its way, not yet a whole one.
    return point && fraction == 0 ? Intermediate : Acceptable;
}
