/*
 * Shows a window with two toolbar buttons over a text pane. A click carries its button's key to
 * tbToolbar_ButtonClick, which has FeedbackPage turn it into an address, hands that to the
 * desktop's browser and writes the address, or the lack of a server, into the pane. The key
 * strings tie the parts together, so a new button needs its key in the button table, in
 * FeedbackPage and in the click's own check.
 */
#include "infocentre/frmFeedbackManager.h"

#include "infocentre/BrowserPane.h"
#include "infocentre/InfoCentreServer.h"
#include "platform/widgets/ProgramIcons.h"

#include <QAction>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int TwipsPerPixel = 15;

} // namespace

frmFeedbackManager::frmFeedbackManager(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmFeedbackManager"));
    setWindowTitle(QStringLiteral("反馈信息管理"));
    // Twips divided by 15: 522 by 509 pixels.
    resize(7830 / TwipsPerPixel, 7635 / TwipsPerPixel);

    tbToolbar = new QToolBar(this);
    tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
    tbToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbToolbar->setIconSize(QSize(16, 16));
    const std::pair<const char*, const char*> buttons[] = { { "Send", "填写反馈单" }, { "View", "查看回复" } };
    for (const auto& [key, caption] : buttons) {
        const QString name = QString::fromLatin1(key);
        QAction* action = tbToolbar->addAction(ProgramIcon(name), QString::fromUtf8(caption));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, name] { tbToolbar_ButtonClick(name); });
    }

    wbBrowse = new BrowserPane(this);
    wbBrowse->setObjectName(QStringLiteral("wbBrowse"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbToolbar);
    layout->addWidget(wbBrowse, 1);
}

QUrl frmFeedbackManager::FeedbackPage(const QString& key)
{
    if (key == QLatin1String("Send"))
        return InfoCentrePage(QStringLiteral("/TideWickWebApp/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS"));
    if (key == QLatin1String("View"))
        return InfoCentrePage(QStringLiteral("/TideWickWebApp/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS"));
    return QUrl();
}

void frmFeedbackManager::tbToolbar_ButtonClick(const QString& key)
{
    // Unknown keys leave here, so an empty page below can only mean that no server is set.
    if (key != QLatin1String("Send") && key != QLatin1String("View"))
        return;
    const QUrl page = FeedbackPage(key);
    if (page.isEmpty()) {
        wbBrowse->view()->setPlainText(QStringLiteral("没有设定信息中心的服务器地址。"));
        return;
    }
    QDesktopServices::openUrl(page);
    wbBrowse->view()->setPlainText(QStringLiteral("已在浏览器中打开：%1").arg(page.toDisplayString()));
}

void frmFeedbackManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show leaves the window where the user has moved it; without an owner it keeps the
    // place the system gave it.
    if (m_centred)
        return;
    m_centred = true;
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}
