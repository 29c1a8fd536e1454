#include "shell/MainWindowTables.h"

#include <algorithm>

namespace {

// The first row of a table that matches, nullptr when none does.
template <class Row, class Match> const Row* findIn(const QList<Row>& rows, Match matches)
{
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    return it == rows.end() ? nullptr : &*it;
}

const QString kRightCodes = QStringLiteral("6001");

// The letter of a group's tool nodes in the side bar's tool tree.
QChar toolNodeLetter(int group)
{
    switch (group) {
    case 1:
        return u'L';
    case 2:
        return u'V';
    default:
        return u'T';
    }
}

// A module node without tabs.
void addModule(QList<NavigationNode>& nodes, const char* nodeKey, const QString& caption, const char* moduleKey)
{
    nodes.append(
        { QString::fromLatin1(nodeKey), caption, QString(), MainCommand::module(QString::fromLatin1(moduleKey)), {} });
}

// A module node and its tab nodes "<letter>1" ... under it.
void addModuleWithTabs(QList<NavigationNode>& nodes, const QString& nodeKey, const QString& caption,
    const QString& moduleKey, QChar letter, const QStringList& tabCaptions)
{
    nodes.append({ nodeKey, caption, QString(), MainCommand::module(moduleKey), {} });
    for (int i = 0; i < tabCaptions.size(); ++i)
        nodes.append({ letter + QString::number(i + 1), tabCaptions[i], nodeKey, MainCommand::tab(moduleKey, i), {} });
}

QList<NavigationNode> baseSetNodes()
{
    QList<NavigationNode> nodes;
    addModule(nodes, "SystemBaseParam", QStringLiteral("系统基本参数"), "BaseParam");
    addModuleWithTabs(nodes, QStringLiteral("SystemBaseCode"), QStringLiteral("系统基本代码管理"),
        QStringLiteral("BaseCode"), u'L',
        { QStringLiteral("文献类型代码"), QStringLiteral("分类法代码"), QStringLiteral("载体代码"),
            QStringLiteral("国家及地区代码"), QStringLiteral("语种代码"), QStringLiteral("货币代码"),
            QStringLiteral("分类种次号分组") });
    addModule(nodes, "SystemLocation", QStringLiteral("馆藏地管理"), "Location");
    addModule(nodes, "SystemCampus", QStringLiteral("校区管理"), "Campus");
    addModuleWithTabs(nodes, QStringLiteral("SystemLocationSort"), QStringLiteral("业务馆藏地调整"),
        QStringLiteral("LocationSort"), u'V',
        { QStringLiteral("采访"), QStringLiteral("编目"), QStringLiteral("典藏"), QStringLiteral("流通"),
            QStringLiteral("期刊"), QStringLiteral("OPAC") });
    addModule(nodes, "SystemComputer", QStringLiteral("计算机管理"), "Computer");
    addModule(nodes, "SystemUser", QStringLiteral("用户管理"), "User");
    addModuleWithTabs(nodes, QStringLiteral("SystemMarcIndex"), QStringLiteral("MARC索引管理"),
        QStringLiteral("MarcIndex"), u'T',
        { QStringLiteral("MARC索引"), QStringLiteral("MARC行列显示"), QStringLiteral("缩略索引"),
            QStringLiteral("MARC简表") });
    addModule(nodes, "SystemPress", QStringLiteral("出版社管理"), "Press");
    addModule(nodes, "SystemWord", QStringLiteral("拼音词表管理"), "Word");
    addModule(nodes, "SystemNewBook", QStringLiteral("新书分类模板管理"), "NewBook");
    return nodes;
}

QList<NavigationNode> recycleParamNodes()
{
    QList<NavigationNode> nodes;
    addModuleWithTabs(nodes, QStringLiteral("CirculateCircBase"), QStringLiteral("流通基本代码管理"),
        QStringLiteral("CircBase"), u'L',
        { QStringLiteral("借阅等级代码"), QStringLiteral("违章类型代码"), QStringLiteral("流通类型代码"),
            QStringLiteral("流通类型区间分布"), QStringLiteral("系别代码"), QStringLiteral("限制类型代码") });
    addModule(nodes, "CirculateReaderType", QStringLiteral("读者类型管理"), "ReaderType");
    addModule(nodes, "CirculateRuleEdit", QStringLiteral("借阅规则管理"), "RuleEdit");
    addModule(nodes, "CirculateRule", QStringLiteral("规则组合管理"), "Rule");
    addModule(nodes, "CirculateGroupRule", QStringLiteral("虚拟分馆规则管理"), "GroupRule");
    addModuleWithTabs(nodes, QStringLiteral("CirculateOpenClose"), QStringLiteral("开放时间及闭馆日"),
        QStringLiteral("OpenClose"), u'V', { QStringLiteral("开放时间"), QStringLiteral("闭馆日") });
    addModule(nodes, "CirculateCurrent", QStringLiteral("通用借书证参数"), "Current");
    return nodes;
}

// A click on a group node opens the tool panel; a double click on a tool node launches the tool.
QList<NavigationNode> toolNodes()
{
    QList<NavigationNode> nodes;
    for (const ToolGroup& group : ToolGroups()) {
        nodes.append({ group.nodeKey, group.caption, QString(), MainCommand::toolGroup(group.group), {} });
        const QList<ToolLauncher> tools = ToolsOfGroup(group.group);
        for (int i = 0; i < tools.size(); ++i)
            nodes.append({ toolNodeLetter(group.group) + QString::number(i + 1), tools[i].label, group.nodeKey, {},
                MainCommand::tool(tools[i].toolKey) });
    }
    return nodes;
}

} // namespace

MainCommand MainCommand::module(const QString& moduleKey)
{
    return { Kind::Module, moduleKey, 0 };
}

MainCommand MainCommand::tab(const QString& moduleKey, int tab)
{
    return { Kind::ModuleTab, moduleKey, tab };
}

MainCommand MainCommand::toolGroup(int group)
{
    return { Kind::ToolGroup, QString(), group };
}

MainCommand MainCommand::tool(const QString& toolKey)
{
    return { Kind::Tool, toolKey, 0 };
}

const QList<ModuleOpener>& ModuleOpeners()
{
    static const QList<ModuleOpener> openers = {
        { QStringLiteral("BaseParam"), QStringLiteral("6002") },
        { QStringLiteral("BaseCode"), kRightCodes },
        { QStringLiteral("Location"), kRightCodes },
        { QStringLiteral("Campus"), kRightCodes },
        { QStringLiteral("LocationSort"), kRightCodes },
        { QStringLiteral("Computer"), QStringLiteral("6008") },
        { QStringLiteral("User"), QStringLiteral("6007") },
        { QStringLiteral("MarcIndex"), QStringLiteral("6003") },
        { QStringLiteral("Press"), kRightCodes },
        { QStringLiteral("Word"), kRightCodes },
        { QStringLiteral("NewBook"), kRightCodes },
        { QStringLiteral("CircBase"), kRightCodes },
        { QStringLiteral("ReaderType"), kRightCodes },
        { QStringLiteral("RuleEdit"), kRightCodes },
        { QStringLiteral("Rule"), kRightCodes },
        { QStringLiteral("GroupRule"), kRightCodes },
        { QStringLiteral("OpenClose"), kRightCodes },
        { QStringLiteral("Current"), kRightCodes },
    };
    return openers;
}

const ModuleOpener* FindModuleOpener(const QString& moduleKey)
{
    return findIn(ModuleOpeners(), [&](const ModuleOpener& o) { return o.moduleKey == moduleKey; });
}

const ModuleTabs* FindModuleTabs(const QString& moduleKey)
{
    static const QList<ModuleTabs> tabs = {
        { QStringLiteral("BaseCode"), 7, true },
        { QStringLiteral("LocationSort"), 6, false },
        { QStringLiteral("MarcIndex"), 4, true },
        { QStringLiteral("CircBase"), 6, true },
        { QStringLiteral("OpenClose"), 2, true },
    };
    return findIn(tabs, [&](const ModuleTabs& t) { return t.moduleKey == moduleKey; });
}

const QList<ToolGroup>& ToolGroups()
{
    static const QList<ToolGroup> groups = {
        { 1, QStringLiteral("MarcTools"), QStringLiteral("MARC工具") },
        { 2, QStringLiteral("VindicateTools"), QStringLiteral("系统工具") },
        { 3, QStringLiteral("OtherTools"), QStringLiteral("维护工具") },
    };
    return groups;
}

const ToolGroup* FindToolGroup(int group)
{
    return findIn(ToolGroups(), [&](const ToolGroup& g) { return g.group == group; });
}

const QList<ToolLauncher>& ToolLaunchers()
{
    static const QList<ToolLauncher> tools = {
        { QStringLiteral("frmRebuiltMarcIDX"), QStringLiteral("6006"), 1, QStringLiteral("MARC索引重组") },
        { QStringLiteral("frmMarcFieldConversion"), QString(), 1, QStringLiteral("MARC字段转换") },
        { QStringLiteral("frmRebuiltMarc"), QString(), 1, QStringLiteral("MARC字段增删") },
        { QStringLiteral("frmMarcFieldOutput"), QString(), 1, QStringLiteral("MARC子字段导出") },
        { QStringLiteral("frmExport"), QStringLiteral("6004"), 1, QStringLiteral("MARC导出程序") },
        { QStringLiteral("frmMarcFileFieldOutput"), QString(), 1, QStringLiteral("MARC文件字段导出") },
        { QStringLiteral("frmImport"), QStringLiteral("6005"), 1, QStringLiteral("MARC导入程序") },
        { QStringLiteral("frmMarcData"), QStringLiteral("6009"), 1, QStringLiteral("三种MARC标准导入程序") },
        { QStringLiteral("frmClsMan"), QString(), 2, QStringLiteral("分类号种次号管理") },
        { QStringLiteral("frmynumini"), QString(), 2, QStringLiteral("流通数据初始化") },
        { QStringLiteral("frmRebuiltCallNo"), QString(), 2, QStringLiteral("流通类型重整") },
        { QStringLiteral("frmCallNoMaxNo"), QString(), 2, QStringLiteral("种次号最大号自动生成") },
        { QStringLiteral("frmPwdMan"), QString(), 3, QStringLiteral("密码管理") },
        { QStringLiteral("frmUserStatus"), QString(), 3, QStringLiteral("用户状态") },
        { QStringLiteral("frmTableOptimize"), QString(), 3, QStringLiteral("物理表优化") },
        { QStringLiteral("frmSomeTool"), QString(), 3, QStringLiteral("系统维护小工具") },
        { QStringLiteral("frmCheckCode"), QString(), 3, QStringLiteral("检测基本代码完整性") },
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
    for (int i = 0; i < tools.size(); ++i)
        if (itemKey == QStringLiteral("L%1").arg(i + 1))
            return tools[i].toolKey;
    return QString();
}

const QList<NavigationGroup>& NavigationGroups()
{
    static const QList<NavigationGroup> groups = {
        { QStringLiteral("System"), QStringLiteral("系统参数代码"), QStringLiteral("Base") },
        { QStringLiteral("Circle"), QStringLiteral("流通参数代码"), QStringLiteral("Recycle") },
        { QStringLiteral("Tool"), QStringLiteral("系统维护工具"), QStringLiteral("Tool") },
    };
    return groups;
}

QList<NavigationNode> NavigationNodes(const QString& groupKey)
{
    if (groupKey == QLatin1String("System"))
        return baseSetNodes();
    if (groupKey == QLatin1String("Circle"))
        return recycleParamNodes();
    if (groupKey == QLatin1String("Tool"))
        return toolNodes();
    return {};
}
