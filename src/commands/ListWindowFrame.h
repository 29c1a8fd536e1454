#pragma once

#include "commands/ListHighlight.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ModuleWindow;
class ResultShape;

// The frame of a list window: a module window whose captioned container holds a read-only grid
// that selects whole rows, over the help panel that says what the list is for. The window keeps its
// rows in the database and edits them in dialogs; the frame lays the three parts out, fills the grid
// from a select's answer and switches the toolbar's row commands with the list.
class ListWindowFrame : public QObject
{
    Q_OBJECT

public:
    // Builds the parts into the window, which takes the caption too. The parts are named after the
    // list: "hc" + name, "spd" + name and "picHelp".
    ListWindowFrame(ModuleWindow& window, const QString& caption, const QString& name);

    HeaderContainer* header() const { return m_header; }
    DataGrid* grid() const { return m_grid; }
    HelpPanel* helpPanel() const { return m_help; }

    // The grid's columns: captions and widths in grid units (a width of 0 hides the column); a
    // column narrower than its caption, or than a number filled in, is widened to it.
    void setColumns(const QStringList& captions, const QList<double>& widths);

    // Puts record k of the answer into grid row k (from 1), column j taking answer column j - 1
    // for the first `columns` columns; with rowNumberColumn, the column after them holds k. The
    // rows go straight into the grid's model, so a long list loads at once. The highlight is kept
    // as ListHighlight says.
    void fill(const ResultShape& answer, int columns, bool rowNumberColumn = false);

    // The columns whose texts tell one row from another (its code, its name as stored): 1 unless set.
    void setKeyColumns(const QList<int>& cols) { m_keyColumns = cols; }
    // The columns the delete question names a row by: the first key column and the one after it unless
    // set; hidden columns are left out.
    void setNameColumns(const QList<int>& cols) { m_nameColumns = cols; }

    // The highlight kept over a reload, as ListHighlight says, by the key columns.
    ListHighlight highlightBeforeReload() const;
    void highlightAfterReload(const ListHighlight& before);

    // The delete question (QCM003) naming the row it deletes by its name columns (AskToDelete); true on OK.
    bool askDelete(int row) const;
    // The row's name as the delete question gives it: the name columns' texts.
    QString rowName(int row) const;
    // Makes the first row whose column holds exactly the text the active and selected row, a row the last
    // reload brought (the row a New just saved) before any other; false, and the selection as it was, when
    // no row does.
    bool selectRowWhere(int col, const QString& text);

    // The toolbar commands that act on the selected row: "Modify" and "Delete" unless set.
    void setRowCommands(const QStringList& keys) { m_rowCommands = keys; }
    // Rows above this one hold what the window keeps for itself (a hidden row of ids): they are no
    // data rows, and no command acts on them. 1 unless set.
    void setFirstDataRow(int row) { m_firstDataRow = row; }
    // The row commands on exactly while a data row is the highlighted one: with none they would have
    // no row to act on. Once called, the commands follow every move of the highlight.
    void updateRowButtons();
    // The data row the commands act on: the grid's highlighted (current) row, however the highlight
    // got there (arrow keys, a click on a cell or on a row heading, the window's own choice); 0 when
    // no data row is highlighted. The window keeps no chosen row of its own beside it, so what the
    // operator sees highlighted is what Modify, Delete, Copy, Enter and a double click take, and
    // while none is they take nothing.
    int selectedRow() const;
    // The buttons of a list just loaded: "New" on, the row commands by the rows, "Search" off.
    void showLoadedButtons();

    // Prints the list through the print preview: the server's date above it, the rows numbered,
    // the page header given (a centred title is "|" + title) and the page number below.
    void printList(const QString& pageHeader);
    // The same for a grid of the window's own (a print buffer that holds what the list shows
    // otherwise).
    void printGrid(DataGrid& grid, const QString& pageHeader);

signals:
    // A double click on the highlighted data row, or Enter on it: never on the caption row, on a row
    // above the first data row, nor while no row is highlighted (the focus frame alone marks none).
    void rowDoubleClicked(int row);
    // The highlight moved, was taken off or came back: the row the commands now take (selectedRow()).
    void highlightChanged(int row);

private:
    HeaderContainer* m_header;
    DataGrid* m_grid;
    HelpPanel* m_help;
    QStringList m_rowCommands { QStringLiteral("Modify"), QStringLiteral("Delete") };
    bool m_followSelection = false;
    int m_firstDataRow = 1;
    QList<int> m_keyColumns { 1 };
    QList<int> m_nameColumns;
    QList<int> m_skippedColumns; // a row-number column, no part of what a row holds
    QList<int> m_rowsJustRead; // the rows the last reload brought that were not in the list before
    QStringList m_rowsAsFilled; // what each row held as the last fill wrote it (ListRowTexts)
};
