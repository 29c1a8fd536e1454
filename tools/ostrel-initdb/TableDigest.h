#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// What a move compares of a table on its two sides: the number of rows and a digest of them, each row
// taken as one canonical text of its values. The digest does not depend on the order the rows are read
// in (the two databases sort text differently): it is the sum, word by word, of the rows' SHA-256.
//
// A value's canonical text is its stored text byte for byte (UTF-8), its number written in decimal,
// and NULL apart from every text, the empty one included. A value of a NUMERIC column is compared as
// the number it is: 12.5 as the embedded database keeps it and 12.50 as the server does are one value.
class TableDigest
{
public:
    enum class Kind
    {
        Exact, // text and whole numbers: the text as it is
        Decimal, // NUMERIC: the number, without the zeros and the point that add nothing
    };

    // One row, value by value, then endRow().
    void addNull();
    void addValue(Kind kind, const char* data, qsizetype size);
    // Ends the row; gives back its SHA-256, which two rows share only when they are the same.
    QByteArray endRow();

    // The canonical text of one value, appended to *text: what the digest takes of it, each value with its
    // length before it, so that a text of several values tells where each one ends.
    static void appendNull(QByteArray* text);
    static void appendValue(QByteArray* text, Kind kind, const char* data, qsizetype size);

    qint64 rows() const { return m_rows; }
    // The digest as 64 hexadecimal digits.
    QString hex() const;
    bool operator==(const TableDigest& other) const { return m_rows == other.m_rows && m_sum == other.m_sum; }
    bool operator!=(const TableDigest& other) const { return !(*this == other); }

private:
    QByteArray m_row;
    std::array<quint64, 4> m_sum {};
    qint64 m_rows = 0;
};

// The canonical decimal text of a number given as text ("-012.500", "1.25e+3", "0.0"): no sign for zero,
// no leading zeros before the point, no trailing zeros after it, no point without digits after it, no
// exponent. Text that is no number comes back as it is.
QByteArray CanonicalDecimal(const QByteArray& number);
