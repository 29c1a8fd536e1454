#include "platform/grid/FrozenColumns.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/widgets/ElidedEntryTips.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>

void KeepColumnsInView(DataGrid& grid, int columns)
{
    static_cast<GridView*>(grid.view())->setFrozenColumns(columns);
}

FrozenColumns::FrozenColumns(GridView* grid, int columns)
    : QTableView(grid)
    , m_grid(grid)
    , m_columns(columns)
{
    setModel(grid->model());
    setSelectionModel(grid->selectionModel());
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(grid->verticalScrollMode());
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    // The kept captions' edges are dragged as the grid's own are: the width goes to the grid's column.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // A click on a caption is the grid's caption click, never a column selection.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    ShowElidedEntriesAsTips(this);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        setRowHidden(row, grid->isRowHidden(row));
    connectToGrid();
    followGrid();
    grid->viewport()->stackUnder(this);
}

void FrozenColumns::connectToGrid()
{
    // One vertical position for both.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        if (col < m_columns)
            setColumnWidth(col, width);
        place();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_grid, [this](int col, int, int width) {
        if (col < m_columns && m_grid->columnWidth(col) != width)
            m_grid->setColumnWidth(col, width);
    });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionResized, this,
        [this](int row, int, int height) { setRowHeight(row, height); });
    connect(m_grid->model(), &QAbstractItemModel::columnsInserted, this, &FrozenColumns::followGrid);
    connect(m_grid->model(), &QAbstractItemModel::rowsInserted, this, &FrozenColumns::place);
    connect(m_grid->model(), &QAbstractItemModel::rowsRemoved, this, &FrozenColumns::place);
    connect(m_grid->model(), &QAbstractItemModel::modelReset, this, &FrozenColumns::place);
    // The kept cells are the grid's: a press there takes the grid's focus (and ticks a check box as the
    // grid does), and the clicks are the grid's clicks.
    connect(this, &QAbstractItemView::pressed, m_grid, [this](const QModelIndex& index) {
        m_grid->setFocus(Qt::MouseFocusReason);
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            static_cast<GridModel*>(m_grid->model())->toggleCheck(index.row() + 1, index.column() + 1);
    });
    connect(this, &QAbstractItemView::clicked, m_grid, &QAbstractItemView::clicked);
    connect(this, &QAbstractItemView::doubleClicked, m_grid, &QAbstractItemView::doubleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, m_grid->horizontalHeader(), &QHeaderView::sectionClicked);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, m_grid->horizontalHeader(),
        &QHeaderView::sectionDoubleClicked);
}

int FrozenColumns::coveredWidth() const
{
    int width = 0;
    for (int col = 0; col < m_columns && col < model()->columnCount(); ++col)
        if (!isColumnHidden(col))
            width += columnWidth(col);
    return width;
}

void FrozenColumns::followGrid()
{
    setSelectionBehavior(m_grid->selectionBehavior());
    setSelectionMode(m_grid->selectionMode());
    setShowGrid(m_grid->showGrid());
    for (int col = 0; col < model()->columnCount(); ++col) {
        setColumnHidden(col, col >= m_columns || m_grid->isColumnHidden(col));
        if (col < m_columns) {
            setColumnWidth(col, m_grid->columnWidth(col));
            horizontalHeader()->setSectionResizeMode(col, m_grid->horizontalHeader()->sectionResizeMode(col));
        }
    }
    place();
}

// Over the grid's kept columns as they stand with the list scrolled to its left edge, its caption row
// beside the grid's; hidden while the grid has no rows, so that nothing covers what an empty grid says.
void FrozenColumns::place()
{
    const int frame = m_grid->frameWidth();
    const int left = frame + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    const int captions = m_grid->horizontalHeader()->isVisible() ? m_grid->horizontalHeader()->height() : 0;
    horizontalHeader()->setVisible(captions > 0);
    horizontalHeader()->setFixedHeight(captions);
    setGeometry(left, frame, coveredWidth(), m_grid->viewport()->height() + captions);
    setVisible(m_grid->model()->rowCount() > 0 && coveredWidth() > 0);
    verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
}
