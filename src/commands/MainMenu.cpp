#include "commands/MainMenu.h"

#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"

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

const QHash<QString, QList<MenuEntry>>& menuBars()
{
    static const QHash<QString, QList<MenuEntry>> bars = {
        { kMenuBar,
            { cmd("mnuSystem", "系统参数代码(&S)"), cmd("mnuCirculate", "流通参数代码(&C)"),
                cmd("mnuSysTools", "系统维护工具(&M)"), cmd("mnuTool", "工具(&T)"), cmd("mnuView", "窗口(&W)"),
                cmd("mnuHelp", "帮助(&H)"), cmd("mnuOstrel", "访问Varnel(&L)") } },
        { QStringLiteral("mnuSystem"),
            { cmd("mnuSystemBaseParam", "系统基本参数"), cmd("mnuSystemBaseCode", "系统基本代码管理"),
                separator("mnuBar11"), cmd("mnuSystemLocation", "馆藏地管理"), cmd("mnuSystemCampus", "校区管理"),
                cmd("mnuSystemLocationSort", "业务馆藏地调整"), separator("mnuBar12"),
                cmd("mnuSystemComputer", "计算机管理"), cmd("mnuSystemUser", "用户管理"), separator("mnuBar13"),
                cmd("mnuSystemMarcIndex", "MARC索引管理"), cmd("mnuSystemPress", "出版社管理"),
                cmd("mnuSystemWord", "拼音词表管理"), cmd("mnuSystemNewBook", "新书分类模板管理"),
                separator("mnuBar14"), cmd("mnuLogin", "重新登录"), cmd("mnuExit", "退出系统") } },
        { QStringLiteral("mnuSystemBaseCode"),
            { cmd("L11", "文献类型代码"), cmd("L12", "分类法代码"), cmd("L13", "载体代码"),
                cmd("L14", "国家及地区代码"), cmd("L15", "语种代码"), cmd("L16", "货币代码"),
                cmd("L17", "分类种次号分组") } },
        { QStringLiteral("mnuSystemLocationSort"),
            { cmd("V11", "采访"), cmd("V12", "编目"), cmd("V13", "典藏"), cmd("V14", "流通"), cmd("V15", "期刊"),
                cmd("V16", "OPAC") } },
        { QStringLiteral("mnuSystemMarcIndex"),
            { cmd("T11", "MARC索引"), cmd("T12", "MARC行列显示"), cmd("T13", "缩略索引"), cmd("T14", "MARC简表") } },
        { QStringLiteral("mnuCirculate"),
            { cmd("mnuCirculateCircBase", "流通基本代码管理"), separator("mnuBar21"),
                cmd("mnuCirculateReaderType", "读者类型管理"), cmd("mnuCirculateRuleEdit", "借阅规则管理"),
                cmd("mnuCirculateRule", "规则组合管理"), cmd("mnuCirculateGroupRule", "虚拟分馆规则管理"),
                unplaced(cmd("mnuCirculateNewBook", "新书借阅期限动态调整")),
                cmd("mnuCirculateOpenClose", "开放时间及闭馆日"), separator("mnuBar22"),
                cmd("mnuCirculateCurrent", "通用借书证参数") } },
        { QStringLiteral("mnuCirculateCircBase"),
            { cmd("L21", "借阅等级代码"), cmd("L22", "违章类型代码"), cmd("L23", "流通类型代码"),
                cmd("L24", "流通类型区间分布"), cmd("L25", "系别代码"), cmd("L26", "限制类型代码") } },
        { QStringLiteral("mnuCirculateOpenClose"), { cmd("V21", "开放时间"), cmd("V22", "闭馆日") } },
        { QStringLiteral("mnuSysTools"),
            { cmd("mnuToolMarc", "MARC工具"), cmd("mnuToolVindicate", "系统工具"), cmd("mnuToolOther", "维护工具") } },
        { QStringLiteral("mnuToolMarc"),
            { cmd("L31", "MARC索引重组"), cmd("L32", "MARC字段转换"), cmd("L33", "MARC字段增删"),
                cmd("L34", "MARC子字段导出"), cmd("L35", "MARC导出程序"), cmd("L36", "MARC文件字段导出"),
                cmd("L37", "MARC导入程序"), cmd("L38", "三种MARC标准导入程序") } },
        { QStringLiteral("mnuToolVindicate"),
            { cmd("V31", "分类种次号管理"), cmd("V32", "流通数据初始化"), cmd("V33", "流通类型重整"),
                cmd("V34", "种次号最大号自动生成") } },
        { QStringLiteral("mnuToolOther"),
            { cmd("T31", "密码管理"), cmd("T32", "用户状态"), cmd("T33", "物理表优化"), cmd("T34", "系统维护小工具"),
                cmd("T35", "监测基本代码完整性"), cmd("T36", "数据库解锁工具") } },
        { QStringLiteral("mnuTool"),
            { cmd("mnuFindText", "查找表格文本"), separator("mnuToolSeparator1"), cmd("mnuToolTheme", "界面主题(&T)"),
                cmd("mnuToolAddins", "插件管理(&E)"), separator("mnuToolSeparator2"),
                cmd("mnuToolNews", "消息管理中心(&N)"), unplaced(cmd("mnuToolFeedback", "信息反馈(&F)")),
                unplaced(separator("mnuToolSeparator3")), unplaced(cmd("mnuToolUpgrade", "在线智能升级(&U)")) } },
        { QStringLiteral("mnuView"),
            { check("mnuViewToolbar", "工具栏"), check("mnuViewStatusBar", "状态栏"),
                check("mnuViewExplorer", "导航栏") } },
        { QStringLiteral("mnuHelp"),
            { cmd("mnuHelpContents", "目录(&C)"), cmd("mnuLastUpdating", "最新更新"), separator("mnuHelpSeparator1"),
                cmd("mnuHelpAbout", "关于(&A)...") } },
        { QStringLiteral("mnuOstrel"), { cmd("mnuOstrelWeb", "Varnel主页"), cmd("mnuOstrelBBS", "Varnel论坛") } },
    };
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
