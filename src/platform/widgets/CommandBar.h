#pragma once

#include "platform/widgets/CommandItem.h"

#include <QHash>
#include <QWidget>

class CommandBand;
class QMenuBar;
class QToolBar;

// The command-bar control that carries the main menu, the Standard toolbar and the empty
// toolbar: one collection of items under unique keys, bars under unique keys that list items in
// order, and one shown bar drawn as the control's strip, as a menu bar or as a toolbar. Items
// with a popup bar open it; a click on any item, on the strip, in a popup or by its shortcut,
// raises itemClicked with the item's key (a check item has changed its mark by then). Disabled
// and hidden items cannot be clicked.
class CommandBar : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        MenuBar,
        ToolBar
    };

    explicit CommandBar(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    // Adds an item under a new key; nullptr when the key is taken (an empty key is refused).
    CommandItem* addItem(const QString& key, const QString& caption, CommandStyle style = CommandStyle::Button,
        const QIcon& icon = QIcon(), const QString& toolTip = QString(), const QKeySequence& shortcut = QKeySequence());
    CommandItem* item(const QString& key) const; // nullptr when absent
    const QList<CommandItem*>& items() const { return m_itemOrder; }

    // Adds a bar under a new key; nullptr when the key is taken.
    CommandBand* addBar(const QString& key, const QString& caption);
    CommandBand* bar(const QString& key) const; // nullptr when absent
    QList<CommandBand*> bars() const { return m_barOrder; }

    void setShownBar(CommandBand* bar);
    CommandBand* shownBar() const { return m_shown; }

    // Off while building or switching many items: nothing is repainted until it is on again.
    void setRedraw(bool redraw);

    // The strip's own widget, and the widget that shows an item on it (nullptr when the item is
    // not on the strip); tests and layouts reach them here.
    QWidget* strip() const;
    QWidget* widgetForItem(const QString& key) const;

signals:
    void itemClicked(const QString& key);

private:
    void rebuildStrip();
    void applyLook(CommandItem* item);

    Kind m_kind;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QHash<QString, CommandItem*> m_items;
    QList<CommandItem*> m_itemOrder;
    QHash<QString, CommandBand*> m_bars;
    QList<CommandBand*> m_barOrder;
    CommandBand* m_shown = nullptr;
};
