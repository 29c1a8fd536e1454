/*
 * Holds the main window's modules, tools and side-bar groups as constant lists, and derives from
 * them the node keys, menu keys, trees and look-ups. Keys are not stored with the tabs and tools
 * but computed from a row's place among its group's rows, so moving or inserting a row renames the
 * keys of those after it. Tree nodes carry MainCommand values that name a module or tool by its
 * key, which the Find functions turn back into a row.
 */
#include "shell/MainWindowTables.h"

#include "shell/WindowRegistry.h"

#include <algorithm>

namespace {

// The first row of a table that matches, nullptr when none does.
template <class Row, class Match> const Row* findIn(const QList<Row>& rows, Match matches)
{
    // The result points into rows, so the list must outlive it. The callers here pass the static
    // tables; a list returned by value, such as that of ToolsOfGroup, would leave the pointer
    // dangling.
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    return it == rows.end() ? nullptr : &*it;
}

const QString kRightCodes = QStringLiteral("6001");

// The letter of a group's tool nodes in the side bar's tool tree.
QChar toolNodeLetter(int group)
{
    // These letters only have to be unique within the tool tree. The module trees use L, V and T
    // for their tabs too, so a node key such as "L1" means something only together with its
    // side-bar group.
    switch (group) {
    case 1:
        return u'L';
    case 2:
        return u'V';
    default:
        return u'T';
    }
}

QStringList texts(std::initializer_list<const char*> names)
{
    // The names are read as UTF-8, so the Chinese captions passed in need a source file and narrow
    // literals in that encoding.
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

const QString kSystem = QStringLiteral("System");
const QString kCircle = QStringLiteral("Circle");

// The prefix of a group's node and menu keys, and its number in the menu's tab and separator keys.
QString groupKeyPrefix(const QString& groupKey)
{
    // Only the Circle group has a prefix that differs from its key; any other key is its own
    // prefix. Comparisons with groupKey therefore use "Circle", while node and menu keys begin
    // with "Circulate" after any "mnu".
    return groupKey == kCircle ? QStringLiteral("Circulate") : groupKey;
}

int groupNumber(const QString& groupKey)
{
    // Any key but Circle counts as 1, so a further module group would share the System group's
    // numbers, and with them its menu keys, until it gets its own here.
    return groupKey == kCircle ? 2 : 1;
}

// The letter of a module's tabs: L, V, T for the modules with tabs of its group in their order.
QChar tabLetter(const ModuleOpener& module)
{
    static const QString letters = QStringLiteral("LVT");
    // Counts the modules with tabs that stand before this one in its group. In the System group
    // BaseCode has none before it and gets L, LocationSort gets V and MarcIndex T; in the Circle
    // group CircBase gets L and OpenClose V. A module without tabs does not use up a letter.
    int before = 0;
    for (const ModuleOpener& other : ModuleOpeners()) {
        if (other.moduleKey == module.moduleKey)
            break;
        if (other.groupKey == module.groupKey && !other.tabCaptions.isEmpty())
            ++before;
    }
    // There are letters for three modules with tabs in a group, and the System group uses all
    // three. A fourth would get '?', and a fifth the same '?' and so the same tab keys, so letters
    // must grow first.
    return before < letters.size() ? letters[before] : QChar(u'?');
}

// A group's tree: each of its modules, with a node under it for each of its tabs.
QList<NavigationNode> moduleNodes(const QString& groupKey)
{
    QList<NavigationNode> nodes;
    for (const ModuleOpener& module : ModulesOfGroup(groupKey)) {
        const QString nodeKey = ModuleNodeKey(module);
        // The module's node is added before its tabs, which name it as their parent, so a tree
        // filled in list order finds each parent already there. The empty last field is a double
        // click that does nothing.
        nodes.append({ nodeKey, module.caption, QString(), MainCommand::module(module.moduleKey), {} });
        for (int i = 0; i < module.tabCaptions.size(); ++i)
            nodes.append({ ModuleTabNodeKey(module, i), module.tabCaptions[i], nodeKey,
                MainCommand::tab(module.moduleKey, i), {} });
    }
    return nodes;
}

// A click on a group node opens the tool panel; a double click on a tool node launches the tool.
QList<NavigationNode> toolNodes()
{
    QList<NavigationNode> nodes;
    for (const ToolGroup& group : ToolGroups()) {
        nodes.append({ group.nodeKey, group.caption, QString(), MainCommand::toolGroup(group.group), {} });
        const QList<ToolLauncher> tools = ToolsOfGroup(group.group);
        // The key counts from 1 by the tool's position in its group, as the menu and the tool
        // panel do. The command carries the tool key instead, so a tool launches correctly even
        // after its position has changed.
        for (int i = 0; i < tools.size(); ++i)
            nodes.append({ toolNodeLetter(group.group) + QString::number(i + 1), tools[i].label, group.nodeKey, {},
                MainCommand::tool(tools[i].toolKey) });
    }
    return nodes;
}

} // namespace

MainCommand MainCommand::module(const QString& moduleKey)
{
    // The number stays 0 because the defaulted comparison takes in every field; two commands for
    // the same module are then equal however they were reached.
    return { Kind::Module, moduleKey, 0 };
}

MainCommand MainCommand::tab(const QString& moduleKey, int tab)
{
    return { Kind::ModuleTab, moduleKey, tab };
}

MainCommand MainCommand::toolGroup(int group)
{
    // A group is named by its number alone, and the target stays empty.
    return { Kind::ToolGroup, QString(), group };
}

MainCommand MainCommand::tool(const QString& toolKey)
{
    return { Kind::Tool, toolKey, 0 };
}

const QList<ModuleOpener>& ModuleOpeners()
{
    const QStringList saveCancel = texts({ "Save", "Cancel" });
    const QStringList newDeleteSaveCancel = texts({ "New", "Delete", "Save", "Cancel" });
    const QStringList newModifyDelete = texts({ "New", "Modify", "Delete" });
    const QStringList newModifyDeletePrint = texts({ "New", "Modify", "Delete", "Print" });
    // The operators' module shows Delete too: its window enables and carries out Delete like Copy
    // and Modify.
    const QStringList newCopyModifyDeletePrint = texts({ "New", "Copy", "Modify", "Delete", "Print" });
    // Built on the first call and kept, so pointers to its rows stay valid while the program runs.
    // Short rows fill the fields by position up to tabCaptions; rows that set a later field name
    // their fields, and those left out keep the defaults of ModuleOpener. The place of a row with
    // tabs among its group's rows decides its tab letter.
    static const QList<ModuleOpener> openers = {
        { kSystem, QStringLiteral("BaseParam"), QStringLiteral("系统基本参数"), QStringLiteral("6002"), saveCancel,
            {} },
        { kSystem, QStringLiteral("BaseCode"), QStringLiteral("系统基本代码管理"), kRightCodes, newDeleteSaveCancel,
            texts({ "文献类型代码", "分类法代码", "载体代码", "国家及地区代码", "语种代码", "货币代码",
                "分类种次号分组" }) },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("Location"),
            .caption = QStringLiteral("馆藏地管理"),
            .right = kRightCodes,
            .buttons = texts({ "New", "Modify", "Delete", "Save", "Cancel", "Print" }),
            .separatorBefore = true },
        { kSystem, QStringLiteral("Campus"), QStringLiteral("校区管理"), kRightCodes, newModifyDelete, {} },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("LocationSort"),
            .caption = QStringLiteral("业务馆藏地调整"),
            .right = kRightCodes,
            .buttons = saveCancel,
            .tabCaptions = texts({ "采访", "编目", "典藏", "流通", "期刊", "OPAC" }),
            .tabsCallHandler = false },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("Computer"),
            .caption = QStringLiteral("计算机管理"),
            .right = QStringLiteral("6008"),
            .buttons = newModifyDeletePrint,
            .separatorBefore = true },
        { kSystem, QStringLiteral("User"), QStringLiteral("用户管理"), QStringLiteral("6007"), newCopyModifyDeletePrint,
            {} },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("MarcIndex"),
            .caption = QStringLiteral("MARC索引管理"),
            .right = QStringLiteral("6003"),
            .buttons = newDeleteSaveCancel,
            .tabCaptions = texts({ "MARC索引", "MARC行列显示", "缩略索引", "MARC简表" }),
            .separatorBefore = true },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("Press"),
            .caption = QStringLiteral("出版社管理"),
            .right = kRightCodes,
            .buttons = texts({ "New", "Modify", "Delete", "Search" }),
            .search = QuickSearch::Publisher },
        { .groupKey = kSystem,
            .moduleKey = QStringLiteral("Word"),
            .caption = QStringLiteral("拼音词表管理"),
            .right = kRightCodes,
            .buttons = texts({ "New", "Modify", "Delete", "Search" }),
            .search = QuickSearch::Word },
        { kSystem, QStringLiteral("NewBook"), QStringLiteral("新书分类模板管理"), kRightCodes, newModifyDelete, {} },
        { kCircle, QStringLiteral("CircBase"), QStringLiteral("流通基本代码管理"), kRightCodes, newDeleteSaveCancel,
            texts({ "借阅等级代码", "违章类型代码", "流通类型代码", "流通类型区间分布", "系别代码", "限制类型代码" }) },
        { .groupKey = kCircle,
            .moduleKey = QStringLiteral("ReaderType"),
            .caption = QStringLiteral("读者类型管理"),
            .right = kRightCodes,
            .buttons = newModifyDeletePrint,
            .separatorBefore = true },
        { kCircle, QStringLiteral("RuleEdit"), QStringLiteral("借阅规则管理"), kRightCodes, newCopyModifyDeletePrint,
            {} },
        { kCircle, QStringLiteral("Rule"), QStringLiteral("规则组合管理"), kRightCodes,
            texts({ "New", "Modify", "Delete", "Print", "Up", "Down" }), {} },
        { kCircle, QStringLiteral("GroupRule"), QStringLiteral("虚拟分馆规则管理"), kRightCodes, newModifyDeletePrint,
            {} },
        { kCircle, QStringLiteral("OpenClose"), QStringLiteral("开放时间及闭馆日"), kRightCodes,
            texts({ "New", "Modify", "Delete", "Save", "Cancel" }), texts({ "开放时间", "闭馆日" }) },
        { .groupKey = kCircle,
            .moduleKey = QStringLiteral("Current"),
            .caption = QStringLiteral("通用借书证参数"),
            .right = kRightCodes,
            .buttons = saveCancel,
            .separatorBefore = true },
    };
    return openers;
}

const ModuleOpener* FindModuleOpener(const QString& moduleKey)
{
    // The key must match exactly, letter case included.
    return findIn(ModuleOpeners(), [&](const ModuleOpener& o) { return o.moduleKey == moduleKey; });
}

QList<ModuleOpener> ModulesOfGroup(const QString& groupKey)
{
    QList<ModuleOpener> modules;
    // The rows are copied in table order, so changing the returned list leaves the table as it is.
    for (const ModuleOpener& module : ModuleOpeners())
        if (module.groupKey == groupKey)
            modules.append(module);
    return modules;
}

QString ModuleNodeKey(const ModuleOpener& module)
{
    return groupKeyPrefix(module.groupKey) + module.moduleKey;
}

QString ModuleMenuKey(const ModuleOpener& module)
{
    // Built from the node key, so a renamed module or group prefix changes the side bar and the
    // menu together.
    return QStringLiteral("mnu") + ModuleNodeKey(module);
}

QString GroupMenuKey(const QString& groupKey)
{
    return QStringLiteral("mnu") + groupKeyPrefix(groupKey);
}

QString ModuleTabNodeKey(const ModuleOpener& module, int tab)
{
    // The tab is not checked against the module's captions; the caller keeps it in range.
    return tabLetter(module) + QString::number(tab + 1);
}

QString ModuleTabMenuKey(const ModuleOpener& module, int tab)
{
    // The group's number keeps the two menus apart where the side-bar keys coincide. The second
    // tab of LocationSort and that of OpenClose are both "V2" in their trees, but "V12" and "V22"
    // in the menu.
    return tabLetter(module) + QString::number(groupNumber(module.groupKey)) + QString::number(tab + 1);
}

QString GroupSeparatorKey(const QString& groupKey, int count)
{
    // The chained calls fill %1 first and then %2, so the first separator of the Circle group is
    // "mnuBar21".
    return QStringLiteral("mnuBar%1%2").arg(groupNumber(groupKey)).arg(count);
}

QStringList ModuleWindowMismatches()
{
    QStringList mismatches;
    // Both directions are needed, as each finds what the other cannot. A key spelled differently
    // in the two places gives two lines, one for the row and one for the window.
    for (const ModuleOpener& module : ModuleOpeners())
        if (!IsModuleWindowRegistered(module.moduleKey))
            mismatches << QStringLiteral("模块 %1 没有登记窗口").arg(module.moduleKey);
    for (const QString& key : RegisteredModuleKeys())
        if (!FindModuleOpener(key))
            mismatches << QStringLiteral("窗口 %1 不在模块表中").arg(key);
    return mismatches;
}

const QList<ToolGroup>& ToolGroups()
{
    // The 3 in the item prefixes keeps the tools' menu keys apart from those of the module tabs,
    // which have 1 or 2 in that place: "L31" is a tool, "L13" a tab. The group numbers must agree
    // with toolNodeLetter and with the group field of the tools.
    static const QList<ToolGroup> groups = {
        { 1, QStringLiteral("MarcTools"), QStringLiteral("MARC工具"), QStringLiteral("mnuToolMarc"),
            QStringLiteral("L3") },
        { 2, QStringLiteral("VindicateTools"), QStringLiteral("系统工具"), QStringLiteral("mnuToolVindicate"),
            QStringLiteral("V3") },
        { 3, QStringLiteral("OtherTools"), QStringLiteral("维护工具"), QStringLiteral("mnuToolOther"),
            QStringLiteral("T3") },
    };
    return groups;
}

const ToolGroup* FindToolGroup(int group)
{
    return findIn(ToolGroups(), [&](const ToolGroup& g) { return g.group == group; });
}

const QList<ToolLauncher>& ToolLaunchers()
{
    // The order within a group numbers its tools in the side bar, the panel and the menu, so a
    // tool put in the middle shifts the keys of those after it. The last field is given only where
    // the menu's wording differs from the label.
    static const QList<ToolLauncher> tools = {
        { QStringLiteral("frmRebuiltMarcIDX"), QStringLiteral("6006"), 1, QStringLiteral("MARC索引重组") },
        { QStringLiteral("frmMarcFieldConversion"), QString(), 1, QStringLiteral("MARC字段转换") },
        { QStringLiteral("frmRebuiltMarc"), QString(), 1, QStringLiteral("MARC字段增删") },
        { QStringLiteral("frmMarcFieldOutput"), QString(), 1, QStringLiteral("MARC子字段导出") },
        { QStringLiteral("frmExport"), QStringLiteral("6004"), 1, QStringLiteral("MARC导出程序") },
        { QStringLiteral("frmMarcFileFieldOutput"), QString(), 1, QStringLiteral("MARC文件字段导出") },
        { QStringLiteral("frmImport"), QStringLiteral("6005"), 1, QStringLiteral("MARC导入程序") },
        { QStringLiteral("frmMarcData"), QStringLiteral("6009"), 1, QStringLiteral("三种MARC标准导入程序") },
        { QStringLiteral("frmClsMan"), QString(), 2, QStringLiteral("分类号种次号管理"),
            QStringLiteral("分类种次号管理") },
        { QStringLiteral("frmynumini"), QString(), 2, QStringLiteral("流通数据初始化") },
        { QStringLiteral("frmRebuiltCallNo"), QString(), 2, QStringLiteral("流通类型重整") },
        { QStringLiteral("frmCallNoMaxNo"), QString(), 2, QStringLiteral("种次号最大号自动生成") },
        { QStringLiteral("frmPwdMan"), QString(), 3, QStringLiteral("密码管理") },
        { QStringLiteral("frmUserStatus"), QString(), 3, QStringLiteral("用户状态") },
        { QStringLiteral("frmTableOptimize"), QString(), 3, QStringLiteral("物理表优化") },
        { QStringLiteral("frmSomeTool"), QString(), 3, QStringLiteral("系统维护小工具") },
        { QStringLiteral("frmCheckCode"), QString(), 3, QStringLiteral("检测基本代码完整性"),
            QStringLiteral("监测基本代码完整性") },
        { QStringLiteral("frmUnLock"), QString(), 3, QStringLiteral("数据库解锁工具") },
    };
    return tools;
}

const ToolLauncher* FindToolLauncher(const QString& toolKey)
{
    return findIn(ToolLaunchers(), [&](const ToolLauncher& t) { return t.toolKey == toolKey; });
}

QList<ToolLauncher> ToolsOfGroup(int group)
{
    QList<ToolLauncher> tools;
    for (const ToolLauncher& tool : ToolLaunchers())
        if (tool.group == group)
            tools.append(tool);
    return tools;
}

QString ToolOfPanelItem(int group, const QString& itemKey)
{
    const QList<ToolLauncher> tools = ToolsOfGroup(group);
    // Panel items begin with L whatever the group, so the group decides the tool: "L1" is
    // frmRebuiltMarcIDX in group 1 and frmPwdMan in group 3. The key is compared whole, not
    // parsed, so "L0", "L01" or a position past the end gives "".
    for (int i = 0; i < tools.size(); ++i)
        if (itemKey == QStringLiteral("L%1").arg(i + 1))
            return tools[i].toolKey;
    return QString();
}

QString ToolMenuKey(const ToolLauncher& tool)
{
    const ToolGroup* group = FindToolGroup(tool.group);
    const QList<ToolLauncher> tools = ToolsOfGroup(tool.group);
    // The test of group ends the loop at once for an unknown group, and the result is "". The tool
    // is found by its key and not its address, since the caller may hold a copy. frmCheckCode,
    // fifth in group 3, gives "T35".
    for (int i = 0; group && i < tools.size(); ++i)
        if (tools[i].toolKey == tool.toolKey)
            return group->menuItemPrefix + QString::number(i + 1);
    return QString();
}

QString ToolMenuCaption(const ToolLauncher& tool)
{
    return tool.menuCaption.isEmpty() ? tool.label : tool.menuCaption;
}

const ToolLauncher* ToolOfMenuKey(const QString& key)
{
    // Computes each tool's menu key and compares it, so this look-up cannot drift from
    // ToolMenuKey. Every tool in the table belongs to a known group and has a key, so an empty key
    // finds none.
    return findIn(ToolLaunchers(), [&](const ToolLauncher& t) { return ToolMenuKey(t) == key; });
}

const QList<NavigationGroup>& NavigationGroups()
{
    // The keys must stay those that NavigationNodes tests for; a group whose key it does not know
    // would show an empty tree.
    static const QList<NavigationGroup> groups = {
        { QStringLiteral("System"), QStringLiteral("系统参数代码"), QStringLiteral("Base") },
        { QStringLiteral("Circle"), QStringLiteral("流通参数代码"), QStringLiteral("Recycle") },
        { QStringLiteral("Tool"), QStringLiteral("系统维护工具"), QStringLiteral("Tool") },
    };
    return groups;
}

QList<NavigationNode> NavigationNodes(const QString& groupKey)
{
    // The two module groups share one builder, which filters the module table by this key. The
    // tool tree comes from the tool tables and needs its own.
    if (groupKey == kSystem || groupKey == kCircle)
        return moduleNodes(groupKey);
    if (groupKey == QLatin1String("Tool"))
        return toolNodes();
    return {};
}
