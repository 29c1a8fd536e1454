#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CommandItem;
class QAction;
class QMenu;

// A bar of a CommandBar: a key, a caption and an ordered list of the control's items. The bar
// the control shows is its strip; any other bar opens as the popup of an item.
class CommandBand : public QObject
{
    Q_OBJECT

public:
    CommandBand(const QString& key, const QString& caption, QObject* parent = nullptr);
    ~CommandBand() override;

    const QString& key() const { return m_key; }
    const QString& caption() const { return m_caption; }
    const QList<CommandItem*>& items() const { return m_items; }
    int indexOf(const CommandItem* item) const { return int(m_items.indexOf(item)); }

    // An item already in the bar moves to its new place. A reference item that is not in this
    // bar places the new one at the end.
    void append(CommandItem* item);
    void insertBefore(CommandItem* item, const CommandItem* before);
    void insertAfter(CommandItem* item, const CommandItem* after);

    // The popup this bar opens as.
    QMenu* menu() const { return m_menu.get(); }

    // The item whose own command this popup offers as its first entry, above a line. A window
    // menu never runs the command of an entry that opens a popup, so an item that is both a
    // command and the opener of further entries is reached here, by mouse and by keyboard. The
    // entry is the popup's own: the bar's item list does not hold it, and it follows the item's
    // caption and its enabled and visible states; choosing it clicks the item.
    void setLeadCommand(CommandItem* item);
    QAction* leadEntry() const { return m_lead; }

signals:
    void itemsChanged();

private:
    void insertAt(int index, CommandItem* item);

    QString m_key;
    QString m_caption;
    QList<CommandItem*> m_items;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_lead = nullptr;
    QAction* m_leadLine = nullptr;
};
