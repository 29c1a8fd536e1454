#pragma once

#include <QColor>
#include <QTableWidget>
#include <QVector>

// The print buffer of the print-preview window: a table of text cells that is never shown; the
// print document draws it. Rows and columns count from 0; row 0 is the header row, whose cells are
// centred. Column widths are kept in twips, and the grid's own width (set by every loader to the sum
// of the column widths) is what the page fitting scales from. A cell without an alignment of its own
// takes the general one: text to the left, numbers to the right.
class PrintBufferGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit PrintBufferGrid(QWidget* parent = nullptr);

    // Empties the buffer and gives it the shape: empty cells, columns 0 twips wide, nothing hidden
    // or merged, grid width 0.
    void reset(int rows, int cols);

    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString& text);
    // 0 for the general alignment.
    Qt::Alignment cellAlignment(int row, int col) const;
    void setCellAlignment(int row, int col, Qt::Alignment alignment);
    // The alignment the cell prints with: its own, or the general one by its text.
    Qt::Alignment printAlignment(int row, int col) const;
    // A text that reads as a number (blanks around it aside): it prints on one line, to the right.
    static bool IsNumberText(const QString& text);
    QColor cellBackground(int row, int col) const;
    void setRowBackground(int row, const QColor& color);

    int columnWidthTwips(int col) const;
    void setColumnWidthTwips(int col, int twips);
    int sumOfColumnWidths() const;
    int widthTwips() const { return m_widthTwips; }
    void setWidthTwips(int twips) { m_widthTwips = twips; }

    // Neighbouring cells with equal text in a mergeable column print as one cell (the header row
    // excepted).
    void setColumnMergeable(int col, bool mergeable);
    bool isColumnMergeable(int col) const;

private:
    QTableWidgetItem* cellItem(int row, int col);

    QVector<int> m_columnTwips;
    QVector<bool> m_mergeable;
    int m_widthTwips = 0;
};
