/*
 * Drives the update-notes window through mouse and key events and compares what its tree shows.
 * SetUp writes three XML note files into a temporary folder, and open() points a new window at
 * that folder before showing it, so the window loads the test's own files. The tests then trigger
 * menu actions or click cells, and read the grouped tree back as plain strings through outline().
 * A test that needs another folder state has to change the folder before it calls open().
 */
#include "infocentre/frmLastUpdating.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray notesFile(const QString& time, const QString& items)
{
    // One arg() call replaces both placeholders in a single pass, so a percent sign and digit
    // inside the items would stay as they are. Nothing is escaped: the items must already be
    // well-formed XML.
    return (
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><notes><properties>"
                       "<property name=\"数字签名\" value=\"qz.ostrel.sys\"/><property name=\"发布时间\" value=\"%1\"/>"
                       "</properties>%2</notes>")
            .arg(time, items))
        .toUtf8();
}

QString item(const QString& subject, const QString& catalog, const QString& date = QStringLiteral("d"))
{
    return QStringLiteral("<item subject=\"%1\" catalog=\"%2\" date=\"%3\" level=\"1\" descript=\"说明\"/>")
        .arg(subject, catalog, date);
}

// Catches the local files the window hands to the desktop.
class FileCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open has to stay a slot taking one QUrl. The
    // registration holds for the whole process, which is why the destructor takes it back.
    FileCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class LastUpdatingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read in name order: a (T1), b (T2), c (T1 again).
        write(QStringLiteral("a.xml"),
            notesFile(QStringLiteral("T1"),
                item(QStringLiteral("a1"), QStringLiteral("新增"), QStringLiteral("3"))
                    + item(QStringLiteral("a2"), QString(), QStringLiteral("2"))));
        write(QStringLiteral("b.xml"),
            notesFile(QStringLiteral("T2"), item(QStringLiteral("b1"), QStringLiteral("修正"), QStringLiteral("1"))));
        // The tab is a character reference because an XML parser turns a literal tab in an
        // attribute into a space. The item also leaves out level and descript, so its cell later
        // reads as the subject, a line break and two spaces.
        write(QStringLiteral("c.xml"),
            notesFile(QStringLiteral("T1"), QStringLiteral("<item subject=\"c&#9;1\" catalog=\"新增\" date=\"z\"/>")));
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        // The file is closed, and so flushed, when f goes out of scope. A failed ASSERT leaves
        // just this helper, not the calling test.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    frmLastUpdating& open()
    {
        window = std::make_unique<frmLastUpdating>();
        window->m_Signature = QStringLiteral("qz.ostrel.sys");
        window->m_LoadPath = dir.path() + u'/';
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    QTreeWidget* grid() const { return window->vsUpdating; }
    // Each top-level row as "caption: first line of each child" in the grouped views.
    QStringList outline() const
    {
        // Column 1 holds the subject, a line break and more text; section() keeps what stands
        // before the first break.
        QStringList out;
        for (int i = 0; i < grid()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = grid()->topLevelItem(i);
            QStringList children;
            for (int j = 0; j < group->childCount(); ++j)
                children << group->child(j)->text(1).section(u'\n', 0, 0);
            out << group->text(0) + u':' + children.join(u',');
        }
        return out;
    }
    QPoint cellCentre(QTreeWidgetItem* row, int column) const
    {
        // The row gives y and the header gives x, so a click can be aimed at column 2 of a group
        // row although its caption spans the columns.
        const QRect r = grid()->visualItemRect(row);
        const int x = grid()->header()->sectionViewportPosition(column) + grid()->columnWidth(column) / 2;
        return { x, r.center().y() };
    }
    void clickHeader(int column)
    {
        QHeaderView* header = grid()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }

    // Declared before the window, so the window is destroyed first, while its folder still exists.
    QTemporaryDir dir;
    std::unique_ptr<frmLastUpdating> window;
};

} // namespace

TEST_F(LastUpdatingTest, ItemsAreGroupedByIssueTimeWithTheItemReadLastFirst)
{
    frmLastUpdating& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统管理 - 最新更新"));
    EXPECT_EQ(w.displayMode(), frmLastUpdating::ByIssueTime);
    EXPECT_TRUE(w.mnuDisplayByGroup->isChecked());
    EXPECT_TRUE(w.mnuDisplayByIssueID->isChecked());
    EXPECT_FALSE(w.mnuDisplayByCatalog->isChecked());
    // The read order is a1, a2, b1, c 1. T1 starts with a.xml and takes in c.xml later, and a
    // newly read item goes to the top of its group, hence c 1, a2, a1.
    EXPECT_EQ(outline(), (QStringList { "T1:c\t1,a2,a1", "T2:b1" }));
    QTreeWidgetItem* first = grid()->topLevelItem(0);
    EXPECT_TRUE(first->isFirstColumnSpanned());
    EXPECT_TRUE(grid()->isColumnHidden(5));
    // The tab of a value stays in its own cell.
    EXPECT_EQ(first->child(0)->text(1), QStringLiteral("c\t1\n  "));
    EXPECT_EQ(first->child(0)->text(2), QStringLiteral("新增"));
    EXPECT_EQ(first->child(0)->text(3), QStringLiteral("z"));
    EXPECT_EQ(first->child(0)->text(5), dir.filePath(QStringLiteral("c.xml")));
    EXPECT_TRUE(w.lblProblems->isHidden());
}

TEST_F(LastUpdatingTest, TheCategoryViewAndTheFlatListAndBackAgain)
{
    frmLastUpdating& w = open();
    w.mnuDisplayByCatalog->trigger();
    EXPECT_EQ(w.displayMode(), frmLastUpdating::ByCatalog);
    EXPECT_FALSE(w.mnuDisplayByIssueID->isChecked());
    // a2 has no catalog and gets a group with an empty caption. The groups stand in the order in
    // which their first item was read.
    EXPECT_EQ(outline(), (QStringList { "新增:c\t1,a1", ":a2", "修正:b1" }));

    w.mnuDisplayByGroup->trigger();
    EXPECT_EQ(w.displayMode(), frmLastUpdating::FlatList);
    EXPECT_FALSE(w.mnuDisplayByGroup->isChecked());
    EXPECT_FALSE(w.mnuDisplayByIssueID->isEnabled());
    EXPECT_FALSE(w.mnuDisplayByCatalog->isEnabled());
    ASSERT_EQ(grid()->topLevelItemCount(), 4);
    QStringList flat;
    for (int i = 0; i < 4; ++i)
        flat << grid()->topLevelItem(i)->text(1) + u' ' + grid()->topLevelItem(i)->text(2).section(u'\n', 0, 0);
    // The flat list keeps the read order. Its issue time takes column 1, which moves the subject
    // to column 2 and the hidden column from 5 to 6.
    EXPECT_EQ(flat, (QStringList { "T1 a1", "T1 a2", "T2 b1", "T1 c\t1" }));
    EXPECT_TRUE(grid()->isColumnHidden(6));
    EXPECT_FALSE(grid()->isColumnHidden(5));

    // Grouping again returns to the category view, the one in use before grouping was turned off.
    w.mnuDisplayByGroup->trigger();
    EXPECT_EQ(w.displayMode(), frmLastUpdating::ByCatalog);
    EXPECT_TRUE(w.mnuDisplayByCatalog->isEnabled());
    EXPECT_EQ(outline().size(), 3);
}

TEST_F(LastUpdatingTest, AClickOnTheMarkOrADoubleClickOnTheCaptionCollapsesAndExpandsAGroup)
{
    frmLastUpdating& w = open();
    QTreeWidgetItem* group = grid()->topLevelItem(0);
    // The key identifies the icon's content, so a different key after the click shows that the
    // mark was exchanged.
    const qint64 expandedMark = group->icon(0).cacheKey();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(group, 0));
    EXPECT_FALSE(w.IsGroupExpanded(group));
    EXPECT_NE(group->icon(0).cacheKey(), expandedMark);
    EXPECT_TRUE(w.IsGroupExpanded(grid()->topLevelItem(1)));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(group, 2));
    EXPECT_TRUE(w.IsGroupExpanded(group));
    // A click on an item row toggles nothing and enables the file command; a header disables it.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(group->child(0), 0));
    EXPECT_TRUE(w.IsGroupExpanded(group));
    EXPECT_TRUE(w.mnnViewInExplorer->isEnabled());
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(group, 2));
    EXPECT_FALSE(w.mnnViewInExplorer->isEnabled());
}

TEST_F(LastUpdatingTest, TheTextZoomsBetween8And15AndANewViewStartsAt9)
{
    frmLastUpdating& w = open();
    EXPECT_EQ(w.fontSize(), 9);
    // Three steps down from 9 would give 6 without the lower limit, and sixteen up from 8 would
    // give 24 without the upper one. QTreeView itself expands and collapses on plus and minus, so
    // the group state is checked afterwards.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid(), '-');
    EXPECT_EQ(w.fontSize(), 8);
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(grid(), '+');
    EXPECT_EQ(w.fontSize(), 15);
    EXPECT_EQ(grid()->font().pointSizeF(), 15);
    // The keys zoom and leave the groups as they were.
    EXPECT_TRUE(w.IsGroupExpanded(grid()->topLevelItem(0)));
    w.mnuDisplayByCatalog->trigger();
    EXPECT_EQ(w.fontSize(), 9);
}

TEST_F(LastUpdatingTest, F5OpensTheFileOfAnItemRowAndNothingOnAHeader)
{
    FileCatcher catcher;
    open();
    QTreeWidgetItem* group = grid()->topLevelItem(1);
    grid()->setFocus();
    grid()->setCurrentItem(group);
    QTest::keyClick(grid(), Qt::Key_F5);
    EXPECT_TRUE(catcher.opened.isEmpty());
    grid()->setCurrentItem(group->child(0));
    QTest::keyClick(grid(), Qt::Key_F5);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.xml"))));
}

TEST_F(LastUpdatingTest, OnlyTheFlatListSortsAndTheFirstHeaderOpensTheMenu)
{
    frmLastUpdating& w = open();
    clickHeader(3);
    EXPECT_EQ(outline(), (QStringList { "T1:c\t1,a2,a1", "T2:b1" }));
    clickHeader(0);
    EXPECT_TRUE(w.mnuPop->isVisible());
    // An open popup menu takes the mouse input, so it must be closed before the next header click.
    w.mnuPop->hide();

    w.mnuDisplayByGroup->trigger();
    clickHeader(4);
    QStringList dates;
    for (int i = 0; i < grid()->topLevelItemCount(); ++i)
        dates << grid()->topLevelItem(i)->text(4);
    // Read in the order 3, 2, 1, z; the click sorts them one way or the other.
    EXPECT_TRUE(dates == (QStringList { "1", "2", "3", "z" }) || dates == (QStringList { "z", "3", "2", "1" }))
        << dates.join(u' ').toStdString();
}

TEST_F(LastUpdatingTest, ABrokenFileIsNamedBelowTheOutlineAndTheOthersAreShown)
{
    write(QStringLiteral("broken.xml"), QByteArray("<notes><item></notes>"));
    frmLastUpdating& w = open();
    EXPECT_FALSE(w.lblProblems->isHidden());
    EXPECT_TRUE(w.lblProblems->text().contains(QStringLiteral("broken.xml")));
    EXPECT_EQ(outline().size(), 2);
}

TEST_F(LastUpdatingTest, AMissingFolderGivesAnEmptyOutlineWhereTheCommandsDoNothing)
{
    FileCatcher catcher;
    // Removes the files SetUp wrote together with their folder, before the window tries to load
    // them.
    dir.remove();
    frmLastUpdating& w = open();
    EXPECT_EQ(grid()->topLevelItemCount(), 0);
    QTest::keyClick(grid(), Qt::Key_F5);
    w.mnuDisplayByGroup->trigger();
    EXPECT_EQ(grid()->topLevelItemCount(), 0);
    EXPECT_TRUE(catcher.opened.isEmpty());
}

#include "LastUpdatingTest.moc"
