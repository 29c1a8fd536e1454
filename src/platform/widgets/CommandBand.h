#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class CommandItem;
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

signals:
    void itemsChanged();

private:
    void insertAt(int index, CommandItem* item);

    QString m_key;
    QString m_caption;
    QList<CommandItem*> m_items;
    std::unique_ptr<QMenu> m_menu;
};
