#include "platform/grid/GridView.h"

#include "platform/grid/FrozenColumns.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridValidators.h"
#include "platform/grid/LastColumnFit.h"
#include "platform/widgets/BoxWord.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>

GridView::GridView(GridModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    setModel(model);
    setSortingEnabled(false);
    setWordWrap(false);
    // A click on a caption is a click on row 0 of the grid, not a column selection.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
    disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_lastColumnFit = new LastColumnFit(this);
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        m_model->toggleCheck(index.row() + 1, index.column() + 1);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if (event->key() == Qt::Key_Space && !isEditing() && index.isValid()
        && m_model->toggleCheck(index.row() + 1, index.column() + 1)) {
        event->accept();
        return;
    }
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    if (!isEditing() && index.isValid() && opensList(event) && openCellList(index)) {
        event->accept();
        return;
    }
    if (!isEditing() && index.isValid() && m_model->isEditable() && !takesText(index.row() + 1, index.column() + 1)
        && typesText(event))
        ShowBoxWord(this, QStringLiteral("这一格不能输入，按 Tab 到下一个可输入的格。"));
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_enterAction && !isEditing() && index.isValid() && event->modifiers() == Qt::NoModifier) {
        event->accept();
        m_enterAction(index);
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_emptyText.isEmpty() || m_model->maxRows() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void GridView::setFrozenColumns(int columns)
{
    delete m_frozen;
    m_frozen = columns > 0 ? new FrozenColumns(this, columns) : nullptr;
    // The other columns move by pixels, so that each comes to rest right beside the kept ones.
    setHorizontalScrollMode(m_frozen ? ScrollPerPixel : ScrollPerItem);
}

void GridView::followFrozenColumns()
{
    if (m_frozen)
        m_frozen->followGrid();
}

void GridView::setRowHiddenKept(int row, bool hidden)
{
    setRowHidden(row, hidden);
    if (m_frozen)
        m_frozen->followRowHidden(row, hidden);
}

// With kept columns, a cell of theirs is in view wherever the list stands sideways, and another cell is
// brought in beside them, never under them.
void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_frozen || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < m_frozen->columns()) {
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    const int covered = m_frozen->coveredWidth() - visualRect(index).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

// Home takes the list back to its left edge, the kept columns' cells being in view already.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveNext || action == MovePrevious) {
        const QModelIndex stop = nextTabStop(currentIndex(), action == MoveNext);
        if (stop.isValid())
            return stop;
    }
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (m_frozen && action == MoveHome)
        horizontalScrollBar()->setValue(0);
    return to;
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_lastColumnFit) // none yet while the constructor sets the model
        m_lastColumnFit->fit();
    if (m_frozen)
        m_frozen->followGrid();
}

bool GridView::takesText(int row, int col) const
{
    return m_model->column(col).type != GridCellType::CheckBox && m_model->isCellWritable(row, col);
}

// In a grid the operator types in, Tab goes to the next cell that takes text in reading order, row by row
// as the columns stand, past locked cells, check boxes and hidden rows and columns: a row typed across
// as it reads puts each value in the cell it was typed for. A grid with no cell that takes text has its
// writable check boxes for stops. The cell itself when there is none further that way (Tab leaves the
// grid); an invalid index when the grid is not typed in (a list or read only), where Tab goes through
// every cell.
QModelIndex GridView::nextTabStop(const QModelIndex& from, bool next) const
{
    if (!from.isValid() || !m_model->isEditable())
        return {};
    const int rows = m_model->maxRows();
    const int cols = m_model->maxCols();
    const auto shown = [this](int visualRow, int visualCol, int* row, int* col) {
        *row = verticalHeader()->logicalIndex(visualRow);
        *col = horizontalHeader()->logicalIndex(visualCol);
        return !isRowHidden(*row) && !isColumnHidden(*col);
    };
    const int start = verticalHeader()->visualIndex(from.row()) * cols + horizontalHeader()->visualIndex(from.column());
    for (const bool textOnly : { true, false }) {
        const auto isStop = [&](int row, int col) {
            return textOnly ? takesText(row + 1, col + 1) : m_model->isCellWritable(row + 1, col + 1);
        };
        int row = 0;
        int col = 0;
        for (int at = start + (next ? 1 : -1); at >= 0 && at < rows * cols; at += next ? 1 : -1) {
            if (shown(at / cols, at % cols, &row, &col) && isStop(row, col))
                return m_model->index(row, col);
        }
        for (int at = 0; at < rows * cols; ++at) {
            if (shown(at / cols, at % cols, &row, &col) && isStop(row, col))
                return from;
        }
    }
    return {};
}

// A key that writes a character, not one that moves, ends, or runs a command.
bool GridView::typesText(const QKeyEvent* event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && event->key() != Qt::Key_Space;
}

bool GridView::opensList(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F4 && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && mods == Qt::AltModifier);
}

// F4 and Alt+Down on a list cell open its list at once, as they do in a drop-down box: no F2 first.
bool GridView::openCellList(const QModelIndex& index)
{
    if (m_model->column(index.column() + 1).type != GridCellType::Combo || !(index.flags() & Qt::ItemIsEditable))
        return false;
    if (!edit(index, EditKeyPressed, nullptr))
        return false;
    if (auto* list = qobject_cast<QComboBox*>(indexWidget(index)))
        list->showPopup();
    return true;
}

bool GridView::tabLeaves(bool next)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !tabKeyNavigation())
        return true;
    const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!to.isValid() || to == index)
        return true;
    const int from = horizontalHeader()->visualIndex(index.column());
    const int at = horizontalHeader()->visualIndex(to.column());
    const bool forward = to.row() > index.row() || (to.row() == index.row() && at > from);
    return forward != next;
}

bool GridView::focusNextPrevChild(bool next)
{
    if (tabLeaves(next))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool wasEditing = isEditing();
    const QString before = index.data(Qt::EditRole).toString();
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The text before the first keystroke: the key that opened the editor is written after this.
    if (!wasEditing || m_editedCell != index) {
        m_editedCell = index;
        m_textBeforeEdit = before;
    }
    return true;
}

// Tab in a cell's editor goes on to the next cell's editor, and out of the grid after the last.
// Escape (the delegate's RevertModelCache) gives the cell back what it held before the editor opened.
void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QPersistentModelIndex cell = m_editedCell;
    m_editedCell = QPersistentModelIndex();
    if (hint == QAbstractItemDelegate::RevertModelCache && cell.isValid())
        m_model->revertCell(cell.row() + 1, cell.column() + 1, m_textBeforeEdit);
    else if (cell.isValid()) {
        takeOneDigitHour(cell);
        sayWhenHalfTyped(cell.row() + 1, cell.column() + 1);
    }
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if (!tab || !tabLeaves(next)) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QWidget::focusNextPrevChild(next);
}

// A time left with an hour of one digit ("7:30") is the time of that hour (07:30), as it reads; the tip
// under the grid says so, so that an hour cut short by a slip is seen at once.
void GridView::takeOneDigitHour(const QModelIndex& cell)
{
    static const QRegularExpression oneDigitHour(QStringLiteral("^\\d:[0-5]\\d$"));
    const QString text = cell.data(Qt::EditRole).toString();
    if (m_model->column(cell.column() + 1).type != GridCellType::Time || !oneDigitHour.match(text).hasMatch())
        return;
    m_model->setData(cell, QLatin1Char('0') + text);
    ShowBoxWord(this, QStringLiteral("“%1”记作 0%1。").arg(text));
}

// A cell left with a text on its way (an hour typed over and not finished) keeps it, and says so under
// the grid; the window's save refuses it.
void GridView::sayWhenHalfTyped(int row, int col)
{
    const QString text = m_model->text(row, col);
    const GridColumn& column = m_model->column(col);
    if (!text.isEmpty() && CellTextState(column, text) == QValidator::Intermediate)
        ShowBoxWord(this, HalfTypedCellWord(column, text));
}

void GridView::finishEditing()
{
    if (!isEditing())
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
