/*
 * Shows a table to callers who count rows and columns from 1, with row 0 standing for the column
 * captions and column 0 for the row headers. The model holds texts, column settings, locks and row
 * colours, while the view holds widths, hiding, selection and the current cell, so calls are
 * passed to whichever of the two owns the matter. Qt's indexes count from 0, so 1 is taken off on
 * the way in and added on the way out, in the signals too. Column settings are changed by copying
 * a column's record, altering the copy and storing it back through the model.
 */
#include "platform/grid/DataGrid.h"

#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/ElidedEntryTips.h"

#include <QHeaderView>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <functional>

// The view is built on the model, so the model has to be made first. Both have the grid as their
// parent, which deletes them with it.
DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent)
    , m_model(new GridModel(this))
    , m_view(new GridView(m_model, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the grid goes on to the view, so callers can call setFocus on the grid
    // itself.
    setFocusProxy(m_view);
    m_view->setItemDelegate(new GridDelegate(m_model, this, m_view));
    ShowElidedEntriesAsTips(m_view);
    // Sets m_mode, the view's selection and the model's editing together, so a new grid starts
    // editable with one cell selected at a time.
    setMode(GridMode::Normal);
    connectView();
}

// Turns the view's signals into the grid's own. A header has no cell index, only a section, so the
// missing coordinate is given as 0: a click on the third column's header emits cellClicked(0, 3),
// one on the third row's header cellClicked(3, 0).
void DataGrid::connectView()
{
    connect(m_model, &GridModel::operatorEdited, this, &DataGrid::edited);
    connect(m_view, &QTableView::clicked, this,
        [this](const QModelIndex& index) { emit cellClicked(index.row() + 1, index.column() + 1); });
    connect(m_view, &QTableView::doubleClicked, this,
        [this](const QModelIndex& index) { emit cellDoubleClicked(index.row() + 1, index.column() + 1); });
    // The view's enter action emits the same signal as a double click, so a listener handles both
    // in one place.
    m_view->setEnterAction(
        [this](const QModelIndex& index) { emit cellDoubleClicked(index.row() + 1, index.column() + 1); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { emit cellClicked(0, section + 1); });
    connect(m_view->verticalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { emit cellClicked(section + 1, 0); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
        [this](int section) { emit cellDoubleClicked(0, section + 1); });
    connect(m_view->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
        [this](int section) { emit cellDoubleClicked(section + 1, 0); });
    // An invalid index has row and column -1, so "no cell" arrives as 0, 0: the first cell to
    // become current reports 0, 0 as the previous one. The connection is to the selection model
    // the view has now; giving the view another model would replace it and silence this signal.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current, const QModelIndex& previous) {
            emit activeCellChanged(current.row() + 1, current.column() + 1, previous.row() + 1, previous.column() + 1);
        });
}

void DataGrid::setEmptyText(const QString& text)
{
    m_view->setEmptyText(text);
}

QString DataGrid::emptyText() const
{
    return m_view->emptyText();
}

QTableView* DataGrid::view() const
{
    return m_view;
}

int DataGrid::maxRows() const
{
    return m_model->maxRows();
}

int DataGrid::maxCols() const
{
    return m_model->maxCols();
}

void DataGrid::setMaxRows(int rows)
{
    m_model->setMaxRows(rows);
}

void DataGrid::setMaxCols(int cols)
{
    m_model->setMaxCols(cols);
}

void DataGrid::setColumnCaptions(const QStringList& captions)
{
    // The column count follows the list before any caption is written, so the loop stays within
    // it: three captions make columns 1 to 3, taking captions[0] to captions[2].
    setMaxCols(int(captions.size()));
    for (int col = 1; col <= maxCols(); ++col)
        setText(0, col, captions[col - 1]);
}

void DataGrid::insertRows(int row, int count)
{
    m_model->insertGridRows(row, count);
}

void DataGrid::removeRows(int row, int count)
{
    m_model->removeGridRows(row, count);
}

int DataGrid::appendRow()
{
    // Inserts just past the last row and returns the new count, which is the new row's number:
    // with five rows, row 6 is inserted and 6 returned.
    m_model->insertGridRows(maxRows() + 1, 1);
    return maxRows();
}

void DataGrid::sortRows(int col, Qt::SortOrder order)
{
    m_model->sortGridRows(col, order);
}

QString DataGrid::text(int row, int col) const
{
    return m_model->text(row, col);
}

void DataGrid::setText(int row, int col, const QString& text)
{
    m_model->setText(row, col, text);
}

bool DataGrid::isChecked(int row, int col) const
{
    return m_model->isChecked(row, col);
}

void DataGrid::setChecked(int row, int col, bool checked)
{
    // A check is kept as the cell's text, "1" or "0", so it takes the same path as any other text
    // and replaces what the cell held.
    setText(row, col, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// The one path by which the column setters here change a record. Because the whole record is
// copied first, fields that change leaves alone, such as the lock, keep their values. A column
// that is not valid is passed over without a word, and change is not called.
void DataGrid::updateColumn(int col, const std::function<void(GridColumn&)>& change)
{
    if (!validColumn(col))
        return;
    GridColumn column = m_model->column(col);
    change(column);
    m_model->setColumn(col, column);
}

GridCellType DataGrid::columnType(int col) const
{
    return validColumn(col) ? m_model->column(col).type : GridCellType::Text;
}

void DataGrid::setColumnType(int col, GridCellType type)
{
    updateColumn(col, [type](GridColumn& column) { column.type = type; });
}

void DataGrid::setColumnMaxLength(int col, int maxLength)
{
    updateColumn(col, [maxLength](GridColumn& column) { column.maxLength = maxLength; });
}

int DataGrid::columnMaxLength(int col) const
{
    return validColumn(col) ? m_model->column(col).maxLength : 0;
}

void DataGrid::setColumnNumberFormat(int col, int decimals, double minimum, double maximum)
{
    // The limits mean something for numbers, so setting them makes the column a Number column as
    // well, whatever its type was.
    updateColumn(col, [=](GridColumn& column) {
        column.type = GridCellType::Number;
        column.decimals = decimals;
        column.minimum = minimum;
        column.maximum = maximum;
    });
}

void DataGrid::setColumnItems(int col, const QStringList& items)
{
    // Capturing the list by reference holds because updateColumn runs the function before it
    // returns. The column becomes a Combo column too.
    updateColumn(col, [&items](GridColumn& column) {
        column.type = GridCellType::Combo;
        column.items = items;
    });
}

QStringList DataGrid::columnItems(int col) const
{
    return validColumn(col) ? m_model->column(col).items : QStringList();
}

void DataGrid::setColumnHidden(int col, bool hidden)
{
    // Column 0 is the view's vertical header and not a model column, so it is handled before the
    // check for a valid column.
    if (col == 0)
        m_view->verticalHeader()->setVisible(!hidden);
    else if (validColumn(col))
        m_view->setColumnHidden(col - 1, hidden);
    m_view->followFrozenColumns();
}

bool DataGrid::isColumnHidden(int col) const
{
    if (col == 0)
        return m_view->verticalHeader()->isHidden();
    return validColumn(col) && m_view->isColumnHidden(col - 1);
}

void DataGrid::setColumnWidth(int col, double units)
{
    // A unit is the width of the digit 0 in the view's font: with a digit 7 pixels wide, 8.5 units
    // give 59.5, rounded to 60 pixels. The pixels are fixed at the call, so a later font change
    // does not alter them.
    const int pixels = qRound(units * m_view->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    if (col == 0) {
        // Equal minimum and maximum fix the header's width; columnWidthTwips reads these two
        // limits back.
        m_view->verticalHeader()->setMinimumWidth(pixels);
        m_view->verticalHeader()->setMaximumWidth(pixels);
    } else if (validColumn(col)) {
        m_view->setColumnWidth(col - 1, pixels);
    }
}

// Widens visible columns to their widest caption line or number and narrows none. Cells that are
// not numbers are not measured, so long words do not stretch a column. With a caption needing 48
// pixels, a number needing 52 and the grid line shown, the need is 53: a column of 40 grows to 53,
// one of 60 stays.
void DataGrid::widenColumnsToFit()
{
    const QHeaderView* header = m_view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    option.font = m_view->font();
    for (int col = 1; col <= maxCols(); ++col) {
        if (isColumnHidden(col))
            continue;
        int need = 0;
        for (const QString& line : columnCaption(col).split(QLatin1Char('\n')))
            need = std::max(need, header->fontMetrics().horizontalAdvance(line) + 2 * margin);
        // A long list repeats its numbers (counts, flags, days): each text is measured once.
        QSet<QString> measured;
        for (int row = 1; row <= maxRows(); ++row) {
            const QString cell = text(row, col);
            bool number = false;
            // Only the test for a number ignores surrounding spaces; the text is measured and
            // remembered as it stands. An empty cell fails the test and is skipped.
            cell.trimmed().toDouble(&number);
            if (number && !measured.contains(cell)) {
                measured.insert(cell);
                const QModelIndex index = m_model->index(row - 1, col - 1);
                // The delegate that paints the cell gives the width, so its own padding and
                // formatting count.
                need = std::max(need, m_view->itemDelegateForIndex(index)->sizeHint(option, index).width());
            }
        }
        // A cell's room is its column less the grid line.
        need += m_view->showGrid() ? 1 : 0;
        if (m_view->columnWidth(col - 1) < need)
            m_view->setColumnWidth(col - 1, need);
    }
}

int DataGrid::columnWidthTwips(int col) const
{
    if (isColumnHidden(col))
        return 0;
    if (col == 0) { // the width the table gives its row headers
        const QHeaderView* headers = m_view->verticalHeader();
        // Follows the order in which limits apply: the size hint is raised to the minimum, then
        // cut to the maximum. After setColumnWidth has set both to 60, a hint of 45 still gives 60
        // pixels.
        const int width = qMax(headers->minimumWidth(), headers->sizeHint().width());
        return qMin(width, headers->maximumWidth()) * kTwipsPerPixel;
    }
    return validColumn(col) ? m_view->columnWidth(col - 1) * kTwipsPerPixel : 0;
}

void DataGrid::setColumnLocked(int col, bool locked)
{
    m_model->setColumnLocked(col, locked);
}

bool DataGrid::isColumnLocked(int col) const
{
    return validColumn(col) && m_model->column(col).locked;
}

void DataGrid::setCellLocked(int row, int col, bool locked)
{
    m_model->setCellLocked(row, col, locked);
}

bool DataGrid::isCellLocked(int row, int col) const
{
    return m_model->isCellLocked(row, col);
}

void DataGrid::setRowHidden(int row, bool hidden)
{
    if (row >= 1 && row <= maxRows())
        m_view->setRowHiddenKept(row - 1, hidden);
}

bool DataGrid::isRowHidden(int row) const
{
    return row >= 1 && row <= maxRows() && m_view->isRowHidden(row - 1);
}

void DataGrid::setRowBackground(int row, const QColor& color)
{
    m_model->setRowBackground(row, color);
}

void DataGrid::setRowForeground(int row, const QColor& color)
{
    m_model->setRowForeground(row, color);
}

QColor DataGrid::rowBackground(int row) const
{
    return row >= 1 && row <= maxRows() ? m_model->rowBackground(row) : QColor();
}

QColor DataGrid::rowForeground(int row) const
{
    return row >= 1 && row <= maxRows() ? m_model->rowForeground(row) : QColor();
}

int DataGrid::activeRow() const
{
    // With no current cell the index's row is -1, so the result is 0; activeCol works the same
    // way.
    return m_view->currentIndex().row() + 1;
}

int DataGrid::activeCol() const
{
    return m_view->currentIndex().column() + 1;
}

void DataGrid::setActiveCell(int row, int col)
{
    const QModelIndex index = m_model->index(row - 1, col - 1);
    if (!index.isValid())
        return;
    // In a mode that selects rows the whole row is marked, as a click would do; otherwise the one
    // cell. Making another cell current also emits activeCellChanged.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    m_view->selectionModel()->setCurrentIndex(index, flags);
    m_view->scrollTo(index);
}

void DataGrid::selectRow(int row)
{
    // Keeps the active column so that the view does not jump sideways, and falls back to column 1
    // when no cell is active. The whole row is selected in whatever mode the grid is.
    const int col = activeCol() >= 1 ? activeCol() : 1;
    const QModelIndex index = m_model->index(row - 1, col - 1);
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void DataGrid::selectCell(int row, int col)
{
    const QModelIndex index = m_model->index(row - 1, col - 1);
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

// One selected cell is enough for its row to count. Row 3 is index 2, so a range from index 1 to 4
// holds it.
bool DataGrid::isRowSelected(int row) const
{
    const QItemSelection selection = m_view->selectionModel()->selection();
    return std::any_of(selection.begin(), selection.end(),
        [row](const QItemSelectionRange& range) { return range.top() <= row - 1 && row - 1 <= range.bottom(); });
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row + 1);
    // Ranges in different columns can cover the same rows: indexes 0 to 1 and 0 to 2 give 1, 2, 1,
    // 2, 3. Sorting comes first because std::unique drops only neighbouring duplicates, leaving 1,
    // 2, 3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The active row only while it is selected too, else 0. The two differ after clearSelection, which
// leaves the current cell where it was.
int DataGrid::highlightedRow() const
{
    const int row = activeRow();
    return row >= 1 && row <= maxRows() && isRowSelected(row) ? row : 0;
}

void DataGrid::clearSelection()
{
    m_view->clearSelection();
}

void DataGrid::setMode(GridMode mode)
{
    m_mode = mode;
    const bool rows = mode == GridMode::SingleRow || mode == GridMode::ExtendedRows;
    m_view->setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    m_view->setSelectionMode(
        mode == GridMode::ExtendedRows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // An edit under way is finished while the model is still editable, before the line below turns
    // editing off.
    if (mode != GridMode::Normal)
        m_view->finishEditing();
    m_model->setEditable(mode == GridMode::Normal);
    m_view->followFrozenColumns();
}

bool DataGrid::isEditing() const
{
    return m_view->isEditing();
}

// Suspends the model and the view's painting together for a run of changes. Calls are not counted:
// one call with true resumes both, however many with false came before. The model resumes first,
// so it is no longer suspended when the view paints again.
void DataGrid::setRedraw(bool redraw)
{
    m_redraw = redraw;
    m_model->setSuspended(!redraw);
    m_view->setUpdatesEnabled(redraw);
}
