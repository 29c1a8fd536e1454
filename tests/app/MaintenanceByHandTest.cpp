// A librarian's round of the database tools in the program as main() wires it: the sessions, the
// statistics of the default table group, a yearly counter reset and the password tool, each opened
// by a double click on the tool panel that the side bar shows.
#include "ByHandSupport.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "maintenance/TableGroups.h"
#include "maintenance/frmPwdMan.h"
#include "maintenance/frmSysTool.h"
#include "maintenance/frmUserStatus.h"
#include "maintenance/frmynumini.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Gbk.h"
#include "shell/frmMain.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

TEST(MaintenanceByHand, ALibrarianLooksAtTheSessionsGathersStatisticsResetsCountersAndScramblesAText)
{
    ProgramByHand program;
    ScriptedMessages& messages = program.messages;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    // The counter starts at 9 so that the reset at the end has something to change. LIB_DB_Execute
    // returns 0 on success.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, year_lend_qty) VALUES ('R1', 9)")), 0);
    // Opening a QFile for writing does not create missing folders, so the path is made first.
    QDir().mkpath(QFileInfo(TableGroupFilePath()).path());
    QFile groups(TableGroupFilePath());
    ASSERT_TRUE(groups.open(QIODevice::WriteOnly));
    // The group file is GBK text with a bracketed name above the tables of each group. The second
    // group is there to show that its table stays out of the default run.
    groups.write(gbk::encode(QStringLiteral("[缺省]\r\nreader\r\nitem\r\n\r\n[流通]\r\ncall_no_lst\r\n")));
    // Closing flushes the buffered text, which must be on disk before the statistics tool reads
    // the file.
    groups.close();

    ClickSideBarNode(main->tvTools, QStringLiteral("OtherTools"));
    auto* panel = qobject_cast<frmSysTool*>(main->ActiveChildForm());
    ASSERT_NE(panel, nullptr);
    OpenSysTool(panel, QStringLiteral("用户状态"), [](QDialog* tool) {
        auto* sessions = qobject_cast<frmUserStatus*>(tool);
        ASSERT_NE(sessions, nullptr);
        // Exactly one session is expected, and its row is number 1.
        EXPECT_EQ(sessions->spdUserStatus->maxRows(), 1);
        EXPECT_EQ(sessions->spdUserStatus->text(1, 6), QStringLiteral("ostrel-sysadmin"));
    });
    const QStringList analysed = AnalyseTablesByHand(panel, messages);
    // Only the tables of the first group are expected, in file order; call_no_lst must not appear.
    EXPECT_EQ(analysed, (QStringList { "reader", "item" }));
    OpenSysTool(panel, QStringLiteral("密码管理"), [](QDialog* tool) {
        auto* passwords = qobject_cast<frmPwdMan*>(tool);
        ASSERT_NE(passwords, nullptr);
        QTest::keyClicks(passwords->txtSrc, QStringLiteral("secret"));
        QTest::keyClick(passwords->txtSrc, Qt::Key_Return);
        EXPECT_EQ(passwords->txtObj->text(), ScramblePassword(QStringLiteral("secret")));
        // The source box is emptied while the scrambled text stays in txtObj, so cmdOK can bring
        // back "secret" only by unscrambling it.
        passwords->txtSrc->clear();
        QTest::mouseClick(passwords->cmdOK, Qt::LeftButton);
        EXPECT_EQ(passwords->txtSrc->text(), QStringLiteral("secret"));
    });

    ClickSideBarNode(main->tvTools, QStringLiteral("VindicateTools"));
    // The panel is taken again from the active child, since the side bar has just switched to
    // another tool group.
    panel = qobject_cast<frmSysTool*>(main->ActiveChildForm());
    ASSERT_NE(panel, nullptr);
    OpenSysTool(panel, QStringLiteral("流通数据初始化"), [&](QDialog* tool) {
        auto* reset = qobject_cast<frmynumini*>(tool);
        ASSERT_NE(reset, nullptr);
        // The click goes to the left edge at mid height to hit the box itself; the centre of a
        // wide check box can lie beyond its caption, where a click does nothing.
        QTest::mouseClick(reset->chkType[4], Qt::LeftButton, {}, QPoint(6, reset->chkType[4]->height() / 2));
        // The answer must be waiting before cmdOk is pressed, as the question is asked during the
        // press.
        messages.answer(PromptAnswer::Ok);
        QTest::mouseClick(reset->cmdOk, Qt::LeftButton);
    });
    EXPECT_EQ(StoredValue(QStringLiteral("SELECT year_lend_qty FROM reader")), QStringLiteral("0"));
    // The count covers the whole test, so an extra message from any of the tools would break it.
    EXPECT_EQ(messages.count(), 2); // the two questions
    EXPECT_TRUE(program.exits.empty());
}
