// Enter on a button with the focus presses that button in a dialog whose OK is its default: a picker's
// arrows and a button kept from the default answer the key themselves, never the OK, and the dialog stays.
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/TwoListPicker.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class ButtonKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&dialog);
        picker = new TwoListPicker;
        picker->setOrderButtonsShown(true);
        picker->addUsed(QStringLiteral("01"), QStringLiteral("总馆"));
        picker->addUsed(QStringLiteral("02"), QStringLiteral("文库"));
        picker->addUnused(QStringLiteral("03"), QStringLiteral("期刊"));
        helper = new QPushButton(QStringLiteral("全选"));
        PressOnEnterWithoutDefault(helper);
        more = new QToolButton;
        more->setText(QStringLiteral("…"));
        more->setFocusPolicy(Qt::StrongFocus);
        PressOnEnterWithoutDefault(more);
        ok = new QPushButton(QStringLiteral("确认"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        for (QWidget* w : std::initializer_list<QWidget*> { picker, helper, more, ok })
            layout->addWidget(w);
        // A window's own command on Return: the key on a focused button is the button's, not the command's.
        command = new QShortcut(QKeySequence(Qt::Key_Return), &dialog);
        QObject::connect(command, &QShortcut::activated, [this] { ++commands; });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // Enter (or the keypad's) on the focused button: it must be pressed once, and OK never.
    void pressEnterOn(QAbstractButton* button, Qt::KeyboardModifiers keypad = Qt::NoModifier)
    {
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QSignalSpy okPressed(ok, &QPushButton::clicked);
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad);
        EXPECT_EQ(pressed.count(), 1);
        EXPECT_EQ(okPressed.count(), 0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(commands, 0);
    }

    QDialog dialog;
    TwoListPicker* picker = nullptr;
    QPushButton* helper = nullptr;
    QToolButton* more = nullptr; // a "…" beside a box
    QPushButton* ok = nullptr;
    QShortcut* command = nullptr;
    int commands = 0;
};

TEST_F(ButtonKeysTest, EnterOnAFocusedArrowMovesTheEntryAndNeverPressesOk)
{
    const auto click = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    click(picker->lstNoUse, 0);
    pressEnterOn(picker->cmdUse);
    EXPECT_EQ(picker->usedCodes(), (QStringList { "01", "02", "03" }));

    click(picker->lstUse, 2);
    pressEnterOn(picker->cmdUp, Qt::KeypadModifier);
    EXPECT_EQ(picker->usedCodes(), (QStringList { "01", "03", "02" }));

    click(picker->lstUse, 0);
    pressEnterOn(picker->cmdNoUse);
    EXPECT_EQ(picker->unusedCodes(), QStringList { "01" });
}

TEST_F(ButtonKeysTest, EnterOnAButtonKeptFromTheDefaultPressesItAndOnOkPressesOk)
{
    pressEnterOn(helper);
    pressEnterOn(helper, Qt::KeypadModifier);
    pressEnterOn(more);

    // OK with the focus takes Enter as ever.
    delete command;
    QSignalSpy okPressed(ok, &QPushButton::clicked);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(okPressed.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
