/*
 * Feeds made-up extension points to the main window and checks what becomes of them in its menu.
 * Each test fills addins->extensions first and opens the window afterwards, then compares the keys
 * of a bar with the built-in table plus the entries expected at their places. Small helpers build
 * the extension data and read the bars back as key lists, so one comparison covers presence, order
 * and the absence of extra entries. The last test also chooses merged entries by mouse and
 * keyboard and reads the addin calls that result.
 */
#include "MainWindowFixture.h"

#include "commands/MainMenu.h"

#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "support/MainWindowHands.h"

namespace {

using AddinMenuMergeTest = MainWindowTest;

// Attributes stay an ordered list of pairs with their names as given, so a test can pass "ID" or
// "INSERTAFTER" to try another letter case.
ExtensionItemData item(const QString& key, const QList<std::pair<QString, QString>>& attributes)
{
    return { key, attributes };
}

// An empty label or extra name leaves the attribute out altogether, while the id is written even
// when it is empty.
ExtensionItemData menuItem(const QString& id, const QString& label = QString(), const QString& extra = QString(),
    const QString& extraValue = QString())
{
    QList<std::pair<QString, QString>> attributes { { QStringLiteral("id"), id } };
    if (!label.isEmpty())
        attributes.append({ QStringLiteral("label"), label });
    if (!extra.isEmpty())
        attributes.append({ extra, extraValue });
    return item(QStringLiteral("MenuItem"), attributes);
}

// The point is the menu root with the bar appended: "mnuTool" gives %frmMain%\%MainMenu%\mnuTool,
// and an empty bar gives the root without a trailing backslash.
ExtensionPointData under(const QString& bar, const QList<ExtensionItemData>& items)
{
    return { QStringLiteral("%frmMain%\\%MainMenu%") + (bar.isEmpty() ? QString() : u'\\' + bar), items };
}

// Null is allowed and gives an empty list, the same result as a bar without entries.
QStringList keysOf(const CommandBand* bar)
{
    QStringList keys;
    if (bar)
        for (const CommandItem* entry : bar->items())
            keys << entry->key();
    return keys;
}

// Entries that are not placed are skipped, since they exist as items but stand in no bar.
QStringList builtIn(const QString& barKey)
{
    QStringList keys;
    for (const MenuEntry& entry : MenuBarEntries(barKey))
        if (entry.placed)
            keys << entry.key;
    return keys;
}

TEST_F(AddinMenuMergeTest, WithoutAddinsTheMenuIsTheBuiltInOne)
{
    // Neither point names a bar of the menu: one is the bare root, the other belongs to the
    // toolbar.
    addins->extensions = { under(QString(), { menuItem(QStringLiteral("addinTop"), QStringLiteral("顶层")) }),
        { QStringLiteral("%frmMain%\\%Toolbar%\\Standard"), { menuItem(QStringLiteral("addinTool")) } } };
    frmMain& main = openMainWindow();
    for (const QString& bar : { QStringLiteral("MenuMain"), QStringLiteral("mnuTool"), QStringLiteral("mnuHelp") })
        EXPECT_EQ(keysOf(main.cmdBar->bar(bar)), builtIn(bar)) << bar.toStdString();
    // Looks through the whole command bar by key, so this also rules out an entry that was created
    // but placed nowhere.
    EXPECT_FALSE(main.cmdBar->item(QStringLiteral("addinTop")));
    EXPECT_FALSE(main.cmdBar->item(QStringLiteral("addinTool")));
}

TEST_F(AddinMenuMergeTest, EntriesArePlacedInTheirBarsAsTheirAttributesSay)
{
    const auto q = [](const char* text) { return QString::fromUtf8(text); };
    // The order of the points matters: "nested" follows the entry that creates its bar, while
    // "later" comes before it. Within mnuTool the list mixes known and unknown anchors, other
    // letter cases, a foreign item type, ids already in use and an empty id.
    addins->extensions = {
        under(q("MenuMain"), { menuItem(q("addinMain"), q("插件(&P)")) }),
        under(q("mnuTool"),
            {
                menuItem(q("afterFind"), q("查找之后"), q("insertafter"), q("mnuFindText")),
                menuItem(q("afterFind2"), q("也在查找之后"), q("INSERTAFTER"), q("mnuFindText")),
                menuItem(q("beforeNews"), q("消息之前"), q("insertbefore"), q("mnuToolNews")),
                menuItem(q("beforeNews2"), q("也在消息之前"), q("insertbefore"), q("mnuToolNews")),
                menuItem(q("nowhere"), q("找不到位置"), q("insertafter"), q("noSuchEntry")),
                item(q("menuitem"), { { q("ID"), q("smallType") } }),
                item(q("CommandItem"), { { q("id"), q("command") } }),
                menuItem(q("mnuExit"), q("退出")),
                menuItem(q("mnuToolUpgrade"), q("升级")),
                menuItem(q("afterFind"), q("again")),
                menuItem(QString(), q("no id")),
                menuItem(q("nested"), q("子菜单"), q("menu"), q("TRUE")),
                menuItem(q("MenuMain"), q("同名弹出"), q("menu"), q("true")),
            }),
        under(q("nested"), { menuItem(q("inside"), q("里面")) }),
        under(q("later"), { menuItem(q("lost"), q("丢失")) }),
        under(QString(), { menuItem(q("atTheRoot")) }),
        under(q("mnuHelp"), { menuItem(q("later"), QString(), q("menu"), q("true")) }),
    };
    frmMain& main = openMainWindow();
    CommandBar& menu = *main.cmdBar;

    QStringList mainBar = builtIn(q("MenuMain"));
    mainBar << q("addinMain");
    EXPECT_EQ(keysOf(menu.bar(q("MenuMain"))), mainBar);

    // Each index is looked up again after an insertion, because the earlier ones have shifted the
    // list.
    QStringList tools = builtIn(q("mnuTool"));
    tools.insert(tools.indexOf(q("mnuFindText")) + 1, q("afterFind2")); // the same "insertafter": reversed
    tools.insert(tools.indexOf(q("afterFind2")) + 1, q("afterFind"));
    // Entries with the same "insertbefore" keep their order: beforeNews goes directly before
    // mnuToolNews, then beforeNews2 slips in between the two.
    tools.insert(tools.indexOf(q("mnuToolNews")), q("beforeNews"));
    tools.insert(tools.indexOf(q("mnuToolNews")), q("beforeNews2"));
    // An unknown anchor or no anchor puts the entry at the end, in order of declaration. The type
    // and attribute names match in any letter case, so smallType is here; taken ids and the empty
    // id add nothing.
    tools << q("nowhere") << q("smallType") << q("nested") << q("MenuMain");
    EXPECT_EQ(keysOf(menu.bar(q("mnuTool"))), tools);

    // The first entry with an id wins; the second afterFind, captioned "again", leaves no trace.
    EXPECT_EQ(menu.item(q("afterFind"))->caption(), q("查找之后"));
    EXPECT_EQ(menu.item(q("smallType"))->caption(), QString());
    // A built-in entry keeps its own caption when an addin uses its key.
    EXPECT_EQ(menu.item(q("mnuExit"))->caption(), q("退出系统"));
    EXPECT_FALSE(menu.item(q("command")));
    EXPECT_FALSE(menu.item(q("atTheRoot")));

    // A popup entry opens the bar keyed by its id, which a later extension fills; a bar created
    // only after its extension leaves that extension out.
    EXPECT_TRUE(menu.item(q("nested"))->isPopup());
    EXPECT_EQ(menu.item(q("nested"))->popupBar(), menu.bar(q("nested")));
    EXPECT_EQ(keysOf(menu.bar(q("nested"))), QStringList { q("inside") });
    EXPECT_TRUE(menu.item(q("MenuMain"))->isPopup());
    // MenuMain is the key of the menu bar itself, so the entry counts as a popup but gets no bar
    // to open.
    EXPECT_EQ(menu.item(q("MenuMain"))->popupBar(), nullptr);
    EXPECT_EQ(keysOf(menu.bar(q("later"))), QStringList());
    EXPECT_FALSE(menu.item(q("lost")));
    EXPECT_FALSE(menu.item(q("afterFind"))->isPopup());
}

TEST_F(AddinMenuMergeTest, ChoosingAMergedEntryRunsTheAddinCommandsOfItsId)
{
    addins->extensions = { under(QStringLiteral("mnuTool"),
                               { menuItem(QStringLiteral("addinRun"), QStringLiteral("运行插件(&R)"),
                                   QStringLiteral("insertafter"), QStringLiteral("mnuFindText")) }),
        under(QStringLiteral("mnuHelp"),
            { menuItem(QStringLiteral("addinHelp"), QStringLiteral("插件帮助")),
                menuItem(QStringLiteral("addinPopup"), QStringLiteral("插件子菜单"), QStringLiteral("menu"),
                    QStringLiteral("true")) }),
        under(QStringLiteral("addinPopup"), { menuItem(QStringLiteral("addinDeep"), QStringLiteral("深处")) }) };
    frmMain& main = openMainWindow();
    // Drops what was recorded while the window opened, so the list below holds the three choices
    // alone.
    addins->calls.clear();
    // "工具(&T)" shares its access key with "系统维护工具(&T)", so the keyboard goes by the help menu.
    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("addinRun"), MenuHand::Mouse));
    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("addinHelp"), MenuHand::Keyboard));
    // This entry lies two levels down, in the popup that addinPopup adds to the help menu.
    ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("addinDeep"), MenuHand::Mouse));
    // Whatever bar an entry stands in, the call names the menu root and the id, not the bar.
    const QString run = QStringLiteral("RunExtensionShortcut %frmMain%\\%MainMenu% MenuItem ");
    EXPECT_EQ(addins->calls, (QStringList { run + QStringLiteral("addinRun"), run + QStringLiteral("addinHelp"),
                                 run + QStringLiteral("addinDeep") }));
}

} // namespace
