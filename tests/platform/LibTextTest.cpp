#include "platform/widgets/LibText.h"
#include "platform/widgets/PlainNumberValidator.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <QTest>

#include <gtest/gtest.h>

TEST(MaskValidator, MasksTakeDigitsRunByRunAndBringTheirSeparators)
{
    using Mode = MaskValidator::Mode;
    const struct
    {
        const char* mask;
        Mode mode;
        const char* input;
        QValidator::State state;
        const char* after;
    } cases[] = {
        { "#####", Mode::Any, "123", QValidator::Intermediate, "123" },
        { "#####", Mode::Any, "12345", QValidator::Acceptable, "12345" },
        { "#####", Mode::Any, "123456", QValidator::Invalid, "123456" },
        { "#####", Mode::Any, "12a", QValidator::Invalid, "12a" },
        { "###.##", Mode::Any, "12.5", QValidator::Intermediate, "12.5" },
        { "###.##", Mode::Any, "123.45", QValidator::Acceptable, "123.45" },
        { "###.##", Mode::Any, "1234", QValidator::Intermediate, "123.4" },
        { "###.##", Mode::Any, "1.2.3", QValidator::Invalid, "1.2.3" },
        { "####-##-##", Mode::Date, "20240105", QValidator::Acceptable, "2024-01-05" },
        { "####-##-##", Mode::Date, "2024-1", QValidator::Intermediate, "2024-1" },
        { "####-##-##", Mode::Date, "2024/01", QValidator::Invalid, "2024/01" },
        { "####-##-##", Mode::Date, "2024-02-29", QValidator::Acceptable, "2024-02-29" },
        { "####-##-##", Mode::Date, "2023-02-29", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-02-30", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-04-31", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-13", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-00", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-12-32", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-12-00", QValidator::Invalid, "" },
        { "####-##-##", Mode::Date, "2024-1", QValidator::Intermediate, "2024-1" },
        { "####-##-##", Mode::Date, "2024-12-3", QValidator::Intermediate, "2024-12-3" },
        { "##", Mode::Digits, "７", QValidator::Invalid, "７" }, // a wide digit is no digit here
        { "##", Mode::Digits, "", QValidator::Acceptable, "" },
        { "", Mode::Digits, "00123", QValidator::Acceptable, "00123" },
        { "", Mode::Digits, "1.5", QValidator::Invalid, "1.5" },
        { "", Mode::Date, "2024-01-05", QValidator::Acceptable, "2024-01-05" },
        { "", Mode::Any, "任何文字", QValidator::Acceptable, "任何文字" },
    };
    for (const auto& c : cases) {
        const MaskValidator validator(QString::fromUtf8(c.mask), c.mode);
        QString input = QString::fromUtf8(c.input);
        int pos = int(input.size());
        EXPECT_EQ(validator.validate(input, pos), c.state) << c.mask << " " << c.input;
        if (c.state != QValidator::Invalid) {
            EXPECT_EQ(input, QString::fromUtf8(c.after)) << c.mask << " " << c.input;
            EXPECT_EQ(pos, input.size()) << "the caret stays at the end";
        }
    }
}

TEST(LibText, TypingFollowsTheMask)
{
    const struct
    {
        const char* mask;
        const char* typed;
        const char* shown;
    } cases[] = {
        { "#####", "12a345678", "12345" },
        { "###.##", "12.345", "12.34" },
        { "####-##-##", "20240105", "2024-01-05" },
        { "####-##-##", "2024-01-05", "2024-01-05" },
        { "####-##-##", "20240230", "2024-02-3" }, // no 30 February: the last key is refused
        { "####-##-##", "20241345", "2024-1" }, // no thirteenth month, nor a day 45 of it
        { "####-##-##", "20240229", "2024-02-29" },
        { "####-##-##", "20230229", "2023-02-2" },
        { "##", "123", "12" },
        { "##########", "0000000000", "0000000000" },
    };
    for (const auto& c : cases) {
        LibText box;
        box.setTextMask(QString::fromLatin1(c.mask));
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown)) << c.mask << " " << c.typed;
    }
}

// A digit box takes the digits a number column stores, however they arrive: full-width and Arabic-Indic
// digits are refused whether typed, committed by an input method or pasted.
TEST(LibText, DigitBoxesTakeOnlyAsciiDigitsHoweverTheyArrive)
{
    const struct
    {
        const char* mask;
        LibText::TextMode mode;
        const char* arriving;
        const char* shown;
    } cases[] = {
        { "", LibText::TextMode::Digits, "１２", "" },
        { "", LibText::TextMode::Digits, "٣٤", "" },
        { "", LibText::TextMode::Digits, "۵", "" },
        { "", LibText::TextMode::Digits, "12", "12" },
        { "", LibText::TextMode::Date, "２０２４０１", "" },
        { "####-##-##", LibText::TextMode::Any, "２０２４", "" },
        { "##", LibText::TextMode::Any, "١", "" },
        { "##", LibText::TextMode::Any, "7", "7" },
    };
    for (const auto& c : cases) {
        for (const char* way : { "typed", "committed", "pasted" }) {
            SCOPED_TRACE(std::string(c.arriving) + " " + way);
            LibText box;
            box.setTextMask(QString::fromLatin1(c.mask));
            box.setTextMode(c.mode);
            const QString text = QString::fromUtf8(c.arriving);
            if (QByteArray(way) == "typed") {
                for (const QChar ch : text) { // a key each, as a keyboard of that script sends it
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(&box, &press);
                }
            } else if (QByteArray(way) == "committed") {
                QInputMethodEvent event;
                event.setCommitString(text);
                QApplication::sendEvent(&box, &event);
            } else {
                QApplication::clipboard()->setText(text);
                QTest::keySequence(&box, QKeySequence::Paste);
            }
            EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
        }
    }
}

TEST(PlainNumberValidator, OnlyAsciiDigitsWithinTheColumnsDigitsPass)
{
    const struct
    {
        int whole;
        int decimals;
        const char* input;
        QValidator::State state;
    } cases[] = {
        { 10, 0, "", QValidator::Acceptable },
        { 10, 0, "2147483647", QValidator::Acceptable },
        { 10, 0, "12345678901", QValidator::Invalid },
        { 10, 0, "3.5", QValidator::Invalid },
        { 10, 0, "-7", QValidator::Invalid },
        { 10, 0, "+7", QValidator::Invalid },
        { 10, 0, "１２", QValidator::Invalid },
        { 10, 0, "一二", QValidator::Invalid },
        { 10, 0, "5天", QValidator::Invalid },
        { 10, 0, "٣", QValidator::Invalid },
        { 10, 2, "9999999999.99", QValidator::Acceptable },
        { 10, 2, "1.234", QValidator::Invalid },
        { 10, 2, "１.５", QValidator::Invalid },
        { 10, 2, "十元", QValidator::Invalid },
        { 10, 2, "-5.00", QValidator::Invalid },
        { 10, 2, "1.2.3", QValidator::Invalid },
        { 10, 2, ".", QValidator::Intermediate },
        { 10, 2, ".5", QValidator::Acceptable },
        { 10, 2, "12.", QValidator::Acceptable },
    };
    for (const auto& c : cases) {
        const PlainNumberValidator validator(c.whole, c.decimals);
        QString input = QString::fromUtf8(c.input);
        int pos = int(input.size());
        EXPECT_EQ(validator.validate(input, pos), c.state) << c.input;
    }
}

// The program puts stored values into the box; only the operator's own input is shaped.
TEST(LibText, AStoredTextIsNeverReshapedByTheMask)
{
    const struct
    {
        const char* mask;
        const char* stored;
    } cases[] = { { "###.##", "1000" }, { "###.##", "12" }, { "####-##-##", "20240105" }, { "###", "1234" } };
    for (const auto& c : cases) {
        LibText box;
        box.setTextMask(QString::fromLatin1(c.mask));
        box.setText(QString::fromLatin1(c.stored));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.stored)) << c.mask;
        EXPECT_FALSE(box.isModified());
    }
    LibText box;
    box.setTextMask(QStringLiteral("###.##"));
    box.setText(QStringLiteral("1000"));
    box.setFocus();
    box.end(false);
    QTest::keyClick(&box, Qt::Key_5);
    EXPECT_EQ(box.text(), QStringLiteral("100.05")) << "typing shapes the whole text";
}

TEST(LibText, StoredTextsShowWhole)
{
    LibText box;
    box.setTextMask(QStringLiteral("##"));
    box.setText(QStringLiteral("abc")); // a stored value the mask does not fit
    EXPECT_EQ(box.text(), QStringLiteral("abc"));
    EXPECT_FALSE(box.hasAcceptableInput());

    box.selectAll();
    QTest::keyClick(&box, Qt::Key_7);
    EXPECT_EQ(box.text(), QStringLiteral("7")) << "typing over it corrects it";

    box.setTextMode(LibText::TextMode::Digits);
    box.setTextMask(QString());
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("1x2"));
    EXPECT_EQ(box.text(), QStringLiteral("12")) << "without a mask the digits mode still holds";
}
