/*
 * Shows the tools of one group as icons and launches the one double-clicked. AddList() fills the
 * list and gives each entry a key from its position; the group and that key together name the tool
 * to launch. A click sets m_clicked and starts the timer, the timeout clears the flag, and a
 * double click is obeyed only while it is set. The launch goes through the main window, and the
 * entry's icon shows the open state meanwhile.
 */
#include "maintenance/frmSysTool.h"

#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/ProgramIcons.h"
#include "shell/MainWindowTables.h"
#include "shell/frmMain.h"

#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
// A double click opens a tool only this soon after a click on its entry.
constexpr int kClickMs = 300;

} // namespace

frmSysTool::frmSysTool(QWidget* parent)
    : ToolPanelWindow(parent)
    , lstSysTool(new QListWidget)
    , tmrSysTool(new QTimer(this))
    , m_header(new HeaderContainer(QStringLiteral("系统维护工具"), this))
{
    setObjectName(QStringLiteral("frmSysTool"));
    setWindowTitle(QStringLiteral("系统维护工具"));
    ilsBigIcon = { ProgramIcon(QStringLiteral("BigIcon")), ProgramIcon(QStringLiteral("BigIconOpen")) };

    QFont captionFont(QStringLiteral("宋体"));
    captionFont.setPointSizeF(14.25);
    m_header->setCaptionFont(captionFont);
    m_header->setObjectName(QStringLiteral("hcSysTool"));
    lstSysTool->setObjectName(QStringLiteral("lstSysTool"));
    lstSysTool->setViewMode(QListView::IconMode);
    lstSysTool->setIconSize(QSize(32, 32));
    lstSysTool->setMovement(QListView::Static);
    lstSysTool->setResizeMode(QListView::Adjust);
    lstSysTool->setWordWrap(true);
    lstSysTool->setGridSize(QSize(120, 80));
    lstSysTool->setFrameShape(QFrame::NoFrame);
    m_header->setContent(lstSysTool);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);

    tmrSysTool->setObjectName(QStringLiteral("tmrSysTool"));
    tmrSysTool->setInterval(kClickMs);
    connect(tmrSysTool, &QTimer::timeout, this, &frmSysTool::tmrSysTool_Timer);
    connect(lstSysTool, &QListWidget::itemClicked, this, &frmSysTool::lstSysTool_ItemClick);
    connect(lstSysTool, &QListWidget::itemDoubleClicked, this, &frmSysTool::lstSysTool_DblClick);
}

void frmSysTool::AddList(short group)
{
    lstSysTool->clear();
    m_group = group;
    const QList<ToolLauncher> tools = ToolsOfGroup(group);
    for (int i = 0; i < tools.size(); ++i) {
        auto* item = new QListWidgetItem(tools[i].label, lstSysTool);
        // Keys count from 1 in the order of ToolsOfGroup(), so the third tool gets "L3".
        // ToolOfPanelItem() is given the same key with m_group, so both must be set from the same
        // group.
        item->setData(kKeyRole, QStringLiteral("L%1").arg(i + 1));
        setIcon(item, 1);
    }
}

void frmSysTool::lstSysTool_ItemClick()
{
    m_clicked = true;
    // Starting a running timer begins its interval again, so the 300 ms count from the latest
    // click.
    tmrSysTool->start();
}

void frmSysTool::tmrSysTool_Timer()
{
    m_clicked = false;
    // The timer repeats by nature; stopping it here makes it fire once for each click.
    tmrSysTool->stop();
}

void frmSysTool::lstSysTool_DblClick()
{
    if (!m_clicked)
        return;
    // Cleared before the launch, so that one click cannot serve for two openings.
    m_clicked = false;
    QListWidgetItem* item = lstSysTool->currentItem();
    if (!item)
        return;
    // The tool is modal: the entry shows it open until the launcher returns.
    const int row = lstSysTool->row(item);
    setIcon(item, 2);
    const QString tool = ToolOfPanelItem(m_group, item->data(kKeyRole).toString());
    if (frmMain* main = MainForm())
        main->LaunchTool(tool);
    // The entry is looked up again by row, since AddList() may have rebuilt the list while the
    // tool was open and deleted the old item. A row that no longer exists gives nullptr.
    if (QListWidgetItem* shown = lstSysTool->item(row))
        setIcon(shown, 1);
}

int frmSysTool::IconIndex(const QListWidgetItem* item)
{
    // Without an item, or with one that never had an icon set, the answer is 0, which is neither
    // image.
    return item ? item->data(kIconRole).toInt() : 0;
}

QListWidgetItem* frmSysTool::findItem(const QString& key) const
{
    for (int i = 0; i < lstSysTool->count(); ++i)
        if (lstSysTool->item(i)->data(kKeyRole).toString() == key)
            return lstSysTool->item(i);
    return nullptr;
}

void frmSysTool::setIcon(QListWidgetItem* item, int index)
{
    item->setData(kIconRole, index);
    // Image numbers count from 1 and the list from 0: index 2 takes element 1. value() gives an
    // empty icon for a number out of range.
    item->setIcon(ilsBigIcon.value(index - 1));
}
