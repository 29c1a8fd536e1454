// A librarian reads the release notes of the program from the help menu.
#include "ByHandSupport.h"
#include "core/SysEnvironment.h"
#include "infocentre/frmLastUpdating.h"
#include "platform/widgets/CommandBar.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(InfoCentreByHand, TheHelpMenuShowsTheReleaseNotesOfThisProgram)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    const QString folder = gPaths.value(PathIndex::Program) + QStringLiteral("Update/系统管理");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile notes(folder + QStringLiteral("/2026-12.xml"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><notes><properties>"
                               "<property name=\"数字签名\" value=\"qz.ostrel.sys\"/>"
                               "<property name=\"发布时间\" value=\"2026-12-01\"/></properties>"
                               "<item subject=\"读者类型可以复制\" catalog=\"新增\"/></notes>")
                    .toUtf8());
    notes.close();

    QStringList seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* window = qobject_cast<frmLastUpdating*>(QApplication::activeModalWidget());
        if (!window)
            return;
        watch.stop();
        QTreeWidget* grid = window->vsUpdating;
        for (int i = 0; i < grid->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = grid->topLevelItem(i);
            seen << group->text(0);
            for (int j = 0; j < group->childCount(); ++j)
                seen << group->child(j)->text(1).section(u'\n', 0, 0);
        }
        window->close();
    });
    watch.start();
    ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, QStringLiteral("mnuLastUpdating"), MenuHand::Mouse));
    for (int i = 0; i < 100 && watch.isActive(); ++i)
        QTest::qWait(20);
    watch.stop();
    EXPECT_EQ(seen, (QStringList { "2026-12-01", "读者类型可以复制" }));
}
