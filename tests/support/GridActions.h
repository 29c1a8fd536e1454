#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class DataGrid;
class QLineEdit;
class QWidget;

// Types one character into the widget as a key press and release; a character without a key on
// the test keyboard arrives as an input method delivers it (a key event carrying only its text).
void TypeCharacter(QWidget* target, QChar ch);
// Types the text into the widget, character by character (a surrogate pair, an emoji, as one).
void TypeText(QWidget* target, const QString& text);
// Puts the text on the clipboard and pastes it with Ctrl+V, the way text no key gives (a NUL, a lone
// surrogate) reaches a box.
void PasteText(QWidget* target, const QString& text);
// Pastes the text through the box's own context menu, its "Paste" entry clicked with the mouse: no key
// is pressed or released in the box. False when the menu or its entry did not show.
bool PasteFromContextMenu(QLineEdit* box, const QString& text);
// Commits the text into the widget as an input method does when the operator chooses a phrase: one
// input-method event, no key event.
void CommitFromInputMethod(QWidget* target, const QString& text);
// Selects `length` characters of the box from `from` on with the keys a person uses: Home, Right to the
// start, Shift+Right over the part (a length of 0 leaves the caret at `from`).
void SelectInBox(QLineEdit* box, int from, int length);
// Types the text, or pastes it when it holds a character no key gives (a control character, a lone
// surrogate): the operator's hands on a box fed with hostile text.
void EnterText(QWidget* target, const QString& text);

// The operator's hands on a grid, offscreen: clicks and keystrokes as real input events, so the
// grid's own signals (edited, cellClicked, activeCellChanged) run as they do for a person.

// The centre of a data cell in the view's viewport.
QPoint GridCellCenter(const DataGrid& grid, int row, int col);
void ClickGridCell(DataGrid& grid, int row, int col);
// The press and release of the first click, then the double-click event itself.
void DoubleClickGridCell(DataGrid& grid, int row, int col);
// Makes the cell active and types the text: the first key opens the editor, the rest go to it.
// Characters without a key on the test keyboard arrive as an input method delivers them.
void TypeIntoGridCell(DataGrid& grid, int row, int col, const QString& text);
// The texts of a column, rows 1 to the last.
QStringList GridColumnTexts(const DataGrid& grid, int col);
// Each row's texts of the columns, joined by the separator, rows 1 to the last.
QStringList GridRowTexts(const DataGrid& grid, const QList<int>& cols, QChar separator = u'|');
// Presses a key in the widget that has the focus (Enter or Escape in an open editor) and lets the
// view close the editor.
void PressKeyInGrid(int key);
// A click on the row's heading (the row-header column).
void ClickRowHeader(DataGrid& grid, int row);
// Opens the drop-down list of a combo cell with F2 and chooses the item by its text, as a click on
// it does; false when the list does not open or has no such item.
bool ChooseGridItem(DataGrid& grid, int row, int col, const QString& item);
