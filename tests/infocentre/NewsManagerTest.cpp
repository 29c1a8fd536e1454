/*
 * Tests the message window against folders on disk and a web server on the loopback address:
 * listing stored messages, showing them, marking them read, deleting them and fetching new ones. A
 * test lays out the message store, opens the window, then clicks and reads the widgets back.
 * NewsCheckTest adds the server, the channel table and a settings file, and follows a check from
 * the channel's reply through the stored folder to the row in the list. Files must be in place
 * before the step that reads them, and an answer must be queued before the click that raises its
 * question.
 */
#include "infocentre/frmNewsManager.h"

#include "core/SysEnvironment.h"
#include "infocentre/BrowserPane.h"
#include "infocentre/InetTransfer.h"
#include "infocentre/cHttpDownload.h"
#include "infocentre/cProfile.h"
#include "support/DiskRoom.h"
#include "support/HostileXml.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedMessages.h"
#include "support/TestProgramFolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The values go in unescaped, which lets a test put an entity reference such as &s; into a field.
// Ordinary text must therefore already be valid inside an XML element.
QByteArray newsXml(const QString& id, const QString& subject, const QString& type, const QString& content,
    const QString& time = QStringLiteral("2024-05-01 10:00"), const QString& org = QStringLiteral("馆办"))
{
    // The blanks around the id and after the time are deliberate input: the tests expect both
    // values back without them. The placeholders are numbered in the order of the arg() call, not
    // in the order they appear, so the content is %3 and the kind %4.
    return QStringLiteral("<News><NewsID> %1 </NewsID><Subject>%2</Subject><Content>%3</Content><LinkUrl/>"
                          "<NewsType>%4</NewsType><IssueTime>%5 </IssueTime><IssueOrgName>%6</IssueOrgName></News>")
        .arg(id, subject, content, type, time, org)
        .toUtf8();
}

// Base fixture with a program folder, scripted answers to prompts and one window at a time. The
// helpers that read or click widgets work on the current window, so open() has to come first.
class NewsManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The window goes first, so that none is alive while the channel table is emptied. The
        // table is global, and channels left in it would reach the next test.
        window.reset();
        gNewsChannels.reset(0, 0);
    }
    // Ends in a slash, so callers append a folder name directly. storeNews() writes to the same
    // place by a path relative to the program folder, and the two must stay in step.
    QString store() const { return gPaths.value(PathIndex::Program) + QStringLiteral("InfoCenter/News/"); }
    void storeNews(const QString& folder, const QByteArray& xml) const
    {
        folders.writeFile(QStringLiteral("InfoCenter/News/") + folder + QStringLiteral("/news.xml"), xml);
    }
    frmNewsManager& open()
    {
        // On a second call in one test the new window is built before the old one is destroyed,
        // because the assignment runs after make_unique. References to the earlier window are dead
        // from then on.
        window = std::make_unique<frmNewsManager>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < window->lvTree->topLevelItemCount(); ++i)
            texts << window->lvTree->topLevelItem(i)->text(0);
        return texts;
    }
    QTreeWidgetItem* row(int i) const { return window->lvTree->topLevelItem(i); }
    // Sends a real mouse click to the middle of the row, so the window's own click handling runs.
    // The index must belong to an existing row.
    void clickRow(int i) const
    {
        QTreeWidget* list = window->lvTree;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row(i)).center());
    }
    void clickHeader() const
    {
        QHeaderView* header = window->lvTree->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
    }
    void clickToolbar(const QString& key) const
    {
        // The tool bar owns the button it made for the action, so the button is looked up through
        // the action. A failed ASSERT ends this helper alone and the test goes on.
        QWidget* button = window->tbStandard->widgetForAction(window->toolbarAction(key));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The order is issuer, time, subject; the expected lists in the tests depend on it.
    QStringList panel() const
    {
        return { window->lblIssue->text(), window->lblTime->text(), window->lblSubject->text() };
    }

    // The window is declared last and would be destroyed first, so the folder and the scripted
    // prompts outlive it.
    TestProgramFolder folders;
    ScriptedMessages messages;
    std::unique_ptr<frmNewsManager> window;
};

TEST_F(NewsManagerTest, AMissingOrEmptyStoreOpensAnEmptyWindow)
{
    // The first round runs with no store folder at all, the second with an empty one. Both must
    // look the same and raise no prompt.
    for (bool withFolder : { false, true }) {
        SCOPED_TRACE(withFolder);
        if (withFolder) {
            ASSERT_TRUE(QDir().mkpath(store()));
        }
        frmNewsManager& w = open();
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(panel(), (QStringList { "", "", "" }));
        EXPECT_TRUE(w.txtNews->toPlainText().isEmpty());
        EXPECT_TRUE(w.isTextInFront());
        EXPECT_TRUE(w.picProcess->isHidden());
        EXPECT_EQ(w.headerIconName(), QStringLiteral("UnChecked"));
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(NewsManagerTest, TheListingTakesEachReadableFileOnceAndShowsTheFirst)
{
    storeNews(QStringLiteral("a1"),
        newsXml(QStringLiteral("a1"), QStringLiteral("闭馆通知"), QStringLiteral("T"), QStringLiteral("周一闭馆。")));
    // A folder without news.xml is passed over, and so is the file below, which breaks off inside
    // an element.
    folders.writeFile(QStringLiteral("InfoCenter/News/b2/index.htm"), "<p>no news.xml here</p>");
    storeNews(QStringLiteral("c3"), "<News><NewsID>c3</NewsID><Subject>broken");
    // The folder is d4 but the id inside is a1 again. The id decides, so this message is taken for
    // a duplicate of the first one and gets no row.
    storeNews(QStringLiteral("d4"), newsXml(QStringLiteral("a1"), QStringLiteral("重复"), QStringLiteral("T"), "x"));
    // Names in another case, no organisation and a kind in lower case.
    storeNews(QStringLiteral("e5"),
        "<news><newsid>e5</newsid><SUBJECT>小写</SUBJECT><newstype>t</newstype>"
        "<content>不显示</content><issuetime>2024-06-01</issuetime><Other>x</Other></news>");
    frmNewsManager& w = open();

    EXPECT_EQ(rows(), (QStringList { "闭馆通知", "小写" }));
    // A message that was in the store when the window opened counts as read.
    EXPECT_EQ(w.iconName(row(0)), QStringLiteral("Readed"));
    EXPECT_EQ(panel(), (QStringList { "馆办", "2024-05-01 10:00", "闭馆通知" }));
    EXPECT_EQ(w.txtNews->toPlainText(), QStringLiteral("周一闭馆。"));
    EXPECT_EQ(w.lvTree->currentItem(), row(0));
    EXPECT_EQ(messages.count(), 0);

    clickRow(1); // the kind "t" changes only the panel; nothing of the first file carries over
    EXPECT_EQ(panel(), (QStringList { "", "2024-06-01", "小写" }));
    EXPECT_EQ(w.txtNews->toPlainText(), QStringLiteral("周一闭馆。"));
    // The file of e5 has no organisation. The record must hold an empty one and not the value read
    // from the file before it.
    EXPECT_EQ(w.FindNewsRecord(QStringLiteral("e5")).IssueOrgName, QString());
}

// Hostile and broken message files are left out of the list, quietly and at once: nothing of another
// file reaches the window, and no entity grows without bound.
TEST_F(NewsManagerTest, HostileMessageFilesAreLeftOut)
{
    folders.writeFile(QStringLiteral("secret.txt"), "TOP-SECRET");
    // The subject refers to an entity declared in the prolog, so a parser that expands entities
    // would meet it while reading an ordinary field.
    const QByteArray laughs = EntityBombProlog("News")
        + newsXml(QStringLiteral("b1"), QStringLiteral("&l9;"), QStringLiteral("T"), QStringLiteral("x"));
    // Declares an entity that points at secret.txt. The b2 entry below uses it in the subject and
    // in the content, so a leak would show either in the list or in the text pane.
    const QByteArray outside = ExternalEntityProlog("News", folders.filePath(QStringLiteral("secret.txt")));
    // Each entry fails in its own way: b3 names an encoding that does not exist, b4 declares UTF-8
    // but holds two bytes that are not valid UTF-8, b5 closes the wrong element, and b6 is nothing
    // but opening brackets.
    const struct
    {
        const char* folder;
        QByteArray xml;
    } files[] = {
        { "b1", laughs },
        { "b2",
            outside
                + newsXml(
                    QStringLiteral("b2"), QStringLiteral("外部&s;"), QStringLiteral("T"), QStringLiteral("&s;")) },
        { "b3", "<?xml version=\"1.0\" encoding=\"no-such-code\"?>" + newsXml("b3", "编码", "T", "x") },
        { "b4",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><News><NewsID>b4</NewsID><Subject>\xB9\xFA</Subject></News>" },
        { "b5", "<News><NewsID>b5</NewsID><Subject>unclosed</News>" },
        { "b6", QByteArray(5000, '<') },
    };
    for (const auto& f : files)
        storeNews(QString::fromLatin1(f.folder), f.xml);
    // The one good message is c1, listed after all the others, so its row shows that the bad files
    // did not end the listing.
    storeNews(QStringLiteral("c1"),
        newsXml(QStringLiteral("c1"), QStringLiteral("闭馆通知"), QStringLiteral("T"), QStringLiteral("周一闭馆。")));
    frmNewsManager& w = open();
    QStringList shown = rows();
    shown.removeAll(QStringLiteral("外部")); // the external entity read as nothing, as an unknown one is
    EXPECT_EQ(shown, QStringList { QStringLiteral("闭馆通知") });
    // If b2 did get a row, clicking it brings its content into the text pane, where the second use
    // of the entity would appear.
    for (int i = 0; i < w.lvTree->topLevelItemCount(); ++i) {
        clickRow(i);
        EXPECT_FALSE(w.txtNews->toPlainText().contains(QStringLiteral("TOP-SECRET")));
        EXPECT_FALSE(w.lblSubject->text().contains(QStringLiteral("TOP-SECRET")));
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(NewsManagerTest, LinksAndPagesShowInTheWebPane)
{
    // Three messages cover the cases: kind L with a web address, kind L with a file address, and
    // kind W, whose page is the index.htm beside its news.xml.
    LoopbackHttpServer server;
    server.setBody("/notice.htm", "<html><body><p>网上公告</p></body></html>");
    storeNews(QStringLiteral("a1"),
        newsXml(QStringLiteral("a1"), QStringLiteral("链接"), QStringLiteral("L"), server.url("/notice.htm")));
    storeNews(QStringLiteral("b2"),
        newsXml(QStringLiteral("b2"), QStringLiteral("本地链接"), QStringLiteral("L"),
            QStringLiteral("file:///etc/passwd")));
    storeNews(QStringLiteral("c3"), newsXml(QStringLiteral("c3"), QStringLiteral("网页"), QStringLiteral("W"), ""));
    folders.writeFile(QStringLiteral("InfoCenter/News/c3/index.htm"), "<html><body><p>本地网页</p></body></html>");
    frmNewsManager& w = open();

    // The first message is shown at the opening without a click. Its page comes over the network,
    // so the address is checked at once but the text has to be waited for.
    EXPECT_FALSE(w.isTextInFront());
    EXPECT_EQ(w.shownAddress(), QUrl(server.url("/notice.htm")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.wbNews->view()->toPlainText().contains(QStringLiteral("网上公告")); }));

    // A file address in a link message is not followed: the text pane comes to the front and stays
    // empty.
    clickRow(1);
    EXPECT_TRUE(w.isTextInFront());
    EXPECT_TRUE(w.txtNews->toPlainText().isEmpty());

    clickRow(2);
    // The page is on disk and its text is already there after the click, so nothing has to be
    // waited for here.
    EXPECT_EQ(w.shownAddress(), QUrl::fromLocalFile(store() + QStringLiteral("c3/index.htm")));
    EXPECT_TRUE(w.wbNews->view()->toPlainText().contains(QStringLiteral("本地网页")));
}

TEST_F(NewsManagerTest, ANewMessageIsMarkedReadTwoSecondsAfterItsClick)
{
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("旧"), QStringLiteral("T"), "old"));
    frmNewsManager& w = open();
    // The timer started at the opening must run out first; otherwise the later checks could not
    // tell it from one started by a click. The long limit costs nothing, since qWaitFor returns as
    // soon as the condition holds.
    EXPECT_TRUE(w.tmReaded->isActive()); // on at the opening
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.tmReaded->isActive(); }, 60000));

    NewsRecord fresh { QStringLiteral("b2"), QStringLiteral("新"), QStringLiteral("new"), {}, {}, {},
        QStringLiteral("T"), false };
    // The record goes into the window's list as well as into the tree, as the row alone does not
    // carry the content. AddNewsItem() refuses the second call because the id already has a row.
    w.m_NewsRecords.append(fresh);
    ASSERT_TRUE(w.AddNewsItem(fresh));
    EXPECT_FALSE(w.AddNewsItem(fresh));
    EXPECT_EQ(w.iconName(row(1)), QStringLiteral("UnReaded"));

    clickRow(0); // a read message starts no timer
    EXPECT_FALSE(w.tmReaded->isActive());
    clickRow(1);
    EXPECT_TRUE(w.tmReaded->isActive());
    EXPECT_EQ(w.tmReaded->interval(), 2000);
    // Starting the timer does not change the icon yet; the message turns to read when the timer
    // fires, and the timer then stops.
    EXPECT_EQ(w.iconName(row(1)), QStringLiteral("UnReaded"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.iconName(row(1)) == QStringLiteral("Readed"); }, 60000));
    EXPECT_FALSE(w.tmReaded->isActive());
}

TEST_F(NewsManagerTest, TheColumnHeaderChecksAndClearsEveryRow)
{
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("一"), QStringLiteral("T"), "1"));
    storeNews(QStringLiteral("b2"), newsXml(QStringLiteral("b2"), QStringLiteral("二"), QStringLiteral("T"), "2"));
    frmNewsManager& w = open();
    // The header icon holds the state for the whole column: the first click ticks both rows, the
    // second clears them.
    clickHeader();
    EXPECT_EQ(w.headerIconName(), QStringLiteral("Checked"));
    EXPECT_EQ(row(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(1)->checkState(0), Qt::Checked);
    clickHeader();
    EXPECT_EQ(w.headerIconName(), QStringLiteral("UnChecked"));
    EXPECT_EQ(row(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(row(1)->checkState(0), Qt::Unchecked);
}

TEST_F(NewsManagerTest, DeletingRemovesTheCheckedMessagesWithTheirFolders)
{
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("一"), QStringLiteral("T"), "1"));
    storeNews(QStringLiteral("b2"), newsXml(QStringLiteral("b2"), QStringLiteral("二"), QStringLiteral("T"), "2"));
    storeNews(QStringLiteral("c3"), newsXml(QStringLiteral("c3"), QStringLiteral("三"), QStringLiteral("T"), "3"));
    frmNewsManager& w = open();

    // None checked: the question, then only the first message again.
    clickRow(2);
    // The question comes even when nothing is ticked. Ok then deletes nothing, but the display
    // moves from the third message, clicked above, back to the first.
    messages.answer(PromptAnswer::Ok);
    clickToolbar(QStringLiteral("Delete"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除您所选择的消息？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("删除消息"));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(w.txtNews->toPlainText(), QStringLiteral("1"));

    // Cancel deletes nothing.
    row(1)->setCheckState(0, Qt::Checked);
    messages.answer(PromptAnswer::Cancel);
    clickToolbar(QStringLiteral("Delete"));
    EXPECT_EQ(rows().size(), 3);

    // The tick on the second row survived the cancelled attempt, so this time b2 alone is deleted,
    // and its folder goes with the row.
    messages.answer(PromptAnswer::Ok);
    clickToolbar(QStringLiteral("Delete"));
    EXPECT_EQ(rows(), (QStringList { "一", "三" }));
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("b2")));
    EXPECT_TRUE(QFileInfo::exists(store() + QStringLiteral("a1/news.xml")));

    // The single row ticked earlier did not change the header's own state, so one click here ticks
    // both remaining rows.
    clickHeader();
    messages.answer(PromptAnswer::Ok);
    clickToolbar(QStringLiteral("Delete"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(panel(), (QStringList { "", "", "" }));
    EXPECT_TRUE(w.txtNews->toPlainText().isEmpty());
    EXPECT_TRUE(QDir(store()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Four questions so far: with nothing ticked, cancelled, one message, and the last two.
    EXPECT_EQ(messages.count(), 4);

    clickToolbar(QStringLiteral("Option")); // does nothing
    EXPECT_EQ(messages.count(), 4);
}

// Every command of the window has a key of its own, named in its tip, that runs it with the focus in the
// list: a message ticked with Space is deleted with Delete.
TEST_F(NewsManagerTest, EveryCommandIsReachedByItsKeyFromTheList)
{
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("一"), QStringLiteral("T"), "1"));
    storeNews(QStringLiteral("b2"), newsXml(QStringLiteral("b2"), QStringLiteral("二"), QStringLiteral("T"), "2"));
    frmNewsManager& w = open();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.lvTree->setFocus();
    QList<QKeySequence> keys;
    // The keys are collected in this order, so below keys[0] is Delete and keys[1] is Check. The
    // contains() test catches two commands sharing one key.
    for (const char* name : { "Delete", "Check", "Option" }) {
        SCOPED_TRACE(name);
        QAction* action = w.toolbarAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        const QKeySequence key = action->shortcut();
        ASSERT_FALSE(key.isEmpty());
        EXPECT_FALSE(keys.contains(key));
        keys << key;
        EXPECT_TRUE(action->toolTip().contains(key.toString(QKeySequence::NativeText)));
    }
    QSignalSpy checked(w.toolbarAction(QStringLiteral("Check")), &QAction::triggered);
    // No channel is set, so Check raises a warning. Answering unscripted prompts with their escape
    // answer lets the warning pass without an entry in the script.
    messages.answerUnscriptedWith([](const MessagePrompt& m) { return m.escapeAnswer; });
    QTest::keySequence(w.lvTree, keys[1]);
    EXPECT_EQ(checked.count(), 1);

    // The click makes the second row current, and Space then ticks the current row. The focus is
    // set again so that the keys go to the list.
    clickRow(1);
    w.lvTree->setFocus();
    QTest::keyClick(w.lvTree, Qt::Key_Space);
    ASSERT_EQ(row(1)->checkState(0), Qt::Checked);
    // Drops the warning from the Check key, so that the first text recorded afterwards is the
    // delete question.
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    QTest::keySequence(w.lvTree, keys[0]);
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("是否确定删除您所选择的消息？"));
    EXPECT_EQ(rows(), QStringList { "一" });
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("b2")));
}

TEST_F(NewsManagerTest, AFolderThatCannotBeDeletedKeepsItsRowAndIsReported)
{
    // A message folder that is a link to a folder elsewhere is never deleted (nor what it points at).
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("news.xml")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(newsXml(QStringLiteral("z9"), QStringLiteral("外部"), QStringLiteral("T"), "z"));
    // Closing flushes the file; the window would otherwise find it empty or cut short through the
    // link.
    outside.close();
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("一"), QStringLiteral("T"), "1"));
    // The store's z9 is a link to the outside folder. It is listed like any other message because
    // its news.xml can be read through the link.
    ASSERT_TRUE(QFile::link(elsewhere.path(), store() + QStringLiteral("z9")));
    open();
    ASSERT_EQ(rows(), (QStringList { "一", "外部" }));

    clickHeader();
    messages.answer(PromptAnswer::Ok);
    clickToolbar(QStringLiteral("Delete"));
    // Both rows were ticked. The ordinary folder is deleted although the other one fails, and the
    // failed one keeps its row, so the list still matches the disk.
    EXPECT_EQ(rows(), (QStringList { "外部" }));
    // The first prompt is the delete question, the second a warning that names the message by its
    // subject.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("外部")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("news.xml"))));
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("a1")));
}

TEST_F(NewsManagerTest, SettingsAreReadFromTheSettingsFile)
{
    frmNewsManager& w = open();
    // No file: nothing read, nothing said.
    EXPECT_TRUE(w.LoadNewsSettings());
    // With no settings file the load still succeeds, the timeout is zero and the last time is
    // empty.
    EXPECT_EQ(w.m_Timeout, 0);
    EXPECT_TRUE(w.m_LastNewsTime.isEmpty());

    folders.writeFile(QStringLiteral("InfoCenter/setting.ini"),
        "[NewsChannel]\r\nCheckCycle=30\r\nTimeout=5\r\nLastNewsTime=2024-05-01 14:05\r\n");
    EXPECT_TRUE(w.LoadNewsSettings());
    EXPECT_EQ(w.m_CheckCycle, 30);
    EXPECT_EQ(w.m_Timeout, 5);
    EXPECT_EQ(w.m_LastNewsTime, QStringLiteral("2024-05-01 14:05"));

    // This load is refused with one message, and the last time keeps the value from the load
    // before.
    folders.writeFile(QStringLiteral("InfoCenter/setting.ini"), "[NewsChannel]\r\nLastNewsTime=2030-01-01 00:00\r\n");
    EXPECT_FALSE(w.LoadNewsSettings());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(w.m_LastNewsTime, QStringLiteral("2024-05-01 14:05"));
}

// The check, against channels on a loopback server.
class NewsCheckTest : public NewsManagerTest
{
protected:
    // Fills the global table the window reads its channels from. Each pair is the channel's key
    // and its base address; the name between them is the same for all.
    void setChannels(const QList<QPair<QString, QString>>& channels)
    {
        gNewsChannels.reset(int(channels.size()), 3);
        for (int i = 0; i < channels.size(); ++i) {
            // The first argument is the column, the second the row. Channels start at row 2, so
            // the first pair goes to row 2 and the second to row 3.
            gNewsChannels.setCell(0, i + 2, channels[i].first);
            gNewsChannels.setCell(1, i + 2, QStringLiteral("频道"));
            gNewsChannels.setCell(2, i + 2, channels[i].second);
        }
    }
    // Writes the settings before opening the window, then loads them explicitly, so the caller
    // gets a window whose last time is the one passed in.
    frmNewsManager& openWithSettings(const QString& lastTime)
    {
        folders.writeFile(QStringLiteral("InfoCenter/setting.ini"),
            QStringLiteral("[NewsChannel]\r\nCheckCycle=30\r\nTimeout=3\r\nLastNewsTime=%1\r\n")
                .arg(lastTime)
                .toUtf8());
        frmNewsManager& w = open();
        EXPECT_TRUE(w.LoadNewsSettings());
        return w;
    }
    // Fits only a check that really starts, since the progress panel must be visible right after
    // the click. The test without channels clicks the button itself for that reason. Returns false
    // if the check is not over after 20 seconds.
    bool checkAndWait()
    {
        clickToolbar(QStringLiteral("Check"));
        EXPECT_FALSE(window->picProcess->isHidden());
        return QTest::qWaitFor(
            [this] {
                // The panel and both transfers are asked, so that the next check does not begin
                // while a message list or a page is still on its way.
                return window->picProcess->isHidden() && !window->m_CheckNews->StillExecuting()
                    && !window->m_HttpDownload->StillExecuting();
            },
            20000);
    }
    // Reads the file anew, so it shows what was saved and not what the window holds in memory.
    QString storedLastTime() const
    {
        cProfile profile;
        profile.ReadFile(gPaths.value(PathIndex::Program) + QStringLiteral("InfoCenter/setting.ini"));
        return profile.GetValueS(QStringLiteral("NewsChannel"), QStringLiteral("LastNewsTime"), QString());
    }
    // Lists files as well as folders, so a temporary file left directly in the store shows up as
    // an extra entry. Sorting by name keeps the comparisons stable.
    QStringList storeEntries() const
    {
        return QDir(store()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    // As a member of the derived class this goes before the base's window would, but TearDown()
    // has already destroyed the window by then.
    LoopbackHttpServer server;
};

// Builds one message as a channel sends it, with element names that differ from those of the
// stored file. The id also becomes the end of the subject: n1 gives 主题n1.
QByteArray table(const QString& id, const QString& type, const QString& time, const QString& content = QString(),
    const QString& link = QString())
{
    // Content and link are escaped because they may hold markup or an ampersand; the id, kind and
    // time go in as they are.
    return QStringLiteral("<Table><NEWS_ID> %1 </NEWS_ID><SUBJECT>主题%1</SUBJECT><CONTENT>%4</CONTENT>"
                          "<LINKURL>%5</LINKURL><NEWS_TYPE>%2</NEWS_TYPE><ISSUE_TIME>%3</ISSUE_TIME>"
                          "<ISSUE_ORGNAME>信息中心</ISSUE_ORGNAME></Table>")
        .arg(id, type, time, content.toHtmlEscaped(), link.toHtmlEscaped())
        .toUtf8();
}

TEST_F(NewsCheckTest, WithoutChannelsTheCheckSaysSoAndDoesNothing)
{
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    clickToolbar(QStringLiteral("Check"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("没有设定消息频道！"));
    EXPECT_EQ(messages.last().icon, PromptIcon::Warning);
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_TRUE(w.picProcess->isHidden());
    // The check must end before anything is started: no transfer, no entry in the store and no
    // request at the server.
    EXPECT_FALSE(w.m_CheckNews->StillExecuting());
    EXPECT_TRUE(storeEntries().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(NewsCheckTest, TwoMessagesAreStoredListedAndRaiseTheLastTime)
{
    // The second message has its element names in lower case and carries its address in the
    // content, not in a link element. The Other element is no message and must leave no trace.
    server.setBody("/ch1/CheckLastNews.aspx",
        "<NewDataSet>" + table(QStringLiteral("n1"), QStringLiteral("T"), QStringLiteral("2024-05-02 08:00"), "文本")
            + "<table><news_id>n2</news_id><subject>链接</subject><content>" + server.url("/l.htm").toUtf8()
            + "</content><news_type>L</news_type><issue_time>2024-05-03 09:30</issue_time></table>"
            + "<Other><NEWS_ID>x</NEWS_ID></Other></NewDataSet>",
        "text/xml");
    server.setBody("/l.htm", "<p>link page</p>");
    setChannels({ { QStringLiteral("A"), server.url("/ch1/") } });
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());

    ASSERT_GE(server.requestCount(), 1);
    // Only the date of the last time is sent, so 2024-05-01 14:05 asks for 2024-05-01. A channel
    // may therefore repeat messages of that day, and the check has to recognise them by id.
    EXPECT_EQ(server.requests()[0].target, "/ch1/CheckLastNews.aspx?lasttime=2024-05-01");
    EXPECT_EQ(rows(), (QStringList { "主题n1", "链接" }));
    EXPECT_EQ(w.iconName(row(0)), QStringLiteral("UnReaded"));
    EXPECT_EQ(w.iconName(row(1)), QStringLiteral("UnReaded"));
    EXPECT_EQ(storeEntries(), (QStringList { "n1", "n2" }));
    NewsRecord stored;
    ASSERT_TRUE(ReadNewsFile(store() + QStringLiteral("n1/news.xml"), stored));
    EXPECT_EQ(stored.NewsID, QStringLiteral("n1"));
    EXPECT_EQ(stored.Content, QStringLiteral("文本"));
    EXPECT_EQ(stored.IssueOrgName, QStringLiteral("信息中心"));
    // The times received are 05-02 08:00 and 05-03 09:30; the later one becomes the last time,
    // both in the window and in the settings file.
    EXPECT_EQ(w.m_LastNewsTime, QStringLiteral("2024-05-03 09:30"));
    EXPECT_EQ(storedLastTime(), QStringLiteral("2024-05-03 09:30"));
    EXPECT_EQ(messages.count(), 0);

    // A second check repeats the day's messages: the stored ones are skipped, a new one is still taken.
    server.setBody("/ch1/CheckLastNews.aspx",
        "<NewDataSet>" + table(QStringLiteral("n1"), QStringLiteral("T"), QStringLiteral("2024-05-02 08:00"), "改过")
            + table(QStringLiteral("n3"), QStringLiteral("T"), QStringLiteral("2024-05-03 10:00"), "三")
            + "</NewDataSet>");
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(server.requests().back().target, "/ch1/CheckLastNews.aspx?lasttime=2024-05-03");
    EXPECT_EQ(rows(), (QStringList { "主题n1", "链接", "主题n3" }));
    ASSERT_TRUE(ReadNewsFile(store() + QStringLiteral("n1/news.xml"), stored));
    // The second reply carried a changed text for n1, but a stored message is not overwritten.
    EXPECT_EQ(stored.Content, QStringLiteral("文本"));
}

TEST_F(NewsCheckTest, AnEarlierTimeLeavesTheLastTimeAndAFailedChannelLeavesNothing)
{
    LoopbackHttpServer::Reply drop;
    drop.behaviour = LoopbackHttpServer::Behaviour::Drop;
    server.setReply("/bad/CheckLastNews.aspx", drop);
    server.setBody("/good/CheckLastNews.aspx",
        "<r>" + table(QStringLiteral("old"), QStringLiteral("T"), QStringLiteral("2024-04-30 23:00")) + "</r>");
    // The failing channel comes first, so the row from the second one shows that the check goes on
    // after a failure.
    setChannels({ { QStringLiteral("BAD"), server.url("/bad/") }, { QStringLiteral("GOOD"), server.url("/good/") } });
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), (QStringList { "主题old" }));
    EXPECT_EQ(storeEntries(), (QStringList { "old" })); // no tmp file of either channel
    // The message is dated 04-30 23:00, before the last time of 05-01 14:05. It is stored and
    // listed, but the last time does not move back.
    EXPECT_EQ(w.m_LastNewsTime, QStringLiteral("2024-05-01 14:05"));
    EXPECT_EQ(storedLastTime(), QStringLiteral("2024-05-01 14:05"));
}

// A disk without room for a message's file: nothing of the file stays to stand for the message, so the
// next check, which repeats the day's messages, stores it whole.
TEST_F(NewsCheckTest, AMessageTheDiskHadNoRoomForIsStoredWholeAtTheNextCheck)
{
    // Each "<" takes four bytes in the stored file, one in the reply: the reply fits where the file
    // does not.
    const QString content(1000, u'<');
    // CDATA lets the brackets stand unescaped in the reply, which stays near 1000 bytes. Stored as
    // four bytes each they need about 4000, more than the 2500 allowed below.
    server.setBody("/c/CheckLastNews.aspx",
        "<r><Table><NEWS_ID>big</NEWS_ID><SUBJECT>主题big</SUBJECT><CONTENT><![CDATA[" + content.toUtf8()
            + "]]></CONTENT><NEWS_TYPE>T</NEWS_TYPE><ISSUE_TIME>2024-05-02 08:00</ISSUE_TIME></Table></r>",
        "text/xml");
    setChannels({ { QStringLiteral("C"), server.url("/c/") } });
    openWithSettings(QStringLiteral("2024-05-01 14:05"));
    {
        // The limit ends with this block, so the second check has room again.
        DiskRoomLimit room(2500);
        ASSERT_TRUE(room.ok());
        ASSERT_TRUE(checkAndWait());
    }
    // A half-written file would make the next check take the message for stored, so the folder has
    // to be gone as well as the row.
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(storeEntries(), QStringList());
    EXPECT_EQ(messages.argumentCodes(), QStringList { QStringLiteral("ECM206") });
    ASSERT_EQ(TodaysLogLines().size(), 1);
    EXPECT_TRUE(TodaysLogLines()[0].contains(store() + QStringLiteral("big/news.xml")))
        << TodaysLogLines()[0].toStdString();

    // The server still gives the same reply. The message now arrives complete, with all 1000
    // characters.
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), QStringList { QStringLiteral("主题big") });
    NewsRecord stored;
    ASSERT_TRUE(ReadNewsFile(store() + QStringLiteral("big/news.xml"), stored));
    EXPECT_EQ(stored.Content, content);
}

TEST_F(NewsCheckTest, AnIdThatIsNoPlainNameIsSkipped)
{
    // The first id would lead out of the store, the second holds a blank and the third is empty.
    // The last shows that digits, underscore and hyphen are accepted.
    server.setBody("/c/CheckLastNews.aspx",
        "<r>" + table(QStringLiteral("../escape"), QStringLiteral("T"), QStringLiteral("2024-05-02"))
            + table(QStringLiteral("a b"), QStringLiteral("T"), QStringLiteral("2024-05-02"))
            + table(QString(), QStringLiteral("T"), QStringLiteral("2024-05-02"))
            + table(QStringLiteral("ok_1-2"), QStringLiteral("T"), QStringLiteral("2024-05-02")) + "</r>");
    setChannels({ { QStringLiteral("C"), server.url("/c/") }, { QStringLiteral("../x"), server.url("/c/") } });
    openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), (QStringList { "主题ok_1-2" }));
    EXPECT_EQ(storeEntries(), (QStringList { "ok_1-2" }));
    EXPECT_FALSE(QFileInfo::exists(gPaths.value(PathIndex::Program) + QStringLiteral("InfoCenter/escape")));
    EXPECT_EQ(server.requestCount(), 1); // the channel key that is no plain name is not asked
}

// An id longer than a file name may be (and a channel key as long) is still a message of the store: kept
// under a folder name that fits, with its page, known as stored at the next check, listed and deleted.
TEST_F(NewsCheckTest, AMessageWhoseIdIsLongerThanAFileNameIsStoredListedAndDeleted)
{
    // Both ids have 302 characters and differ in the last one alone, so folder names made by
    // cutting the id short would collide.
    const QString common(300, u'n');
    const QString first = common + QStringLiteral("_1");
    const QString second = common + QStringLiteral("_2");
    server.setBody("/pages/w.htm", "<html><body><p>long</p></body></html>");
    const QByteArray reply = "<r>"
        + table(first, QStringLiteral("W"), QStringLiteral("2024-05-02"), QString(), server.url("/pages/w.htm"))
        + table(second, QStringLiteral("T"), QStringLiteral("2024-05-02"), QStringLiteral("二")) + "</r>";
    server.setBody("/c/CheckLastNews.aspx", reply);
    setChannels({ { QString(300, u'k'), server.url("/c/") } });
    openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());
    const QStringList subjects { QStringLiteral("主题") + first, QStringLiteral("主题") + second };
    EXPECT_EQ(rows(), subjects);
    EXPECT_EQ(messages.count(), 0);

    // This local list hides the fixture's member of the same name until the end of the test.
    const QStringList folders = storeEntries();
    ASSERT_EQ(folders.size(), 2);
    QStringList ids;
    for (const QString& folder : folders) {
        EXPECT_LE(folder.toUtf8().size(), 255);
        NewsRecord stored;
        ASSERT_TRUE(ReadNewsFile(store() + folder + QStringLiteral("/news.xml"), stored));
        // The folder name need not be the id, so the id is taken from the file inside. The page is
        // expected just for the first message, the one of kind W.
        ids << stored.NewsID;
        EXPECT_EQ(QFileInfo::exists(store() + folder + QStringLiteral("/index.htm")), stored.NewsID == first);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList { first, second }));

    // The next check repeats both: they are known as stored.
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), subjects);
    EXPECT_EQ(storeEntries(), folders);

    // A window opened afresh lists them from the store, shows the page, and deletes them.
    frmNewsManager& again = open();
    // The order of the folders need not follow the ids, so the rows are sorted before comparing,
    // and the row to click is looked up by its subject.
    QStringList listed = rows();
    listed.sort();
    EXPECT_EQ(listed, subjects);
    clickRow(int(rows().indexOf(subjects[0])));
    EXPECT_TRUE(again.wbNews->view()->toPlainText().contains(QStringLiteral("long")));
    clickHeader();
    messages.answer(PromptAnswer::Ok);
    clickToolbar(QStringLiteral("Delete"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(storeEntries().isEmpty());
}

TEST_F(NewsCheckTest, TheWebPageOfAMessageIsStoredAsIndexHtm)
{
    const QByteArray page = "<html><body><p>新书通报</p></body></html>";
    LoopbackHttpServer::Reply pageReply;
    pageReply.body = page;
    // Without a length the page ends where the server closes the connection, and it must still be
    // stored whole.
    pageReply.withContentLength = false;
    server.setReply("/pages/w1.htm", pageReply);
    server.setBody("/c/CheckLastNews.aspx",
        "<r>"
            + table(QStringLiteral("w1"), QStringLiteral("W"), QStringLiteral("2024-05-02"), QString(),
                server.url("/pages/w1.htm"))
            + table(QStringLiteral("w2"), QStringLiteral("W"), QStringLiteral("2024-05-02"), QString(),
                QStringLiteral("file:///etc/hostname"))
            + "</r>");
    setChannels({ { QStringLiteral("C"), server.url("/c/") } });
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());
    QFile stored(store() + QStringLiteral("w1/index.htm"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), page);
    // The message w2 names a file address as its page, which is not fetched.
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("w2/index.htm")));

    clickRow(0);
    EXPECT_EQ(w.shownAddress(), QUrl::fromLocalFile(store() + QStringLiteral("w1/index.htm")));
    EXPECT_TRUE(w.wbNews->view()->toPlainText().contains(QStringLiteral("新书通报")));
}

// A page whose fetch failed is fetched again when a later check brings its message again; the message
// itself stays as it was stored.
TEST_F(NewsCheckTest, APageThatFailedIsFetchedAgainAtTheNextCheck)
{
    LoopbackHttpServer::Reply dropped;
    dropped.behaviour = LoopbackHttpServer::Behaviour::Drop;
    server.setReply("/pages/w1.htm", dropped);
    // The text passed in becomes the message's content; the subject stays 主题w1 in both replies.
    // That makes it possible to tell afterwards which version was stored.
    const auto reply = [this](const QString& subject) {
        return "<r>"
            + table(QStringLiteral("w1"), QStringLiteral("W"), QStringLiteral("2024-05-02"), subject,
                server.url("/pages/w1.htm"))
            + "</r>";
    };
    server.setBody("/c/CheckLastNews.aspx", reply(QStringLiteral("第一次")));
    setChannels({ { QStringLiteral("C"), server.url("/c/") } });
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), (QStringList { "主题w1" }));
    // The message is kept even though its page could not be fetched, and no empty page file is
    // left behind.
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("w1/index.htm")));

    server.setBody("/pages/w1.htm", "<html><body><p>新书通报</p></body></html>");
    server.setBody("/c/CheckLastNews.aspx", reply(QStringLiteral("第二次")));
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(rows(), (QStringList { "主题w1" }));
    QFile page(store() + QStringLiteral("w1/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("<html><body><p>新书通报</p></body></html>"));
    NewsRecord stored;
    ASSERT_TRUE(ReadNewsFile(store() + QStringLiteral("w1/news.xml"), stored));
    // The second check added the page but did not touch news.xml, so the content is still the
    // first one.
    EXPECT_EQ(stored.Content, QStringLiteral("第一次"));

    // Once it is there, a third check asks for it no more.
    const int asked = server.requestCount();
    ASSERT_TRUE(checkAndWait());
    EXPECT_EQ(server.requestCount(), asked + 1); // the channel only
    clickRow(0);
    EXPECT_TRUE(w.wbNews->view()->toPlainText().contains(QStringLiteral("新书通报")));
}

// A web-page message's page reaches its own folder and the web: a link to a file elsewhere on this
// machine, or to another message's folder, is refused and the page stays.
TEST_F(NewsManagerTest, AMessagePageReachesOnlyItsOwnFolderAndTheWeb)
{
    LoopbackHttpServer server;
    server.setBody("/more.htm", "<p>网上的下一页</p>");
    folders.writeFile(QStringLiteral("secret.txt"), "TOP-SECRET");
    storeNews(QStringLiteral("a1"), newsXml(QStringLiteral("a1"), QStringLiteral("网页"), QStringLiteral("W"), ""));
    storeNews(QStringLiteral("b2"), newsXml(QStringLiteral("b2"), QStringLiteral("另一条"), QStringLiteral("W"), ""));
    folders.writeFile(QStringLiteral("InfoCenter/News/b2/index.htm"), "<p>OTHER-MESSAGE</p>");
    // The page offers five links: a system file, a file in the program folder, another message's
    // page by a relative path, a second page in its own folder, and a web address.
    folders.writeFile(QStringLiteral("InfoCenter/News/a1/index.htm"),
        "<html><body><p>本地网页</p><a href=\"file:///etc/passwd\">system</a> <a href=\""
            + QUrl::fromLocalFile(folders.filePath(QStringLiteral("secret.txt"))).toEncoded()
            + "\">program</a> <a href=\"../b2/index.htm\">other</a> <a href=\"part.htm\">own</a> <a href=\""
            + server.url("/more.htm").toUtf8() + "\">web</a></body></html>");
    folders.writeFile(QStringLiteral("InfoCenter/News/a1/part.htm"), "<p>第二部分</p>");
    frmNewsManager& w = open();
    clickRow(0);
    const QUrl page = QUrl::fromLocalFile(store() + QStringLiteral("a1/index.htm"));
    ASSERT_EQ(w.shownAddress(), page);
    QTextBrowser* view = w.wbNews->view();
    // Finds the first occurrence of the text, so a link word must not appear earlier in the page.
    // The cursor is placed one character inside the link, since a click on its edge might miss it,
    // and is scrolled into view before its rectangle is taken.
    const auto clickLink = [view](const QString& text) {
        QTextCursor found = view->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor inside(view->document());
        inside.setPosition(found.selectionStart() + 1);
        view->setTextCursor(inside);
        view->ensureCursorVisible();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
    };
    for (const char* link : { "system", "program", "other" }) {
        SCOPED_TRACE(link);
        clickLink(QString::fromLatin1(link));
        // After a refused click both the address and the text must be those of the page; either
        // alone could stay while the other changed.
        EXPECT_EQ(w.shownAddress(), page);
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("本地网页")));
    }
    clickLink(QStringLiteral("own"));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("第二部分")));
    // The web link is on the first page, so the view has to return there before it can be clicked.
    w.wbNews->back();
    clickLink(QStringLiteral("web"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->toPlainText().contains(QStringLiteral("网上的下一页")); }));
}

TEST_F(NewsCheckTest, AReplyOrAPageBeyondItsLimitIsDroppedAndLogged)
{
    // A channel's reply may hold 1 MiB; the padding makes this one a byte more.
    const QByteArray tables = table(QStringLiteral("big"), QStringLiteral("T"), QStringLiteral("2024-05-02"));
    const QByteArray open = "<r>",
                     close = "<!---->"
                             "</r>";
    // The padding is the limit plus one, less the size of the other three pieces, so the whole
    // reply is exactly one byte over.
    server.setBody("/big/CheckLastNews.aspx",
        open + tables + QByteArray(kMaxCheckReplyBytes + 1 - open.size() - tables.size() - close.size(), ' ') + close);
    // A page may hold as much as the web pane shows; this one says it holds a byte more.
    LoopbackHttpServer::Reply page;
    page.body = "<p>page</p>";
    // Only the announced length is too large; the body itself is a few bytes. The page is thus
    // refused on what the header says.
    page.announcedLength = kMaxWebPageBytes + 1;
    server.setReply("/pages/w1.htm", page);
    server.setBody("/ok/CheckLastNews.aspx",
        "<r>"
            + table(QStringLiteral("w1"), QStringLiteral("W"), QStringLiteral("2024-05-02"), QString(),
                server.url("/pages/w1.htm"))
            + "</r>");
    setChannels({ { QStringLiteral("BIG"), server.url("/big/") }, { QStringLiteral("OK"), server.url("/ok/") } });
    openWithSettings(QStringLiteral("2024-05-01 14:05"));
    ASSERT_TRUE(checkAndWait());

    // The two limits act differently on the list: an oversized reply loses the channel's messages,
    // an oversized page loses the page while its message stays.
    EXPECT_EQ(rows(), (QStringList { "主题w1" }));
    EXPECT_EQ(storeEntries(), (QStringList { "w1" })); // no reply file of the big channel stays
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral("w1/index.htm")));
    QStringList logged;
    for (const QString& line : TodaysLogLines())
        logged << LogEntryText(line);
    // One entry for each stopped download, in channel order, with the address and the limit in
    // bytes. Nothing is shown to the user.
    EXPECT_EQ(logged,
        (QStringList { QStringLiteral("下载 %1 超过 1048576 字节，已停止。")
                           .arg(server.url("/big/CheckLastNews.aspx?lasttime=2024-05-01")),
            QStringLiteral("下载 %1 超过 33554432 字节，已停止。").arg(server.url("/pages/w1.htm")) }));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(NewsCheckTest, ClosingDuringACheckAsksFirst)
{
    LoopbackHttpServer::Reply stall;
    // The server takes the request and does not answer, so the check is still running when the
    // window is closed.
    stall.behaviour = LoopbackHttpServer::Behaviour::Stall;
    server.setReply("/s/CheckLastNews.aspx", stall);
    setChannels({ { QStringLiteral("S"), server.url("/s/") } });
    frmNewsManager& w = openWithSettings(QStringLiteral("2024-05-01 14:05"));
    clickToolbar(QStringLiteral("Check"));
    EXPECT_TRUE(w.m_CheckNews->StillExecuting());
    // Cancel keeps the window open, so close() returns false. Ok lets it close, and the running
    // transfer must have stopped by the time close() returns.
    messages.answer(PromptAnswer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(messages.last().text, QStringLiteral("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？"));
    messages.answer(PromptAnswer::Ok);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.m_CheckNews->StillExecuting());
}

} // namespace
