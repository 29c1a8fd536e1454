#include "support/MainWindowHands.h"

#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The bar an item stands in (the control's shown bar or a popup bar), nullptr when none.
CommandBand* barOf(const CommandBar& menu, const CommandItem* item)
{
    for (CommandBand* bar : menu.bars())
        if (bar->indexOf(item) >= 0)
            return bar;
    return nullptr;
}

// The actions to choose, from the menu bar's entry down to the one that runs the command.
QList<QAction*> wayTo(const CommandBar& menu, CommandItem* item)
{
    QList<QAction*> way;
    way.prepend(item->popupBar() && item->popupBar()->leadEntry() ? item->popupBar()->leadEntry() : item->action());
    if (item->popupBar() && item->popupBar()->leadEntry())
        way.prepend(item->action());
    for (CommandBand* bar = barOf(menu, item); bar && bar != menu.shownBar(); bar = barOf(menu, item)) {
        item = menu.item(bar->key());
        if (!item)
            return {};
        way.prepend(item->action());
    }
    return way;
}

QMenu* openPopup()
{
    QMenu* popup = nullptr;
    const bool opened = QTest::qWaitFor([&popup] {
        popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return popup != nullptr;
    });
    return opened ? popup : nullptr;
}

// The popup that the action opens, once it is shown.
bool waitForSubMenu(QAction* action)
{
    return QTest::qWaitFor([action] { return action->menu() && action->menu()->isVisible(); });
}

bool byMouse(QMenuBar& bar, const QList<QAction*>& way)
{
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(way[0]).center());
    QMenu* popup = openPopup();
    for (int i = 1; popup && i < way.size(); ++i) {
        QAction* action = way[i];
        if (!popup->actions().contains(action) || !action->isVisible() || !action->isEnabled())
            return false;
        const QPoint at = popup->actionGeometry(action).center();
        QTest::mouseMove(popup, at);
        QTest::mouseClick(popup, Qt::LeftButton, {}, at);
        if (i + 1 < way.size()) {
            if (!waitForSubMenu(action))
                return false;
            popup = action->menu();
        }
    }
    return popup != nullptr;
}

// The popup is shown and is the one that takes the keys.
bool waitForActivePopup(QMenu* popup)
{
    return popup && QTest::qWaitFor([popup] { return popup->isVisible() && QApplication::activePopupWidget() == popup; });
}

// Down through the popup's entries until the one wanted is highlighted; once round at most.
bool highlight(QMenu* popup, QAction* action)
{
    for (int presses = 0; popup->activeAction() != action; ++presses) {
        if (presses > popup->actions().size())
            return false;
        QTest::keyClick(popup, Qt::Key_Down);
    }
    return true;
}

// Each step waits until the popup it opened takes the keys before the next key goes.
bool byKeyboard(QMenuBar& bar, const QList<QAction*>& way)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(way[0]->text());
    if (mnemonic.isEmpty())
        return false;
    QWidget* window = bar.window();
    // The pointer rests away from where the popups open, so no entry is highlighted under it.
    QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
    window->activateWindow();
    // The window takes the keys only once the application has it as its active window again: a
    // popup closed a moment ago may still be.
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
        return false;
    QTest::keyClick(window, mnemonic[0].key(), Qt::AltModifier);
    QMenu* popup = way[0]->menu();
    if (!waitForActivePopup(popup))
        return false;
    for (int i = 1; i < way.size(); ++i) {
        QAction* action = way[i];
        if (!popup->actions().contains(action) || !action->isVisible() || !action->isEnabled())
            return false;
        const bool opensFurther = i + 1 < way.size();
        // An entry with an access key is chosen by its letter, one without by the arrow keys.
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        if (!letter.isEmpty()) {
            QTest::keyClick(popup, letter[0].key());
        } else {
            if (!highlight(popup, action))
                return false;
            QTest::keyClick(popup, opensFurther ? Qt::Key_Right : Qt::Key_Return);
        }
        if (opensFurther) {
            popup = action->menu();
            if (!waitForActivePopup(popup))
                return false;
        }
    }
    return true;
}

} // namespace

void ClickSideBarGroup(frmMain& main, const QString& groupCaption)
{
    for (QAbstractButton* header : main.sbLeft->findChildren<QAbstractButton*>()) {
        if (header->text() == groupCaption && header->isVisible()) {
            QTest::mouseClick(header, Qt::LeftButton);
            QCoreApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no side bar group " << groupCaption.toStdString();
}

void ClickSideBarNode(NavigationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    frmMain* main = MainForm();
    ASSERT_NE(main, nullptr);
    const int group = main->sbLeft->indexOf(tree->parentWidget());
    ASSERT_GE(group, 0);
    if (main->sbLeft->currentIndex() != group)
        ClickSideBarGroup(*main, main->sbLeft->itemText(group));
    ASSERT_TRUE(tree->isVisible());
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void DoubleClickSideBarNode(NavigationTree* tree, const QString& key)
{
    ClickSideBarNode(tree, key);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->node(key)).center());
}

bool ChooseMenuCommand(CommandBar& menu, const QString& key, MenuHand hand)
{
    auto* bar = qobject_cast<QMenuBar*>(menu.strip());
    CommandItem* item = menu.item(key);
    if (!bar || !item)
        return false;
    const QList<QAction*> way = wayTo(menu, item);
    if (way.size() < 2)
        return false;
    const bool chosen = hand == MenuHand::Mouse ? byMouse(*bar, way) : byKeyboard(*bar, way);
    // Whatever happened, no popup stays open for the next step of the test.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QCoreApplication::processEvents();
    return chosen;
}
