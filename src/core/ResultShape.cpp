#include "core/ResultShape.h"

#include "core/StoredNumbers.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A numeric NULL among the numbers of a column: a NaN no arithmetic makes (every NaN a value brings is
// stored as the plain quiet NaN), told apart by its bits.
constexpr quint64 kNullBits = 0x7ff4'0000'0000'0001ULL;
// A numeric NULL among the integers of a column: the smallest 64-bit value, which a column that holds it
// is not held as integers for.
constexpr qint64 kNullInteger = std::numeric_limits<qint64>::min();
// Every whole number of at most this size is a double exactly.
constexpr qint64 kExactInDouble = qint64(1) << 53;
// The size of a NULL text.
constexpr quint32 kNullText = 0xffffffffU;
// The most a column's buffer holds; a column with more text becomes one of plain values.
constexpr qsizetype kMostBuffered = 0xfffffff0;

double nullNumber()
{
    double d;
    std::memcpy(&d, &kNullBits, sizeof d);
    return d;
}

bool isNullNumber(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == kNullBits;
}

double storedNumber(double d)
{
    return std::isnan(d) ? std::numeric_limits<double>::quiet_NaN() : d;
}

bool exactInDouble(qint64 n)
{
    return n >= -kExactInDouble && n <= kExactInDouble;
}

} // namespace

void ResultShape::reset(int recordCount, int fieldCount)
{
    m_records = recordCount;
    m_fields = fieldCount;
    m_columns = QVector<Column>(qsizetype(fieldCount) + 1);
}

QStringView ResultShape::textView(const Column& column, int i)
{
    const TextSpan span = column.spans[i];
    if (span.size == kNullText)
        return QStringView();
    return QStringView(column.buffer.constData() + span.start, span.size);
}

// The buffer's data is never a null pointer: an empty text reads as the empty text, not the null one.
QString ResultShape::textOf(const Column& column, int i)
{
    return column.spans[i].size == kNullText ? QString() : textView(column, i).toString();
}

QVariant ResultShape::dataCell(const Column& column, int i)
{
    switch (column.kind) {
    case Kind::Empty:
        return QVariant();
    case Kind::Texts:
        return QVariant(textOf(column, i));
    case Kind::Numbers: {
        const double d = column.numbers[i];
        return isNullNumber(d) ? QVariant(0) : QVariant(d);
    }
    case Kind::Integers: {
        const qint64 n = column.integers[i];
        return n == kNullInteger ? QVariant(0) : QVariant(qlonglong(n));
    }
    case Kind::Values:
        break;
    }
    return column.values[i];
}

QVariant ResultShape::cell(int col, int row) const
{
    if (col < 0 || col > m_fields || row < 0 || row > m_records + 2)
        return QVariant();
    const Column& column = m_columns[col];
    if (row == 0)
        return column.name;
    if (row == 1)
        return column.type;
    if (row == m_records + 2)
        return column.spare;
    return dataCell(column, row - 2);
}

QString ResultShape::text(int col, int i) const
{
    if (col >= 0 && col <= m_fields && i >= 0 && i < m_records && m_columns[col].kind == Kind::Texts)
        return textOf(m_columns[col], i);
    const QVariant v = value(col, i);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return PlainNumberText(v.toDouble()); // never the exponent QVariant's own text may take
    default:
        return v.toString();
    }
}

QStringView ResultShape::textView(int col, int i, QString& scratch) const
{
    if (col >= 0 && col <= m_fields && i >= 0 && i < m_records && m_columns[col].kind == Kind::Texts)
        return textView(m_columns[col], i);
    scratch = text(col, i);
    return scratch;
}

double ResultShape::number(int col, int i) const
{
    if (col >= 0 && col <= m_fields && i >= 0 && i < m_records) {
        const Column& column = m_columns[col];
        if (column.kind == Kind::Numbers) {
            const double d = column.numbers[i];
            return isNullNumber(d) ? 0.0 : d;
        }
        if (column.kind == Kind::Integers) {
            const qint64 n = column.integers[i];
            return n == kNullInteger ? 0.0 : double(n);
        }
    }
    return value(col, i).toDouble();
}

int ResultShape::findRow(int col, const QString& text) const
{
    const bool texts = col >= 0 && col <= m_fields && m_columns[col].kind == Kind::Texts;
    for (int i = 0; i < m_records; ++i) {
        if (texts ? textView(m_columns[col], i) == text : this->text(col, i) == text)
            return i;
    }
    return -1;
}

void ResultShape::makeValues(Column& column) const
{
    qsizetype count = m_records;
    switch (column.kind) {
    case Kind::Values:
        return;
    case Kind::Texts:
        count = column.spans.size();
        break;
    case Kind::Numbers:
        count = column.numbers.size();
        break;
    case Kind::Integers:
        count = column.integers.size();
        break;
    case Kind::Empty:
        break;
    }
    QVector<QVariant> values(count);
    for (qsizetype i = 0; i < count; ++i)
        values[i] = dataCell(column, int(i));
    column.values = std::move(values);
    column.buffer = QString();
    column.spans = {};
    column.numbers = {};
    column.integers = {};
    column.kind = Kind::Values;
}

void ResultShape::makeNumbers(Column& column) const
{
    QVector<double> numbers;
    numbers.reserve(column.integers.size());
    for (const qint64 n : std::as_const(column.integers)) {
        if (n == kNullInteger) {
            numbers.append(nullNumber());
        } else if (exactInDouble(n)) {
            numbers.append(double(n));
        } else {
            makeValues(column);
            return;
        }
    }
    column.numbers = std::move(numbers);
    column.integers = {};
    column.kind = Kind::Numbers;
}

QVariant* ResultShape::headCell(Column& column, int row)
{
    if (row == 0)
        return &column.name;
    if (row == 1)
        return &column.type;
    if (row == m_records + 2)
        return &column.spare;
    return nullptr;
}

bool ResultShape::storeText(Column& column, QStringView text, TextSpan& span)
{
    const qsizetype start = column.buffer.size();
    if (start + text.size() > kMostBuffered)
        return false;
    column.buffer.append(text);
    span = TextSpan { quint32(start), quint32(text.size()) };
    return true;
}

void ResultShape::setCell(int col, int row, const QVariant& value)
{
    if (col < 0 || col > m_fields || row < 0 || row > m_records + 2)
        return;
    Column& column = m_columns[col];
    if (QVariant* head = headCell(column, row)) {
        *head = value;
        return;
    }
    const int i = row - 2;
    const QMetaType type = value.metaType();
    if (column.kind == Kind::Texts && type == QMetaType::fromType<QString>()) {
        const auto* text = static_cast<const QString*>(value.constData());
        if (text->isNull()) {
            column.spans[i] = TextSpan { 0, kNullText };
            return;
        }
        if (storeText(column, *text, column.spans[i]))
            return;
    }
    if (column.kind == Kind::Numbers && type == QMetaType::fromType<double>()) {
        column.numbers[i] = storedNumber(value.toDouble());
        return;
    }
    if (column.kind == Kind::Integers && type == QMetaType::fromType<qlonglong>()
        && value.toLongLong() != kNullInteger) {
        column.integers[i] = value.toLongLong();
        return;
    }
    if (column.kind == Kind::Empty && !value.isValid())
        return;
    makeValues(column);
    column.values[i] = value;
}

ResultShape::Column& ResultShape::textColumn(int col)
{
    Column& column = m_columns[col];
    if (column.kind == Kind::Empty)
        column.kind = Kind::Texts;
    return column;
}

void ResultShape::appendText(int col, QStringView text)
{
    Column& column = textColumn(col);
    TextSpan span;
    if (column.kind == Kind::Texts && storeText(column, text, span)) {
        column.spans.append(span);
        return;
    }
    makeValues(column);
    column.values.append(QVariant(text.toString()));
}

void ResultShape::appendUtf8(int col, const char* data, qsizetype size)
{
    Column& column = textColumn(col);
    const qsizetype start = column.buffer.size();
    if (column.kind != Kind::Texts || start + size > kMostBuffered) {
        appendText(col, QString::fromUtf8(data, size));
        return;
    }
    if (size == 0) {
        column.spans.append(TextSpan { quint32(start), 0 });
        return;
    }
    // Decoded straight into the buffer: UTF-8 never takes fewer bytes than UTF-16 takes code units. The
    // decoder is the one fromUtf8 uses, every call on its own: a byte order mark at the start of a text
    // is dropped, as fromUtf8 drops it.
    static thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    column.buffer.resize(start + size);
    QChar* const from = column.buffer.data() + start;
    const QChar* const end = decoder.appendToBuffer(from, QByteArrayView(data, size));
    column.buffer.resize(start + (end - from));
    column.spans.append(TextSpan { quint32(start), quint32(end - from) });
}

void ResultShape::appendNullText(int col)
{
    Column& column = textColumn(col);
    if (column.kind == Kind::Texts)
        column.spans.append(TextSpan { 0, kNullText });
    else
        column.values.append(QVariant(QString()));
}

void ResultShape::appendRepeatedText(int col)
{
    Column& column = textColumn(col);
    if (column.kind == Kind::Texts)
        column.spans.append(column.spans.constLast());
    else
        column.values.append(QVariant(column.values.constLast()));
}

// A column of numbers is held as integers while every value is one, as doubles once a value is none;
// a column whose values neither form holds exactly is held as plain values.
void ResultShape::appendNumber(int col, double value)
{
    Column& column = m_columns[col];
    if (column.kind == Kind::Empty)
        column.kind = Kind::Numbers;
    else if (column.kind == Kind::Integers)
        makeNumbers(column);
    else if (column.kind == Kind::Texts)
        makeValues(column);
    if (column.kind == Kind::Numbers)
        column.numbers.append(storedNumber(value));
    else
        column.values.append(QVariant(value));
}

void ResultShape::appendInteger(int col, qint64 value)
{
    Column& column = m_columns[col];
    if (column.kind == Kind::Empty)
        column.kind = Kind::Integers;
    if (column.kind == Kind::Integers && value != kNullInteger) {
        column.integers.append(value);
        return;
    }
    if (column.kind == Kind::Numbers && exactInDouble(value)) {
        column.numbers.append(double(value));
        return;
    }
    makeValues(column);
    column.values.append(QVariant(qlonglong(value)));
}

void ResultShape::appendNullNumber(int col)
{
    Column& column = m_columns[col];
    if (column.kind == Kind::Empty)
        column.kind = Kind::Integers;
    if (column.kind == Kind::Integers)
        column.integers.append(kNullInteger);
    else if (column.kind == Kind::Numbers)
        column.numbers.append(nullNumber());
    else
        column.values.append(QVariant(0));
}

void ResultShape::endAppend(int recordCount)
{
    m_records = recordCount;
    // The room the columns grew by and did not use is given back, when it is worth a copy.
    const auto fit = [](auto& container) {
        constexpr qsizetype kWorthACopy = 4096;
        if ((container.capacity() - container.size()) * qsizetype(sizeof(container[0])) > kWorthACopy)
            container.squeeze();
    };
    for (Column& column : m_columns) {
        fit(column.buffer);
        fit(column.spans);
        fit(column.numbers);
        fit(column.integers);
        fit(column.values);
    }
}
