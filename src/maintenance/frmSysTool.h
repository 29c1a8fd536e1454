#pragma once

#include "shell/ModuleWindow.h"

#include <QIcon>
#include <QList>

class QListWidget;
class QListWidgetItem;
class QTimer;

// The tool panel: the tools of one group as a sheet of large icons. A tool opens on a double click
// that follows a click on its entry within 300 ms, through the main window's launcher, which
// checks the tool's right; the panel itself changes nothing and checks nothing.
class frmSysTool : public ToolPanelWindow
{
    Q_OBJECT

public:
    explicit frmSysTool(QWidget* parent = nullptr);

    void AddList(short group) override;
    HeaderContainer* hcSysTool() const override { return m_header; }

    // The events of the list and of the click timer.
    void lstSysTool_ItemClick();
    void lstSysTool_DblClick();
    void tmrSysTool_Timer();

    // The image of an entry: 1 "BigIcon" at rest, 2 "BigIconOpen" while its tool is open.
    static int IconIndex(const QListWidgetItem* item);
    // The entry under a key ("L1" ...), nullptr when the group has none.
    QListWidgetItem* findItem(const QString& key) const;
    short currentGroup() const { return m_group; }
    bool clickFlag() const { return m_clicked; }

    QListWidget* lstSysTool;
    QTimer* tmrSysTool;

private:
    void setIcon(QListWidgetItem* item, int index);

    HeaderContainer* m_header;
    QList<QIcon> ilsBigIcon; // 1 "BigIcon", 2 "BigIconOpen"
    short m_group = 0;
    bool m_clicked = false;
};
