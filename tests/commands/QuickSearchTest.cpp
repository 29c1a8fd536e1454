// The quick-search boxes of the Standard toolbar on the real main window: the keys typed into them,
// the Search button they switch, and the publisher window's mark of a changed search.
#include "MainWindowFixture.h"

#include "commands/QuickSearchBoxes.h"
#include "platform/widgets/CommandBar.h"
#include "shell/WindowRegistry.h"
#include "support/GridActions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// The publisher window as the boxes see it: it records its commands and loads as the real one does
// (field "出版社代码", no change, Search off).
class RecordingPressWindow : public RecordingModuleWindow, public PublisherQuickSearch
{
public:
    RecordingPressWindow()
        : RecordingModuleWindow(CloseHandler::Consents, 0)
    {
    }

protected:
    void Form_Load() override
    {
        RecordingModuleWindow::Form_Load();
        MainForm()->cmbSearchPress->setCurrentIndex(0);
        blnChanged = false;
        SetButtonEnabled(QStringLiteral("Search"), false);
    }
};

class QuickSearchTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterModuleWindow(QStringLiteral("Press"), [this] { return press = new RecordingPressWindow; });
        registerModule(QStringLiteral("Word"), ModuleWindow::CloseHandler::Consents);
        openMainWindow();
    }

    bool searchEnabled() const { return window->tbToolbar->item(QStringLiteral("Search"))->isEnabled(); }

    RecordingPressWindow* press = nullptr;
};

} // namespace

TEST_F(QuickSearchTest, EveryEditSwitchesSearchOnExactlyForMoreThanBlanks)
{
    for (const char* moduleKey : { "Press", "Word" }) {
        SCOPED_TRACE(moduleKey);
        ASSERT_TRUE(window->OpenModule(QString::fromLatin1(moduleKey)));
        QLineEdit* box
            = QLatin1String(moduleKey) == QLatin1String("Press") ? window->txtInputPress : window->txtInputWord;
        ModuleWindow::SetButtonEnabled(QStringLiteral("Search"), false);
        QTest::keyClicks(box, QStringLiteral("   "));
        EXPECT_FALSE(searchEnabled());
        QTest::keyClick(box, Qt::Key_A);
        EXPECT_TRUE(searchEnabled());
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_FALSE(searchEnabled());
        EXPECT_EQ(box->text(), QStringLiteral("   "));
        // Text put in without a key (an input method's commit) counts at once.
        CommitFromInputMethod(box, QStringLiteral("中华书局"));
        EXPECT_TRUE(searchEnabled());
        EXPECT_EQ(box->text(), QStringLiteral("   中华书局"));
    }
}

TEST_F(QuickSearchTest, EnterRunsTheSearchOfTheBoxsWindowEvenWithAnEmptyBox)
{
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Press")));
    QSignalSpy reachedBox(window->txtInputPress, &QLineEdit::returnPressed);
    QTest::keyClick(window->txtInputPress, Qt::Key_Return);
    EXPECT_EQ(press->calls, QStringList { "Search/0" });
    EXPECT_EQ(reachedBox.count(), 1) << "the key is not taken from the box";
    EXPECT_FALSE(searchEnabled());

    ASSERT_TRUE(window->OpenModule(QStringLiteral("Word")));
    RecordingModuleWindow* word = module(QStringLiteral("Word"));
    QTest::keyClicks(window->txtInputWord, QStringLiteral("zhong"));
    QTest::keyClick(window->txtInputWord, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(word->calls, QStringList { "Search/0" });
    EXPECT_EQ(press->calls, QStringList { "Search/0" });
    EXPECT_TRUE(searchEnabled());
    // The toolbar's button reaches the same search.
    window->tbToolbar->item(QStringLiteral("Search"))->click();
    EXPECT_EQ(word->calls, (QStringList { "Search/0", "Search/0" }));
}

TEST_F(QuickSearchTest, AnyChangeOfThePublisherTextOrFieldStartsTheNextSearchAtTheTop)
{
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Press")));
    EXPECT_FALSE(press->blnChanged);

    window->cmbSearchPress->setCurrentIndex(1);
    EXPECT_TRUE(press->blnChanged) << "another field, the same text";
    press->blnChanged = false;
    QTest::keyClick(window->txtInputPress, Qt::Key_7);
    EXPECT_TRUE(press->blnChanged);
    press->blnChanged = false;
    window->txtInputPress->insert(QStringLiteral("ZH")); // pasted with the mouse
    EXPECT_TRUE(press->blnChanged);
    press->blnChanged = false;
    QTest::keyClick(window->txtInputPress, Qt::Key_Left); // a key that changes nothing
    EXPECT_FALSE(press->blnChanged);

    // The word box has no change handler.
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Word")));
    press->blnChanged = false;
    QTest::keyClicks(window->txtInputWord, QStringLiteral("ab"));
    EXPECT_FALSE(press->blnChanged);

    // Opening the publishers again empties the box after the window has loaded: a change.
    ASSERT_TRUE(window->OpenModule(QStringLiteral("Press")));
    EXPECT_TRUE(window->txtInputPress->text().isEmpty());
    EXPECT_EQ(window->cmbSearchPress->currentIndex(), 0);
    EXPECT_TRUE(press->blnChanged);
    EXPECT_FALSE(searchEnabled());
}
