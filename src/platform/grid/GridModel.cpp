/*
 * Holds the grid's cells, captions, row headers, locks and colours, and serves them to Qt's views
 * as a table model. Its own methods count rows and columns from 1, while Qt's indexes count from
 * 0, so the code shifts by one wherever the two meet. Writes take two paths: setText() stores what
 * the program writes, ignoring locks, while setData(), toggleCheck() and revertCell() go through
 * writeByOperator(), which also emits operatorEdited. While the model is suspended, changes to
 * cells, captions and colours are stored without a signal, and setSuspended(false) then announces
 * the whole table at once.
 */
#include "platform/grid/GridModel.h"

#include "platform/grid/GridValidators.h"

#include <algorithm>
#include <numeric>

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Sizes the cells to the present column count; each row must hold one cell per column, since the
// accessors check an index against maxCols() and not against the row's own list.
GridModel::Row GridModel::newRow() const
{
    Row row;
    row.cells.resize(maxCols());
    return row;
}

void GridModel::setMaxRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows > maxRows())
        insertGridRows(maxRows() + 1, rows - maxRows());
    else if (rows < maxRows())
        removeGridRows(rows + 1, maxRows() - rows);
}

void GridModel::setMaxCols(int cols)
{
    cols = std::max(cols, 0);
    const int old = maxCols();
    if (cols > old) {
        beginInsertColumns(QModelIndex(), old, cols - 1);
        m_columns.resize(cols);
        // The rows are resized before endInsertColumns(), because views may read the new cells as
        // soon as it signals.
        for (Row& row : m_rows)
            row.cells.resize(cols);
        endInsertColumns();
    } else if (cols < old) {
        beginRemoveColumns(QModelIndex(), cols, old - 1);
        m_columns.resize(cols);
        for (Row& row : m_rows)
            row.cells.resize(cols);
        endRemoveColumns();
    }
}

// Row maxRows() + 1 appends. Qt wants the first and last new row counted from 0: two rows before
// row 3 give 2 and 3.
void GridModel::insertGridRows(int row, int count)
{
    if (count <= 0 || row < 1 || row > maxRows() + 1)
        return;
    beginInsertRows(QModelIndex(), row - 1, row + count - 2);
    m_rows.insert(row - 1, count, newRow());
    endInsertRows();
}

void GridModel::removeGridRows(int row, int count)
{
    // Cuts the count to the rows that exist: with 10 rows, removing 5 from row 8 removes 3, Qt's
    // rows 7 to 9.
    count = std::min(count, maxRows() - row + 1);
    if (count <= 0 || row < 1)
        return;
    beginRemoveRows(QModelIndex(), row - 1, row + count - 2);
    m_rows.remove(row - 1, count);
    endRemoveRows();
}

// Sorts by the stored text, character code by character code, also in number columns: "10" comes
// before "9". Rows with equal text keep their order, and headers, colours and cell locks move with
// their row.
void GridModel::sortGridRows(int col, Qt::SortOrder order)
{
    if (col < 1 || col > maxCols() || maxRows() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> order0(maxRows());
    std::iota(order0.begin(), order0.end(), 0);
    std::stable_sort(order0.begin(), order0.end(), [&](int a, int b) {
        const int c = QString::compare(m_rows[a].cells[col - 1].text, m_rows[b].cells[col - 1].text);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Maps each old row to its new one, the reverse of order0: an order0 of 2, 0, 1 gives a
    // newPlace of 1, 2, 0.
    QList<int> newPlace(maxRows());
    QList<Row> sorted;
    sorted.reserve(maxRows());
    for (int i = 0; i < order0.size(); ++i) {
        newPlace[order0[i]] = i;
        sorted.append(std::move(m_rows[order0[i]]));
    }
    m_rows = std::move(sorted);
    // Read only after layoutAboutToBeChanged, as views may create persistent indexes in answer to
    // that signal. Moving them keeps the active cell and the selection on the same rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after.append(this->index(newPlace[index.row()], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString GridModel::text(int row, int col) const
{
    if (row == 0 && col == 0)
        return m_corner;
    if (row == 0)
        return col <= maxCols() ? m_columns[col - 1].caption : QString();
    // Goes through headerData(), so a row without a header of its own reads as its number.
    if (col == 0)
        return row <= maxRows() ? headerData(row - 1, Qt::Vertical).toString() : QString();
    return inGrid(row, col) ? m_rows[row - 1].cells[col - 1].text : QString();
}

void GridModel::setText(int row, int col, const QString& text)
{
    if (row == 0 && col == 0) {
        m_corner = text;
    } else if (row == 0 && col >= 1 && col <= maxCols()) {
        m_columns[col - 1].caption = text;
        if (!m_suspended)
            emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    } else if (col == 0 && row >= 1 && row <= maxRows()) {
        m_rows[row - 1].header = text;
        if (!m_suspended)
            emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else if (inGrid(row, col)) {
        m_rows[row - 1].cells[col - 1].text = text;
        announceCell(row, col);
    }
}

// Any number other than zero counts as ticked, with blanks around it ignored; empty text and text
// that is no number count as cleared.
bool GridModel::isChecked(int row, int col) const
{
    bool ok = false;
    const double value = text(row, col).trimmed().toDouble(&ok);
    return ok && value != 0;
}

// Replaces the whole column record, caption and column lock included, so a caller changing one
// property must start from the current record. Cell texts and cell locks stay.
void GridModel::setColumn(int col, const GridColumn& column)
{
    if (col < 1 || col > maxCols())
        return;
    m_columns[col - 1] = column;
    if (m_suspended)
        return;
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    if (maxRows() > 0)
        emit dataChanged(index(0, col - 1), index(maxRows() - 1, col - 1));
}

void GridModel::setColumnLocked(int col, bool locked)
{
    if (col < 1 || col > maxCols())
        return;
    m_columns[col - 1].locked = locked;
    // -1 makes a cell follow its column again.
    for (Row& row : m_rows)
        row.cells[col - 1].lock = -1;
}

bool GridModel::isCellLocked(int row, int col) const
{
    // A cell outside the grid counts as locked, so the operator's writes to it are refused before
    // anything is indexed.
    if (!inGrid(row, col))
        return true;
    const qint8 lock = m_rows[row - 1].cells[col - 1].lock;
    return lock < 0 ? m_columns[col - 1].locked : lock == 1;
}

void GridModel::setCellLocked(int row, int col, bool locked)
{
    if (inGrid(row, col))
        m_rows[row - 1].cells[col - 1].lock = locked ? 1 : 0;
}

bool GridModel::isCellWritable(int row, int col) const
{
    return m_editable && !isCellLocked(row, col);
}

void GridModel::setRowBackground(int row, const QColor& color)
{
    if (row < 1 || row > maxRows())
        return;
    m_rows[row - 1].background = color;
    if (!m_suspended && maxCols() > 0)
        emit dataChanged(index(row - 1, 0), index(row - 1, maxCols() - 1), { Qt::BackgroundRole });
}

void GridModel::setRowForeground(int row, const QColor& color)
{
    if (row < 1 || row > maxRows())
        return;
    m_rows[row - 1].foreground = color;
    if (!m_suspended && maxCols() > 0)
        emit dataChanged(index(row - 1, 0), index(row - 1, maxCols() - 1), { Qt::ForegroundRole });
}

void GridModel::setEditable(bool editable)
{
    m_editable = editable;
}

void GridModel::setSuspended(bool suspended)
{
    // Suspending does not nest: one call with false ends it, however many calls with true came
    // before.
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    if (suspended)
        return;
    if (maxCols() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, maxCols() - 1);
    if (maxRows() > 0)
        emit headerDataChanged(Qt::Vertical, 0, maxRows() - 1);
    if (maxRows() > 0 && maxCols() > 0)
        emit dataChanged(index(0, 0), index(maxRows() - 1, maxCols() - 1));
}

bool GridModel::toggleCheck(int row, int col)
{
    if (!inGrid(row, col) || m_columns[col - 1].type != GridCellType::CheckBox || !isCellWritable(row, col))
        return false;
    writeByOperator(row, col, isChecked(row, col) ? QStringLiteral("0") : QStringLiteral("1"));
    return true;
}

void GridModel::announceCell(int row, int col)
{
    if (m_suspended)
        return;
    const QModelIndex cell = index(row - 1, col - 1);
    emit dataChanged(cell, cell);
}

// Passes over locks and the editable switch, yet still counts as an operator's edit.
void GridModel::revertCell(int row, int col, const QString& text)
{
    if (inGrid(row, col))
        writeByOperator(row, col, text);
}

// The caller must have checked that the cell exists. Writing the text already there is no edit, so
// choosing the same list entry again emits nothing. operatorEdited is emitted even while
// suspended.
void GridModel::writeByOperator(int row, int col, const QString& text)
{
    Cell& cell = m_rows[row - 1].cells[col - 1];
    if (cell.text == text)
        return;
    cell.text = text;
    announceCell(row, col);
    emit operatorEdited(row, col);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : maxRows();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : maxCols();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= maxRows() || index.column() >= maxCols())
        return {};
    const Row& row = m_rows[index.row()];
    const GridColumn& column = m_columns[index.column()];
    const bool check = column.type == GridCellType::CheckBox;
    switch (role) {
    case Qt::DisplayRole:
        // Without this the stored "1" or "0" would be drawn beside the box.
        if (check)
            return {};
        // Only the display is formatted; EditRole hands the editor the text as stored.
        if (column.type == GridCellType::Number)
            return NumberCellDisplay(column, row.cells[index.column()].text);
        return row.cells[index.column()].text;
    case Qt::EditRole:
        return row.cells[index.column()].text;
    case Qt::CheckStateRole:
        return check ? QVariant(isChecked(index.row() + 1, index.column() + 1) ? Qt::Checked : Qt::Unchecked)
                     : QVariant();
    case Qt::TextAlignmentRole:
        return column.type == GridCellType::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        return row.background.isValid() ? QVariant(row.background) : QVariant();
    case Qt::ForegroundRole:
        return row.foreground.isValid() ? QVariant(row.foreground) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < maxCols() ? QVariant(m_columns[section].caption) : QVariant();
    if (section >= maxRows())
        return {};
    // The number comes from the row's present place, so it changes on a sort, while a header text
    // travels with its row. Setting an empty header brings the number back.
    const QString& header = m_rows[section].header;
    return header.isEmpty() ? QString::number(section + 1) : header;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    // Check boxes get no editor and no ItemIsUserCheckable, so Qt's delegate does not tick them
    // itself; toggleCheck() does.
    if (m_columns[index.column()].type != GridCellType::CheckBox && isCellWritable(row, col))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= maxRows() || index.column() >= maxCols())
        return false;
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    const GridColumn& column = m_columns[index.column()];
    if (!isCellWritable(row, col))
        return false;
    if (role == Qt::CheckStateRole && column.type == GridCellType::CheckBox) {
        const bool checked = value.toInt() == Qt::Checked;
        writeByOperator(row, col, checked ? QStringLiteral("1") : QStringLiteral("0"));
        return true;
    }
    if (role != Qt::EditRole || column.type == GridCellType::CheckBox)
        return false;
    const QString text = value.toString();
    // Only Invalid text is refused. An Intermediate one, such as a half-typed time, is stored, so
    // the cell keeps up with the editor at each keystroke.
    if (CellTextState(column, text) == QValidator::Invalid)
        return false;
    writeByOperator(row, col, text);
    return true;
}
