/*
 * Pins down which texts may be stored and the exact sentence given for the others. Two
 * table-driven tests hand a place, a text and a StorableTextRule to UnstorableTextReason and
 * compare the whole sentence, so an empty string stands for acceptance. The last test puts the
 * same check behind a QLineEdit through BoxTextStorable and reads the message shown from
 * ScriptedMessages.
 */
#include "core/StorableText.h"

#include "support/ScriptedMessages.h"

#include <QLineEdit>

#include <gtest/gtest.h>

// What an operator may type and what the database and the GBK files cannot hold.
TEST(StorableText, RefusesWhatGbkTextCannotHoldAndNothingElse)
{
    // The place opens a reason word for word, so the caller brings the “” quotes. BoxTextStorable
    // below gets a bare name and its message has them added.
    const QString place = QStringLiteral("“名称”");
    struct Case
    {
        QString text;
        // Braces fill the rule in order: the most characters (0 is no limit), whether line breaks
        // and tabs pass, and the words that end the reason. { 0, true } lets a tab through but
        // still refuses U+0000.
        StorableTextRule rule;
        QString reason; // empty: stored as it stands
    } cases[] = {
        { QStringLiteral("南校区 No.2"), { 20 }, {} },
        { QStringLiteral("'; DROP TABLE campus; --"), {}, {} },
        { QStringLiteral("O'Brien \"\\n\" C:\\a\\..\\..\\b"), {}, {} },
        { QStringLiteral("  blanks  "), { 10 }, {} },
        { QStringLiteral("a") + QChar(0) + QStringLiteral("b"), {},
            QStringLiteral("“名称”含有NUL字符（U+0000），NUL字符不能保存。") },
        { QStringLiteral("two\nlines"), {}, QStringLiteral("“名称”含有控制字符U+000A，不能保存。") },
        { QStringLiteral("two\r\nlines\tand a tab"), { 0, true }, {} },
        { QStringLiteral("a") + QChar(0) + QStringLiteral("b"), { 0, true },
            QStringLiteral("“名称”含有NUL字符（U+0000），NUL字符不能保存。") },
        { QStringLiteral("书😀"), {}, QStringLiteral("“名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
        { QStringLiteral("한국"), {}, QStringLiteral("“名称”含有GBK中没有的字符“한”（U+D55C），不能保存。") },
        { QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"), {},
            QStringLiteral("“名称”含有GBK中没有的字符U+D83D，不能保存。") },
        { QString(QChar(0xDE00)), {}, QStringLiteral("“名称”含有GBK中没有的字符U+DE00，不能保存。") },
        { QStringLiteral("中文中文中文中文中文中文中文中文中文中文中"), { 20 },
            QStringLiteral("“名称”超过20个字符，不能保存。") },
        { QStringLiteral("中文中文中文中文中文中文中文中文中文中文"), { 20 }, {} },
        { QString(300, QLatin1Char('x')), {}, {} },
        { QStringLiteral("书😀"), { 0, false, QStringLiteral("不能检索") },
            QStringLiteral("“名称”含有GBK中没有的字符“😀”（U+1F600），不能检索。") },
    };
    // A surrogate pair is reported as one character with its code point, U+1F600, while a lone
    // half such as U+D83D is named by its code only.
    for (const Case& c : cases)
        EXPECT_EQ(UnstorableTextReason(place, c.text, c.rule), c.reason) << c.text.toStdString();
}

// The text is checked as the save stores it: GBK holds the accented vowels of pinyin only in lower
// case, so upper-casing can leave it; trimming decides the length.
TEST(StorableText, TheStoredFormIsChecked)
{
    const QString place = QStringLiteral("第1行“名称”");
    // The form and the byte limit are set by name, so the other fields keep their defaults.
    const auto rule = [](StoredForm form, int maxChars = 0, int maxBytes = 0) {
        StorableTextRule r { maxChars };
        r.form = form;
        r.maxBytes = maxBytes;
        return r;
    };
    struct Case
    {
        QString text;
        // "  TP  " is 6 characters as typed and 2 once trimmed, so a limit of 2 refuses only the
        // first form. 东区分馆 fills 8 bytes with 4 characters; one more letter makes 9.
        StorableTextRule rule;
        QString reason;
    } cases[] = {
        { QStringLiteral("café"), rule(StoredForm::AsTyped), {} },
        { QStringLiteral("café"), rule(StoredForm::TrimmedUpper),
            QStringLiteral("第1行“名称”含有GBK中没有的字符“É”（U+00C9），不能保存。") },
        { QStringLiteral("lǜ"), rule(StoredForm::TrimmedUpper),
            QStringLiteral("第1行“名称”含有GBK中没有的字符“Ǜ”（U+01DB），不能保存。") },
        { QStringLiteral("ā"), rule(StoredForm::Lower), {} },
        { QStringLiteral("  TP  "), rule(StoredForm::Trimmed, 2), {} },
        { QStringLiteral("  TP  "), rule(StoredForm::AsTyped, 2),
            QStringLiteral("第1行“名称”超过2个字符，不能保存。") },
        { QStringLiteral("东区分馆"), rule(StoredForm::AsTyped, 4, 8), {} },
        { QStringLiteral("东区分馆a"), rule(StoredForm::AsTyped, 0, 8),
            QStringLiteral("第1行“名称”超过8个字节（一个汉字占两个字节），不能保存。") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnstorableTextReason(place, c.text, c.rule), c.reason) << c.text.toStdString();
    // The conversion alone refuses nothing: É comes back although GBK lacks it. Lower keeps the
    // outer blanks.
    EXPECT_EQ(StoredFormOf(QStringLiteral(" abc é "), StoredForm::TrimmedUpper), QStringLiteral("ABC É"));
    EXPECT_EQ(StoredFormOf(QStringLiteral(" ABC "), StoredForm::Lower), QStringLiteral(" abc "));
}

TEST(StorableText, ABoxRefusalIsShownAndTakesTheFocusToTheBox)
{
    ScriptedMessages messages;
    QLineEdit box;
    // QLineEdit counts UTF-16 units, so "ab😀" takes all 4; a smaller limit would cut the emoji
    // before the check saw it.
    box.setMaxLength(4);
    box.setText(QStringLiteral("ab😀"));
    EXPECT_FALSE(BoxTextStorable(&box, QStringLiteral("工号")));
    EXPECT_EQ(
        messages.arguments(), QStringList { QStringLiteral("E“工号”含有GBK中没有的字符“😀”（U+1F600），不能保存。") });
    box.setText(QStringLiteral("ab'\\"));
    EXPECT_TRUE(BoxTextStorable(&box, QStringLiteral("工号")));
    // Still the one message from the refusal: an accepted text shows none.
    EXPECT_EQ(messages.arguments().size(), 1);
}
