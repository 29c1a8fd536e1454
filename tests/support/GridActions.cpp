/*
 * Drives text boxes and the data grid with simulated mouse, keyboard, clipboard and input-method
 * events, and reads the grid's texts back for comparison. Rows and columns count from 1 as in
 * DataGrid, and are lowered by one wherever the view's model or headers are addressed. Typing
 * passes through typeEach, which asks for its target again at every character, so the same loop
 * serves a fixed widget and a grid whose editor opens midway. Functions that send keys to the
 * focused widget rely on the focus left by the step before.
 */
#include "support/GridActions.h"

#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

QPoint GridCellCenter(const DataGrid& grid, int row, int col)
{
    QTableView* view = grid.view();
    return view->visualRect(view->model()->index(row - 1, col - 1)).center();
}

void ClickGridCell(DataGrid& grid, int row, int col)
{
    // Scrolled first, because the centre is computed from where the cell lies in the viewport, and
    // a click outside it would miss.
    grid.view()->scrollTo(grid.view()->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, GridCellCenter(grid, row, col));
}

void DoubleClickGridCell(DataGrid& grid, int row, int col)
{
    ClickGridCell(grid, row, col);
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, GridCellCenter(grid, row, col));
}

void TypeCharacter(QWidget* target, QChar ch)
{
    // Below 128 QTest can map the character to a key. One such as é (U+00E9, 233) goes out as
    // Key_unknown with only its text.
    if (ch.unicode() < 128)
        QTest::keyClicks(target, QString(ch));
    else
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), {});
}

namespace {

// Types the text one character at a time (a surrogate pair as one) into the widget target() names
// at that moment.
template <class Target> void typeEach(const QString& text, Target target)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An emoji such as U+1F600 is two QChars, D83D and DE00. Both go in one event, and the
        // extra step of i keeps the second from being sent again alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            QTest::sendKeyEvent(QTest::Click, target(), Qt::Key_unknown, text.mid(i, 2), {});
            ++i;
        } else {
            TypeCharacter(target(), text[i]);
        }
    }
}

} // namespace

void TypeText(QWidget* target, const QString& text)
{
    typeEach(text, [target] { return target; });
}

void SelectInBox(QLineEdit* box, int from, int length)
{
    box->setFocus();
    // Home gives a known start whatever the caret's place. With from 2 and length 3, two Rights
    // put the caret after the second character and three Shift+Rights select the next three.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < from; ++i)
        QTest::keyClick(box, Qt::Key_Right);
    for (int i = 0; i < length; ++i)
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
}

void PasteText(QWidget* target, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

bool PasteFromContextMenu(QLineEdit* box, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    bool pasted = false;
    // The click is made once the menu is up, from a timer: inside the menu's own event loop where it
    // runs one, or while the test waits below.
    auto* watch = new QTimer;
    int tries = 0;
    // The lambda holds references to locals of this function, so the timer must be gone before the
    // function returns.
    QObject::connect(watch, &QTimer::timeout, watch, [watch, &pasted, &tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* paste = nullptr;
        // The entry's text ends with its shortcut, whatever language the rest is in.
        const QString shortcut = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        // Without an open popup the list is empty, and the tick counts as a failed try.
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(shortcut))
                paste = action;
        if (paste && paste->isEnabled()) {
            // Stopped before the click, so that no further tick can click again while the click's
            // own events run.
            watch->stop();
            pasted = true;
            const QPoint at = menu->actionGeometry(paste).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        } else if (++tries > 200) {
            watch->stop();
            if (menu)
                menu->close();
        }
    });
    // Started before the event is sent, since sendEvent may not return until the menu closes.
    watch->start(10);
    const QPoint at = box->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &event);
    // A menu shown without an event loop of its own is clicked while the test waits here; the caller
    // reads whether the paste was made, and a menu left open fails the next step that needs the focus.
    (void)QTest::qWaitFor([&] { return pasted || !watch->isActive(); }, 60000);
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 60000);
    delete watch;
    return pasted;
}

void CommitFromInputMethod(QWidget* target, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

void EnterText(QWidget* target, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // One such character sends the whole text through the clipboard, so the order is kept and
        // nothing is typed twice: "a\tb" is pasted entire, as Tab (0x09) pressed as a key could
        // move the focus. A complete surrogate pair does not count, and is typed.
        if (text[i].unicode() < 0x20 || (text[i].isSurrogate() && !pair)) {
            PasteText(target, text);
            return;
        }
        if (pair)
            ++i;
    }
    TypeText(target, text);
}

void TypeIntoGridCell(DataGrid& grid, int row, int col, const QString& text)
{
    grid.setActiveCell(row, col);
    grid.view()->setFocus();
    // The first character goes to the view and opens the editor; the next lookup finds the editor
    // in focus. The view stands in when nothing has the focus.
    typeEach(text, [&grid] { return QApplication::focusWidget() ? QApplication::focusWidget() : grid.view(); });
}

QStringList GridColumnTexts(const DataGrid& grid, int col)
{
    QStringList texts;
    for (int row = 1; row <= grid.maxRows(); ++row)
        texts << grid.text(row, col);
    return texts;
}

QStringList GridRowTexts(const DataGrid& grid, const QList<int>& cols, QChar separator)
{
    QStringList rows;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        QStringList texts;
        for (const int col : cols)
            texts << grid.text(row, col);
        rows << texts.join(separator);
    }
    return rows;
}

void PressKeyInGrid(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCoreApplication::processEvents();
}

void ClickRowHeader(DataGrid& grid, int row)
{
    QHeaderView* headers = grid.view()->verticalHeader();
    grid.view()->scrollTo(grid.view()->model()->index(row - 1, 0));
    // Half the section's height is added to its top edge: a row at 60 that is 20 high is clicked
    // at 70.
    QTest::mouseClick(headers->viewport(), Qt::LeftButton, {},
        QPoint(headers->width() / 2, headers->sectionViewportPosition(row - 1) + headers->sectionSize(row - 1) / 2));
}

bool ChooseGridItem(DataGrid& grid, int row, int col, const QString& item)
{
    grid.setActiveCell(row, col);
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QComboBox* list = nullptr;
    // Editors are children of the viewport. Hidden combo boxes are passed over, as they are not
    // the editor F2 just opened.
    for (QComboBox* editor : grid.view()->viewport()->findChildren<QComboBox*>())
        if (editor->isVisible())
            list = editor;
    if (!list)
        return false;
    const int index = list->findText(item);
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, which a person's choice would, so it is emitted
    // by hand; Return then commits the editor.
    emit list->activated(index);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    return true;
}
