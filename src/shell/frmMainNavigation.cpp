// The main window's navigation side bar: three groups, each with a tree whose nodes open modules,
// their tabs and the tool panel, or launch tools.
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/ProgramIcons.h"
#include "platform/widgets/SideBar.h"
#include "shell/MainWindowTables.h"
#include "shell/frmMain.h"

#include <QVBoxLayout>

namespace {

constexpr int kTwips = 15;
constexpr int kSideBarWidth = 2850 / kTwips;
constexpr int kSideBarMargin = 45 / kTwips;
constexpr int kTreeTop = 30 / kTwips;
constexpr int kTreeBottom = 45 / kTwips;
constexpr int kGroupFontSize = 12;
constexpr int kTreeFontSize = 9;
constexpr int kTreeMargin = 4; // the side bar's own frame around a group's page

// The picture box of a group, holding its tree.
QWidget* treeBox(const QString& name, NavigationTree* tree)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, kTreeTop, 0, kTreeBottom - kTreeTop);
    layout->addWidget(tree);
    QFont font = tree->font();
    font.setPointSize(kTreeFontSize);
    tree->setFont(font);
    return box;
}

NavigationTree* namedTree(const QString& name, const QString& icon)
{
    auto* tree = new NavigationTree(ProgramIcon(icon));
    tree->setObjectName(name);
    return tree;
}

} // namespace

void frmMain::createLeftArea()
{
    picMainLeft = new QWidget;
    picMainLeft->setObjectName(QStringLiteral("picMainLeft"));
    picMainLeft->setFixedWidth(kSideBarWidth);
    auto* layout = new QVBoxLayout(picMainLeft);
    layout->setContentsMargins(kSideBarMargin, 0, kSideBarMargin, 0);
    sbLeft = new SideBar;
    sbLeft->setObjectName(QStringLiteral("sbLeft"));
    layout->addWidget(sbLeft);
    tvBaseSet = namedTree(QStringLiteral("tvBaseSet"), QStringLiteral("Base"));
    tvRecycleParam = namedTree(QStringLiteral("tvRecycleParam"), QStringLiteral("Recycle"));
    tvTools = namedTree(QStringLiteral("tvTools"), QStringLiteral("Tool"));
    picBaseSet = treeBox(QStringLiteral("picBaseSet"), tvBaseSet);
    picLtSet = treeBox(QStringLiteral("picLtSet"), tvRecycleParam);
    picTools = treeBox(QStringLiteral("picTools"), tvTools);
}

// Fills the side bar once, while the window loads: the groups in order, then each tree.
void frmMain::BuildNavigation()
{
    QFont font = sbLeft->font();
    font.setPointSize(kGroupFontSize);
    sbLeft->setFont(font);
    const QList<QPair<NavigationTree*, QWidget*>> trees
        = { { tvBaseSet, picBaseSet }, { tvRecycleParam, picLtSet }, { tvTools, picTools } };
    const QList<NavigationGroup>& groups = NavigationGroups();
    for (int i = 0; i < groups.size(); ++i)
        sbLeft->addGroup(groups[i].key, groups[i].caption, ProgramIcon(groups[i].icon), trees[i].second);
    for (int i = 0; i < groups.size(); ++i) {
        NavigationTree* tree = trees[i].first;
        const QString groupKey = groups[i].key;
        tree->clearNodes();
        QStringList parents;
        for (const NavigationNode& node : NavigationNodes(groupKey)) {
            tree->addNode(node.key, node.caption, node.parent);
            if (!node.parent.isEmpty() && !parents.contains(node.parent))
                parents.append(node.parent);
        }
        for (const QString& parent : parents)
            tree->emphasizeNode(parent);
        // The side bar is as wide as its longest caption needs ("三种MARC标准导入程序"), never
        // narrower than its usual width.
        picMainLeft->setFixedWidth(
            std::max(picMainLeft->minimumWidth(), tree->contentWidth() + 2 * kSideBarMargin + 2 * kTreeMargin));
        connect(tree, &NavigationTree::nodeClicked, this,
            [this, groupKey](const QString& key) { navigationClicked(groupKey, key, false); });
        connect(tree, &NavigationTree::nodeDoubleClicked, this,
            [this, groupKey](const QString& key) { navigationClicked(groupKey, key, true); });
    }
}

// Keys are compared exactly; a key of another tree, or one without a command, does nothing.
void frmMain::navigationClicked(const QString& groupKey, const QString& nodeKey, bool doubleClick)
{
    for (const NavigationNode& node : NavigationNodes(groupKey)) {
        if (node.key == nodeKey) {
            RunCommand(doubleClick ? node.doubleClick : node.click);
            return;
        }
    }
}
