#include "commands/MainMenu.h"

#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "shell/MainWindowTables.h"

#include <QHash>
#include <QKeySequence>
#include <QSet>

namespace {

const QString kMenuBar = QStringLiteral("MenuMain");

MenuEntry cmd(const char* key, const char* caption)
{
    return { QString::fromLatin1(key), QString::fromUtf8(caption) };
}

MenuEntry separator(const char* key)
{
    return { QString::fromLatin1(key), QString(), CommandStyle::Separator };
}

MenuEntry check(const char* key, const char* caption)
{
    return { QString::fromLatin1(key), QString::fromUtf8(caption), CommandStyle::Check };
}

MenuEntry unplaced(MenuEntry entry)
{
    entry.placed = false;
    return entry;
}

// A group's menu: its modules as the module table lists them, a line before those that ask for one,
// then the commands that follow them.
QList<MenuEntry> groupMenu(const QString& groupKey, const QList<MenuEntry>& after)
{
    QList<MenuEntry> entries;
    int separators = 0;
    for (const ModuleOpener& module : ModulesOfGroup(groupKey)) {
        if (module.separatorBefore)
            entries.append({ GroupSeparatorKey(groupKey, ++separators), QString(), CommandStyle::Separator });
        entries.append({ ModuleMenuKey(module), module.caption });
    }
    for (MenuEntry entry : after) {
        if (entry.style == CommandStyle::Separator)
            entry.key = GroupSeparatorKey(groupKey, ++separators);
        entries.append(entry);
    }
    return entries;
}

// The popups of the modules with tabs: one command for each tab.
void addTabMenus(QHash<QString, QList<MenuEntry>>& bars)
{
    for (const ModuleOpener& module : ModuleOpeners()) {
        QList<MenuEntry>& tabs = bars[ModuleMenuKey(module)];
        for (int tab = 0; tab < module.tabCaptions.size(); ++tab)
            tabs.append({ ModuleTabMenuKey(module, tab), module.tabCaptions[tab] });
        if (tabs.isEmpty())
            bars.remove(ModuleMenuKey(module));
    }
}

// The menu 系统维护工具: a popup for each tool group, its tools in the tool table's order.
void addToolMenus(QHash<QString, QList<MenuEntry>>& bars)
{
    QList<MenuEntry>& groups = bars[QStringLiteral("mnuSysTools")];
    for (const ToolGroup& group : ToolGroups()) {
        groups.append({ group.menuKey, group.caption });
        QList<MenuEntry>& tools = bars[group.menuKey];
        for (const ToolLauncher& tool : ToolsOfGroup(group.group))
            tools.append({ ToolMenuKey(tool), ToolMenuCaption(tool) });
    }
}

// A separator in a group menu's commands after its modules; groupMenu() numbers it.
MenuEntry groupSeparator()
{
    return { QString(), QString(), CommandStyle::Separator };
}

QHash<QString, QList<MenuEntry>> makeMenuBars()
{
    QHash<QString, QList<MenuEntry>> bars = {
        { kMenuBar,
            { cmd("mnuSystem", "系统参数代码(&S)"), cmd("mnuCirculate", "流通参数代码(&C)"),
                cmd("mnuSysTools", "系统维护工具(&M)"), cmd("mnuTool", "工具(&T)"), cmd("mnuView", "窗口(&W)"),
                cmd("mnuHelp", "帮助(&H)"), cmd("mnuOstrel", "访问Varnel(&L)") } },
        { QStringLiteral("mnuTool"),
            { cmd("mnuFindText", "查找表格文本"), separator("mnuToolSeparator1"), cmd("mnuToolTheme", "界面主题(&T)"),
                cmd("mnuToolAddins", "插件管理(&E)"), separator("mnuToolSeparator2"),
                cmd("mnuToolNews", "消息管理中心(&N)"), unplaced(cmd("mnuToolFeedback", "信息反馈(&F)")),
                unplaced(separator("mnuToolSeparator3")), unplaced(cmd("mnuToolUpgrade", "在线智能升级(&U)")) } },
        { QStringLiteral("mnuView"),
            { check("mnuViewToolbar", "工具栏"), check("mnuViewStatusBar", "状态栏"),
                check("mnuViewExplorer", "导航栏") } },
        { GroupMenuKey(QStringLiteral("System")),
            groupMenu(QStringLiteral("System"),
                { groupSeparator(), cmd("mnuLogin", "重新登录"), cmd("mnuExit", "退出系统") }) },
        // An item the circulation menu keeps without showing it.
        { GroupMenuKey(QStringLiteral("Circle")),
            groupMenu(QStringLiteral("Circle"), { unplaced(cmd("mnuCirculateNewBook", "新书借阅期限动态调整")) }) },
        { QStringLiteral("mnuHelp"),
            { cmd("mnuHelpContents", "目录(&C)"), cmd("mnuLastUpdating", "最新更新"), separator("mnuHelpSeparator1"),
                cmd("mnuHelpAbout", "关于(&A)...") } },
        { QStringLiteral("mnuOstrel"), { cmd("mnuOstrelWeb", "Varnel主页"), cmd("mnuOstrelBBS", "Varnel论坛") } },
    };
    addTabMenus(bars);
    addToolMenus(bars);
    return bars;
}

const QHash<QString, QList<MenuEntry>>& menuBars()
{
    static const QHash<QString, QList<MenuEntry>> bars = makeMenuBars();
    return bars;
}

// Items whose tooltip text is empty besides the separators and the menu bar's own items.
bool hasNoToolTip(const QString& key)
{
    static const QSet<QString> keys
        = { QStringLiteral("mnuFindText"), QStringLiteral("mnuToolTheme"), QStringLiteral("mnuToolAddins"),
              QStringLiteral("mnuToolNews"), QStringLiteral("mnuToolFeedback"), QStringLiteral("mnuToolUpgrade"),
              QStringLiteral("mnuHelpContents"), QStringLiteral("mnuLastUpdating"), QStringLiteral("mnuHelpAbout") };
    return keys.contains(key);
}

void createItem(CommandBar& menu, const MenuEntry& entry, bool onMenuBar)
{
    const bool noToolTip = onMenuBar || entry.style == CommandStyle::Separator || hasNoToolTip(entry.key);
    const QKeySequence shortcut
        = entry.key == QLatin1String("mnuFindText") ? QKeySequence(Qt::CTRL | Qt::Key_F) : QKeySequence();
    CommandItem* item
        = menu.addItem(entry.key, entry.caption, entry.style, QIcon(), noToolTip ? QString() : entry.caption, shortcut);
    if (entry.style == CommandStyle::Check)
        item->setChecked(true);
}

// Each entry, then the entries of the popup it opens.
void createItems(CommandBar& menu, const QString& barKey)
{
    for (const MenuEntry& entry : menuBars().value(barKey)) {
        createItem(menu, entry, barKey == kMenuBar);
        if (menuBars().contains(entry.key))
            createItems(menu, entry.key);
    }
}

CommandBand* createBar(CommandBar& menu, const QString& barKey, const QString& caption)
{
    CommandBand* bar = menu.addBar(barKey, caption);
    for (const MenuEntry& entry : menuBars().value(barKey))
        if (entry.placed)
            bar->append(menu.item(entry.key));
    return bar;
}

// The popup bars inside a bar's popups first, then the popups themselves, each given to its item.
void createPopupBars(CommandBar& menu, const QString& barKey)
{
    for (const MenuEntry& entry : menuBars().value(barKey)) {
        if (!menuBars().contains(entry.key))
            continue;
        createPopupBars(menu, entry.key);
        CommandItem* item = menu.item(entry.key);
        CommandBand* popup = createBar(menu, entry.key, QString());
        item->setPopupBar(popup);
        // An entry inside a popup that opens further entries is a command of its own as well
        // (open the module, the tool panel); the menu bar's own entries only open their popups.
        if (barKey != kMenuBar)
            popup->setLeadCommand(item);
    }
}

} // namespace

QList<MenuEntry> MenuBarEntries(const QString& barKey)
{
    return menuBars().value(barKey);
}

void BuildMainMenu(CommandBar& menu)
{
    menu.setRedraw(false);
    createItems(menu, kMenuBar);
    CommandBand* menuBar = createBar(menu, kMenuBar, QStringLiteral("菜单栏"));
    createPopupBars(menu, kMenuBar);
    menu.setShownBar(menuBar);
    menu.setRedraw(true);
    menu.raise();
}
