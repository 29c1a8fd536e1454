/*
 * Checks how an argument such as ECM504 becomes a message box: its first letter picks icon,
 * buttons and default answer, the code finds a stored text, and the operator's choice comes back
 * as 1 or 2. The fixture connects a fresh database and loads the message caches that the lookups
 * read. Most cases keep a ScriptedMessages object alive, which records the boxes and answers them;
 * one case drives real Qt boxes from a timer. The later cases empty the global caches, break the
 * message table or check that the scripting support itself reports misuse.
 */
#include "core/Messages.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A program started on a fresh database, with a few messages of the test's own.
class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.ok()) << database.error().toStdString();
        ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
        // The messages are the tool's to write: the program only reads them.
        ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                      "INSERT INTO msg_mst (msg_id, msg_content) VALUES ('ETS001', '找不到%s的记录，%S未插入'), "
                      "('ITS002', '第一行\\n第二行\\N第三行'), ('QTS003', '删除%S吗？'), ('WTS004', '警告')")),
            QString());
        // Texts are served from caches filled here, so the test's own rows have to be inserted
        // before this call.
        ASSERT_EQ(InitBaseData(), 0);
    }

    // GoogleTest builds a new fixture for each test, so every test gets its own database.
    TestDatabase database;
};

// Shows a real box and lets the operator act on it once it is up.
short withRealBox(const QString& argument, const std::function<void(QWidget*)>& act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        // While no box is up, the check repeats every 10 ms. Once one is found, act runs and
        // nothing is scheduled again, so the operator acts exactly once.
        if (QWidget* box = QApplication::activeModalWidget())
            act(box);
        else
            QTimer::singleShot(10, *poll);
    };
    // ShowMessage blocks until the box is answered, so the timer must be queued before it and
    // fires inside the box's own event loop.
    QTimer::singleShot(0, *poll);
    return ShowMessage(argument);
}

} // namespace

TEST_F(MessagesTest, EachKindLetterHasItsBox)
{
    struct Case
    {
        const char* argument;
        PromptIcon icon;
        PromptButtons buttons;
        // 1 stands for OK and 2 for Cancel. WTS004 and QCM003 default to Cancel, while the S
        // prefix asks the same two buttons with OK as the default.
        short defaultAnswer;
        bool beep;
        // The rows show how the value is made up: 1 goes with OkCancel, 0x10, 0x20, 0x30 and 0x40
        // with the error, question, warning and information icons, and 0x100 with a default of 2.
        // WTS004 is thus 0x1000 + 0x100 + 0x30 + 1 = 0x1131.
        int flags;
        // With no stored code behind the letter, the rest of the argument is shown as it stands.
        // Without a capital kind letter the whole argument is the text, in an error box that does
        // not beep, so eCM504 is not taken for a code.
        const char* text;
    } cases[] = {
        { "ECM504", PromptIcon::Error, PromptButtons::Ok, 1, true, 0x1010, "您没有使用该功能的权限！" },
        { "ICM300", PromptIcon::Information, PromptButtons::Ok, 1, false, 0x1040, "数据导入完成！" },
        { "WTS004", PromptIcon::Warning, PromptButtons::OkCancel, 2, true, 0x1131, "警告" },
        { "QCM003", PromptIcon::Question, PromptButtons::OkCancel, 2, true, 0x1121, "确定删除当前记录吗？" },
        { "S网络非正常中断，重新连接数据库？", PromptIcon::Question, PromptButtons::OkCancel, 1, true, 0x1021,
            "网络非正常中断，重新连接数据库？" },
        { "E条码号重复!", PromptIcon::Error, PromptButtons::Ok, 1, true, 0x1010, "条码号重复!" },
        { "与数据库连接失败，启动失败！", PromptIcon::Error, PromptButtons::Ok, 1, false, 0x1010,
            "与数据库连接失败，启动失败！" },
        { "eCM504", PromptIcon::Error, PromptButtons::Ok, 1, false, 0x1010, "eCM504" },
    };
    ScriptedMessages messages;
    for (const Case& c : cases) {
        const MessagePrompt m = CodedPrompt(QString::fromUtf8(c.argument));
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.buttons, c.buttons);
        EXPECT_EQ(m.defaultAnswer, c.defaultAnswer);
        EXPECT_EQ(m.beep, c.beep);
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.title, QStringLiteral("图书馆"));
        // No answer has been scripted, so each box is answered with its default.
        EXPECT_EQ(ShowMessage(QString::fromUtf8(c.argument)), c.defaultAnswer);
    }
    // A code is recorded only when a stored message was found; the four free texts leave it empty.
    EXPECT_EQ(messages.codes(), (QStringList { "ECM504", "ICM300", "WTS004", "QCM003", "", "", "", "" }));
}

TEST_F(MessagesTest, InsertionsAndLineBreaksReplaceTheFirstPlaceholderOnly)
{
    // What follows the six characters of the code is inserted as it is, leading blank included, so
    // QTS003 0012 gives two words. Only the first %s or %S is filled, with nothing if nothing
    // follows, and only the first \n or \N becomes a carriage return. An unknown code comes back
    // as its own text.
    struct Case
    {
        const char* argument;
        const char* text;
    } cases[] = {
        { "ETS001ABC", "找不到ABC的记录，%S未插入" },
        { "ETS001", "找不到的记录，%S未插入" },
        { "ITS002", "第一行\r第二行\\N第三行" },
        { "QTS003 0012", "删除 0012吗？" },
        { "ECM999", "ECM999" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMessageText(QString::fromUtf8(c.argument)), QString::fromUtf8(c.text)) << c.argument;
}

TEST_F(MessagesTest, ScriptedAnswersComeBackAsOneOrTwo)
{
    ScriptedMessages messages;
    // Answers are used up in order. The OK-only box takes none, so Cancel is still there for
    // QCM003 and gives 2, and Ok goes to WCM003 and gives 1.
    messages.answer({ PromptAnswer::Cancel, PromptAnswer::Ok });
    EXPECT_EQ(ShowMessage(QStringLiteral("ECM504")), 1); // an OK-only box uses no scripted answer
    EXPECT_EQ(ShowMessage(QStringLiteral("QCM003")), 2);
    EXPECT_EQ(ShowMessage(QStringLiteral("WCM003")), 1);
    EXPECT_EQ(messages.arguments(), (QStringList { "ECM504", "QCM003", "WCM003" }));
    EXPECT_EQ(messages.last().text, QStringLiteral("数据已经修改但尚未保存。\r确定放弃修改吗？"));
}

TEST_F(MessagesTest, TheRealBoxesAnswerByTheirButtons)
{
    struct Case
    {
        const char* argument;
        std::function<void(QWidget*)> act;
        // Escape and closing count as Cancel where there is such a button. On an OK-only box
        // Escape can only mean 1.
        short answer;
    } cases[] = {
        { "QCM003", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, 2 },
        { "WCM001", [](QWidget* b) { b->close(); }, 2 },
        { "QCM003", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, 2 }, // Cancel is the default
        { "S网络非正常中断，重新连接数据库？", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, 1 },
        { "ECM504", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1 },
    };
    // Must stay alive for the whole loop, since ShowMessage outside such a scope counts as a test
    // failure.
    RealMessageBoxes real;
    for (const Case& c : cases)
        EXPECT_EQ(withRealBox(QString::fromUtf8(c.argument), c.act), c.answer) << c.argument;
}

TEST_F(MessagesTest, EveryCodeTheProgramUsesHasAStoredText)
{
    const QStringList codes = QStringLiteral(
        "ECD001 ECM000 ECM001 ECM002 ECM003 ECM010 ECM011 ECM012 ECM201 ECM202 ECM204 ECM205 ECM206 ECM301 "
        "ECM302 ECM303 ECM500 ECM501 ECM502 ECM503 ECM504 ECM510 ELT700 ELT701 ELT702 ELT703 ESC110 ESC901 "
        "EXT101 EXT103 ICM002 ICM300 ICM301 ICM302 QBM005 QBM006 QBM007 QBM008 QBM009 QCM000 QCM002 QCM003 "
        "QCM300 QCM501 WCF011 WCM001 WCM003")
                                  .split(u' ');
    // The list is glued together from several literals. A blank lost at a seam would merge two
    // codes into one, and this count would notice.
    ASSERT_EQ(codes.size(), 47);
    for (const QString& code : codes) {
        const QString text = GetMessageText(code);
        // A code with no stored text is returned unchanged, so a text equal to its code means the
        // message is missing.
        EXPECT_NE(text, code) << code.toStdString();
        EXPECT_FALSE(text.trimmed().isEmpty()) << code.toStdString();
    }
}

TEST(Messages, BeforeTheCachesAreLoadedACodeShowsWithoutItsKindLetter)
{
    // The caches are global and may still be filled by an earlier test, so they are emptied by
    // hand.
    gMessages = ResultShape();
    gSysParas = ResultShape();
    ScriptedMessages messages;
    EXPECT_EQ(ShowMessage(QStringLiteral("ECM012")), 1);
    // Nothing is found for the code, so it is treated as free text: E picks the box and the
    // remaining CM012 is shown. The title is empty because gSysParas is.
    EXPECT_EQ(messages.last().text, QStringLiteral("CM012"));
    EXPECT_EQ(messages.last().title, QString());
    EXPECT_EQ(messages.last().code, QString());
}

TEST(Messages, AnUnreadableMessageTableIsReportedAndFailsTheLoad)
{
    TestDatabase database;
    ASSERT_TRUE(database.connectProgram());
    // Dropped only after the connect, so the failure belongs to the loading of the messages.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("DROP TABLE msg_mst")), 0);
    gMessages = ResultShape();
    ScriptedMessages messages;
    EXPECT_EQ(InitBaseData(), -1);
    // No stored text to show: the code as it stands, and the server's words after it.
    ASSERT_EQ(messages.count(), 1);
    // The report of the failed load needs a stored text itself and finds none, so CM012 stands in
    // its place with the server's error directly behind it.
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("CM012ORA-00942")))
        << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("msg_mst")));
}

TEST(Messages, PlainBoxesCarryTheirOwnIconButtonsAndTitle)
{
    ScriptedMessages messages;
    messages.answer(PromptAnswer::No);
    EXPECT_EQ(MsgBox(QStringLiteral("是否删除其他馆藏地相同的闭馆日？"), PromptButtons::YesNo, PromptIcon::Question,
                  QStringLiteral("闭馆日"), PromptAnswer::No),
        PromptAnswer::No);
    const MessagePrompt& m = messages.last();
    EXPECT_EQ(m.title, QStringLiteral("闭馆日"));
    EXPECT_EQ(m.defaultAnswer, PromptAnswer::No);
    // 0x100 for the second button as default, 0x20 for the question icon and 4 for Yes and No. The
    // 0x1000 of the coded boxes is absent.
    EXPECT_EQ(m.flags, 0x124);
    EXPECT_FALSE(m.beep);
    // m refers to the last recorded box, so its checks are finished before another box is shown.
    // Without a title of its own, a plain box gets the default one.
    MsgBox(QStringLiteral("没有找到相关帮助文档！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("系统管理"));
    EXPECT_EQ(messages.last().kind, QChar());
}

TEST(ScriptedMessagesSupport, ScriptMistakesFailTheTest)
{
    // EXPECT_NONFATAL_FAILURE passes only if the statement causes exactly one failure containing
    // the given words. Here no scripting object is alive.
    EXPECT_NONFATAL_FAILURE(ShowMessage(QStringLiteral("ECM504")), "without ScriptedMessages");
    // An answer left over is reported when the object goes out of scope, so it has to live and die
    // inside the checked block.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.answer(PromptAnswer::Cancel);
        },
        "never asked for");
    // QCM003 offers OK and Cancel, so a scripted Yes cannot be given.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.answer(PromptAnswer::Yes);
            ShowMessage(QStringLiteral("QCM003"));
        },
        "is not a button");
    // The constructor's argument replaces the default for unscripted boxes: this S question would
    // otherwise be answered with OK.
    ScriptedMessages messages(PromptAnswer::Cancel);
    EXPECT_EQ(ShowMessage(QStringLiteral("S网络非正常中断，重新连接数据库？")), PromptAnswer::Cancel);
}

TEST(ScriptedMessagesSupport, AQuestionAskedOverAndOverEndsWithEscape)
{
    TestProgramFolder folder;
    // The database file does not exist, so each attempt to reconnect fails and the dialogue asks
    // again. It would never end if the support did not report a failure after many repeats and
    // answer with Escape.
    gDbName = QStringLiteral("missing.db");
    ScriptedMessages messages;
    EXPECT_NONFATAL_FAILURE(ReconnectDialogue(), "keeps being asked");
    EXPECT_GT(messages.count(), 50);
    gOraSession.reset();
}
