#pragma once

#include "platform/grid/GridTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

// The cells behind a DataGrid. Its own members count rows and columns from 1 as the grid does:
// row 0 is the caption row, column 0 the row-header column. The item-model side (Qt's 0-based
// indexes) serves the view; an edit that arrives through it is an operator's edit and is reported
// by operatorEdited, while the program's own writes (setText and the rest) are not.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    int maxRows() const { return int(m_rows.size()); }
    int maxCols() const { return int(m_columns.size()); }
    void setMaxRows(int rows);
    void setMaxCols(int cols);
    // Inserts before `row` (maxRows() + 1 appends); removes `count` rows from `row` on.
    void insertGridRows(int row, int count);
    void removeGridRows(int row, int count);
    // Stable sort of rows 1 .. maxRows() by the text of one column, compared by character codes.
    void sortGridRows(int col, Qt::SortOrder order);

    // Row 0 gives the captions, column 0 the row headers; a cell outside the grid reads empty.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    bool isChecked(int row, int col) const;

    const GridColumn& column(int col) const { return m_columns[col - 1]; }
    void setColumn(int col, const GridColumn& column);
    // Locks or unlocks every cell of the column, rows added later included; cell locks set before
    // in this column are dropped.
    void setColumnLocked(int col, bool locked);
    bool isCellLocked(int row, int col) const;
    void setCellLocked(int row, int col, bool locked);
    // Whether the operator may change the cell now (editing allowed, cell not locked).
    bool isCellWritable(int row, int col) const;

    void setRowBackground(int row, const QColor& color);
    void setRowForeground(int row, const QColor& color);
    QColor rowBackground(int row) const { return m_rows[row - 1].background; }
    QColor rowForeground(int row) const { return m_rows[row - 1].foreground; }

    // Off while the grid is a list or read only.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // While suspended, cell and header writes are not announced; resuming announces them at once.
    void setSuspended(bool suspended);

    // The operator toggles a check-box cell (when it is writable).
    bool toggleCheck(int row, int col);
    // The operator takes back the edit of a cell (Escape in its editor): the cell gets again the text it
    // held when the editor opened, whatever the column's rule says of it (a stored value the rule
    // refuses comes back too), announced as the operator's edit like the keystrokes it undoes.
    void revertCell(int row, int col, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void operatorEdited(int row, int col);

private:
    struct Cell
    {
        QString text;
        qint8 lock = -1; // -1: as the column, 0 unlocked, 1 locked
    };
    struct Row
    {
        QList<Cell> cells;
        QString header; // empty: the row number
        QColor background;
        QColor foreground;
    };

    bool inGrid(int row, int col) const { return row >= 1 && row <= maxRows() && col >= 1 && col <= maxCols(); }
    Row newRow() const;
    void announceCell(int row, int col);
    void writeByOperator(int row, int col, const QString& text);

    QList<Row> m_rows;
    QList<GridColumn> m_columns;
    QString m_corner;
    bool m_editable = true;
    bool m_suspended = false;
};
