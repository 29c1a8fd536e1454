/*
 * Tests placing and closing windows, the shared wait box and wait cursor, and control values kept
 * between runs. Real widgets are shown, since visibility, frames and close events are what the
 * helpers act on. The settings tests write to the real settings store under the form and control
 * names, so a value saved through one SettingsWindow is read by the next, and the keys are blanked
 * before and after.
 */
#include "core/WindowHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window that may refuse to close.
class Closable : public QWidget
{
public:
    bool refuse = false;

protected:
    // An ignored close event keeps the window visible, which is how a form refuses to be unloaded.
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A window with a control of each kind, named as the settings store keys them.
struct SettingsWindow
{
    // The object names of the window and the control together form the key, so every instance
    // shares the same saved values. The number of entries varies to test a saved index against
    // shorter lists.
    explicit SettingsWindow(int entries)
    {
        window.setObjectName(QStringLiteral("frmClassEdit"));
        combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("cmbScheme"));
        for (int i = 0; i < entries; ++i)
            combo->addItem(QString::number(i));
        check = new QCheckBox(&window);
        check->setObjectName(QStringLiteral("chkKeep"));
        option = new QRadioButton(&window);
        option->setObjectName(QStringLiteral("optBook"));
        spin = new QSpinBox(&window);
        spin->setObjectName(QStringLiteral("spnCount"));
        spin->setRange(0, 10);
    }
    void load()
    {
        for (QWidget* w : { static_cast<QWidget*>(combo), static_cast<QWidget*>(check), static_cast<QWidget*>(option),
                 static_cast<QWidget*>(spin) })
            LoadControlSetting(w);
    }

    // Owns the controls as their Qt parent, so they are deleted with it and need no destructor
    // here.
    QWidget window;
    QComboBox* combo;
    QCheckBox* check;
    QRadioButton* option;
    QSpinBox* spin;
};

// Writes empty texts instead of removing the keys; loading treats an empty value like one never
// saved.
void clearSettings()
{
    for (const char* key : { "cmbScheme", "chkKeep", "optBook", "spnCount" })
        SaveSetting(ApplicationTitle(), QStringLiteral("frmClassEdit"), QString::fromLatin1(key), QString());
}

} // namespace

// Half the free height is reduced by 270 when it exceeds 270: a free height of 9000 gives 4500 -
// 270 = 4230, and 542 gives 1, while 540 stays at 270. Halving -3 truncates toward zero, hence -1
// for the window that is too wide.
TEST(WindowHelpers, CenterFormPosition)
{
    struct Case
    {
        int screenW, screenH, windowW, windowH;
        bool atTop;
        QPoint expected;
    } cases[] = {
        { 15000, 12000, 6000, 3000, false, { 4500, 4230 } },
        { 15000, 12000, 6000, 11460, false, { 4500, 270 } }, // free height 540: exactly centred
        { 15000, 12000, 6000, 11458, false, { 4500, 1 } }, // free height 542
        { 15000, 12000, 15003, 3000, false, { -1, 4230 } }, // wider than the screen
        { 15000, 12000, 6000, 3000, true, { 4500, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenterFormPosition(c.screenW, c.screenH, c.windowW, c.windowH, c.atTop), c.expected);
}

TEST(WindowHelpers, CenterFormMovesTheWindowOnItsScreen)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    CenterForm(&window, 0);
    const QRect screen = window.screen()->geometry();
    const QRect frame = window.frameGeometry();
    // Measured from the screen's own edge, since a screen need not begin at 0; the tolerance of 1
    // absorbs rounding.
    EXPECT_NEAR(frame.left() - screen.left(), (screen.width() - frame.width()) / 2, 1);
    CenterForm(&window, 1);
    EXPECT_EQ(window.frameGeometry().top(), screen.top());
}

// UnloadForm takes the pointer by reference and may null it only after a successful close, or the
// caller would lose a window that is still open.
TEST(WindowHelpers, UnloadFormClearsTheReferenceOnlyWhenTheWindowClosed)
{
    Closable window;
    window.show();
    Closable* ref = &window;
    window.refuse = true;
    UnloadForm(ref);
    EXPECT_EQ(ref, &window);
    EXPECT_TRUE(window.isVisible());
    window.refuse = false;
    UnloadForm(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_FALSE(window.isVisible());
    UnloadForm(ref); // nothing to close
}

TEST(WindowHelpers, UnloadWaitMsgClosesTheRegisteredBoxOnce)
{
    // A QPointer becomes null when its widget is deleted, so the end of the test can see the
    // deletion.
    QPointer<QWidget> box = new QWidget;
    box->show();
    SetWaitMsgWindow(box);
    UnloadWaitMsg();
    EXPECT_FALSE(box->isVisible());
    UnloadWaitMsg();
    // The deletion is deferred and no event loop runs here, so the pending event is delivered by
    // hand. Until then the box still exists, which makes the visibility check above valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(WindowHelpers, ControlSettingsComeBackInTheNextRun)
{
    clearSettings();
    {
        SettingsWindow never(3);
        never.load();
        EXPECT_EQ(never.combo->currentIndex(), 0) << "never saved: the first entry";
        EXPECT_EQ(never.check->checkState(), Qt::Unchecked);
    }
    {
        SettingsWindow saved(3);
        saved.combo->setCurrentIndex(2);
        saved.check->setChecked(true);
        saved.option->setChecked(true);
        saved.spin->setValue(7);
        // This also yields inner widgets such as the spin box's line edit, so saving has to cope
        // with controls that are not among the four.
        for (QWidget* w : saved.window.findChildren<QWidget*>())
            SaveControlSetting(w);
    }
    SettingsWindow next(3);
    next.load();
    EXPECT_EQ(next.combo->currentIndex(), 2);
    EXPECT_EQ(next.check->checkState(), Qt::Checked);
    EXPECT_TRUE(next.option->isChecked());
    EXPECT_EQ(next.spin->value(), 7);

    SettingsWindow shorter(2);
    // Selecting 1 first makes the check meaningful: the saved 2 does not fit two entries, and a
    // fallback to the first entry would show as 0.
    shorter.combo->setCurrentIndex(1);
    LoadControlSetting(shorter.combo);
    EXPECT_EQ(shorter.combo->currentIndex(), 1) << "an index beyond the list is ignored";

    SettingsWindow empty(0);
    LoadControlSetting(empty.combo);
    EXPECT_EQ(empty.combo->currentIndex(), -1);

    // No selection is a value of its own: -1 is stored and restored, whereas a blank setting
    // leaves the first entry selected.
    next.combo->setCurrentIndex(-1);
    SaveControlSetting(next.combo);
    SettingsWindow none(3);
    LoadControlSetting(none.combo);
    EXPECT_EQ(none.combo->currentIndex(), -1) << "saved without a selection";
    clearSettings();
}

TEST(WindowHelpers, TheWaitCursorIsOneStateForTheWholeProgram)
{
    // Qt stacks override cursors, so two pushes would need two restores. A single restore must
    // clear the cursor even after setting it twice.
    SetWaitCursor();
    SetWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    RestoreDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
