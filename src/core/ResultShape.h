#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// The answer of one select as the windows read it: a table of cells addressed by column and row,
// both from 0. Row 0 holds the column names, row 1 their type codes, rows 2 to recordCount()+1
// the values; one spare column and one spare row stay empty. Text values come right-trimmed,
// numbers as the backend gives them: whole numbers as 64-bit integers, exactly, others as doubles
// (NULL as 0); anything else (a date column) empty. An empty cell reads as "" and as 0. A number
// read as text is its plain digits, exact, never with an exponent (100000 is "100000", not "1e+05").
//
// A select's answer is held by column, each as compactly as its values allow: the texts of a text
// column one after the other in one buffer, the numbers of a numeric one in an array. A cell set to a
// value of another kind turns its column into one of plain values; what a cell reads as never
// depends on how its column is held.
class ResultShape
{
public:
    ResultShape() { reset(0, 0); }

    void reset(int recordCount, int fieldCount);

    int recordCount() const { return m_records; }
    int fieldCount() const { return m_fields; }

    // Any cell; outside the table an empty cell.
    QVariant cell(int col, int row) const;
    void setCell(int col, int row, const QVariant& value);

    // Answer row i (from 0) of column col.
    QVariant value(int col, int i) const { return cell(col, i + 2); }
    QString text(int col, int i) const;
    // The same text without a string made for it where the column holds texts: a view into the answer,
    // valid while the answer is unchanged; any other cell's text is put in scratch and viewed there.
    QStringView textView(int col, int i, QString& scratch) const;
    double number(int col, int i) const;
    // The first answer row whose column holds exactly this text, -1 when none does.
    int findRow(int col, const QString& text) const;

    QString fieldName(int col) const { return cell(col, 0).toString(); }
    int fieldType(int col) const { return cell(col, 1).toInt(); }

    // For the select's reader, which fills the answer rows a column at a time in row order: after
    // reset(0, fieldCount), each column's values are appended, every column getting as many; then
    // endAppend gives the record count. Names and types are set with setCell afterwards.
    void appendText(int col, QStringView text);
    void appendUtf8(int col, const char* data, qsizetype size); // decoded as QString::fromUtf8 does
    void appendNullText(int col); // a NULL: the null QString
    void appendRepeatedText(int col); // the column's last text again, held once
    void appendNumber(int col, double value);
    void appendInteger(int col, qint64 value);
    void appendNullNumber(int col); // a numeric NULL: the integer 0
    void endAppend(int recordCount);

private:
    enum class Kind : quint8
    {
        Empty, // no cell set
        Texts,
        Numbers,
        Integers,
        Values
    };
    // Where a text lies in its column's buffer.
    struct TextSpan
    {
        quint32 start = 0;
        quint32 size = 0; // kNullText for NULL
    };
    struct Column
    {
        Kind kind = Kind::Empty;
        QVariant name; // row 0
        QVariant type; // row 1
        QVariant spare; // the spare row
        QString buffer; // Texts: every text, one after the other
        QVector<TextSpan> spans; // Texts
        QVector<double> numbers; // Numbers: a numeric NULL as a NaN of its own
        QVector<qint64> integers; // Integers: a numeric NULL as the smallest value, which no other takes
        QVector<QVariant> values; // Values
    };

    static QString textOf(const Column& column, int i);
    static QVariant dataCell(const Column& column, int i);
    static QStringView textView(const Column& column, int i);
    // Appends the text to the column's buffer; false when the buffer cannot take it.
    static bool storeText(Column& column, QStringView text, TextSpan& span);
    // Turns the column into one of plain values, each cell reading as before.
    void makeValues(Column& column) const;
    // Turns a column of integers into one of doubles when every integer has its double, else into one
    // of plain values.
    void makeNumbers(Column& column) const;
    QVariant* headCell(Column& column, int row);
    Column& textColumn(int col);

    int m_records = 0;
    int m_fields = 0;
    QVector<Column> m_columns; // fields + 1, the spare one included
};
