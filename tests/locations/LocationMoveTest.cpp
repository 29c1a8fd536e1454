// Moving a location into another virtual branch, by dragging its node or through the pop-up's
// sub-menu, and the printed list of the locations.
#include "LocationWindowFixture.h"

#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteConnection.h"
#include "support/DialogPlayer.h"
#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>

namespace {

class LocationMoveTest : public LocationWindowTest
{
protected:
    explicit LocationMoveTest(TestBackend backend = TestBackend::Sqlite)
        : LocationWindowTest(backend)
    {
    }

    QString storedGroup(const QString& code)
    {
        return column(
            QStringLiteral("SELECT COALESCE(group_id,'(null)') FROM location_lst WHERE location='%1'").arg(code))
            .value(0);
    }

    // The sub-menu "移至虚拟分馆" of the pop-up (moveMenu).
    QList<bool> teamMenu(const QString& key, int choose)
    {
        return moveMenu(key, menus().Location, menus().LocationMoveToTeam, menus().LocationTeam, choose);
    }
};

class LocationMoveBackendTest : public LocationMoveTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    LocationMoveBackendTest()
        : LocationMoveTest(GetParam())
    {
    }
};

} // namespace

TEST_P(LocationMoveBackendTest, OnlyADropOnAnotherBranchMovesTheLocation)
{
    ScriptedMessages messages;
    open();
    const struct
    {
        const char* target; // a node's key, or "" for empty space
        Picture picture;
    } stays[] = {
        { "L01", Picture::Begin },
        { "T0001", Picture::Error }, // its own branch
        { "R", Picture::Error },
        { "L03", Picture::Error },
        { "", Picture::Error },
    };
    for (const auto& c : stays) {
        SCOPED_TRACE(c.target);
        const QString target = QString::fromLatin1(c.target);
        EXPECT_EQ(dragTo("L01", target.isEmpty() ? emptySpace() : nodePoint(target)), c.picture);
        EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02" }));
        EXPECT_EQ(storedGroup("01"), "0001");
        EXPECT_EQ(selectedKey(), "L01");
    }
    // neither a branch nor the root can be dragged
    for (const char* key : { "T0001", "R" })
        EXPECT_EQ(dragTo(QString::fromLatin1(key), nodePoint("T0002")), Picture::None) << key;

    clickNode("L04");
    EXPECT_EQ(dragTo("L01", nodePoint("T0002")), Picture::End);
    EXPECT_EQ(storedGroup("01"), "0002");
    EXPECT_EQ(children("T0001"), QStringList { "L02" });
    EXPECT_EQ(children("T0002"), (QStringList { "L03", "L01" }));
    EXPECT_EQ(selectedKey(), "L01");
    EXPECT_EQ(node("L01")->text(0), QStringLiteral("总馆书库"));
    EXPECT_EQ(box(0)->text(), "01");
    EXPECT_EQ(buttonsOn(), (QStringList { "Modify", "Delete" }));
    EXPECT_GE(gLocationDetails.findRow(0, "01"), 0);
    EXPECT_TRUE(messages.arguments().isEmpty());
    // the location stays in its new branch when the window is opened again
    window->close();
    open();
    EXPECT_EQ(children("T0002"), (QStringList { "L01", "L03" }));
}

TEST_P(LocationMoveBackendTest, TheSubMenuOffersEveryBranchButTheLocationsOwn)
{
    ScriptedMessages messages;
    open();
    clickNode("L01");
    EXPECT_EQ(teamMenu("L01", -1), (QList<bool> { false, true }));
    clickNode("L04");
    EXPECT_EQ(teamMenu("L04", -1), (QList<bool> { true, true }));
    EXPECT_EQ(teamMenu("L04", 0), (QList<bool> { true, true }));
    EXPECT_EQ(storedGroup("04"), "0001");
    EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02", "L04" }));
    EXPECT_EQ(selectedKey(), "L04");
    EXPECT_EQ(teamMenu("L04", 1), (QList<bool> { false, true }));
    EXPECT_EQ(storedGroup("04"), "0002");
    EXPECT_EQ(children("T0002"), (QStringList { "L03", "L04" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

// A branch another workstation deletes while a location is moved into it takes no location: the move
// checks under the lock of its write that the branch is still stored, and the tree is read again.
TEST_P(LocationMoveBackendTest, ABranchDeletedMeanwhileTakesNoLocation)
{
    ScriptedMessages messages;
    open();
    OtherWorkstation other(database);
    ASSERT_TRUE(other.hold({ "UPDATE location_lst SET group_id=NULL WHERE group_id='0002'",
        "DELETE FROM loca_group WHERE group_id='0002'" }))
        << other.lastError().toStdString();
    clickNode("L01");
    // the sub-menu's second item, 西区分馆, as its action runs it
    EXPECT_TRUE(other.commitWhileProgramWaits([&] { window->MoveLocationToTeam(1); }));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("虚拟分馆“西区分馆”已被其他工作站删除") });
    EXPECT_EQ(storedGroup("01"), "0001");
    EXPECT_EQ(node("T0002"), nullptr) << "the tree is read again";
}

OSTREL_BOTH_BACKENDS(LocationMoveBackendTest);

// Opened without branches, the sub-menu holds "总馆" alone: it stands for the root, so it is offered
// to a location that was dragged into a branch made since, and takes it back to the root.
TEST_F(LocationMoveTest, TheRootItemTakesALocationOutOfItsBranch)
{
    ScriptedMessages messages;
    execute("DELETE FROM loca_group");
    execute("UPDATE location_lst SET group_id=NULL");
    open();
    clickNode("L02");
    EXPECT_EQ(teamMenu("L02", -1), QList<bool> { false });
    clickNode("R");
    click("New");
    finishLabel(QStringLiteral("新区"));
    ASSERT_NE(node("T0001"), nullptr);
    EXPECT_EQ(dragTo("L02", nodePoint("T0001")), Picture::End);
    EXPECT_EQ(storedGroup("02"), "0001");
    EXPECT_EQ(menus().LocationTeam->count(), 1) << "the sub-menu is rebuilt only with the tree";
    EXPECT_EQ(teamMenu("L02", 0), QList<bool> { true });
    EXPECT_EQ(storedGroup("02"), "(null)");
    EXPECT_EQ(children("R"), (QStringList { "L00", "L01", "L03", "L04", "T0001", "L02" }));
    EXPECT_EQ(selectedKey(), "L02");
    // a location under the root is not offered the root
    EXPECT_EQ(teamMenu("L02", -1), QList<bool> { false });
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(LocationMoveTest, ADragNearAnEdgeScrollsTheTreeNodeByNode)
{
    for (int i = 10; i < 60; ++i)
        addLocation(QByteArray::number(i).constData(), "书库", "NULL", "");
    ScriptedMessages messages;
    open();
    QScrollBar* bar = tree().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    clickNode("L10");
    QTest::mousePress(tree().viewport(), Qt::LeftButton, {}, nodePoint("L30"));
    ASSERT_TRUE(tree().dragArmed());
    const int before = bar->value();
    const int bottom = tree().viewport()->height() - 5;
    QTreeWidgetItem* last = tree().itemAt(QPoint(20, bottom));
    ASSERT_NE(last, nullptr);
    tree().dragOver(QPoint(20, bottom));
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(tree().dropHighlight(), last);
    const int down = bar->value();
    tree().dragOver(QPoint(20, tree().viewport()->height() / 2));
    EXPECT_EQ(bar->value(), down) << "away from the edges nothing scrolls";
    tree().dragOver(QPoint(20, 2));
    EXPECT_LT(bar->value(), down);
    QTest::mouseRelease(tree().viewport(), Qt::LeftButton, {}, QPoint(20, 2));
    EXPECT_FALSE(tree().dragArmed());
    EXPECT_EQ(selectedKey(), "L30");
}

// The commit stands when the caches cannot be read afterwards: the failure is reported and the tree
// keeps the node where it was, as the next opening will not.
TEST_F(LocationMoveTest, AFailedReloadAfterTheMoveKeepsTheMoveAndTheTree)
{
    ScriptedMessages messages;
    open();
    static bool written = false;
    written = false;
    auto& conn = static_cast<db::SqliteConnection&>(gOraDatabase->connection());
    conn.createFunction(QStringLiteral("ostrel_read_refused"), 0, [](const QVariantList&, QString* error) {
        if (written)
            *error = db::oraText(942, QStringLiteral("table or view does not exist"));
        return QVariant();
    });
    conn.createFunction(QStringLiteral("ostrel_mark_written"), 0, [](const QVariantList&, QString*) {
        written = true;
        return QVariant();
    });
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE location_lst RENAME TO location_kept")), QString());
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "CREATE VIEW location_lst AS SELECT * FROM location_kept WHERE ostrel_read_refused() IS NULL")),
        QString());
    ASSERT_EQ(database.setUpAsOwner(
                  QStringLiteral("CREATE TRIGGER move_kept INSTEAD OF UPDATE ON location_lst BEGIN "
                                 "UPDATE location_kept SET group_id=NEW.group_id WHERE location=OLD.location; "
                                 "SELECT ostrel_mark_written(); END")),
        QString());
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("CREATE TRIGGER delete_kept INSTEAD OF DELETE ON location_lst BEGIN "
                                                   "DELETE FROM location_kept WHERE location=OLD.location; END")),
        QString());
    clickNode("L01");
    EXPECT_EQ(dragTo("L01", nodePoint("T0002")), Picture::End);
    EXPECT_TRUE(written);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(children("T0001"), (QStringList { "L01", "L02" }));
    EXPECT_EQ(children("T0002"), QStringList { "L03" });
    written = false;
    EXPECT_EQ(storedGroup("01"), "0002");
}

TEST_P(LocationMoveBackendTest, ThePrintedListShowsTheListsAsNames)
{
    execute("UPDATE location_lst SET lend_location='02,01', ret_location='ZZ,03', fine_location=' ', "
            "short_loca_name='总库', contact='王' WHERE location='01'");
    // the names come from the start-up's cache, read here after the rows were stored
    ASSERT_EQ(ReloadCodeTable(CodeTable::Locations), 0);
    ScriptedMessages messages;
    open();
    QList<QStringList> rows;
    QString header;
    const auto readBuffer = [&](frmNewPrint& preview) {
        header = preview.lblHeader->text();
        rows.clear();
        for (int row = 0; row < preview.vsfBuf->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < preview.vsfBuf->columnCount(); ++col) {
                const QTableWidgetItem* item = preview.vsfBuf->item(row, col);
                cells << (item ? item->text() : QString());
            }
            rows << cells;
        }
        preview.reject();
    };
    PlayNextDialog<frmNewPrint>(readBuffer);
    click("Print");
    EXPECT_TRUE(header.startsWith(QStringLiteral("日期：20"))) << header.toStdString();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0],
        (QStringList {
            "", "代码", "名称", "简称", "地址", "电话", "传真", "EMail", "联系人", "借书地", "还书地", "罚款地" }));
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList { "1", "00", "采访部" }));
    EXPECT_EQ(rows[2],
        (QStringList { "2", "01", "总馆书库", "总库", "", "", "", "", "王", "阅览室,总馆书库", "ZZ,期刊室", "" }));

    // with no locations only the header row is printed
    execute("DELETE FROM location_lst");
    PlayNextDialog<frmNewPrint>(readBuffer);
    window->subOperate(QStringLiteral("Print"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(1), "代码");
    EXPECT_TRUE(messages.arguments().isEmpty());
}
