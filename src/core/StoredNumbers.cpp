/*
 * Carries numbers between number columns, edit boxes and SQL as plain decimal digits, so that no
 * value is bent by a detour through a double or shown with an exponent. A column's declared type
 * is read from the schema and turned into limits, and ReadTypedNumber measures typed text against
 * these. In the other direction stored values become digits for display or for a statement.
 * Comparing and summing work on the digits too, on top of the platform's SplitPlainNumber and
 * RoundPlainNumber.
 */
#include "core/StoredNumbers.h"

#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "platform/text/PlainNumbers.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A box for a column whose type sets no limit takes this many characters.
constexpr int kUnlimitedBoxLength = 40;

// The limits stay texts because they are compared digit by digit: a double could not tell
// 9223372036854775807 from its neighbours.
NumberColumn wholeNumbers(int digits, const char* largest, const char* smallest)
{
    NumberColumn column;
    column.integerDigits = digits;
    column.largest = QString::fromLatin1(largest);
    column.smallest = QString::fromLatin1(smallest);
    return column;
}

// The limits are all nines: precision 5 and scale 2 give 3 integer digits, 2 decimals and the
// range -999.99 to 999.99. With no integer digits left the whole part is written as 0, so (2,2)
// ends at 0.99.
NumberColumn fixedPoint(int precision, int scale)
{
    NumberColumn column;
    column.integerDigits = std::max(0, precision - scale);
    column.decimals = std::max(0, scale);
    QString largest = column.integerDigits > 0 ? QString(column.integerDigits, u'9') : QStringLiteral("0");
    if (column.decimals > 0)
        largest += u'.' + QString(column.decimals, u'9');
    column.largest = largest;
    column.smallest = u'-' + largest;
    return column;
}

// Sets neither largest nor smallest, so ReadTypedNumber has no range to check. A negative decimals
// lifts the limit on places as well, which is checked only from 0 up.
NumberColumn unlimited(int decimals)
{
    NumberColumn column;
    column.integerDigits = kUnlimitedBoxLength;
    column.decimals = decimals;
    return column;
}

// Also false while there is no database object; ReadNumberColumns then asks in the SQLite form.
bool onServer()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
}

// "-007.50" split into sign, integer digits without leading zeros and decimals without trailing ones.
// The split and RoundPlainNumber are the platform's (platform/text/PlainNumbers), where the server's
// procedures, which store money, reach them too.
using PlainParts = PlainNumberParts;

PlainParts partsOf(const QString& number)
{
    return SplitPlainNumber(number);
}

// Magnitudes compared: <0, 0 or >0.
int compareMagnitudes(const PlainParts& a, const PlainParts& b)
{
    // Without leading zeros the longer whole part is the greater number (120 over 99), and at
    // equal length the order of the texts is the order of the numbers.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole); c != 0)
        return c < 0 ? -1 : 1;
    // Fractions are filled up with zeros to one length before they are compared: .5 against .45
    // becomes 50 against 45, so .5 is greater.
    const qsizetype n = std::max(a.fraction.size(), b.fraction.size());
    const int c = a.fraction.leftJustified(n, u'0').compare(b.fraction.leftJustified(n, u'0'));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

int NumberColumn::boxLength() const
{
    if (decimals < 0 || largest.isEmpty())
        return kUnlimitedBoxLength;
    // Room for the longest value: integer digits, the point with its decimals, and a minus sign if
    // the column goes below zero. For -999.99 that is 3 + 3 + 1 = 7.
    return integerDigits + (decimals > 0 ? decimals + 1 : 0) + (smallest.startsWith(u'-') ? 1 : 0);
}

NumberColumn WithoutSign(NumberColumn column)
{
    // Raising the lower limit to 0 makes ReadTypedNumber refuse negatives, and boxLength no longer
    // counts a place for the sign.
    column.smallest = QStringLiteral("0");
    return column;
}

std::optional<NumberColumn> NumberColumnOfType(const QString& declaredType)
{
    // Captures the name, which may have several words (DOUBLE PRECISION), then an optional
    // precision and scale. The name is matched lazily so that blanks before the bracket stay out
    // of it.
    static const QRegularExpression shape(QStringLiteral(R"(^\s*([A-Za-z][A-Za-z ]*?)\s*)"
                                                         R"((?:\(\s*(\d+)\s*(?:,\s*(-?\d+)\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = shape.match(declaredType);
    if (!m.hasMatch())
        return std::nullopt;
    const QString name = m.captured(1).toUpper();
    if (name == QLatin1String("SMALLINT") || name == QLatin1String("INT2"))
        return wholeNumbers(5, "32767", "-32768");
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT") || name == QLatin1String("INT4"))
        return wholeNumbers(10, "2147483647", "-2147483648");
    if (name == QLatin1String("BIGINT") || name == QLatin1String("INT8"))
        return wholeNumbers(19, "9223372036854775807", "-9223372036854775808");
    if (name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL") || name == QLatin1String("NUMBER")) {
        if (m.captured(2).isEmpty())
            return unlimited(-1);
        // A scale left out is captured as empty text and read as 0, so NUMERIC(8) takes whole
        // numbers of up to 8 digits.
        return fixedPoint(m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (name == QLatin1String("REAL") || name == QLatin1String("FLOAT") || name.startsWith(QLatin1String("DOUBLE")))
        return unlimited(-1);
    return std::nullopt;
}

short ReadNumberColumns(const QString& table, QHash<QString, NumberColumn>& columns)
{
    // PostgreSQL gives no scale for a numeric declared without precision; the CASE then adds
    // nothing, where joining a NULL would make the whole type NULL. The table name is lower-cased
    // there because PostgreSQL folds unquoted names that way.
    ResultShape answer;
    // The declared type as the schema wrote it; the shared server gives the standard's parts of it.
    const QString sql = onServer()
        ? QStringLiteral("SELECT column_name, upper(data_type) || CASE WHEN numeric_scale IS NOT NULL AND "
                         "data_type = 'numeric' THEN '(' || numeric_precision || ',' || numeric_scale || "
                         "')' ELSE '' END FROM information_schema.columns WHERE table_schema = "
                         "current_schema() AND table_name = ")
            + QuoteSqlText(table.toLower())
        : QStringLiteral("SELECT name, type FROM pragma_table_info(") + QuoteSqlText(table) + u')';
    if (LIB_DB_Select(sql, answer) < 0)
        return -1;
    // Cleared only after the select succeeded: on -1 the caller's map is as it was. Columns of
    // other types get no entry, and the keys are lower-case names.
    columns.clear();
    for (int i = 0; i < answer.recordCount(); ++i) {
        if (const std::optional<NumberColumn> column = NumberColumnOfType(answer.text(1, i)))
            columns.insert(answer.text(0, i).toLower(), *column);
    }
    return 0;
}

QString PlainNumberText(double d)
{
    if (!std::isfinite(d))
        return QString::number(d);
    // Format 'f' keeps the exponent away, so 100000 does not become 1e+05. A negative zero would
    // print as -0 and is shown as 0.
    QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString StoredNumberText(const QVariant& stored, int minDecimals)
{
    if (stored.isNull())
        return QString();
    QString text;
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = stored.toDouble();
        if (!std::isfinite(d))
            return QString::number(d);
        // The shortest digits that read back as the same double: the digits the column stored.
        text = PlainNumberText(d);
        break;
    }
    case QMetaType::QString: {
        // Digits the select cast to text are padded like any number; other text stays as it is.
        static const QRegularExpression plain(QStringLiteral(R"(^-?\d+(\.\d*)?$)"));
        text = stored.toString();
        if (!plain.match(text).hasMatch())
            return text;
        break;
    }
    default:
        text = stored.toString();
        break;
    }
    // Only ever adds places, never rounds or cuts: with minDecimals 2, 7 becomes 7.00, 12.5
    // becomes 12.50 and 0.125 stays.
    if (minDecimals > 0) {
        const qsizetype point = text.indexOf(u'.');
        const qsizetype decimals = point < 0 ? 0 : text.size() - point - 1;
        if (point < 0 && decimals < minDecimals)
            text += u'.';
        if (decimals < minDecimals)
            text += QString(minDecimals - decimals, u'0');
    }
    return text;
}

ResultShape StoredValuesAsTexts(const ResultShape& stored)
{
    ResultShape texts;
    // ResultShape wants this order: reset with no records, each column appended in row order,
    // endAppend with the count, and only then the names and types. The type codes are copied
    // unchanged, so fieldType still tells the type of the original column although the cells are
    // now texts.
    texts.reset(0, stored.fieldCount());
    for (int c = 0; c < stored.fieldCount(); ++c) {
        for (int i = 0; i < stored.recordCount(); ++i) {
            const QVariant value = stored.value(c, i);
            const QString text = value.typeId() == QMetaType::QString ? value.toString() : StoredNumberText(value);
            texts.appendText(c, text);
        }
    }
    texts.endAppend(stored.recordCount());
    for (int c = 0; c < stored.fieldCount(); ++c) {
        texts.setCell(c, 0, stored.cell(c, 0));
        texts.setCell(c, 1, stored.cell(c, 1));
    }
    return texts;
}

QString StoredValueSql(const QVariant& stored)
{
    if (stored.isNull())
        return QStringLiteral("NULL");
    switch (stored.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QuoteSqlText(stored.toString());
    default:
        // Numbers go into the statement unquoted, in their shortest exact digits.
        return StoredNumberText(stored);
    }
}

int ComparePlainNumbers(const QString& a, const QString& b)
{
    const PlainParts x = partsOf(a);
    const PlainParts y = partsOf(b);
    // Different signs settle it. Between two negatives the greater magnitude is the smaller
    // number: for -12 and -3 the magnitudes give 1, and the result is -1.
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    const int magnitude = compareMagnitudes(x, y);
    return x.negative ? -magnitude : magnitude;
}

std::optional<QString> SumPlainNumbers(const QStringList& numbers, int decimals)
{
    // A term with more than 30 digits plus the decimals ends the sum with no result. With two
    // decimals a term has at most 32 digits, far below the roughly 1.7e38 an __int128 holds, which
    // leaves room for adding up many terms.
    constexpr int kWholeDigits = 30;
    __int128 sum = 0; // in units of the last decimal
    for (const QString& number : numbers) {
        const QString rounded = RoundPlainNumber(number, decimals);
        const bool negative = rounded.startsWith(u'-');
        QString digits = rounded;
        // Dropping the point turns the text into units of the last decimal, which relies on the
        // rounded text having exactly that many places: 1.25 counts as 125 units.
        digits.remove(u'-').remove(u'.');
        if (digits.size() > kWholeDigits + decimals)
            return std::nullopt;
        __int128 units = 0;
        for (const QChar d : digits)
            units = units * 10 + (d.unicode() - u'0');
        sum += negative ? -units : units;
    }
    const bool negative = sum < 0;
    QString digits;
    for (__int128 rest = negative ? -sum : sum; rest > 0; rest /= 10)
        digits.prepend(QChar(u'0' + int(rest % 10)));
    // Zeros in front guarantee a digit before the point: 75 units at two decimals become 075, then
    // 0.75. A sum of zero has no digits at all here and becomes 0.00.
    QString padded = digits.rightJustified(decimals + 1, u'0');
    if (decimals > 0)
        padded.insert(padded.size() - decimals, u'.');
    return RoundPlainNumber(negative ? u'-' + padded : padded, decimals);
}

TypedNumber ReadTypedNumber(const QString& typed, const NumberColumn& column)
{
    TypedNumber result;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return result;
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    // Set in advance so that each early return below is a refusal; blank text has already left
    // without one.
    result.state = TypedNumber::Refused;
    if (!plain.match(text).hasMatch()) {
        result.reason = QStringLiteral("不是数字");
        return result;
    }
    // A point with no places after it ("12.") is a number on its way, refused as a grid's number cell
    // refuses it, and named as the box shows it.
    if (text.endsWith(u'.')) {
        result.reason = QStringLiteral("写作“%1”，不是完整的数字").arg(text);
        return result;
    }
    // The split drops trailing zeros, so 1.50 is accepted by a column with one decimal.
    const PlainParts parts = partsOf(text);
    if (column.decimals >= 0 && parts.fraction.size() > column.decimals) {
        result.reason = column.decimals == 0 ? QStringLiteral("只能是整数")
                                             : QStringLiteral("最多有%1位小数").arg(column.decimals);
        return result;
    }
    // Rebuilt in one spelling for the caller: 007.50 becomes 7.5 and .5 becomes 0.5.
    QString digits = (parts.negative ? QStringLiteral("-") : QString())
        + (parts.whole.isEmpty() ? QStringLiteral("0") : parts.whole)
        + (parts.fraction.isEmpty() ? QString() : u'.' + parts.fraction);
    // An empty limit is not checked. In a NUMERIC(5,2) column 1000 lies above 999.99 and is
    // refused.
    if ((!column.largest.isEmpty() && ComparePlainNumbers(digits, column.largest) > 0)
        || (!column.smallest.isEmpty() && ComparePlainNumbers(digits, column.smallest) < 0)) {
        result.reason = QStringLiteral("超出范围（%1～%2）").arg(column.smallest, column.largest);
        return result;
    }
    result.state = TypedNumber::Number;
    result.digits = digits;
    return result;
}

bool TypedNumberStorable(QLineEdit* box, const QString& label, const NumberColumn& column, QString* digits)
{
    const TypedNumber number = ReadTypedNumber(box->text(), column);
    if (number.state == TypedNumber::Refused) {
        ShowMessage(QStringLiteral("E“%1”%2，不能保存。").arg(label, number.reason));
        box->setFocus();
        return false;
    }
    // Written only when the text is accepted; after a refusal the caller's string is unchanged.
    // Callers that only want the check pass null.
    if (digits)
        *digits = number.digits;
    return true;
}
