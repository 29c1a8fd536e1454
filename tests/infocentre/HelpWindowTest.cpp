/*
 * Tests the help window from its rules for packages and links up to the visible tree, page
 * history, printing and splitter. The fixture writes help packages into a program folder, then
 * open() creates the window, which reads them and builds its tree, so books must be on disk before
 * open() is called. Clicks go through real mouse events, and m_messages records the message boxes,
 * so a test can tell a quiet load from a reported one. Lengths of the contents pane are in twips,
 * 15 to a pixel.
 */
#include "infocentre/frmHelp.h"

#include "core/WindowHelpers.h"
#include "infocentre/BrowserPane.h"
#include "platform/db/Connection.h"
#include "support/DialogPlayer.h"
#include "support/FileProbes.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The entries in children are siblings in the XML. Their depth comes from the number in the
// element name, not from nesting. Nothing is escaped, so titles and names must not hold XML
// special characters.
QByteArray Toc(const QString& title, const QString& children)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><helptoc title=\"%1\">%2</helptoc>")
        .arg(title, children)
        .toUtf8();
}

// An entry without href becomes a folder, which later entries of a deeper level can hang under.
QString Folder(int level, const QString& name)
{
    return QStringLiteral("<level%1 name=\"%2\"/>").arg(level).arg(name);
}

QString Topic(int level, const QString& name, const QString& href)
{
    return QStringLiteral("<level%1 name=\"%2\" href=\"%3\"/>").arg(level).arg(name, href);
}

TEST(HelpRules, CaptionsAndThePackageRule)
{
    // A module that is unknown or empty gives the plain caption without the bracketed part.
    EXPECT_EQ(help::HelpCaption(QStringLiteral("SYS")), QStringLiteral("Varnel帮助【系统管理】"));
    EXPECT_EQ(help::HelpCaption(QStringLiteral("lt3")), QStringLiteral("Varnel帮助【流通阅览】"));
    EXPECT_EQ(help::HelpCaption(QStringLiteral("xx")), QStringLiteral("Varnel帮助"));
    EXPECT_EQ(help::HelpCaption(QString()), QStringLiteral("Varnel帮助"));

    struct Case
    {
        const char* folder;
        bool taken;
    };
    // A package name has exactly three parts, matched without regard to case, and the last must be
    // the module. The refused rows break this one at a time: a fourth part, a missing one, another
    // module, another second part, another first part.
    const Case cases[] = {
        { "qzhelp.ostrel.sys", true },
        { "QZHelp.OSTREL.Sys", true },
        { "qzhelp.ostrel.sys.old", false },
        { "qzhelp.ostrel", false },
        { "qzhelp.ostrel.bm", false },
        { "qzhelp.other.sys", false },
        { "help.ostrel.sys", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(help::IsHelpPackage(QString::fromLatin1(c.folder), QStringLiteral("SYS")), c.taken) << c.folder;

    // The level is the number inside the element name, and text after it is ignored, so node_12x
    // gives 12. A name without a number gives 0, which is no valid level.
    EXPECT_EQ(help::TocLevel(QStringLiteral("level2")), 2);
    EXPECT_EQ(help::TocLevel(QStringLiteral("node_12x")), 12);
    EXPECT_EQ(help::TocLevel(QStringLiteral("level")), 0);
    EXPECT_EQ(help::TocLevel(QStringLiteral("lev")), 0);
}

TEST(HelpRules, ATopicLinksOnlyToAFileInsideItsBook)
{
    const QString book = QStringLiteral("/data/help/qzhelp.ostrel.sys/book");
    QUrl withFragment = QUrl::fromLocalFile(book + QStringLiteral("/sub/page.htm"));
    withFragment.setFragment(QStringLiteral("part"));
    // Backslashes count as folder separators, and the fragment is kept apart from the file name,
    // so that it still leads to its place in the page.
    EXPECT_EQ(help::TopicAddress(book, QStringLiteral("sub\\page.htm#part")), withFragment);
    // Two dots are allowed as long as the cleaned path stays in the book: sub/../page.htm is
    // page.htm.
    EXPECT_EQ(help::TopicAddress(book, QStringLiteral("sub/../page.htm")),
        QUrl::fromLocalFile(book + QStringLiteral("/page.htm")));
    // The second address goes down one folder and up two, so it ends outside the book although it
    // starts inside. A fragment alone names no file and is refused as well. A refused link is an
    // empty URL.
    for (const char* href : { "../other/page.htm", "sub/../../page.htm", "/etc/passwd", "C:\\help\\page.htm",
             "http://example.org/page.htm", "file:///etc/passwd", "#part", "" })
        EXPECT_TRUE(help::TopicAddress(book, QString::fromLatin1(href)).isEmpty()) << href;
}

class HelpWindowTest : public ::testing::Test
{
protected:
    // Without this a server address stored by one test would give the next test's window a start
    // page.
    void TearDown() override
    {
        SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("InfoCenter"), QString());
    }

    // The book argument is the folder's name; the title shown in the tree comes from the contents
    // file.
    void writeBook(
        const QString& book, const QByteArray& toc, const QString& package = QStringLiteral("qzhelp.ostrel.sys"))
    {
        m_folder.writeFile(QStringLiteral("help/%1/%2/help_toc.xml").arg(package, book), toc);
    }

    // The path starts with the book's folder, as in a/code.htm, and lies in the SYS package.
    void writePage(const QString& path, const QString& text)
    {
        m_folder.writeFile(QStringLiteral("help/qzhelp.ostrel.sys/") + path,
            QStringLiteral("<html><body><p>%1</p></body></html>").arg(text).toUtf8());
    }

    // Loads the window for the module and brings it up.
    void open(const QString& module = QStringLiteral("SYS"))
    {
        // A test may call open() several times; each call replaces the window of the call before.
        m_window = std::make_unique<frmHelp>();
        // The module must be set before the window is shown, because it decides which package is
        // loaded.
        m_window->m_strModuleID = module;
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // An item under a collapsed parent has no visible rectangle, so clickNode could not hit
        // it.
        m_window->tvHelp->expandAll();
    }

    // Returns null when the text is missing and also when it occurs twice, so a test never works
    // on the wrong one of two nodes.
    QTreeWidgetItem* node(const QString& text) const
    {
        const auto found = m_window->tvHelp->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // The texts of the node's children, in order.
    static QStringList children(const QTreeWidgetItem* parent)
    {
        QStringList texts;
        // A null parent gives an empty list, so a node that was not found fails the comparison
        // instead of crashing the test.
        for (int i = 0; parent && i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    void clickNode(QTreeWidgetItem* item)
    {
        ASSERT_TRUE(item);
        // visualItemRect answers in the viewport's coordinates, and the viewport is also the
        // widget that receives the tree's mouse events.
        const QRect rect = m_window->tvHelp->visualItemRect(item);
        QTest::mouseClick(m_window->tvHelp->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void clickButton(const QString& key)
    {
        QTest::mouseClick(m_window->tbStandard->widgetForAction(m_window->toolbarButton(key)), Qt::LeftButton);
    }

    // Members are destroyed in reverse order: the window goes first, while the message recorder
    // and the program folder it works with still exist.
    TestProgramFolder m_folder;
    ScriptedMessages m_messages;
    std::unique_ptr<frmHelp> m_window;
};

TEST_F(HelpWindowTest, BuildsTheContentsOfEveryBookAndShowsATopicOnAClick)
{
    // The levels run 1, 2, 2, 3, 1, 1. The two level 2 entries go under the first folder, level 3
    // goes under the second folder, and the return to level 1 goes back to the book. The last
    // topic points into book b, so it gets a node but no link.
    writeBook(QStringLiteral("a"),
        Toc(QStringLiteral("系统管理"),
            Folder(1, QStringLiteral("基础")) + Topic(2, QStringLiteral("代码"), QStringLiteral("code.htm"))
                + Folder(2, QStringLiteral("深入"))
                + Topic(3, QStringLiteral("细节"), QStringLiteral("deep\\detail.htm"))
                + Topic(1, QStringLiteral("概述"), QStringLiteral("intro.htm"))
                + Topic(1, QStringLiteral("外链"), QStringLiteral("../b/other.htm"))));
    writeBook(QStringLiteral("b"),
        Toc(QStringLiteral("工具"), Topic(1, QStringLiteral("面板"), QStringLiteral("panel.htm"))));
    // A package with an extra part in its name comes first in name order and is not taken.
    writeBook(QStringLiteral("a"), Toc(QStringLiteral("旧"), QString()), QStringLiteral("qzhelp.ostrel.sys.bak"));
    // A folder without help_toc.xml is no book, so the tree still has two roots.
    m_folder.writeFile(QStringLiteral("help/qzhelp.ostrel.sys/c/readme.txt"), "not a book");
    writePage(QStringLiteral("a/code.htm"), QStringLiteral("Code page"));
    writePage(QStringLiteral("a/intro.htm"), QStringLiteral("Intro page"));

    open();

    EXPECT_EQ(m_messages.count(), 0) << m_messages.texts().join(u'|').toStdString();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Varnel帮助【系统管理】"));
    ASSERT_EQ(m_window->tvHelp->topLevelItemCount(), 2);
    QTreeWidgetItem* book = m_window->tvHelp->topLevelItem(0);
    EXPECT_EQ(book->text(0), QStringLiteral("系统管理"));
    // A book's key is its title with K added. A folder's key is its name, its element name and T,
    // and a topic has none.
    EXPECT_EQ(frmHelp::nodeKey(book), QStringLiteral("系统管理K"));
    EXPECT_EQ(children(book), (QStringList { QStringLiteral("基础"), QStringLiteral("概述"), QStringLiteral("外链") }));
    EXPECT_EQ(children(node(QStringLiteral("基础"))), (QStringList { QStringLiteral("代码"), QStringLiteral("深入") }));
    EXPECT_EQ(children(node(QStringLiteral("深入"))), QStringList { QStringLiteral("细节") });
    EXPECT_EQ(frmHelp::nodeKey(node(QStringLiteral("深入"))), QStringLiteral("深入level2T"));
    EXPECT_EQ(frmHelp::nodeKey(node(QStringLiteral("代码"))), QString());
    // The page detail.htm is never written: a topic gets its address whether or not the file is
    // there. The backslash in its href has become a slash.
    EXPECT_TRUE(frmHelp::nodeTag(node(QStringLiteral("细节"))).endsWith(QStringLiteral("/a/deep/detail.htm")));
    EXPECT_TRUE(frmHelp::nodeTag(node(QStringLiteral("外链"))).isEmpty());
    EXPECT_EQ(children(m_window->tvHelp->topLevelItem(1)), QStringList { QStringLiteral("面板") });

    // No server is set: there is no start page.
    EXPECT_TRUE(m_window->wbHelp->url().isEmpty());
    EXPECT_FALSE(m_window->toolbarButton(QStringLiteral("Prev"))->isEnabled());

    clickNode(node(QStringLiteral("代码")));
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Code page")));
    clickNode(node(QStringLiteral("基础"))); // a folder: the page stays
    clickNode(node(QStringLiteral("外链"))); // no link: the page stays
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Code page")));
    clickNode(node(QStringLiteral("概述")));
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Intro page")));

    // The history holds the two pages shown, Code and Intro. Clicks on the folder and on the topic
    // without a link added nothing, and neither did the blank pane at the start, so one step back
    // reaches the first page and disables Prev.
    EXPECT_TRUE(m_window->toolbarButton(QStringLiteral("Prev"))->isEnabled());
    clickButton(QStringLiteral("Prev"));
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Code page")));
    EXPECT_FALSE(m_window->toolbarButton(QStringLiteral("Prev"))->isEnabled());
    EXPECT_TRUE(m_window->toolbarButton(QStringLiteral("Next"))->isEnabled());
    clickButton(QStringLiteral("Next"));
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Intro page")));
    EXPECT_FALSE(m_window->toolbarButton(QStringLiteral("Next"))->isEnabled());

    // Print asks for the printer first; cancelled, nothing is printed.
    PlayNextDialog<QPrintDialog>([](QPrintDialog& dialog) { dialog.reject(); });
    // The answer to the dialog is set up before this click, since the dialog opens during it.
    clickButton(QStringLiteral("Print"));

    // Search and Upgrade do nothing.
    clickButton(QStringLiteral("Search"));
    clickButton(QStringLiteral("Upgrade"));
    EXPECT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Intro page")));
    EXPECT_EQ(m_messages.count(), 0);
}

TEST_F(HelpWindowTest, TheStartPageComesFromTheInformationCentreServer)
{
    writeBook(QStringLiteral("a"), Toc(QStringLiteral("书"), QString()));
    // Nothing answers at this address, so the test needs no server: the pane's URL shows what was
    // asked for even though no page comes.
    const ClosedLoopbackPort closed;
    SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("InfoCenter"),
        QStringLiteral("http://%1/").arg(closed.address()));

    open(QStringLiteral("sys"));

    EXPECT_EQ(m_window->wbHelp->url(), QUrl(QStringLiteral("http://%1/index.php").arg(closed.address())));
}

TEST_F(HelpWindowTest, NoHelpForTheModuleSaysSo)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
    };
    // The cases share one program folder and build on each other, so their order matters. The
    // first needs the folder still without any help, the second adds another module's package, and
    // the third adds the right package with a book folder that has no contents file.
    const Case cases[] = {
        { "no help folder", [] {} },
        { "no package",
            [this] {
                writeBook(
                    QStringLiteral("a"), Toc(QStringLiteral("书"), QString()), QStringLiteral("qzhelp.ostrel.bm"));
            } },
        { "no book with contents",
            [this] { m_folder.writeFile(QStringLiteral("help/qzhelp.ostrel.sys/a/x.htm"), "x"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Clearing first makes the count below cover this case's window alone.
        m_messages.clearShown();
        open();
        ASSERT_EQ(m_messages.count(), 1);
        EXPECT_EQ(m_messages.last().text, QStringLiteral("没有找到相关帮助文档！"));
        EXPECT_EQ(m_messages.last().title, QStringLiteral("提示"));
        EXPECT_EQ(m_window->tvHelp->topLevelItemCount(), 0);
        // The message does not stop the window from opening; it stays up with an empty tree.
        EXPECT_TRUE(m_window->isVisible());
    }
}

TEST_F(HelpWindowTest, AContentsFileThatDoesNotParseStillCounts)
{
    // The text breaks off inside a tag, so the XML is not well formed, unlike the next test's
    // files, which parse but hold a wrong list.
    writeBook(QStringLiteral("a"), "<helptoc title=\"broken\"><level1 name=\"x\"");

    open();

    // No message at all means that the file was counted as a book, although it adds no node to the
    // tree.
    EXPECT_EQ(m_messages.count(), 0);
    EXPECT_EQ(m_window->tvHelp->topLevelItemCount(), 0);
}

TEST_F(HelpWindowTest, AMalformedContentsListStopsItsFileWithAnError)
{
    struct Case
    {
        const char* name;
        QString books[2];
        QStringList roots; // what the tree keeps
        bool found; // whether a book still counts, so that no "not found" message follows
    };
    // In the first case both books would have the same key, so the second fails while the first
    // still counts. In the second case the level 2 entry follows a topic, which has no key and
    // cannot be a parent. In the third, level 3 comes with no level 2 above it. In the last, the
    // element name carries no number.
    const Case cases[] = {
        { "two books with the same title",
            { Toc(QStringLiteral("同名"), Topic(1, QStringLiteral("甲"), QStringLiteral("a.htm"))),
                Toc(QStringLiteral("同名"), Topic(1, QStringLiteral("乙"), QStringLiteral("b.htm"))) },
            { QStringLiteral("同名") }, true },
        { "a level 2 right after a topic",
            { Toc(QStringLiteral("书"),
                  Topic(1, QStringLiteral("甲"), QStringLiteral("a.htm"))
                      + Topic(2, QStringLiteral("乙"), QStringLiteral("b.htm"))
                      + Topic(1, QStringLiteral("丙"), QStringLiteral("c.htm"))),
                QString() },
            { QStringLiteral("书") }, false },
        { "a level beyond its parent",
            { Toc(QStringLiteral("书"), Topic(3, QStringLiteral("甲"), QStringLiteral("a.htm"))), QString() },
            { QStringLiteral("书") }, false },
        { "an element without a level",
            { Toc(QStringLiteral("书"), QStringLiteral("<topic name=\"甲\" href=\"a.htm\"/>")), QString() },
            { QStringLiteral("书") }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own keeps one case's books out of the next. An empty string in books
        // means that no file is written for that place.
        TestProgramFolder folder;
        for (int i = 0; i < 2; ++i) {
            if (!c.books[i].isEmpty())
                folder.writeFile(
                    QStringLiteral("help/qzhelp.ostrel.sys/book%1/help_toc.xml").arg(i), c.books[i].toUtf8());
        }
        m_messages.clearShown();
        open();

        ASSERT_GE(m_messages.count(), 1);
        // The error comes first. When no book counts, the message about missing help follows it,
        // which makes two messages.
        EXPECT_NE(m_messages.shown().first().text, QStringLiteral("没有找到相关帮助文档！"));
        EXPECT_EQ(m_messages.count(), c.found ? 1 : 2);
        if (!c.found) {
            EXPECT_EQ(m_messages.last().text, QStringLiteral("没有找到相关帮助文档！"));
        }
        QStringList roots;
        for (int i = 0; i < m_window->tvHelp->topLevelItemCount(); ++i)
            roots << m_window->tvHelp->topLevelItem(i)->text(0);
        // A root that was added before its file failed stays in the tree, even when that book does
        // not count.
        EXPECT_EQ(roots, c.roots);
    }
    // The nodes read before the error stay.
    EXPECT_NE(node(QStringLiteral("书")), nullptr);
}

TEST_F(HelpWindowTest, TheContentsPaneHidesShowsAndFollowsTheSplitter)
{
    writeBook(QStringLiteral("a"), Toc(QStringLiteral("书"), QString()));
    open();
    QAction* cata = m_window->toolbarButton(QStringLiteral("Cata"));
    EXPECT_TRUE(cata->isChecked());
    EXPECT_EQ(m_window->contentsWidth(), 2460);
    EXPECT_TRUE(m_window->tvHelp->isVisible());

    // Dragging towards the left edge stops at 500 twips.
    QWidget* splitter = m_window->imgSplitter;
    // The pointer travels 401 pixels to the left, 6015 twips, far more than the pane's 2460, so
    // the lower limit decides the width.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 10));
    EXPECT_TRUE(m_window->isDragging());
    EXPECT_TRUE(m_window->picSplitter->isVisible());
    QTest::mouseMove(splitter, QPoint(-400, 10));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-400, 10));
    EXPECT_FALSE(m_window->isDragging());
    EXPECT_FALSE(m_window->picSplitter->isVisible());
    EXPECT_EQ(m_window->contentsWidth(), 500);
    // The pixel width is cut to a whole number: 500 / 15 gives 33.
    EXPECT_EQ(m_window->tvHelp->width(), 500 / 15);

    // Far to the right the layout keeps 1500 twips for the page.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 10));
    // The pointer moves 1999 pixels to the right, so here the upper limit decides. It leaves 1500
    // twips, 100 pixels, for the page.
    QTest::mouseMove(splitter, QPoint(2000, 10));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(2000, 10));
    EXPECT_EQ(m_window->contentsWidth(), m_window->picBack->width() * 15 - 1500);

    QTest::mouseClick(m_window->tbStandard->widgetForAction(cata), Qt::LeftButton);
    EXPECT_FALSE(cata->isChecked());
    EXPECT_EQ(cata->toolTip(), QStringLiteral("显示目录"));
    EXPECT_EQ(m_window->contentsWidth(), 0);
    EXPECT_FALSE(m_window->tvHelp->isVisible());
    EXPECT_FALSE(m_window->picHead->isVisible());

    // Shown again, the pane comes back 2500 wide, not as wide as it was dragged.
    QTest::mouseClick(m_window->tbStandard->widgetForAction(cata), Qt::LeftButton);
    EXPECT_TRUE(cata->isChecked());
    EXPECT_EQ(cata->toolTip(), QStringLiteral("隐藏目录"));
    EXPECT_EQ(m_window->contentsWidth(), 2500);
    EXPECT_TRUE(m_window->tvHelp->isVisible());

    // The pane's own close button must also uncheck the toolbar button, or the next click on Cata
    // would go the wrong way.
    QTest::mouseClick(m_window->imgClose, Qt::LeftButton);
    EXPECT_FALSE(cata->isChecked());
    EXPECT_EQ(cata->toolTip(), QStringLiteral("显示目录"));
    EXPECT_EQ(m_window->contentsWidth(), 0);
    EXPECT_FALSE(m_window->tvHelp->isVisible());

    // A resize keeps the hidden pane hidden, and the window is never narrower than 3000 twips.
    m_window->resize(100, 300);
    QCoreApplication::processEvents();
    // 3000 twips are 200 pixels, so the 100 asked for are raised to that.
    EXPECT_EQ(m_window->width(), 3000 / 15);
    EXPECT_EQ(m_window->contentsWidth(), 0);
}

// The print toolbar's print box may name a file to print into: never one of the embedded database's
// files, by any spelling. Nothing is printed and the box says why.
TEST_F(HelpWindowTest, APrintToAFileNeverWritesTheDatabasesFiles)
{
    writeBook(
        QStringLiteral("a"), Toc(QStringLiteral("书"), Topic(1, QStringLiteral("概述"), QStringLiteral("intro.htm"))));
    writePage(QStringLiteral("a/intro.htm"), QStringLiteral("Intro page"));
    QString error;
    // The connection stays open to the end of the test. SQLite keeps the -wal and -shm files
    // beside the database while it is in use and normally removes them when the last connection
    // closes.
    const auto conn = OpenOneRowDatabase(m_folder.path(), QStringLiteral("lib.db"), &error);
    ASSERT_TRUE(conn) << error.toStdString();
    open();
    clickNode(node(QStringLiteral("概述")));
    ASSERT_TRUE(m_window->wbHelp->pageText().contains(QStringLiteral("Intro page")));
    // The third spelling passes through this folder, so it must exist for the path to lead back to
    // the database's folder.
    QDir(m_folder.path()).mkpath(QStringLiteral("sub"));
    const std::pair<const char*, const char*> spellings[]
        = { { "lib.db", "lib.db" }, { "./lib.db-wal", "lib.db-wal" }, { "sub/../lib.db-shm", "lib.db-shm" } };
    for (const auto& [spelling, name] : spellings) {
        SCOPED_TRACE(spelling);
        const QString file = m_folder.filePath(QString::fromLatin1(spelling));
        const QString real = m_folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFileInfo::exists(real)) << real.toStdString();
        const qint64 before = QFileInfo(real).size();
        m_messages.clearShown();
        // The file name is set on the pane's printer beforehand, and accepting the dialog
        // unchanged then asks for a print into that file.
        m_window->wbHelp->printer()->setOutputFormat(QPrinter::PdfFormat);
        m_window->wbHelp->printer()->setOutputFileName(file);
        PlayNextDialog<QPrintDialog>([](QPrintDialog& dialog) { dialog.accept(); });
        clickButton(QStringLiteral("Print"));
        ASSERT_EQ(m_messages.count(), 1);
        EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("数据库"))) << m_messages.last().text.toStdString();
        EXPECT_EQ(QFileInfo(real).size(), before);
    }
    db::RowSet rows;
    // Equal sizes do not show equal contents, so SQLite checks the database too; an intact one
    // answers with the single row ok.
    ASSERT_TRUE(conn->query(QStringLiteral("PRAGMA integrity_check"), rows));
    EXPECT_EQ(rows.rows.value(0).value(0).toString(), QStringLiteral("ok"));
}

} // namespace
