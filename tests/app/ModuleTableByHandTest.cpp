// The module table is the one place a module window is added to: each row is offered by the main
// menu, the side bar and the Standard toolbar under the keys read from it, opens the window its folder
// registered, and nothing is offered for a module that is not a row.
#include "ByHandSupport.h"
#include "commands/MenuDispatch.h"
#include "commands/ModuleButtons.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ModuleTableByHand : public ProgramByHandTest
{
protected:
    // The side bar's tree of a module's group.
    NavigationTree* treeOf(const ModuleOpener& module) const
    {
        return module.groupKey == QLatin1String("Circle") ? main->tvRecycleParam : main->tvBaseSet;
    }

    // The Standard toolbar's module buttons that it shows.
    QStringList shownButtons() const
    {
        QStringList shown;
        for (const QString& button : SwitchableButtons())
            if (const CommandItem* item = main->tbToolbar->item(button); item && item->isVisible())
                shown << button;
        return shown;
    }

    // The module the window shows and the tab it has selected (-1 without tabs).
    QString shownModuleAndTab() const
    {
        ModuleWindow* window = main->ActiveChildForm();
        if (!window)
            return QStringLiteral("none");
        const QTabWidget* tabs = window->tabControl();
        return main->ActiveModuleKey() + u' ' + QString::number(tabs ? tabs->currentIndex() : -1);
    }
};

} // namespace

TEST_P(ModuleTableByHand, EachRowIsOfferedByTheMenuTheSideBarAndTheToolbar)
{
    EXPECT_EQ(ModuleWindowMismatches(), QStringList());
    // Each row from the menu, then each from the side bar: every choice changes the window shown.
    for (const ModuleOpener& module : ModuleOpeners()) {
        const std::string where = module.moduleKey.toStdString();
        const QString menuKey = ModuleMenuKey(module);
        ASSERT_NE(main->cmdBar->item(menuKey), nullptr) << where;
        EXPECT_EQ(main->cmdBar->item(menuKey)->caption(), module.caption) << where;
        ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, menuKey, MenuHand::Mouse)) << where;
        EXPECT_EQ(main->ActiveModuleKey(), module.moduleKey) << where;
        EXPECT_EQ(shownButtons(), module.buttons) << where;
        // Each tab, the last first, so that each choice changes the tab shown.
        for (int tab = int(module.tabCaptions.size()) - 1; tab >= 0; --tab) {
            const QString tabKey = ModuleTabMenuKey(module, tab);
            ASSERT_NE(main->cmdBar->item(tabKey), nullptr) << where << " tab " << tab;
            EXPECT_EQ(main->cmdBar->item(tabKey)->caption(), module.tabCaptions[tab]) << where;
            ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, tabKey, MenuHand::Mouse)) << where;
            EXPECT_EQ(shownModuleAndTab(), module.moduleKey + u' ' + QString::number(tab)) << where << " tab " << tab;
        }
    }
    for (const ModuleOpener& module : ModuleOpeners()) {
        const std::string where = module.moduleKey.toStdString() + " from the side bar";
        ClickSideBarNode(treeOf(module), ModuleNodeKey(module));
        EXPECT_EQ(main->ActiveModuleKey(), module.moduleKey) << where;
        EXPECT_EQ(shownButtons(), module.buttons) << where;
        for (int tab = int(module.tabCaptions.size()) - 1; tab >= 0; --tab) {
            ClickSideBarNode(treeOf(module), ModuleTabNodeKey(module, tab));
            EXPECT_EQ(shownModuleAndTab(), module.moduleKey + u' ' + QString::number(tab)) << where << " tab " << tab;
        }
    }
}

// Whatever the menu and the side bar offer to open a module window is a row's key: a module added to
// one of them and not to the table shows here.
TEST_P(ModuleTableByHand, NothingButTheRowsIsOfferedAsAModule)
{
    QSet<QString> rowKeys;
    for (const ModuleOpener& module : ModuleOpeners()) {
        rowKeys << ModuleMenuKey(module) << ModuleNodeKey(module);
        for (int tab = 0; tab < module.tabCaptions.size(); ++tab)
            rowKeys << ModuleTabMenuKey(module, tab) << module.groupKey + u'/' + ModuleTabNodeKey(module, tab);
    }
    QSet<QString> offered;
    for (const CommandBand* bar : main->cmdBar->bars())
        for (const CommandItem* item : bar->items())
            if (const MainCommand command = MenuCommandOf(item->key());
                command.kind == MainCommand::Kind::Module || command.kind == MainCommand::Kind::ModuleTab)
                offered << item->key();
    for (const NavigationGroup& group : NavigationGroups())
        for (const NavigationNode& node : NavigationNodes(group.key)) {
            if (node.click.kind == MainCommand::Kind::Module)
                offered << node.key;
            else if (node.click.kind == MainCommand::Kind::ModuleTab)
                offered << group.key + u'/' + node.key;
        }
    EXPECT_EQ(offered, rowKeys);
    QSet<QString> withButtons;
    for (const ModuleButtonSet& set : ModuleButtonSets())
        withButtons << set.moduleKey;
    QSet<QString> modules;
    for (const ModuleOpener& module : ModuleOpeners())
        modules << module.moduleKey;
    EXPECT_EQ(withButtons, modules);
}

OSTREL_BOTH_BACKENDS(ModuleTableByHand);
