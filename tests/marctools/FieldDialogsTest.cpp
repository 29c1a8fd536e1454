// The two field dialogs: what they hand back through their globals, however they are left.
#include "marctools/FieldInputDialogs.h"
#include "platform/widgets/BoxWord.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(FieldTagDialog, OkNeedsThreeCharacters)
{
    frmUnuseMarcField dialog;
    dialog.show();
    // The length rule acts only once the text changes, so an untouched, empty box still leaves OK
    // enabled.
    EXPECT_TRUE(dialog.cmdOK->isEnabled()) << "OK starts enabled";
    const std::pair<const char*, bool> cases[]
        = { { "2", false }, { "20", false }, { "200", true }, { "2001", true }, { "20012", true } };
    for (const auto& [typed, enabled] : cases) {
        // Each case starts from an empty box; otherwise the typed characters would add up and soon
        // pass three.
        dialog.txtField->clear();
        QTest::keyClicks(dialog.txtField, QString::fromLatin1(typed));
        EXPECT_EQ(dialog.cmdOK->isEnabled(), enabled) << typed;
    }
    // Rests on the last case, where the fifth character of 20012 was dropped.
    EXPECT_EQ(dialog.txtField->text(), QStringLiteral("2001")) << "at most four characters";
}

TEST(FieldTagDialog, OnlyOkHandsTheTagBack)
{
    {
        frmUnuseMarcField dialog;
        dialog.show();
        QTest::keyClicks(dialog.txtField, QStringLiteral("690"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(gFieldTagInput, QStringLiteral("690"));
        EXPECT_FALSE(dialog.isVisible());
    }
    // Every way out except OK must end alike, so the three are run through the same checks.
    const std::function<void(frmUnuseMarcField&)> leave[] = {
        [](frmUnuseMarcField& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); },
        [](frmUnuseMarcField& d) { d.close(); }, // the frame's close box
        [](frmUnuseMarcField& d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto& way : leave) {
        frmUnuseMarcField dialog;
        dialog.show();
        QTest::keyClicks(dialog.txtField, QStringLiteral("690"));
        // Set after typing and just before leaving: an empty result then shows that leaving
        // cleared the global, not that it was empty all along.
        gFieldTagInput = QStringLiteral("old");
        way(dialog);
        EXPECT_EQ(gFieldTagInput, QString());
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(FieldAddDialog, OkJoinsTheThreeBoxesAndCancelOrTheFrameGiveNothing)
{
    {
        frmRebuiltMarcAddField dialog;
        dialog.show();
        EXPECT_EQ(dialog.txtField[0]->maxLength(), 3);
        EXPECT_EQ(dialog.txtField[1]->maxLength(), 2);
        // The tag box keeps 200 and drops the fourth character. The 1 in the joined result
        // therefore comes from the indicator box: 200, then "1 ", then the content.
        QTest::keyClicks(dialog.txtField[0], QStringLiteral("2001"));
        QTest::keyClicks(dialog.txtField[1], QStringLiteral("1 "));
        QTest::keyClicks(dialog.txtField[2], QStringLiteral("$aNew title"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(gFieldAddInput, QStringLiteral("2001 $aNew title"));
    }
    // Cancel and the frame's close box must both replace the old value with an empty one.
    for (bool byFrame : { false, true }) {
        frmRebuiltMarcAddField dialog;
        dialog.show();
        QTest::keyClicks(dialog.txtField[0], QStringLiteral("200"));
        gFieldAddInput = QStringLiteral("old");
        if (byFrame)
            dialog.close();
        else
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        EXPECT_EQ(gFieldAddInput, QString());
    }
}

// The boxes joined into one field, each left empty in turn: empty or short indicators are blanks, a
// control field takes none; what cannot make a field keeps the dialog open with a word under the box.
TEST(FieldAddDialog, EachBoxLeftEmptyGivesAFieldOrARefusalUnderItsBox)
{
    // Indicators are filled up on the right, so "1" gives "9051 $aX", while 005 joins its content
    // directly to the tag. Where several boxes are wrong, only the first gets the word: "$aX" as a
    // tag with no content is refused at box 0, and "$a" as indicators with "TEST" at box 1,
    // although "TEST" alone is refused at box 2.
    struct Case
    {
        const char* tag;
        const char* ind;
        const char* content;
        const char* joined; // nullptr: refused
        // Counted from 0 for the tag, 1 for the indicators and 2 for the content; -1 matches no
        // box, so an accepted field expects no word anywhere.
        int box; // the box refused
    } cases[] = {
        { "905", "", "$aTEST", "905  $aTEST", -1 },
        { "905", "1", "$aX", "9051 $aX", -1 },
        { "a9Z", " 0", "$bY", "a9Z 0$bY", -1 },
        { "005", "", "20240101", "00520240101", -1 },
        { "", "12", "$aX", nullptr, 0 },
        { "$aX", "", "", nullptr, 0 },
        { "90", "", "$aX", nullptr, 0 },
        { "9 5", "", "$aX", nullptr, 0 },
        { "905", "$a", "TEST", nullptr, 1 },
        { "905", "1#", "$aX", nullptr, 1 },
        { "005", "1", "2024", nullptr, 1 },
        { "905", "12", "", nullptr, 2 },
        { "905", "", "TEST", nullptr, 2 },
        { "905", "", "$", nullptr, 2 },
        { "005", "", "", nullptr, 2 },
    };
    for (const Case& c : cases) {
        // Names the case in every failure below, since the checks themselves do not show what was
        // typed.
        SCOPED_TRACE(std::string(c.tag) + "|" + c.ind + "|" + c.content);
        frmRebuiltMarcAddField dialog;
        dialog.show();
        const char* typed[] = { c.tag, c.ind, c.content };
        for (int i = 0; i < 3; ++i)
            QTest::keyClicks(dialog.txtField[i], QString::fromLatin1(typed[i]));
        // Tells a refusal from a cancel: a refusal leaves this value alone, a cancel empties it.
        gFieldAddInput = QStringLiteral("old");
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        if (c.joined) {
            EXPECT_EQ(gFieldAddInput, QString::fromLatin1(c.joined));
            EXPECT_FALSE(dialog.isVisible());
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(gFieldAddInput, QStringLiteral("old")) << "nothing handed back";
        // Checks all three boxes, so a word under the wrong one fails as surely as a missing word.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(BoxWord(dialog.txtField[i]).isEmpty(), i != c.box) << i;
    }
}

// Length alone enables OK, so "20 " and "2-01" can be clicked; the characters are checked only
// then. A refused tag keeps the dialog open and the global as it was.
TEST(FieldTagDialog, ATagIsThreeDigitsOrLettersFirst)
{
    const std::pair<const char*, bool> cases[]
        = { { "690", true }, { "2001", true }, { "ABC", true }, { "$aX", false }, { "20 ", false }, { "2-01", false } };
    for (const auto& [typed, taken] : cases) {
        frmUnuseMarcField dialog;
        dialog.show();
        QTest::keyClicks(dialog.txtField, QString::fromLatin1(typed));
        gFieldTagInput = QStringLiteral("old");
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(gFieldTagInput, taken ? QString::fromLatin1(typed) : QStringLiteral("old")) << typed;
        EXPECT_EQ(dialog.isVisible(), !taken) << typed;
        EXPECT_EQ(BoxWord(dialog.txtField).isEmpty(), taken) << typed;
    }
}

TEST(FieldTagDialog, AskingShowsItModallyAndReturnsTheTag)
{
    // AskFieldTag() blocks until the dialog closes, so the typing is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        // The dialog is created inside AskFieldTag(), so it has to be found as the active modal
        // widget, which also proves that it is shown modally.
        auto* dialog = qobject_cast<frmUnuseMarcField*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->txtField, QStringLiteral("200"));
        QTest::keyClick(dialog->txtField, Qt::Key_Return); // OK is the default button
    });
    EXPECT_EQ(AskFieldTag(), QStringLiteral("200"));
}

} // namespace
