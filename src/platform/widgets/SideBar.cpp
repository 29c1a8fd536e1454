/*
 * Gives the pages of a tool box text keys, by holding in m_keys the key of each page at the page's
 * own index. Lookups and the change signal rely on that match, so pages must be added through
 * addGroup and not removed or reordered behind it.
 */
#include "platform/widgets/SideBar.h"

SideBar::SideBar(QWidget* parent)
    : QToolBox(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    connect(this, &QToolBox::currentChanged, this, [this](int index) { emit currentGroupChanged(groupKey(index)); });
}

bool SideBar::addGroup(const QString& key, const QString& caption, const QIcon& icon, QWidget* content)
{
    if (key.isEmpty() || m_keys.contains(key) || !content)
        return false;
    // Before addItem, because the first page becomes current as it is added, and the signal then
    // looks up its key.
    m_keys.append(key);
    addItem(content, icon, caption);
    return true;
}

QString SideBar::groupKey(int index) const
{
    return index >= 0 && index < m_keys.size() ? m_keys[index] : QString();
}

int SideBar::groupIndex(const QString& key) const
{
    return int(m_keys.indexOf(key));
}

QWidget* SideBar::groupContent(const QString& key) const
{
    const int index = groupIndex(key);
    return index < 0 ? nullptr : widget(index);
}

QString SideBar::currentGroupKey() const
{
    return groupKey(currentIndex());
}

void SideBar::setCurrentGroup(const QString& key)
{
    const int index = groupIndex(key);
    if (index >= 0)
        setCurrentIndex(index);
}
