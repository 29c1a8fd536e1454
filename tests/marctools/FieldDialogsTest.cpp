// The two field dialogs: what they hand back through their globals, however they are left.
#include "marctools/FieldInputDialogs.h"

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
    EXPECT_TRUE(dialog.cmdOK->isEnabled()) << "OK starts enabled";
    const std::pair<const char*, bool> cases[]
        = { { "2", false }, { "20", false }, { "200", true }, { "2001", true }, { "20012", true } };
    for (const auto& [typed, enabled] : cases) {
        dialog.txtField->clear();
        QTest::keyClicks(dialog.txtField, QString::fromLatin1(typed));
        EXPECT_EQ(dialog.cmdOK->isEnabled(), enabled) << typed;
    }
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
    const std::function<void(frmUnuseMarcField&)> leave[] = {
        [](frmUnuseMarcField& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); },
        [](frmUnuseMarcField& d) { d.close(); }, // the frame's close box
        [](frmUnuseMarcField& d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto& way : leave) {
        frmUnuseMarcField dialog;
        dialog.show();
        QTest::keyClicks(dialog.txtField, QStringLiteral("690"));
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
        QTest::keyClicks(dialog.txtField[0], QStringLiteral("2001"));
        QTest::keyClicks(dialog.txtField[1], QStringLiteral("1 "));
        QTest::keyClicks(dialog.txtField[2], QStringLiteral("$aNew title"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(gFieldAddInput, QStringLiteral("2001 $aNew title"));
    }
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

TEST(FieldTagDialog, AskingShowsItModallyAndReturnsTheTag)
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<frmUnuseMarcField*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->txtField, QStringLiteral("200"));
        QTest::keyClick(dialog->txtField, Qt::Key_Return); // OK is the default button
    });
    EXPECT_EQ(AskFieldTag(), QStringLiteral("200"));
}

} // namespace
