#include "platform/widgets/BoxWord.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/PlainNumberValidator.h"
#include "support/GridActions.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWidget>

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
        // A whole date the calendar lacks is on its way to a date (its month typed over before its day),
        // never complete: the box judges it when it is left.
        { "####-##-##", Mode::Date, "2023-02-29", QValidator::Intermediate, "2023-02-29" },
        { "####-##-##", Mode::Date, "2024-02-30", QValidator::Intermediate, "2024-02-30" },
        { "####-##-##", Mode::Date, "2024-04-31", QValidator::Intermediate, "2024-04-31" },
        // A part emptied or cut short while it is typed over.
        { "####-##-##", Mode::Date, "2026-0-24", QValidator::Intermediate, "2026-0-24" },
        { "####-##-##", Mode::Date, "2026--24", QValidator::Intermediate, "2026--24" },
        { "####-##-##", Mode::Date, "2-01-24", QValidator::Intermediate, "2-01-24" },
        { "####-##-##", Mode::Date, "2026-1-2", QValidator::Intermediate, "2026-1-2" },
        { "####-##-##", Mode::Date, "2026-0-32", QValidator::Invalid, "" },
        { "###.##", Mode::Any, "12.50", QValidator::Acceptable, "12.50" },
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
        { "####-##-##", "20240230", "2024-02-30" }, // no 30 February: judged when the box is left
        { "####-##-##", "20241345", "2024-1" }, // no thirteenth month, nor a day 45 of it
        { "####-##-##", "20240229", "2024-02-29" },
        { "####-##-##", "20230229", "2023-02-29" },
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

// A digit box takes the digits a number column stores, however they arrive: full-width digits (an input
// method in full-width mode) are taken as the digits they stand for, Arabic-Indic digits are refused,
// whether typed, committed by an input method or pasted.
TEST(LibText, DigitBoxesTakeFullWidthDigitsAsAsciiAndRefuseOtherScripts)
{
    const struct
    {
        const char* mask;
        LibText::TextMode mode;
        const char* arriving;
        const char* shown;
    } cases[] = {
        { "", LibText::TextMode::Digits, "１２", "12" },
        { "", LibText::TextMode::Digits, "٣٤", "" },
        { "", LibText::TextMode::Digits, "۵", "" },
        { "", LibText::TextMode::Digits, "12", "12" },
        { "", LibText::TextMode::Date, "２０２４０１", "202401" },
        { "####-##-##", LibText::TextMode::Any, "２０２４", "2024" },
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
        { 10, 2, "12.", QValidator::Intermediate }, // a point with no places: on its way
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

namespace {

// A window with the box under test and a second box to leave it for.
struct BoxWindow
{
    BoxWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        box = new LibText;
        other = new LibText;
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }
    QWidget window;
    LibText* box;
    LibText* other;
};

} // namespace

// A date in the box is corrected in place: any part selected and typed over, or rubbed out with
// Backspace and typed again, passes through states that are no date and ends as the date typed.
TEST(LibText, EachPartOfADateIsTypedOverInPlace)
{
    const struct
    {
        const char* what;
        int from; // the caret, or the start of the selection
        int length; // what Shift+Right selects from there
        QList<int> keys; // Backspace, or a digit key
        const char* shown;
    } cases[] = {
        { "the month typed over", 5, 2, { Qt::Key_1, Qt::Key_2 }, "2026-12-24" },
        { "the month, first key", 5, 2, { Qt::Key_0 }, "2026-0-24" },
        { "the year typed over", 0, 4, { Qt::Key_2, Qt::Key_0, Qt::Key_2, Qt::Key_5 }, "2025-01-24" },
        { "the day typed over", 8, 2, { Qt::Key_0, Qt::Key_5 }, "2026-01-05" },
        { "Backspace after the month", 7, 0, { Qt::Key_Backspace }, "2026-0-24" },
        { "Backspace, then a digit", 7, 0, { Qt::Key_Backspace, Qt::Key_3 }, "2026-03-24" },
        { "the month rubbed out and typed", 7, 0, { Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1, Qt::Key_1 },
            "2026-11-24" },
        { "the year rubbed out and typed", 4, 0,
            { Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_1, Qt::Key_9,
                Qt::Key_9, Qt::Key_9 },
            "1999-01-24" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoxWindow w;
        w.box->setTextMask(QStringLiteral("####-##-##"));
        w.box->setText(QStringLiteral("2026-01-24"));
        QTest::keyClick(w.box, Qt::Key_Home);
        for (int i = 0; i < c.from; ++i)
            QTest::keyClick(w.box, Qt::Key_Right);
        for (int i = 0; i < c.length; ++i)
            QTest::keyClick(w.box, Qt::Key_Right, Qt::ShiftModifier);
        for (int key : c.keys)
            QTest::keyClick(w.box, Qt::Key(key));
        EXPECT_EQ(w.box->text(), QString::fromLatin1(c.shown));
    }

    // Typed over to a day the calendar lacks: the box keeps it, says so when it is left, and holds no
    // date until the day is corrected.
    BoxWindow w;
    w.box->setTextMask(QStringLiteral("####-##-##"));
    w.box->setText(QStringLiteral("2026-01-31"));
    EXPECT_TRUE(w.box->holdsDateOrNothing());
    w.box->setSelection(5, 2);
    QTest::keyClicks(w.box, QStringLiteral("02"));
    EXPECT_EQ(w.box->text(), QStringLiteral("2026-02-31"));
    EXPECT_TRUE(BoxWord(w.box).isEmpty()) << "nothing is said while the box is being typed in";
    QTest::keyClick(w.box, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_FALSE(w.box->holdsDateOrNothing());
    EXPECT_TRUE(BoxWord(w.box).contains(QStringLiteral("“2026-02-31”不是有效日期"))) << BoxWord(w.box).toStdString();

    // A stored value left alone is not judged on the way through.
    BoxWindow untouched;
    untouched.box->setTextMask(QStringLiteral("####-##-##"));
    untouched.box->setText(QStringLiteral("20240105"));
    QTest::keyClick(untouched.box, Qt::Key_Tab);
    EXPECT_TRUE(BoxWord(untouched.box).isEmpty());
}

// Backspace and Delete on a separator of a mask (the "-" of a date, the "." of a number box) step over
// it, as a masked box does, and the next key takes the digit beyond: the digits either side never run
// together into another value, and the caret never sticks at a separator the mask puts back.
TEST(LibText, BackspaceAndDeleteStepOverTheSeparators)
{
    const struct
    {
        const char* mask;
        const char* text;
        int caret;
        QList<int> keys;
        const char* shown;
        int caretAfter;
    } cases[] = {
        { "###.##", "12.50", 3, { Qt::Key_Backspace }, "12.50", 2 },
        { "###.##", "12.50", 3, { Qt::Key_Backspace, Qt::Key_Backspace }, "1.50", 1 },
        { "###.##", "12.50", 2, { Qt::Key_Delete }, "12.50", 3 },
        { "###.##", "12.50", 2, { Qt::Key_Delete, Qt::Key_Delete }, "12.0", 3 },
        { "####-##-##", "2026-01-24", 5, { Qt::Key_Backspace, Qt::Key_Backspace }, "202-01-24", 3 },
        { "####-##-##", "2026-01-24", 4, { Qt::Key_Delete, Qt::Key_Delete }, "2026-1-24", 5 },
        { "####-##-##", "2026-01-24", 7, { Qt::Key_Delete, Qt::Key_Delete, Qt::Key_0 }, "2026-01-04", 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.text + " at " + std::to_string(c.caret));
        BoxWindow w;
        w.box->setTextMask(QString::fromLatin1(c.mask));
        w.box->setText(QString::fromLatin1(c.text));
        SelectInBox(w.box, c.caret, 0);
        for (int key : c.keys)
            QTest::keyClick(w.box, Qt::Key(key));
        EXPECT_EQ(w.box->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(w.box->cursorPosition(), c.caretAfter);
    }

    // A number box whose whole part is full: the point is stepped over, where taking it out would give
    // a number the box cannot hold.
    BoxWindow w;
    w.box->setValidator(new PlainNumberValidator(3, 2, w.box));
    w.box->setText(QStringLiteral("125.50"));
    SelectInBox(w.box, 4, 0);
    QTest::keyClick(w.box, Qt::Key_Backspace);
    EXPECT_EQ(w.box->text(), QStringLiteral("125.50"));
    EXPECT_EQ(w.box->cursorPosition(), 3);
    QTest::keyClick(w.box, Qt::Key_Backspace);
    EXPECT_EQ(w.box->text(), QStringLiteral("12.50"));
    // A point the number can do without is taken out as typed.
    w.box->setText(QStringLiteral("1.5"));
    SelectInBox(w.box, 2, 0);
    QTest::keyClick(w.box, Qt::Key_Backspace);
    EXPECT_EQ(w.box->text(), QStringLiteral("15"));
}

// A number or a date pasted or dropped with blanks around it (copied from a table, a mail) is taken
// without them, before the box's rule and its length limit judge it; text the rule still refuses leaves
// the box as it was and gets a word under the box. A box without a rule takes the text as it is.
TEST(LibText, PastedTextLosesTheBlanksAroundItBeforeTheRuleJudgesIt)
{
    enum class Rule
    {
        Mask,
        PlainNumber,
        None
    };
    const struct
    {
        Rule rule;
        const char* mask;
        int maxLength;
        const char* pasted;
        const char* shown;
    } cases[] = {
        { Rule::Mask, "#####", 32767, " 12 ", "12" },
        { Rule::Mask, "###.##", 32767, " 12.50 ", "12.50" },
        { Rule::Mask, "###.##", 6, " 123.45 ", "123.45" }, // not cut to " 123.4" by the limit
        { Rule::Mask, "####-##-##", 10, "\t2026-01-24\r\n", "2026-01-24" },
        { Rule::Mask, "##", 32767, "\u30007\u3000", "7" }, // full-width spaces
        { Rule::PlainNumber, "", 13, "  9999999999.99  ", "9999999999.99" },
        { Rule::PlainNumber, "", 32767, " 12 ", "12" },
        { Rule::Mask, "#####", 32767, " 12a ", "" },
        { Rule::PlainNumber, "", 32767, " 1 2 ", "" },
        { Rule::None, "", 32767, " 名称 ", " 名称 " },
    };
    for (const auto& c : cases) {
        for (const char* way : { "Ctrl+V", "the context menu", "a drop" }) {
            SCOPED_TRACE(std::string(c.pasted) + " by " + way);
            BoxWindow w;
            LibText& box = *w.box;
            if (c.rule == Rule::Mask)
                box.setTextMask(QString::fromLatin1(c.mask));
            if (c.rule == Rule::PlainNumber)
                box.setValidator(new PlainNumberValidator(10, 2, &box));
            box.setMaxLength(c.maxLength);
            const QString text = QString::fromUtf8(c.pasted);
            if (QByteArray(way) == "Ctrl+V") {
                PasteText(&box, text);
            } else if (QByteArray(way) == "the context menu") {
                ASSERT_TRUE(PasteFromContextMenu(&box, text));
            } else {
                QMimeData data;
                data.setText(text);
                // The drop as the box gets it at the end of a drag (no drag runs offscreen).
                QDropEvent drop(QPointF(box.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                static_cast<QObject&>(box).event(&drop);
            }
            EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
            const bool refused = c.rule != Rule::None && QString::fromUtf8(c.shown).isEmpty();
            EXPECT_EQ(BoxWord(&box).isEmpty(), !refused) << BoxWord(&box).toStdString();
            if (!refused) {
                EXPECT_TRUE(box.isModified()) << "a paste is an edit of the operator's";
            }
        }
    }
}
