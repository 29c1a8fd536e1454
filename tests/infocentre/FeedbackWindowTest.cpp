/*
 * Checks which InfoCenter settings count as a server address, and which pages the feedback
 * window's buttons send to the desktop's browser. SetServer stores an address, and InfoCentrePage
 * and the window turn it into page addresses. A BrowserCatcher takes the browser's place while a
 * test runs. It also clears the stored address when it goes, so both tests create one before they
 * call SetServer.
 */
#include "infocentre/frmFeedbackManager.h"

#include "core/WindowHelpers.h"
#include "infocentre/BrowserPane.h"
#include "infocentre/InfoCentreServer.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDesktopServices>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

void SetServer(const QString& address)
{
    SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("InfoCenter"), address);
}

// Catches the web addresses the program hands to the desktop's browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    BrowserCatcher()
    {
        // The handlers are registered for the whole process and call the slot by its name, so open
        // must stay a slot that takes a QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~BrowserCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        SetServer(QString());
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(InfoCentreServer, TakesOnlyAnHttpOrHttpsAddressWithAHost)
{
    // Nothing is opened in this test; the object is wanted for its destructor, which clears the
    // setting.
    BrowserCatcher restore;
    struct Case
    {
        const char* setting;
        const char* page; // the start page's address, "" for none
    };
    // Blanks around the setting and its closing slash are dropped before the page is added, so the
    // second row ends in 8443/index.php with one slash. An address with a query is refused: a path
    // added after ?x=1 would become part of the query.
    const Case cases[] = {
        { "http://192.0.2.7", "http://192.0.2.7/index.php" },
        { " https://help.example.org:8443/ ", "https://help.example.org:8443/index.php" },
        { "http://192.0.2.7/centre", "http://192.0.2.7/centre/index.php" },
        { "", "" },
        { "192.0.2.7", "" },
        { "ftp://192.0.2.7", "" },
        { "file:///tmp", "" },
        { "javascript:alert(1)", "" },
        { "http://", "" },
        { "http://192.0.2.7/?x=1", "" },
    };
    for (const Case& c : cases) {
        SetServer(QString::fromLatin1(c.setting));
        EXPECT_EQ(InfoCentrePage(QStringLiteral("/index.php")).toString(), QString::fromLatin1(c.page)) << c.setting;
    }
}

TEST(FeedbackWindow, EachButtonOpensItsPageInTheDesktopsBrowser)
{
    BrowserCatcher browser;
    SetServer(QStringLiteral("http://192.0.2.7:8080/"));
    frmFeedbackManager window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("反馈信息管理"));
    EXPECT_TRUE(window.wbBrowse->url().isEmpty());

    // A failed ASSERT_TRUE leaves only this lambda, so the test itself goes on after a missing
    // button.
    const auto click = [&](const QString& key) {
        QAction* action = window.tbToolbar->findChild<QAction*>(key);
        ASSERT_TRUE(action) << key.toStdString();
        QTest::mouseClick(window.tbToolbar->widgetForAction(action), Qt::LeftButton);
    };
    click(QStringLiteral("Send"));
    click(QStringLiteral("View"));
    EXPECT_EQ(browser.opened,
        (QList<QUrl> {
            QUrl(QStringLiteral("http://192.0.2.7:8080/TideWickWebApp/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS")),
            QUrl(QStringLiteral("http://192.0.2.7:8080/TideWickWebApp/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS")) }));
    EXPECT_TRUE(window.wbBrowse->pageText().contains(QStringLiteral("FeedbackList.aspx")));

    // Keys match exactly: send in lower case is no button, and the count stays at two.
    window.tbToolbar_ButtonClick(QStringLiteral("Other"));
    window.tbToolbar_ButtonClick(QStringLiteral("send"));
    window.tbToolbar_ButtonClick(QString());
    EXPECT_EQ(browser.opened.size(), 2);

    // Without a server address nothing is opened.
    SetServer(QString());
    click(QStringLiteral("Send"));
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_TRUE(window.wbBrowse->pageText().contains(QStringLiteral("没有设定")));
}

} // namespace

#include "FeedbackWindowTest.moc"
