// The password tool: a plain text to its scrambled form and back, typed into the real boxes.
#include "core/SysEnvironment.h"
#include "maintenance/frmPwdMan.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(PasswordToolTest, ConvertsAsTheBoxesAreFilled)
{
    const QString secret = QStringLiteral("Lib 2024");
    const QString scrambled = ScramblePassword(secret);
    // Were the two texts equal, a tool that merely copied one box to the other would pass the
    // cases below.
    ASSERT_NE(scrambled, secret);
    struct Case
    {
        const char* what;
        QString plain;
        QString code;
        QString plainAfter;
        QString codeAfter;
    };
    // Blanks alone count as nothing to convert and stay as typed, yet blanks around a real text
    // belong to it: " ab " is scrambled with both. The code box is turned back only when the plain
    // box is empty.
    const QList<Case> cases = {
        { "both empty", "", "", "", "" },
        { "blanks only", "   ", "  ", "   ", "  " },
        { "a scrambled text alone", "", scrambled, secret, scrambled },
        { "both filled: the plain text wins", secret, QStringLiteral("old"), secret, scrambled },
        { "a plain text is scrambled with its blanks", QStringLiteral(" ab "), "", QStringLiteral(" ab "),
            ScramblePassword(QStringLiteral(" ab ")) },
    };
    for (const Case& c : cases) {
        // A new window for each case, as keyClicks adds to what a box already holds.
        frmPwdMan tool;
        tool.show();
        QTest::keyClicks(tool.txtSrc, c.plain);
        QTest::keyClicks(tool.txtObj, c.code);
        QTest::mouseClick(tool.cmdOK, Qt::LeftButton);
        EXPECT_EQ(tool.txtSrc->text(), c.plainAfter) << c.what;
        EXPECT_EQ(tool.txtObj->text(), c.codeAfter) << c.what;
    }
}

TEST(PasswordToolTest, EnterConvertsOnlyInThePlainTextBox)
{
    frmPwdMan tool;
    tool.show();
    QTest::keyClicks(tool.txtSrc, QStringLiteral("abc"));
    // Pressed while the code box is still empty, so any conversion would show there; after the
    // second Return it is filled and this check would prove nothing. The window staying visible
    // shows that Return did not trigger the exit either.
    QTest::keyClick(tool.txtObj, Qt::Key_Return);
    EXPECT_TRUE(tool.txtObj->text().isEmpty());
    EXPECT_TRUE(tool.isVisible());
    QTest::keyClick(tool.txtSrc, Qt::Key_Return);
    EXPECT_EQ(tool.txtObj->text(), ScramblePassword(QStringLiteral("abc")));
    EXPECT_EQ(tool.txtSrc->text(), QStringLiteral("abc"));
    QTest::mouseClick(tool.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(tool.isVisible());
}
