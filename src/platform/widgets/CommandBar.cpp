/*
 * Draws one chosen bar as a menu bar or a toolbar and reports clicks on items by their key. Items
 * and bars are each held twice, in a hash for lookup and in a list for the order of adding.
 * Choosing a bar, or a change to the items of the chosen one, empties the strip and fills it again
 * with the items' own actions, while a change of an item's look restyles just its button. The
 * strip borrows those actions, so refilling it destroys no item.
 */
#include "platform/widgets/CommandBar.h"

#include "platform/widgets/CommandBand.h"
#include "platform/widgets/PopupKeys.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

CommandBar::CommandBar(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (kind == Kind::MenuBar) {
        m_menuBar = new QMenuBar(this);
        // Keeps the menu bar inside this widget on platforms that would otherwise move it to the
        // top of the screen.
        m_menuBar->setNativeMenuBar(false);
        layout->addWidget(m_menuBar);
    } else {
        m_toolBar = new QToolBar(this);
        m_toolBar->setIconSize(QSize(24, 24));
        m_toolBar->setFloatable(false);
        m_toolBar->setMovable(false);
        layout->addWidget(m_toolBar);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar's shortcuts never act behind an open drop-down list or completer.
    KeepKeysForOpenPopups();
}

CommandItem* CommandBar::addItem(const QString& key, const QString& caption, CommandStyle style, const QIcon& icon,
    const QString& toolTip, const QKeySequence& shortcut)
{
    if (key.isEmpty() || m_items.contains(key))
        return nullptr;
    auto* item = new CommandItem(key, style, this);
    item->setCaption(caption);
    item->setIcon(icon);
    item->setToolTip(toolTip);
    item->setShortcut(shortcut);
    // Kept on the control too, so the shortcut works wherever the item is placed.
    addAction(item->action());
    // Strip, popup, shortcut and CommandItem::click all end in the action's triggered signal, so
    // this one connection covers them and reports a click once.
    connect(item->action(), &QAction::triggered, this, [this, key] { emit itemClicked(key); });
    connect(item, &CommandItem::lookChanged, this, [this, item] { applyLook(item); });
    m_items.insert(key, item);
    m_itemOrder.append(item);
    return item;
}

CommandItem* CommandBar::item(const QString& key) const
{
    return m_items.value(key);
}

CommandBand* CommandBar::addBar(const QString& key, const QString& caption)
{
    if (key.isEmpty() || m_bars.contains(key))
        return nullptr;
    auto* bar = new CommandBand(key, caption, this);
    // A bar that is not shown needs nothing here, as it has already updated its own popup menu.
    connect(bar, &CommandBand::itemsChanged, this, [this, bar] {
        if (bar == m_shown)
            rebuildStrip();
    });
    m_bars.insert(key, bar);
    m_barOrder.append(bar);
    return bar;
}

CommandBand* CommandBar::bar(const QString& key) const
{
    return m_bars.value(key);
}

void CommandBar::setShownBar(CommandBand* bar)
{
    // A null bar is allowed and leaves the strip empty.
    m_shown = bar;
    rebuildStrip();
}

void CommandBar::setRedraw(bool redraw)
{
    setUpdatesEnabled(redraw);
}

QWidget* CommandBar::strip() const
{
    return m_menuBar ? static_cast<QWidget*>(m_menuBar) : m_toolBar;
}

QWidget* CommandBar::widgetForItem(const QString& key) const
{
    const CommandItem* found = item(key);
    if (!found || !m_shown || m_shown->indexOf(found) < 0)
        return nullptr;
    if (m_toolBar)
        return m_toolBar->widgetForAction(found->action());
    // A menu bar has no separate widget for an entry, so the whole bar stands for the item.
    return m_menuBar;
}

void CommandBar::rebuildStrip()
{
    QWidget* target = strip();
    // The loop runs over a copy of the list, so removing during it is fine. Removal only detaches
    // the action, which stays with its item and in any popup.
    for (QAction* action : target->actions())
        target->removeAction(action);
    if (!m_shown)
        return;
    for (CommandItem* item : m_shown->items()) {
        target->addAction(item->action());
        // Has to follow addAction, which creates the toolbar button; the style belongs to that
        // button, so it is set again after each refill.
        applyLook(item);
    }
}

void CommandBar::applyLook(CommandItem* item)
{
    if (!m_toolBar)
        return;
    // Null for an item that is not on the strip, and for separators and holders, whose widgets are
    // no tool buttons.
    auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(item->action()));
    if (!button)
        return;
    // Without a caption the picture stands alone, but an item that has no picture falls back to
    // its text, or its button would be blank.
    if (item->showsCaption())
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else
        button->setToolButtonStyle(item->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // An item with a menu opens it at the press, not after a delay.
    button->setPopupMode(QToolButton::InstantPopup);
}
