/*
 * Drives a real, shown BrowserPane through its public calls and simulated mouse and key input,
 * then checks the page text, address, history and emitted signals. Pages are written to a
 * temporary folder that the fixture makes the pane's local folder, or served by a loopback server
 * that the derived fixture adds. The two routes differ in timing: a local page is complete when
 * navigate or back returns, so its results are checked at once, while a web page comes in later
 * and is awaited through loadFinished. A signal spy is created at the point from which a test
 * counts, since it records nothing emitted earlier.
 */
#include "infocentre/BrowserPane.h"

#include "platform/text/Gbk.h"
#include "support/DialogPlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"

#include "infocentre/InetTransfer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so no history, page or file carries over from one
// test to the next.
class BrowserPaneTest : public ::testing::Test
{
protected:
    // The pane has to be on screen with a real size before a test runs, because clickLink works
    // out a pixel position from the laid-out text. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pane.setLocalFolder(m_dir.path());
        m_pane.resize(600, 400);
        m_pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    }

    // Missing parent folders are made first, so a name such as "sub/two.htm" works as it stands.
    // The file is closed, and so flushed, when the QFile goes out of scope, which lets the caller
    // navigate to the returned path at once. An existing file of that name is overwritten.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QUrl fileUrl(const QString& name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }

    // A click on the link whose text is linkText, as the reader makes it.
    void clickLink(const QString& linkText)
    {
        QTextBrowser* view = m_pane.view();
        // The search starts at the top of the document, ignores case and matches inside words, so
        // the link's text must not occur earlier on the page. If it is not found, the ASSERT
        // leaves this helper but not the calling test.
        QTextCursor found = view->document()->find(linkText);
        ASSERT_FALSE(found.isNull()) << linkText.toStdString();
        QTextCursor inside(view->document());
        // One character in, the cursor stands within the link's text and not on its edge, where a
        // click could miss the anchor.
        inside.setPosition(found.selectionStart() + 1);
        view->setTextCursor(inside);
        // Scrolling has to come before cursorRect, whose result is in viewport coordinates and
        // would be out of date after a scroll.
        view->ensureCursorVisible();
        const QPoint at = view->cursorRect(inside).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the pane so that it is destroyed after it: the folder is still there for as
    // long as the pane lives.
    QTemporaryDir m_dir;
    BrowserPane m_pane;
};

TEST_F(BrowserPaneTest, ShowsALocalPageWithoutItsScriptsAndStyles)
{
    const QString path = write(QStringLiteral("a.htm"),
        QByteArrayLiteral(
            "<html><head><title>T</title><style>p { color: red }</style>"
            "<script>document.write('written by a script')</script></head>"
            "<body><p>Page one</p><script type=\"text/javascript\">alert('hello')</script></body></html>"));
    // No event loop runs between navigate and the check of this spy, so the test also holds the
    // pane to finishing a local page within the call.
    QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);

    EXPECT_TRUE(m_pane.navigate(path));

    EXPECT_EQ(m_pane.url(), QUrl::fromLocalFile(path));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Page one")));
    // The word stands only in the markup and in the string the script would write, so finding it
    // would mean that a script was run or its source shown as text.
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("script")));
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("alert")));
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("color")));
    EXPECT_FALSE(m_pane.isLoading());
}

TEST_F(BrowserPaneTest, ReadsPagesInTheirOwnCharset)
{
    const QString chinese = QStringLiteral("帮助文档");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The same four characters come as GBK declared as gb2312, as GBK with nothing declared, as
    // declared UTF-8 and as UTF-8 in a text file. The text file has to stay last: the check after
    // the loop looks at the page then showing.
    const QList<Case> cases = {
        { "gbk.htm",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>"
                + gbk::encode(chinese) + "</body></html>" },
        { "undeclared-gbk.htm", "<html><body>" + gbk::encode(chinese) + "</body></html>" },
        { "utf8.htm", "<html><head><meta charset=\"utf-8\"></head><body>" + chinese.toUtf8() + "</body></html>" },
        { "plain.txt", "<b>" + chinese.toUtf8() + "</b>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pane.navigate(write(QString::fromLatin1(c.name), c.bytes)));
        EXPECT_TRUE(m_pane.pageText().contains(chinese)) << m_pane.pageText().toStdString();
    }
    // A text file is shown as it is written, tags included.
    EXPECT_TRUE(m_pane.pageText().startsWith(QStringLiteral("<b>")));
}

TEST_F(BrowserPaneTest, LinksAndHistoryGoBackAndForwardWithTheirSignals)
{
    // The two pages lie in different folders and link to each other by relative addresses, so each
    // link must be resolved against the page that holds it.
    write(QStringLiteral("one.htm"), "<html><body><p>Page one</p><a href=\"sub/two.htm\">to two</a></body></html>");
    write(QStringLiteral("sub/two.htm"), "<html><body><p>Page two</p><a href=\"../one.htm\">to one</a></body></html>");
    QSignalSpy backChanged(&m_pane, &BrowserPane::canGoBackChanged);
    QSignalSpy forwardChanged(&m_pane, &BrowserPane::canGoForwardChanged);

    ASSERT_TRUE(m_pane.navigate(fileUrl(QStringLiteral("one.htm"))));
    EXPECT_FALSE(m_pane.canGoBack());
    // The signal tells of a change: the first page leaves nothing to go back to, as before, so
    // nothing is emitted.
    EXPECT_EQ(backChanged.size(), 0);

    clickLink(QStringLiteral("to two"));
    EXPECT_EQ(m_pane.url(), fileUrl(QStringLiteral("sub/two.htm")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Page two")));
    ASSERT_EQ(backChanged.size(), 1);
    EXPECT_TRUE(backChanged[0][0].toBool());

    m_pane.back();
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Page one")));
    EXPECT_FALSE(m_pane.canGoBack());
    EXPECT_TRUE(m_pane.canGoForward());
    // The spies are never cleared, so the counts add up: the first entry is the true from
    // following the link, the second the false from coming back to the start.
    ASSERT_EQ(backChanged.size(), 2);
    EXPECT_FALSE(backChanged[1][0].toBool());
    ASSERT_EQ(forwardChanged.size(), 1);
    EXPECT_TRUE(forwardChanged[0][0].toBool());

    // The browser's own key for forward goes through the same history.
    QTest::keyClick(m_pane.view(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Page two")));
    EXPECT_FALSE(m_pane.canGoForward());
    ASSERT_EQ(forwardChanged.size(), 2);
    EXPECT_FALSE(forwardChanged[1][0].toBool());

    // A new page after going back drops the pages ahead.
    m_pane.back();
    // This page takes the place of the one that lay ahead. The first back then reaches page one,
    // and the second has nowhere to go and must leave it standing.
    ASSERT_TRUE(m_pane.navigate(fileUrl(QStringLiteral("sub/two.htm"))));
    m_pane.back();
    m_pane.back();
    EXPECT_EQ(m_pane.url(), fileUrl(QStringLiteral("one.htm")));
    EXPECT_FALSE(m_pane.canGoBack());
}

TEST_F(BrowserPaneTest, RefusesEveryOtherSchemeAndKeepsThePage)
{
    const QString path = write(
        QStringLiteral("a.htm"), "<html><body><p>Kept</p><a href=\"javascript:alert(1)\">run it</a></body></html>");
    ASSERT_TRUE(m_pane.navigate(path));
    // Both spies start after the first page has loaded, so its loadFinished is not counted and the
    // zero expected below holds for the refusals alone.
    QSignalSpy refused(&m_pane, &BrowserPane::refused);
    QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);

    // The scheme is not all that counts: the file address is refused for naming another host, and
    // the last one is http but has no host. Each address must give one refused signal, nine in
    // all, and the clicked link makes the tenth.
    const QStringList addresses = {
        QString(),
        QStringLiteral("ftp://example.org/a.htm"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("mailto:someone@example.org"),
        QStringLiteral("data:text/html,<p>inline</p>"),
        QStringLiteral("qrc:/index.htm"),
        QStringLiteral("file://otherhost/share/a.htm"),
        QStringLiteral("relative/page.htm"),
        QStringLiteral("http:///no-host"),
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(m_pane.navigate(address));
    }
    EXPECT_EQ(refused.size(), addresses.size());

    clickLink(QStringLiteral("run it"));
    EXPECT_EQ(refused.size(), addresses.size() + 1);

    // A refusal is not a failed load: no loadFinished is emitted, and address, text and history
    // stay as they were.
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(m_pane.url(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Kept")));
    EXPECT_FALSE(m_pane.canGoBack());
}

TEST_F(BrowserPaneTest, AMissingFileSaysSoAndStillTakesItsPlaceInTheHistory)
{
    ASSERT_TRUE(m_pane.navigate(write(QStringLiteral("a.htm"), "<p>First</p>")));
    QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);

    // The address itself is acceptable, so navigate returns true; that the file is not there is
    // told by loadFinished(false) and by a page that names it.
    EXPECT_TRUE(m_pane.navigate(fileUrl(QStringLiteral("gone.htm"))));

    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("无法显示此页")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("gone.htm")));
    // Going back reaches the first page only if the failed one was entered after it.
    m_pane.back();
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("First")));
}

TEST_F(BrowserPaneTest, ALinkWithinThePageEntersTheHistoryWithoutReadingTheFileAgain)
{
    QByteArray body = "<html><body><a href=\"#end\">to the end</a>";
    // Two hundred paragraphs are far taller than the 400 pixel pane, so the anchor at the end
    // cannot be shown without scrolling.
    for (int i = 0; i < 200; ++i)
        body += "<p>line</p>";
    body += "<p><a name=\"end\">The end</a></p></body></html>";
    const QString path = write(QStringLiteral("long.htm"), body);
    ASSERT_TRUE(m_pane.navigate(path));

    clickLink(QStringLiteral("to the end"));
    QFile::remove(path); // a second reading would now fail

    QUrl expected = QUrl::fromLocalFile(path);
    expected.setFragment(QStringLiteral("end"));
    EXPECT_EQ(m_pane.url(), expected);
    EXPECT_GT(m_pane.view()->verticalScrollBar()->value(), 0);
    // The file is gone by now, so going back between two places of one page must also do without
    // reading it.
    m_pane.back();
    EXPECT_EQ(m_pane.url(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("The end")));
}

TEST_F(BrowserPaneTest, PicturesComeOnlyFromBesideALocalPage)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(m_dir.filePath(QStringLiteral("pic.png"))));
    ASSERT_TRUE(m_pane.navigate(write(QStringLiteral("a.htm"), "<p><img src=\"pic.png\"></p>")));

    // Asking the document for the resource takes the way the layout takes for an img tag; the
    // relative name is resolved against the page.
    const QVariant picture
        = m_pane.view()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
    EXPECT_EQ(picture.value<QPixmap>().size(), QSize(4, 4));
    const QVariant remote = m_pane.view()->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.org/pic.png")));
    // Both forms are checked because bytes handed over undecoded would still give a null pixmap.
    EXPECT_TRUE(remote.value<QPixmap>().isNull());
    EXPECT_TRUE(remote.toByteArray().isEmpty());
}

// The pane shows the files of its local folder and nothing else of this machine: no address, link,
// picture or page of the history outside it, by "..", by an absolute path or through a symbolic link.
TEST_F(BrowserPaneTest, LocalFilesComeOnlyFromTheLocalFolder)
{
    const QString outside = write(QStringLiteral("secret.htm"), "<p>TOP-SECRET</p>");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(m_dir.filePath(QStringLiteral("secret.png"))));
    QDir().mkpath(m_dir.filePath(QStringLiteral("page")));
    // The link's own path lies inside the folder shown and only its target lies outside, so
    // comparing paths without resolving links would let it through.
    ASSERT_TRUE(QFile::link(outside, m_dir.filePath(QStringLiteral("page/link.htm"))));
    const QString page = write(QStringLiteral("page/index.htm"),
        "<html><body><p>Own page</p>"
        "<a href=\"../secret.htm\">up</a> <a href=\""
            + QUrl::fromLocalFile(outside).toEncoded() + "\">absolute</a> <a href=\"link.htm\">linked</a> "
            + "<a href=\"file:///etc/passwd\">system</a> <a href=\"next.htm\">next</a>"
            + "<img src=\"../secret.png\"></body></html>");
    write(QStringLiteral("page/next.htm"), "<p>Next page</p>");
    // SetUp gave the pane the whole temporary folder. Narrowing it to "page" puts secret.htm and
    // secret.png outside, one level up.
    m_pane.setLocalFolder(m_dir.filePath(QStringLiteral("page")));
    QSignalSpy refused(&m_pane, &BrowserPane::refused);

    EXPECT_FALSE(m_pane.navigate(outside));
    ASSERT_TRUE(m_pane.navigate(page));
    for (const char* link : { "up", "absolute", "linked", "system" }) {
        SCOPED_TRACE(link);
        clickLink(QString::fromLatin1(link));
        EXPECT_EQ(m_pane.url(), QUrl::fromLocalFile(page));
        EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Own page")));
    }
    // One refusal from the navigate call and one from each of the four links.
    EXPECT_EQ(refused.size(), 5);
    EXPECT_TRUE(m_pane.view()
                    ->document()
                    ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("../secret.png")))
                    .value<QPixmap>()
                    .isNull());
    clickLink(QStringLiteral("next"));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Next page")));

    // A page of the history in a folder no longer shown is not read again.
    m_pane.setLocalFolder(m_dir.filePath(QStringLiteral("other")));
    // Only the old page's text is ruled out here; what the pane shows in its place is left open.
    m_pane.back();
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("Own page")));
    // Without a local folder no file is shown.
    m_pane.setLocalFolder(QString());
    EXPECT_FALSE(m_pane.navigate(page));
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("TOP-SECRET")));
}

TEST_F(BrowserPaneTest, PrintsThePageThroughThePrintDialog)
{
    ASSERT_TRUE(m_pane.navigate(write(QStringLiteral("a.htm"), "<p>Printed page</p>")));
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // Printing goes to a PDF file, so no printer is needed and the result can be checked on disk.
    m_pane.printer()->setOutputFormat(QPrinter::PdfFormat);
    m_pane.printer()->setOutputFileName(pdf);

    // The answer is arranged before the call, since printWithDialog does not return until its
    // dialog is closed. Rejecting comes first, while a missing file still proves that nothing was
    // printed.
    PlayNextDialog<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(m_pane.printWithDialog());
    EXPECT_FALSE(QFile::exists(pdf));

    PlayNextDialog<QPrintDialog>([](QPrintDialog& dialog) { dialog.accept(); });
    EXPECT_TRUE(m_pane.printWithDialog());
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// Web pages come from a server on loopback.
class BrowserPaneWebTest : public BrowserPaneTest
{
protected:
    // Goes to the server's path and waits for the page.
    bool open(const QString& path)
    {
        // The spy must exist before navigate, and the load must not end inside that call: wait
        // counts only a signal emitted while it waits. False means either a failed load or none
        // within ten seconds, so tests that expect false look at the page or at isLoading as well.
        QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);
        EXPECT_TRUE(m_pane.navigate(m_server.url(path)));
        EXPECT_TRUE(m_pane.isLoading());
        return finished.wait(10000) && finished.size() == 1 && finished[0][0].toBool();
    }

    // As a member of the derived class it is destroyed before the inherited pane, so a fetch still
    // open at the end of a test loses its server first.
    LoopbackHttpServer m_server;
};

TEST_F(BrowserPaneWebTest, ShowsWebPagesInTheirCharsetAndFollowsTheirLinks)
{
    // The charset is named only in the Content-Type header, not in the page. The file behind the
    // local picture holds the single byte "x", which is no image, so the check further down looks
    // for raw bytes and not for a pixmap.
    m_server.setBody(QStringLiteral("/help/one.htm"),
        "<html><body><p>" + gbk::encode(QStringLiteral("第一页")) + "</p><a href=\"two.htm#end\">to two</a>"
            + "<img src=\"" + QUrl::fromLocalFile(write(QStringLiteral("secret.png"), "x")).toEncoded() + "\">"
            + "<img src=\"pic.png\"><script>alert(1)</script></body></html>",
        "text/html; charset=GBK");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    m_server.setBody(QStringLiteral("/help/pic.png"), png, "image/png");
    m_server.setBody(QStringLiteral("/help/two.htm"), "<html><body><p><a name=\"end\">Page two</a></p></body></html>");

    ASSERT_TRUE(open(QStringLiteral("/help/one.htm")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("第一页")));
    EXPECT_FALSE(m_pane.pageText().contains(QStringLiteral("alert")));
    EXPECT_FALSE(m_pane.isLoading());
    // A web page gets no local file.
    const QVariant local = m_pane.view()->document()->resource(
        QTextDocument::ImageResource, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("secret.png"))));
    EXPECT_TRUE(local.toByteArray().isEmpty());
    // Its own pictures come in after the page.
    const QUrl picture(m_server.url(QStringLiteral("/help/pic.png")));
    // The load counts as finished before the pictures have arrived, so the resource is asked for
    // again until it has the served size of 4 by 4.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return m_pane.view()->document()->resource(QTextDocument::ImageResource, picture).value<QPixmap>().size()
            == QSize(4, 4);
    }));

    QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);
    clickLink(QStringLiteral("to two"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(m_pane.url(), QUrl(m_server.url(QStringLiteral("/help/two.htm#end"))));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Page two")));
    EXPECT_TRUE(m_pane.canGoBack());

    // Unlike a local page, a web page is fetched anew here, so the same spy has to wait for
    // another loadFinished before the text is checked.
    m_pane.back();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("第一页")));
    int pageOneAsked = 0;
    for (const LoopbackHttpServer::Request& request : m_server.requests())
        pageOneAsked += request.target == "/help/one.htm" ? 1 : 0;
    EXPECT_EQ(pageOneAsked, 2); // going back asks for the page again
}

TEST_F(BrowserPaneWebTest, ServerAnswersThatAreNoPage)
{
    // Four answers that are not a plain page: an error status with a body, a type that is not
    // text, a connection dropped, and a redirect.
    LoopbackHttpServer::Reply missing;
    missing.status = 404;
    missing.body = "<html><body><p>Nothing here</p></body></html>";
    m_server.setReply(QStringLiteral("/missing"), missing);
    m_server.setBody(QStringLiteral("/picture.png"), "\x89PNG....", "image/png");
    LoopbackHttpServer::Reply dropped;
    dropped.behaviour = LoopbackHttpServer::Behaviour::Drop;
    m_server.setReply(QStringLiteral("/dropped"), dropped);
    LoopbackHttpServer::Reply moved;
    moved.status = 302;
    moved.body = "Moved";
    moved.extraHeaders = { "Location: /moved-here" };
    m_server.setReply(QStringLiteral("/old"), moved);
    m_server.setBody(QStringLiteral("/moved-here"), "<p>New place</p>");

    // The server's own page for an error is shown, and the load counts as failed.
    EXPECT_FALSE(open(QStringLiteral("/missing")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Nothing here")));

    EXPECT_FALSE(open(QStringLiteral("/picture.png")));
    // The page shown in place of the picture names the type that could not be shown.
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("image/png")));

    EXPECT_FALSE(open(QStringLiteral("/dropped")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("无法显示此页")));

    // A redirect: the page is known by where it was found.
    EXPECT_TRUE(open(QStringLiteral("/old")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("New place")));
    EXPECT_EQ(m_pane.url(), QUrl(m_server.url(QStringLiteral("/moved-here"))));
}

// A web page leads to the web only: a link to a local file, even one of the pane's own folder, is refused.
TEST_F(BrowserPaneWebTest, AWebPageLeadsToNoLocalFile)
{
    const QString local = write(QStringLiteral("local.htm"), "<p>Local page</p>");
    m_server.setBody(QStringLiteral("/page.htm"),
        "<html><body><p>Web page</p><a href=\"" + QUrl::fromLocalFile(local).toEncoded()
            + "\">local</a></body></html>");
    ASSERT_TRUE(open(QStringLiteral("/page.htm")));
    QSignalSpy refused(&m_pane, &BrowserPane::refused);
    clickLink(QStringLiteral("local"));
    // The pane would open this same file if navigate were given its path, as it lies in the local
    // folder; the link is refused because of the page it stands on.
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(m_pane.url(), QUrl(m_server.url(QStringLiteral("/page.htm"))));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Web page")));
}

// A page that never stops coming, a byte at a time, is given up at the fetch's deadline, however
// steadily it arrives; so is one that announces more than the pane shows.
TEST_F(BrowserPaneWebTest, AWholePageIsBoundedInTimeAndSize)
{
    // At 20 ms a byte, 100000 bytes would take 2000 seconds. The 500 ms deadline set below passes
    // after some 25 bytes, well within the ten seconds open waits.
    LoopbackHttpServer::Reply trickle;
    trickle.body = QByteArray(100000, 'x');
    trickle.trickleMs = 20;
    m_server.setReply(QStringLiteral("/trickle.htm"), trickle);
    LoopbackHttpServer::Reply huge;
    huge.body = "<p>huge</p>";
    // One byte over the limit is announced, while the body has only 11 bytes, so the refusal has
    // to come from the announced length and not from what arrives.
    huge.announcedLength = kMaxWebPageBytes + 1;
    m_server.setReply(QStringLiteral("/huge.htm"), huge);
    m_pane.setFetchDeadline(500);

    EXPECT_FALSE(open(QStringLiteral("/trickle.htm")));
    // Tells the pane giving up from open merely running out of time, as both make open return
    // false.
    EXPECT_FALSE(m_pane.isLoading());
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("没有传完"))) << m_pane.pageText().toStdString();

    EXPECT_FALSE(open(QStringLiteral("/huge.htm")));
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("页面过大"))) << m_pane.pageText().toStdString();
}

TEST_F(BrowserPaneWebTest, ANewAddressDropsAFetchThatHangs)
{
    LoopbackHttpServer::Reply stall;
    stall.behaviour = LoopbackHttpServer::Behaviour::Stall;
    m_server.setReply(QStringLiteral("/slow"), stall);
    // Made before the first navigate so that it covers both loads: the single signal expected at
    // the end is the local page's, and the dropped fetch must add none.
    QSignalSpy finished(&m_pane, &BrowserPane::loadFinished);
    ASSERT_TRUE(m_pane.navigate(m_server.url(QStringLiteral("/slow"))));
    EXPECT_TRUE(m_pane.isLoading());
    // Without this wait the fetch could be dropped before it ever connected, and there would be no
    // closed connection to count below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requestCount() == 1; })) << "the fetch reached the server";

    ASSERT_TRUE(m_pane.navigate(write(QStringLiteral("a.htm"), "<p>Local page</p>")));

    EXPECT_FALSE(m_pane.isLoading());
    // The server never answers: the connection ends only when the pane lets go of the fetch, and what that
    // let-go posted is handled before the count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.closedCount() == 1; })) << "the hanging fetch was dropped";
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(m_pane.pageText().contains(QStringLiteral("Local page")));
}

} // namespace
