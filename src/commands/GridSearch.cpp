#include "commands/GridSearch.h"

#include "platform/grid/DataGrid.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// A grid on a page that is not shown (a tab behind another, a page of a stack) is brought forward,
// page by page up to its window, so the cell the search found is seen where it is.
void BringIntoView(QWidget& grid)
{
    for (QWidget* page = &grid; page && !page->isWindow(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (!stack || stack->currentWidget() == page)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
}

struct ScanRequest
{
    QString text;
    FindDirection direction;
    bool whole;
    bool matchCase;
};

// The cells of one grid as the scan sees them.
class ScanGrid
{
public:
    virtual ~ScanGrid() = default;
    // Where rows and columns begin, except that a forward scan begins its first row at the kept
    // column: the spreadsheet's caption row and row headers lie before it.
    virtual int firstIndex() const = 0;
    virtual int lastRow() const = 0;
    virtual int lastCol() const = 0;
    virtual bool rowCounts(int row) const = 0;
    virtual bool cellCounts(int row, int col, const ScanRequest& request) const = 0;
    virtual void showHit(int row, int col) = 0;
};

class SpreadScan : public ScanGrid
{
public:
    explicit SpreadScan(DataGrid& grid)
        : m_grid(grid)
    {
    }
    int firstIndex() const override { return 1; }
    int lastRow() const override { return m_grid.maxRows(); }
    int lastCol() const override { return m_grid.maxCols(); }
    bool rowCounts(int) const override { return true; } // hidden rows are searched
    bool cellCounts(int row, int col, const ScanRequest& request) const override
    {
        return !m_grid.isColumnHidden(col)
            && MatchCellText(m_grid.text(row, col), request.text, request.whole, request.matchCase);
    }
    void showHit(int row, int col) override
    {
        BringIntoView(m_grid);
        // In a list (a grid that selects whole rows) the hit is the row's highlight, the commands' row, with
        // the cell found current in it.
        const bool list = m_grid.mode() == GridMode::SingleRow || m_grid.mode() == GridMode::ExtendedRows;
        if (row > 0 && list) {
            const QModelIndex hit = m_grid.view()->model()->index(row - 1, col - 1);
            m_grid.view()->selectionModel()->setCurrentIndex(
                hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_grid.view()->scrollTo(hit);
            return;
        }
        if (row > 0) {
            m_grid.selectCell(row, col);
            return;
        }
        // A caption: its column becomes the selection, from its first cell, which is made current.
        QTableView* view = m_grid.view();
        if (col >= 1 && m_grid.maxRows() > 0) {
            const QModelIndex first = view->model()->index(0, col - 1);
            view->selectionModel()->setCurrentIndex(
                first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
            view->scrollTo(first);
        }
    }

private:
    DataGrid& m_grid;
};

// The state of a view is protected in QAbstractItemView; this reads it from outside.
struct ViewState : QAbstractItemView
{
    static bool editing(const QAbstractItemView& view) { return (view.*(&ViewState::state))() == EditingState; }
};

bool Editing(const QAbstractItemView& view)
{
    return ViewState::editing(view);
}

class TableScan : public ScanGrid
{
public:
    explicit TableScan(QTableWidget& table)
        : m_table(table)
    {
    }
    int firstIndex() const override { return 0; }
    int lastRow() const override { return m_table.rowCount() - 1; }
    int lastCol() const override { return m_table.columnCount() - 1; }
    bool rowCounts(int row) const override { return !m_table.isRowHidden(row); }
    bool cellCounts(int row, int col, const ScanRequest& request) const override
    {
        const QTableWidgetItem* cell = m_table.item(row, col);
        return !m_table.isColumnHidden(col)
            && MatchCellText(cell ? cell->text() : QString(), request.text, request.whole, request.matchCase);
    }
    void showHit(int row, int col) override
    {
        BringIntoView(m_table);
        m_table.setCurrentCell(row, col, QItemSelectionModel::ClearAndSelect);
        QTableWidgetItem* cell = m_table.item(row, col);
        // A cell found again while its editor is still open keeps that editor: the view takes no
        // second edit while one lasts (moving to another cell above has ended any other).
        if (cell && (cell->flags() & Qt::ItemIsEditable) && m_table.editTriggers() != QAbstractItemView::NoEditTriggers
            && !Editing(m_table))
            m_table.editItem(cell);
    }

private:
    QTableWidget& m_table;
};

// Scans from the position (brought inside the grid) in the request's direction; on a match shows
// it and moves the position past it.
bool scan(ScanGrid& grid, const ScanRequest& request, GridPosition& position)
{
    if (grid.lastRow() < 0 || grid.lastCol() < 0)
        return false;
    const bool forward = request.direction == FindDirection::Forward;
    const int step = forward ? 1 : -1; // comparing index * step keeps one loop for both directions
    const int first = grid.firstIndex();
    const int startRow = std::clamp(position.row, 0, grid.lastRow());
    const int endRow = forward ? grid.lastRow() : std::min(startRow, first);
    const int endCol = forward ? grid.lastCol() : first;
    for (int row = startRow; row * step <= endRow * step; row += step) {
        if (row != startRow && !grid.rowCounts(row))
            continue;
        int col = forward ? first : grid.lastCol();
        if (row == startRow)
            col = forward ? std::max(position.col, 0) : std::min(position.col, grid.lastCol());
        for (; col * step <= endCol * step; col += step) {
            if (grid.cellCounts(row, col, request)) {
                grid.showHit(row, col);
                position = { row, col + step };
                return true;
            }
        }
    }
    return false;
}

} // namespace

SearchGridKind SearchGridKindOf(const QWidget* control)
{
    if (qobject_cast<const DataGrid*>(control))
        return SearchGridKind::Spread;
    if (qobject_cast<const QTableWidget*>(control))
        return SearchGridKind::Table;
    return SearchGridKind::None;
}

QWidget* GridOfControl(QWidget* control)
{
    for (QWidget* widget = control; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (SearchGridKindOf(widget) != SearchGridKind::None)
            return widget;
    return control;
}

bool MatchCellText(const QString& cellText, const QString& searchText, bool whole, bool matchCase)
{
    const QString cell = matchCase ? cellText : cellText.toUpper();
    const QString search = matchCase ? searchText : searchText.toUpper();
    if (whole)
        return cell == search;
    return !cell.isEmpty() && cell.contains(search);
}

bool FindInGrid(QWidget* grid, const QString& text, FindStart start, FindDirection direction, bool whole,
    bool matchCase, GridPosition& position)
{
    auto* spread = qobject_cast<DataGrid*>(grid);
    auto* table = qobject_cast<QTableWidget*>(grid);
    if (start == FindStart::FirstCell)
        position = {};
    else if (start == FindStart::LastCell && spread)
        position = { spread->maxRows(), spread->maxCols() };
    else if (start == FindStart::LastCell && table)
        position = { table->rowCount() - 1, table->columnCount() - 1 };
    const ScanRequest request { text, direction, whole, matchCase };
    if (spread) {
        SpreadScan cells(*spread);
        return scan(cells, request, position);
    }
    if (table) {
        TableScan cells(*table);
        return scan(cells, request, position);
    }
    return false;
}

int GetGridSelectMode(const QWidget* grid)
{
    if (const auto* spread = qobject_cast<const DataGrid*>(grid))
        return int(spread->mode());
    if (const auto* table = qobject_cast<const QTableWidget*>(grid))
        return int(table->selectionMode());
    return 0;
}

void RestoreGridSelectMode(QWidget* grid, int mode)
{
    if (auto* spread = qobject_cast<DataGrid*>(grid); spread && mode >= 0 && mode <= 3) {
        if (spread->mode() != GridMode(mode))
            spread->setMode(GridMode(mode));
    } else if (auto* table = qobject_cast<QTableWidget*>(grid); table && mode >= 0 && mode <= 3) {
        table->setSelectionMode(QAbstractItemView::SelectionMode(mode));
    }
}
