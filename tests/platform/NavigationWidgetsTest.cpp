// The side bar with its trees, and the captioned container of the module windows.
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/ProgramIcons.h"
#include "platform/widgets/SideBar.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A tool tree as the side bar's third group holds it.
class NavigationTreeTest : public ::testing::Test
{
protected:
    // Runs before each test on a new fixture, so every test gets its own tree. Parents are added
    // before their children because addNode refuses an unknown parent key.
    void SetUp() override
    {
        tree.addNode(QStringLiteral("MarcTools"), QStringLiteral("MARC工具"));
        tree.addNode(QStringLiteral("L1"), QStringLiteral("MARC索引重组"), QStringLiteral("MarcTools"));
        tree.addNode(QStringLiteral("L2"), QStringLiteral("MARC字段转换"), QStringLiteral("MarcTools"));
        tree.emphasizeNode(QStringLiteral("MarcTools"));
        tree.addNode(QStringLiteral("OtherTools"), QStringLiteral("维护工具"));
        tree.resize(300, 400);
        tree.show();
        // The clicks aim at item rectangles, so the tree must be laid out on screen first. If the
        // window never shows, this fatal failure keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    // The rectangle is in viewport coordinates, so clicks go to tree.viewport(), not to the tree.
    // L2 has a rectangle to hit only while its parent is expanded.
    QPoint center(const QString& key) { return tree.visualItemRect(tree.node(key)).center(); }

    NavigationTree tree { ProgramIcon(QStringLiteral("Tool")) };
};

} // namespace

TEST_F(NavigationTreeTest, NodesByKeyUnderTheirParents)
{
    // MarcTools and OtherTools; L1 and L2 are children and do not count here.
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.node(QStringLiteral("L2"))->parent(), tree.node(QStringLiteral("MarcTools")));
    // A key is unique in the whole tree: L1 is refused even under another parent.
    EXPECT_EQ(tree.addNode(QStringLiteral("L1"), QStringLiteral("again"), QStringLiteral("OtherTools")), nullptr);
    // An unknown parent refuses the node rather than putting it at the top level.
    EXPECT_EQ(tree.addNode(QStringLiteral("T1"), QStringLiteral("orphan"), QStringLiteral("NoParent")), nullptr);
    EXPECT_TRUE(tree.node(QStringLiteral("MarcTools"))->isExpanded());
    EXPECT_TRUE(tree.node(QStringLiteral("MarcTools"))->font(0).bold());
    EXPECT_FALSE(tree.node(QStringLiteral("L1"))->icon(0).isNull()) << "every node carries the tree's picture";
    // Clearing must forget the keys too, or the second addNode of L1 would be refused as a
    // duplicate.
    tree.clearNodes();
    EXPECT_EQ(tree.node(QStringLiteral("L1")), nullptr);
    EXPECT_NE(tree.addNode(QStringLiteral("L1"), QStringLiteral("anew")), nullptr);
}

TEST_F(NavigationTreeTest, ClicksAndDoubleClicksReportKeys)
{
    QSignalSpy clicked(&tree, &NavigationTree::nodeClicked);
    QSignalSpy doubled(&tree, &NavigationTree::nodeDoubleClicked);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, center(QStringLiteral("L2")));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).toString(), QStringLiteral("L2"));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, center(QStringLiteral("L2")));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.last().at(0).toString(), QStringLiteral("L2"));
    EXPECT_TRUE(tree.node(QStringLiteral("MarcTools"))->isExpanded()) << "a double-click does not fold groups";

    // A double-click below the last node acts on the node selected before.
    const QPoint empty(10, tree.viewport()->height() - 5);
    // The point is 5 pixels above the viewport's bottom, well below the four rows. The single
    // click goes first to show that clicking empty space does not lose L2, whose key the
    // double-click then reports.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, empty);
    ASSERT_EQ(doubled.count(), 2);
    EXPECT_EQ(doubled.last().at(0).toString(), QStringLiteral("L2"));
}

TEST(SideBar, GroupsInOrderByKey)
{
    SideBar bar;
    auto* system = new NavigationTree;
    EXPECT_TRUE(bar.addGroup(
        QStringLiteral("System"), QStringLiteral("系统参数代码"), ProgramIcon(QStringLiteral("Base")), system));
    EXPECT_TRUE(bar.addGroup(QStringLiteral("Circle"), QStringLiteral("流通参数代码"),
        ProgramIcon(QStringLiteral("Recycle")), new NavigationTree));
    EXPECT_TRUE(bar.addGroup(QStringLiteral("Tool"), QStringLiteral("系统维护工具"),
        ProgramIcon(QStringLiteral("Tool")), new NavigationTree));
    auto* refused = new NavigationTree;
    // The key is taken, so the bar refuses the widget and the test deletes it itself. The count
    // below stays at 3.
    EXPECT_FALSE(bar.addGroup(QStringLiteral("Tool"), QStringLiteral("again"), QIcon(), refused));
    delete refused;
    EXPECT_EQ(bar.groupCount(), 3);
    // Indexes start at 0 in the order of adding: System 0, Circle 1, Tool 2.
    EXPECT_EQ(bar.groupKey(1), QStringLiteral("Circle"));
    EXPECT_EQ(bar.itemText(2), QStringLiteral("系统维护工具"));
    EXPECT_EQ(bar.groupContent(QStringLiteral("System")), system);
    EXPECT_EQ(bar.groupIndex(QStringLiteral("None")), -1);
    EXPECT_EQ(bar.palette().color(QPalette::Window), QColor(Qt::white));

    // The spy starts after the groups are added, so the one signal counted comes from
    // setCurrentGroup.
    QSignalSpy changed(&bar, &SideBar::currentGroupChanged);
    bar.setCurrentGroup(QStringLiteral("Tool"));
    EXPECT_EQ(bar.currentGroupKey(), QStringLiteral("Tool"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toString(), QStringLiteral("Tool"));
}

TEST(HeaderContainer, CaptionAboveTheContent)
{
    HeaderContainer container(QStringLiteral("系统基本代码管理"));
    EXPECT_EQ(container.caption(), QStringLiteral("系统基本代码管理"));
    EXPECT_EQ(container.captionLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // pointSizeF gives -1 for a font sized in pixels, so the size must be set in points.
    EXPECT_DOUBLE_EQ(container.captionLabel()->font().pointSizeF(), 14.25);

    // QPointer turns null when its widget is destroyed, which lets the test check the deletion
    // without touching freed memory.
    QPointer<QWidget> first = new QLabel(QStringLiteral("grid"));
    container.setContent(first);
    container.resize(400, 300);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    EXPECT_GE(first->geometry().top(), container.captionLabel()->geometry().bottom());
    // Of the 300 pixels of height, the caption and margins may take less than 100.
    EXPECT_GT(first->height(), 200) << "the content fills what the caption leaves";

    container.setContent(new QLabel(QStringLiteral("other")));
    // No event loop runs in between, so the old content must be deleted at once; a deleteLater
    // would still be pending here.
    EXPECT_TRUE(first.isNull()) << "the content set before is deleted";
    container.setCaption(QStringLiteral("维护工具"));
    EXPECT_EQ(container.captionLabel()->text(), QStringLiteral("维护工具"));
}
