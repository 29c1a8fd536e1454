#pragma once

#include <QToolBox>

// The navigation side bar of the main window: groups under keys, each with a caption, a
// picture and the widget it hosts (a tree), one group open at a time; white behind its groups.
class SideBar : public QToolBox
{
    Q_OBJECT

public:
    explicit SideBar(QWidget* parent = nullptr);

    // Appends a group; false when the key is taken. The side bar takes the content.
    bool addGroup(const QString& key, const QString& caption, const QIcon& icon, QWidget* content);
    int groupCount() const { return count(); }
    QString groupKey(int index) const;
    int groupIndex(const QString& key) const; // -1 when absent
    QWidget* groupContent(const QString& key) const;
    QString currentGroupKey() const;
    void setCurrentGroup(const QString& key);

signals:
    void currentGroupChanged(const QString& key);

private:
    QStringList m_keys;
};
