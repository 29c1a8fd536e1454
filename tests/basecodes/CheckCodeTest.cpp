// The code completeness check: which tables hold rows, as the operator sees it in the dialog.
#include "basecodes/BaseCodeWindows.h"
#include "basecodes/CodeCheck.h"
#include "basecodes/frmCheckCode.h"
#include "core/LibDb.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the code completeness dialog against a test database and reads the result from its
// checkboxes. One test arranges tables with rows in use, rows out of use, rows of another
// location, no rows, or no table at all, and compares the captions ticked after a press. The other
// checks the item list behind the boxes, then opens the dialog through the main window. Both go
// through check(), which presses the button before it reads any box.
class CheckCodeTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterBaseCodeWindows();
    }

    // The captions of the ticked boxes after a press on "开始".
    QStringList check(frmCheckCode& dialog)
    {
        QTest::mouseClick(dialog.cmdCheck, Qt::LeftButton);
        QStringList ticked;
        for (QCheckBox* box : dialog.chkCode)
            if (box->isChecked())
                ticked << box->text();
        return ticked;
    }
};

} // namespace

TEST_F(CheckCodeTest, TicksTheTablesThatHoldRowsInUse)
{
    logIn(QStringLiteral("ROOT"), {}, QStringLiteral("01"));
    // The emptied tables and the carriers without a row in use must stay out of the expected list,
    // which is compared whole, so one tick too many fails as well.
    execute("DELETE FROM circ_type_code");
    execute("DELETE FROM violate_code");
    execute("DELETE FROM limit_type");
    execute("UPDATE carrier_code SET code_use_flag = '0'"); // rows, none in use
    execute("INSERT INTO location_sort VALUES ('01', '5', '000')"); // only the public catalogue's order
    execute("INSERT INTO location_sort VALUES ('01', '3', '000')");
    execute("INSERT INTO open_time (location, week, morn_open_time) VALUES ('01', 'MON', '08:00')");
    execute("INSERT INTO open_time (location, week, morn_open_time) VALUES ('02', 'TUE', '08:00')");
    // The only closing day belongs to location 02 while the login is at 01, so it must tick
    // nothing; of the opening times, the row of 01 alone is enough.
    execute("INSERT INTO close_day (location, close_bgn_day) VALUES ('02', '2024-01-01')");
    // The acquisition client's sellers; the program only reads them.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("INSERT INTO publish_busi VALUES ('P1', 'Seller');"
                                                   "INSERT INTO publish_sort VALUES ('P1', '1', '000');"
                                                   "INSERT INTO publish_sort VALUES ('P2', '0', '001')")), // no seller row
        QString());
    execute("INSERT INTO lib_worker (wkr_no, wkr_name) VALUES ('LIB1', 'A')");
    ASSERT_EQ(
        database.setUpAsOwner(QStringLiteral("DROP TABLE stat_type_code")), QString()); // a table the database lacks
    ScriptedMessages messages;
    frmCheckCode dialog;
    dialog.show();
    EXPECT_FALSE(dialog.fraCode->isEnabled());
    EXPECT_EQ(check(dialog),
        (QStringList { "分类法代码", "文献类型代码", "语种代码", "国家代码", "用户代码", "开放时间代码",
            "流通业务馆藏地", "期刊发行商代码" }));
    // The dropped table leaves its box unticked without a message to the operator.
    EXPECT_TRUE(messages.arguments().isEmpty());

    // The same dialog is pressed again, so the opening-time box, ticked before, must be cleared by
    // the new check. The location_sort rows still count without a login location.
    logIn(QStringLiteral("ROOT")); // a workstation without a location
    const QStringList again = check(dialog);
    EXPECT_FALSE(again.contains(QStringLiteral("开放时间代码")));
    EXPECT_TRUE(again.contains(QStringLiteral("流通业务馆藏地")));
}

TEST_F(CheckCodeTest, TheBoxesStandInFourColumnsAndStartUnticked)
{
    const QList<CodeCheckItem> items = CodeCheckItems(QString());
    ASSERT_EQ(items.size(), 25);
    QSet<QPair<int, int>> places;
    for (const CodeCheckItem& item : items) {
        EXPECT_TRUE(item.column >= 1 && item.column <= 4 && item.row >= 1 && item.row <= 7)
            << item.caption.toStdString();
        places.insert({ item.column, item.row });
    }
    // A set drops duplicates, so 25 places for 25 items means no two boxes share a cell of the 4
    // by 7 grid.
    EXPECT_EQ(places.size(), 25);
    EXPECT_EQ(items[16].sql,
        QStringLiteral(" SELECT close_bgn_day, close_end_day, ext_days    FROM CLOSE_DAY   "
                       "WHERE location = ''"));

    // Launched from the main window without a right: modal, and unticked at every opening.
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000") });
    ScriptedMessages messages;
    int ticked = -1;
    // Queued before the launch because LaunchTool blocks while the modal dialog is open; the timer
    // fires inside the dialog's event loop. A failed ASSERT leaves only the lambda, and ticked
    // then stays -1.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmCheckCode*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ticked = int(check(*dialog).size());
        QTest::mouseClick(dialog->cmdExit, Qt::LeftButton);
    });
    mainWindow().LaunchTool(QStringLiteral("frmCheckCode"));
    // Some box must have been ticked here, or the zero at the second opening would prove nothing.
    EXPECT_GT(ticked, 0);
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmCheckCode*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ticked = 0;
        for (QCheckBox* box : dialog->chkCode)
            ticked += box->isChecked();
        dialog->close();
    });
    mainWindow().LaunchTool(QStringLiteral("frmCheckCode"));
    EXPECT_EQ(ticked, 0);
}
