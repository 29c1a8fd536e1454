/*
 * Keeps an ordered item list and a popup menu that mirrors it, leaving out Holder items. The
 * placing methods work out an index and pass it to insertAt, which changes the list, then the
 * menu, and then announces the change. The lead entry stands apart: it lives in the menu alone and
 * follows its item through signals.
 */
#include "platform/widgets/CommandBand.h"

#include "platform/widgets/CommandItem.h"

#include <QAction>
#include <QMenu>

CommandBand::CommandBand(const QString& key, const QString& caption, QObject* parent)
    : QObject(parent)
    , m_key(key)
    , m_caption(caption)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(caption);
}

CommandBand::~CommandBand() = default;

void CommandBand::append(CommandItem* item)
{
    insertAt(int(m_items.size()), item);
}

void CommandBand::insertBefore(CommandItem* item, const CommandItem* before)
{
    const int at = indexOf(before);
    insertAt(at < 0 ? int(m_items.size()) : at, item);
}

void CommandBand::insertAfter(CommandItem* item, const CommandItem* after)
{
    const int at = indexOf(after);
    insertAt(at < 0 ? int(m_items.size()) : at + 1, item);
}

void CommandBand::insertAt(int index, CommandItem* item)
{
    if (!item)
        return;
    const int old = indexOf(item);
    if (old >= 0) {
        m_items.removeAt(old);
        // Removing an earlier item shifts the later ones down. Moving A before C in [A, B, C]
        // starts with index 2, which becomes 1 and gives [B, A, C].
        if (old < index)
            --index;
    }
    m_items.insert(index, item);
    if (item->style() != CommandStyle::Holder) { // a hosted control belongs on a toolbar only
        // A menu is ordered by the action that follows, not by index; null means the end. An
        // action already in the menu is moved, not doubled.
        QAction* next = index + 1 < m_items.size() ? m_items[index + 1]->action() : nullptr;
        m_menu->insertAction(next, item->action());
    }
    emit itemsChanged();
}

void CommandBand::setLeadCommand(CommandItem* item)
{
    if (m_lead || !item)
        return;
    // Null for an empty menu, which appends both entries. As both go before the same action, the
    // command lands above its line.
    QAction* first = m_menu->actions().value(0);
    m_lead = new QAction(m_menu.get());
    m_leadLine = new QAction(m_menu.get());
    m_leadLine->setSeparator(true);
    m_menu->insertAction(first, m_lead);
    m_menu->insertAction(first, m_leadLine);
    QAction* source = item->action();
    const auto follow = [this, source] {
        m_lead->setText(source->text());
        m_lead->setEnabled(source->isEnabled());
        m_lead->setVisible(source->isVisible());
        m_leadLine->setVisible(source->isVisible());
    };
    // Run once by hand, since the changed signal reports later changes only.
    follow();
    connect(source, &QAction::changed, m_lead, follow);
    connect(m_lead, &QAction::triggered, item, [item] { item->click(); });
}
