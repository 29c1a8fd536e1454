// The command bar as the main window builds and drives it: a menu bar with popups, a toolbar
// of buttons with a holder, clicks reported by key.
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/ProgramIcons.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Returns the keys in the order the bar holds its items, so one list comparison checks both which
// items are there and where they stand.
QStringList Keys(const CommandBand* bar)
{
    QStringList keys;
    for (const CommandItem* item : bar->items())
        keys << item->key();
    return keys;
}

// Gives the widget a fixed size and waits until its window is active. A failed ASSERT leaves only
// this helper: the failure is recorded, but the calling test runs on.
void Show(QWidget& widget)
{
    widget.resize(700, 60);
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

} // namespace

TEST(CommandBar, KeysAreUniqueAndLookupsOfAbsentKeysFail)
{
    CommandBar bar(CommandBar::Kind::ToolBar);
    CommandItem* item = bar.addItem(QStringLiteral("New"), QStringLiteral("新增"), CommandStyle::Button,
        ProgramIcon(QStringLiteral("New")), QStringLiteral("新增"));
    ASSERT_NE(item, nullptr);
    // A key already taken and an empty key are both refused with a null result, and the lookups
    // below show that the first item keeps its key and its caption.
    EXPECT_EQ(bar.addItem(QStringLiteral("New"), QStringLiteral("again")), nullptr);
    EXPECT_EQ(bar.addItem(QString(), QStringLiteral("no key")), nullptr);
    EXPECT_EQ(bar.item(QStringLiteral("New")), item);
    EXPECT_EQ(bar.item(QStringLiteral("new")), nullptr) << "keys compare with their letter case";
    EXPECT_EQ(item->caption(), QStringLiteral("新增"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("新增"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->icon().isNull());

    ASSERT_NE(bar.addBar(QStringLiteral("Standard"), QStringLiteral("工具栏")), nullptr);
    // Bars follow the same rule as items: the second "Standard" gets null, and the first one keeps
    // its caption rather than taking "x".
    EXPECT_EQ(bar.addBar(QStringLiteral("Standard"), QStringLiteral("x")), nullptr);
    EXPECT_EQ(bar.bar(QStringLiteral("Black")), nullptr);
    EXPECT_EQ(bar.bar(QStringLiteral("Standard"))->caption(), QStringLiteral("工具栏"));
}

TEST(CommandBar, ToolbarShowsItsBarInOrderAndReportsClicksOnShownEnabledButtons)
{
    CommandBar bar(CommandBar::Kind::ToolBar);
    CommandBand* standard = bar.addBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    for (const char* key : { "Split1", "New", "Delete", "SearchBlack", "Save", "Split2" }) {
        const QString k = QString::fromLatin1(key);
        // The style comes from the key: "Split1" and "Split2" become separators, "SearchBlack" the
        // holder, and the other three, such as "New", plain buttons.
        const CommandStyle style = k.startsWith(QLatin1String("Split")) ? CommandStyle::Separator
            : k == QLatin1String("SearchBlack")                         ? CommandStyle::Holder
                                                                        : CommandStyle::Button;
        CommandItem* item = bar.addItem(k, k, style, ProgramIcon(k));
        // Captions are switched on for buttons only. The check for text beside the icon on "New"
        // further down depends on this.
        item->setShowsCaption(style == CommandStyle::Button);
        standard->append(item);
    }
    auto* search = new QLineEdit;
    bar.item(QStringLiteral("SearchBlack"))->setHostedWidget(search);
    bar.item(QStringLiteral("SearchBlack"))->setWidth(210);
    bar.setShownBar(standard);
    Show(bar);

    auto* strip = qobject_cast<QToolBar*>(bar.strip());
    ASSERT_NE(strip, nullptr);
    QStringList shown;
    // Each action carries its item's key as object name, so separators and the holder are compared
    // in their places as well as the buttons.
    for (QAction* action : strip->actions())
        shown << action->objectName();
    EXPECT_EQ(shown, Keys(standard));
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(bar.widgetForItem(QStringLiteral("SearchBlack"))->width(), 210);
    auto* newButton = qobject_cast<QToolButton*>(bar.widgetForItem(QStringLiteral("New")));
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(newButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // Four clicks follow: the mouse on New, the mouse on Delete, then click() on Delete and on
    // Save. Only the first may be reported, as Delete is disabled and Save hidden by the time they
    // are clicked.
    QSignalSpy clicked(&bar, &CommandBar::itemClicked);
    QTest::mouseClick(newButton, Qt::LeftButton);
    bar.item(QStringLiteral("Delete"))->setEnabled(false);
    QTest::mouseClick(bar.widgetForItem(QStringLiteral("Delete")), Qt::LeftButton);
    bar.item(QStringLiteral("Delete"))->click();
    bar.item(QStringLiteral("Save"))->setVisible(false);
    // Lets pending events run before the visibility of the button is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.widgetForItem(QStringLiteral("Save"))->isVisible());
    bar.item(QStringLiteral("Save"))->click();
    // ASSERT rather than EXPECT, because first() on an empty spy would not be valid.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toString(), QStringLiteral("New"));
    EXPECT_FALSE(bar.item(QStringLiteral("Delete"))->isEnabled()) << "the state reads back";
}

TEST(CommandBar, ShowingAnotherBarSwapsTheStrip)
{
    CommandBar bar(CommandBar::Kind::ToolBar);
    CommandBand* standard = bar.addBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    CommandBand* black = bar.addBar(QStringLiteral("Black"), QStringLiteral("空工具栏"));
    standard->append(bar.addItem(QStringLiteral("New"), QStringLiteral("新增")));
    black->append(bar.addItem(QStringLiteral("Black"), QString()));
    bar.setShownBar(standard);
    EXPECT_NE(bar.widgetForItem(QStringLiteral("New")), nullptr);
    bar.setShownBar(black);
    EXPECT_EQ(bar.shownBar(), black);
    // The item is still in its own bar, but it has a widget only while that bar is the one shown.
    EXPECT_EQ(bar.widgetForItem(QStringLiteral("New")), nullptr);
    EXPECT_NE(bar.widgetForItem(QStringLiteral("Black")), nullptr);
    // Save goes to the bar that was swapped out, so the strip still holds the single entry of the
    // black bar.
    standard->append(bar.addItem(QStringLiteral("Save"), QStringLiteral("保存")));
    EXPECT_EQ(bar.strip()->actions().size(), 1) << "a bar not shown leaves the strip alone";
}

TEST(CommandBar, BarsPlaceItemsBeforeAfterOrAtTheEnd)
{
    CommandBar bar(CommandBar::Kind::MenuBar);
    CommandBand* tools = bar.addBar(QStringLiteral("mnuTool"), QString());
    CommandBand* help = bar.addBar(QStringLiteral("mnuHelp"), QString());
    auto add = [&](const char* key) { return bar.addItem(QString::fromLatin1(key), QString::fromLatin1(key)); };
    CommandItem* find = add("mnuFindText");
    CommandItem* news = add("mnuToolNews");
    CommandItem* about = add("mnuHelpAbout");
    help->append(about);
    tools->append(find);
    tools->append(news);
    // Starting from find, news: A1 gives find, A1, news, and A2 then goes directly after find,
    // giving find, A2, A1, news.
    tools->insertAfter(add("A1"), find);
    tools->insertAfter(add("A2"), find); // several after one entry: the last placed stands first
    tools->insertBefore(add("B1"), news);
    tools->insertBefore(add("B2"), about); // the reference is in another bar: the end
    EXPECT_EQ(Keys(tools), QStringList({ "mnuFindText", "A2", "A1", "B1", "mnuToolNews", "B2" }));
    // The item leaves its first place when it is appended again, so its key must occur once, at
    // the end, and not twice.
    tools->append(find); // placing an item again moves it
    EXPECT_EQ(Keys(tools).last(), QStringLiteral("mnuFindText"));
    EXPECT_EQ(Keys(tools).count(QStringLiteral("mnuFindText")), 1);
    // Read after all the insertions and the move, so the popup has to match the final order and
    // not just the first appends.
    QStringList inMenu;
    for (QAction* action : tools->menu()->actions())
        inMenu << action->objectName();
    EXPECT_EQ(inMenu, Keys(tools)) << "the popup follows the bar";
}

TEST(CommandBar, MenuEntriesPopupsCheckItemsAndShortcuts)
{
    CommandBar bar(CommandBar::Kind::MenuBar);
    CommandBand* main = bar.addBar(QStringLiteral("MenuMain"), QStringLiteral("菜单栏"));
    CommandBand* view = bar.addBar(QStringLiteral("mnuView"), QString());
    CommandBand* tool = bar.addBar(QStringLiteral("mnuTool"), QString());
    // Items and bars have separate sets of keys: "mnuTool" already names a bar, and the item of
    // the same key is still accepted.
    main->append(bar.addItem(QStringLiteral("mnuTool"), QStringLiteral("工具(&T)")));
    main->append(bar.addItem(QStringLiteral("mnuView"), QStringLiteral("窗口(&W)")));
    tool->append(bar.addItem(QStringLiteral("mnuFindText"), QStringLiteral("查找表格文本"), CommandStyle::Button,
        QIcon(), QStringLiteral("查找表格文本"), QKeySequence(Qt::CTRL | Qt::Key_F)));
    CommandItem* toolbarItem
        = bar.addItem(QStringLiteral("mnuViewToolbar"), QStringLiteral("工具栏"), CommandStyle::Check);
    // Starts checked, so the single click below has to clear the mark.
    toolbarItem->setChecked(true);
    view->append(toolbarItem);
    bar.addItem(QStringLiteral("mnuToolUpgrade"), QStringLiteral("在线智能升级(&U)")); // in no bar
    // Sharing a key does not join an item to a bar; the popup has to be set explicitly.
    bar.item(QStringLiteral("mnuTool"))->setPopupBar(tool);
    bar.item(QStringLiteral("mnuView"))->setPopupBar(view);
    bar.setShownBar(main);
    Show(bar);

    auto* menuBar = qobject_cast<QMenuBar*>(bar.strip());
    ASSERT_NE(menuBar, nullptr);
    ASSERT_EQ(menuBar->actions().size(), 2);
    EXPECT_EQ(menuBar->actions().first()->menu(), tool->menu());

    // Starts as the opposite of the expected value, so the check fails if the handler never runs
    // or if the mark changes only after the signal.
    bool checkedWhenReported = true;
    QSignalSpy clicked(&bar, &CommandBar::itemClicked);
    QObject::connect(&bar, &CommandBar::itemClicked, [&](const QString& key) {
        if (key == QLatin1String("mnuViewToolbar"))
            checkedWhenReported = bar.item(key)->isChecked();
    });
    QMenu* popup = view->menu();
    // popup() returns at once, where exec() would block the test. The wait that follows makes sure
    // the menu is on screen before the position of its entry is used.
    popup->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(toolbarItem->action()).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).toString(), QStringLiteral("mnuViewToolbar"));
    EXPECT_FALSE(checkedWhenReported) << "the mark changes before the click is reported";

    // The open popup may have taken the activation, and a window's shortcut needs its window
    // active, so the bar is activated again before Ctrl+F is sent.
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    // The key goes to the bar while the entry's own popup has not been opened, so the shortcut
    // must work from the closed menu.
    QTest::keyClick(&bar, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.last().at(0).toString(), QStringLiteral("mnuFindText"));

    EXPECT_NE(bar.item(QStringLiteral("mnuToolUpgrade")), nullptr) << "an item in no bar keeps its key";
    // No bar holds this item, so the lookup by key succeeds while there is no widget to return.
    EXPECT_EQ(bar.widgetForItem(QStringLiteral("mnuToolUpgrade")), nullptr);
}

TEST(ProgramIcons, ThemeIconsWithADrawnFallback)
{
    for (const char* key : { "New", "Copy", "Modify", "Delete", "Save", "Cancel", "Print", "Search", "Up", "Down",
             "Base", "Recycle", "Tool", "NoSuchKey" }) {
        const QIcon icon = ProgramIcon(QString::fromLatin1(key));
        EXPECT_FALSE(icon.isNull()) << key;
        // An icon that is not null can still yield an empty pixmap, so the picture itself is
        // checked too, at 24 by 24.
        EXPECT_FALSE(icon.pixmap(24, 24).isNull()) << key;
    }
    // This key has no theme name, yet the loop above got a picture for it, which must therefore
    // come from the fallback.
    EXPECT_TRUE(ProgramIconThemeName(QStringLiteral("NoSuchKey")).isEmpty());
    const QImage black = ProgramIcon(QStringLiteral("Black")).pixmap(24, 24).toImage();
    // An alpha of 0 at the middle pixel means nothing is painted there, although the icon can
    // still be asked for a picture.
    EXPECT_EQ(qAlpha(black.pixel(12, 12)), 0) << "the empty toolbar's picture is empty";
    const QImage drawn = DrawnProgramIcon(QStringLiteral("Save")).pixmap(24, 24).toImage();
    // Asks for the drawn picture directly, and needs only some paint near the top middle, whatever
    // its colour.
    EXPECT_GT(qAlpha(drawn.pixel(12, 4)), 0);
}
