#include "commands/ListWindowFrame.h"

#include "commands/frmNewPrint.h"
#include "core/DeleteQuestion.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "shell/ModuleWindow.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

ListWindowFrame::ListWindowFrame(ModuleWindow& window, const QString& caption, const QString& name)
    : QObject(&window)
    , m_header(new HeaderContainer(caption, &window))
    , m_grid(new DataGrid)
    , m_help(new HelpPanel)
{
    window.setWindowTitle(caption);
    m_header->setObjectName(QStringLiteral("hc") + name);
    m_grid->setObjectName(QStringLiteral("spd") + name);
    m_help->setObjectName(QStringLiteral("picHelp"));
    // Enter and a double click open the highlighted row only: after a Ctrl+click that took the
    // highlight off no row is open to them, however the focus frame stands.
    connect(m_grid, &DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 1 && row == selectedRow())
            emit rowDoubleClicked(row);
    });
    m_grid->setMode(GridMode::SingleRow);
    const auto follow = [this] {
        if (m_followSelection)
            updateRowButtons();
        emit highlightChanged(selectedRow());
    };
    connect(m_grid->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, follow);
    connect(m_grid, &DataGrid::activeCellChanged, this, follow);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(7);
    // The grid takes 1/1.36 and the help panel 1/3.77 of the height they share.
    layout->addWidget(m_grid, 277);
    layout->addWidget(m_help, 100);
    m_header->setContent(content);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(m_header);
}

void ListWindowFrame::setColumns(const QStringList& captions, const QList<double>& widths)
{
    m_grid->setColumnCaptions(captions);
    for (int col = 1; col <= captions.size() && col <= widths.size(); ++col) {
        const double width = widths[col - 1];
        m_grid->setColumnHidden(col, width <= 0);
        if (width > 0)
            m_grid->setColumnWidth(col, width);
    }
    m_grid->widenColumnsToFit();
}

void ListWindowFrame::fill(const ResultShape& answer, int columns, bool rowNumberColumn)
{
    // The numbers of a row-number column move with every row added or deleted above: no part of a row.
    m_skippedColumns = rowNumberColumn ? QList<int> { columns + 1 } : QList<int>();
    ListHighlight before = highlightBeforeReload();
    // A window may write its cells over after the fill (amounts with their decimals, ticks): the rows are
    // compared as the fills wrote them.
    if (m_rowsAsFilled.size() == before.rows.size())
        before.rows = m_rowsAsFilled;
    const int records = answer.recordCount();
    m_grid->setRedraw(false);
    m_grid->setMaxRows(0);
    m_grid->setMaxRows(records);
    for (int k = 1; k <= records; ++k) {
        for (int col = 1; col <= columns; ++col)
            m_grid->setText(k, col, answer.text(col - 1, k - 1));
        if (rowNumberColumn)
            m_grid->setText(k, columns + 1, QString::number(k));
    }
    m_grid->setRedraw(true);
    m_grid->widenColumnsToFit();
    highlightAfterReload(before);
    m_rowsAsFilled = ListRowTexts(*m_grid, m_firstDataRow, m_skippedColumns);
}

ListHighlight ListWindowFrame::highlightBeforeReload() const
{
    return HighlightBeforeReload(*m_grid, m_keyColumns, m_firstDataRow, m_skippedColumns);
}

void ListWindowFrame::highlightAfterReload(const ListHighlight& before)
{
    m_rowsJustRead = HighlightAfterReload(*m_grid, before, m_keyColumns, m_firstDataRow, m_skippedColumns);
}

QString ListWindowFrame::rowName(int row) const
{
    const QList<int> cols = m_nameColumns.isEmpty()
        ? QList<int> { m_keyColumns.value(0, 1), m_keyColumns.value(0, 1) + 1 }
        : m_nameColumns;
    QStringList texts;
    for (int col : cols) {
        const QString text = m_grid->text(row, col).trimmed();
        if (col <= m_grid->maxCols() && !m_grid->isColumnHidden(col) && !text.isEmpty())
            texts << text;
    }
    return texts.join(u' ');
}

bool ListWindowFrame::askDelete(int row) const
{
    return AskToDelete(rowName(row));
}

bool ListWindowFrame::selectRowWhere(int col, const QString& text)
{
    // A row just saved under a text another row holds too is the one meant.
    for (int row : m_rowsJustRead) {
        if (row <= m_grid->maxRows() && m_grid->text(row, col) == text) {
            m_grid->selectRow(row);
            return true;
        }
    }
    for (int row = 1; row <= m_grid->maxRows(); ++row) {
        if (m_grid->text(row, col) == text) {
            m_grid->selectRow(row);
            return true;
        }
    }
    return false;
}

void ListWindowFrame::updateRowButtons()
{
    m_followSelection = true;
    const bool selected = selectedRow() > 0;
    for (const QString& key : m_rowCommands)
        ModuleWindow::SetButtonEnabled(key, selected);
}

int ListWindowFrame::selectedRow() const
{
    // A Ctrl+click takes the highlight off the current row: the row stays current (its focus frame)
    // but is no longer highlighted, so no command may take it.
    const int row = m_grid->highlightedRow();
    return row >= m_firstDataRow && !m_grid->isRowHidden(row) ? row : 0;
}

void ListWindowFrame::showLoadedButtons()
{
    ModuleWindow::SetButtonEnabled(QStringLiteral("New"), true);
    updateRowButtons();
    ModuleWindow::SetButtonEnabled(QStringLiteral("Search"), false);
}

void ListWindowFrame::printList(const QString& pageHeader)
{
    printGrid(*m_grid, pageHeader);
}

void ListWindowFrame::printGrid(DataGrid& grid, const QString& pageHeader)
{
    PrintListGrid(qobject_cast<QWidget*>(parent()), grid, pageHeader);
}
