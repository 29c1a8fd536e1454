#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class PrintBufferGrid;
class QTableView;
class QTableWidget;

// The ways a caller fills the print buffer. Each loader empties the buffer, copies its source into
// it and sets the buffer's width to the sum of its column widths (in twips), which the page fitting
// scales from. Row heights follow the text when the buffer is printed. Buffer rows and columns are
// 16-bit: a source beyond kMaxBufferIndex rows or columns, or a block outside its source, is refused
// with false and the buffer stays as it was.

constexpr int kMaxBufferIndex = 32767;

// A spreadsheet as the loaders read it: rows from 0 (the caption row) to maxRows(), columns from 0
// (the row-header column) to maxCols(), the text each cell shows, column widths in twips.
class SpreadSource
{
public:
    virtual ~SpreadSource() = default;
    virtual int maxRows() const = 0;
    virtual int maxCols() const = 0;
    virtual QString text(int row, int col) const = 0;
    virtual int columnWidthTwips(int col) const = 0;
};

// Any object with the spreadsheet's members maxRows(), maxCols(), text(row, col) and
// columnWidthTwips(col) serves as a source (a DataGrid among them).
template <class Spread> class SpreadMembers : public SpreadSource
{
public:
    explicit SpreadMembers(const Spread& spread)
        : m_spread(spread)
    {
    }
    int maxRows() const override { return m_spread.maxRows(); }
    int maxCols() const override { return m_spread.maxCols(); }
    QString text(int row, int col) const override { return m_spread.text(row, col); }
    int columnWidthTwips(int col) const override { return m_spread.columnWidthTwips(col); }

private:
    const Spread& m_spread;
};

// The whole spreadsheet, caption row and row-header column included. Order 1 writes the row
// numbers "1", "2" ... into column 0 of the data rows; any other order keeps the row headers.
bool LoadSpreadIntoBuffer(PrintBufferGrid& buffer, const SpreadSource& source, short order);

// The block of rows row1 .. row2 and columns col1 .. col2 (inclusive); the block's first row
// becomes the header row. Order 1 numbers the block's first column from its second row on.
bool LoadSpreadBlockIntoBuffer(
    PrintBufferGrid& buffer, const SpreadSource& source, int row1, int row2, int col1, int col2, short order);

// A workbook's used area (every row and column of the table's model); its first row becomes the
// header row, column widths are the table's.
bool LoadWorkbookIntoBuffer(PrintBufferGrid& buffer, const QTableView& workbook);

// Another table's rows, cell texts, column widths and hidden columns. A group above 0 marks columns
// 0 .. group mergeable, so that equal neighbouring cells there print as one.
bool LoadTableIntoBuffer(PrintBufferGrid& buffer, const QTableWidget& source, short group);

// Rows of values: row 0 stays empty, value (i, j) goes to cell (i + 1, j) (a number in plain digits),
// and every column is as wide as its widest text.
bool LoadArrayIntoBuffer(PrintBufferGrid& buffer, const QList<QVariantList>& rows);

// Lays out a MARC work list (column 2 the indicators, column 3 the field data): every cell aligned
// left and top, blanks of the indicators shown as "_", subfield delimiters as "$", and unless mode
// is 1 every subfield after the first on a line of its own. A buffer of fewer than four columns is
// refused with false.
bool FormatWorkListCells(PrintBufferGrid& buffer, short mode);
// Column 3 of a work-list row: delimiters as "$", each subfield after the first on a new line
// unless mode is 1.
QString FormatWorkListData(const QString& data, short mode);

// The alignment of a column's data rows: 0 centred, 1 left, 2 right (each vertically centred), any
// other the general one. A column outside the buffer is left alone.
void SetColumnAlignment(PrintBufferGrid& buffer, int col, int align);
