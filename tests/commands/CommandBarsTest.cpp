// The command bars as built: the main menu, the Standard toolbar and the empty toolbar, the buttons
// of each module key, and the dispatch of menu keys.
#include "MainWindowFixture.h"

#include "commands/MainMenu.h"
#include "commands/MenuDispatch.h"
#include "commands/ToolbarDispatch.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/ProgramIcons.h"
#include "platform/widgets/ProgramLook.h"
#include "platform/widgets/SideBar.h"
#include "shell/MainWindowTables.h"
#include "shell/ShellHooks.h"
#include "shell/WindowRegistry.h"
#include "support/MainWindowHands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

// The bar must not be null. Separators and holders are listed too, each by its key.
QStringList keysOf(const CommandBand* bar)
{
    QStringList keys;
    for (const CommandItem* item : bar->items())
        keys << item->key();
    return keys;
}

// Items without a caption give an empty string, so positions agree with those of keysOf for the
// same bar.
QStringList captionsOf(const CommandBand* bar)
{
    QStringList captions;
    for (const CommandItem* item : bar->items())
        captions << item->caption();
    return captions;
}

// Receives the web addresses the program asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt finds this slot by its name when the recorder is set as URL handler, so the name must
    // match the string given there.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Counts and key lists are exact on purpose: adding, moving or removing a menu entry has to be
// reflected here.
TEST_F(MainWindowTest, TheMainMenuHoldsItsNinetyEightItemsInSixteenBars)
{
    frmMain& main = openMainWindow();
    CommandBar& menu = *main.cmdBar;
    EXPECT_EQ(menu.items().size(), 98);
    ASSERT_EQ(menu.bars().size(), 16);
    QStringList barKeys;
    for (const CommandBand* bar : menu.bars())
        barKeys << bar->key();
    EXPECT_EQ(barKeys,
        (QStringList { "MenuMain", "mnuSystemBaseCode", "mnuSystemLocationSort", "mnuSystemMarcIndex", "mnuSystem",
            "mnuCirculateCircBase", "mnuCirculateOpenClose", "mnuCirculate", "mnuToolMarc", "mnuToolVindicate",
            "mnuToolOther", "mnuSysTools", "mnuTool", "mnuView", "mnuHelp", "mnuOstrel" }));
    EXPECT_EQ(menu.shownBar()->key(), QStringLiteral("MenuMain"));
    EXPECT_EQ(menu.shownBar()->caption(), QStringLiteral("菜单栏"));
    EXPECT_EQ(captionsOf(menu.shownBar()),
        (QStringList { "系统参数代码(&S)", "流通参数代码(&C)", "系统维护工具(&M)", "工具(&T)", "窗口(&W)", "帮助(&H)",
            "访问Varnel(&L)" }));
    // Adds up the entries of every bar. The 94 found here and the four items placed in no bar make
    // up the 98 items counted above.
    int placed = 0;
    for (const CommandBand* bar : menu.bars()) {
        placed += int(bar->items().size());
        // Every bar except the menu bar is a popup: it has no caption of its own, and the item
        // with the same key opens it.
        if (bar != menu.shownBar()) {
            EXPECT_TRUE(bar->caption().isEmpty());
            EXPECT_EQ(menu.item(bar->key())->popupBar(), bar) << bar->key().toStdString();
        }
    }
    EXPECT_EQ(placed, 94);

    // The system menu: seventeen entries, four separators, three of the commands open popups.
    const CommandBand* system = menu.bar(QStringLiteral("mnuSystem"));
    int separators = 0, popups = 0;
    for (const CommandItem* item : system->items()) {
        // The comparison adds 1 for a separator and 0 otherwise; the next line counts popups in
        // the same way.
        separators += item->style() == CommandStyle::Separator;
        popups += item->popupBar() != nullptr;
    }
    EXPECT_EQ(system->items().size(), 17);
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(popups, 3);
    EXPECT_EQ(keysOf(menu.bar(QStringLiteral("mnuSystemBaseCode"))),
        (QStringList { "L11", "L12", "L13", "L14", "L15", "L16", "L17" }));
    EXPECT_EQ(captionsOf(menu.bar(QStringLiteral("mnuToolOther"))),
        (QStringList {
            "密码管理", "用户状态", "物理表优化", "系统维护小工具", "监测基本代码完整性", "数据库解锁工具" }));

    // Created depth first; the four items placed in no bar keep their keys.
    const QList<CommandItem*>& items = menu.items();
    EXPECT_EQ(items[0]->key(), QStringLiteral("mnuSystem"));
    EXPECT_EQ(items[3]->key(), QStringLiteral("L11"));
    for (const char* key : { "mnuCirculateNewBook", "mnuToolFeedback", "mnuToolSeparator3", "mnuToolUpgrade" }) {
        const CommandItem* item = menu.item(QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        // A negative index means that the bar does not hold the item. It has to be so for every
        // bar, while the lookup by key still finds the item.
        for (const CommandBand* bar : menu.bars())
            EXPECT_LT(bar->indexOf(item), 0) << key;
    }
    EXPECT_EQ(menu.item(QStringLiteral("mnuToolUpgrade"))->caption(), QStringLiteral("在线智能升级(&U)"));

    // Tooltips repeat the caption, but for the separators, the menu bar and a few named entries.
    EXPECT_EQ(menu.item(QStringLiteral("mnuSystemBaseParam"))->toolTip(), QStringLiteral("系统基本参数"));
    EXPECT_EQ(menu.item(QStringLiteral("T35"))->toolTip(), QStringLiteral("监测基本代码完整性"));
    for (const char* key : { "mnuSystem", "mnuBar11", "mnuFindText", "mnuHelpAbout", "mnuLastUpdating" })
        EXPECT_TRUE(menu.item(QString::fromLatin1(key))->toolTip().isEmpty()) << key;
    // Ctrl+F is the only shortcut of the whole menu; the loop below checks that no other item has
    // one.
    EXPECT_EQ(menu.item(QStringLiteral("mnuFindText"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    for (const CommandItem* item : menu.items()) {
        EXPECT_TRUE(item->isEnabled());
        if (item->key() != QLatin1String("mnuFindText")) {
            EXPECT_TRUE(item->shortcut().isEmpty()) << item->key().toStdString();
        }
    }
}

// Alt and a letter must lead to one entry only: within the menu bar and within each popup, no two
// entries share an access key.
TEST_F(MainWindowTest, NoTwoEntriesOfOneMenuShareAnAccessKey)
{
    frmMain& main = openMainWindow();
    // The check reads the real QMenuBar and its actions rather than the command items, because Qt
    // takes the access keys from the action texts.
    auto* bar = qobject_cast<QMenuBar*>(main.cmdBar->strip());
    ASSERT_NE(bar, nullptr);
    // Works as a queue: it starts with the menu bar, and each popup found is appended with its
    // path, such as "菜单栏 > 工具(&T)", so that a failure tells where the entry is.
    QList<QPair<QString, QList<QAction*>>> menus { { QStringLiteral("菜单栏"), bar->actions() } };
    // The loop goes by index because appending inside it can move the list's storage, which would
    // invalidate an iterator over menus.
    for (int i = 0; i < menus.size(); ++i) // each popup is added as it is met
        for (QAction* action : menus[i].second)
            if (action->menu())
                menus.append({ menus[i].first + QStringLiteral(" > ") + action->text(), action->menu()->actions() });
    EXPECT_EQ(menus.size(), 16) << "the menu bar and its fifteen popups";
    int keys = 0;
    for (const auto& [name, actions] : menus) {
        // Starts anew for each menu, since the same letter may be used again in another one.
        QHash<QKeySequence, QString> taken;
        for (const QAction* action : actions) {
            // The mnemonic is the letter after the ampersand together with Alt, so "工具(&T)" gives
            // Alt+T; a text without an ampersand gives an empty sequence and is skipped.
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            if (key.isEmpty() || action->isSeparator())
                continue;
            ++keys;
            // Looks before it inserts, so the message can name both the entry at hand and the one
            // that took the key first.
            EXPECT_FALSE(taken.contains(key)) << name.toStdString() << ": " << action->text().toStdString() << " and "
                                              << taken.value(key).toStdString();
            taken.insert(key, action->text());
        }
    }
    // A lower bound, so the test cannot pass merely because no access keys were found.
    EXPECT_GE(keys, 12);
    EXPECT_EQ(QKeySequence::mnemonic(main.cmdBar->item(QStringLiteral("mnuSysTools"))->caption()),
        QKeySequence(Qt::ALT | Qt::Key_M));
}

TEST_F(MainWindowTest, TheStandardAndEmptyToolbarsHoldTheirItems)
{
    frmMain& main = openMainWindow();
    const CommandBand* standard = main.tbToolbar->shownBar();
    // Stops the test here, as everything below dereferences the bar.
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->key(), QStringLiteral("Standard"));
    EXPECT_EQ(standard->caption(), QStringLiteral("工具栏"));
    EXPECT_EQ(keysOf(standard),
        (QStringList { "Split1", "New", "Copy", "Modify", "Delete", "Save", "Cancel", "Print", "SearchBlack", "Search",
            "Up", "Down", "Split2" }));
    // The empty captions belong to the two splits and to SearchBlack.
    EXPECT_EQ(captionsOf(standard),
        (QStringList { "", "新增", "复制", "修改", "删除", "保存", "取消", "打印", "", "查询", "上移", "下移", "" }));
    // The tip names the command's key.
    EXPECT_EQ(main.tbToolbar->item(QStringLiteral("Save"))->toolTip(),
        QStringLiteral("保存所做的修改 (%1)").arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    EXPECT_EQ(main.tbToolbar->item(QStringLiteral("Up"))->toolTip(), QStringLiteral("上移选定规则组合"));
    EXPECT_EQ(main.tbToolbar->item(QStringLiteral("SearchBlack"))->style(), CommandStyle::Holder);
    // This is the width as built; the module keys Press and Word change it to 226 and 200.
    EXPECT_EQ(main.tbToolbar->item(QStringLiteral("SearchBlack"))->width(), 210);
    EXPECT_FALSE(main.tbToolbar->item(QStringLiteral("New"))->icon().isNull());

    const CommandBand* empty = main.tbBlack->shownBar();
    EXPECT_EQ(empty->key(), QStringLiteral("Black"));
    EXPECT_EQ(empty->caption(), QStringLiteral("空工具栏"));
    EXPECT_EQ(keysOf(empty), (QStringList { "Split1", "Black" }));
    EXPECT_FALSE(main.tbBlack->item(QStringLiteral("Black"))->isEnabled());
}

// All cases run in one window, one after another, so each also shows that the buttons and boxes of
// the module before it are gone, such as Up and Down when Press follows Rule.
TEST_F(MainWindowTest, EachModuleKeyShowsItsButtonsAndQuickSearchBoxes)
{
    frmMain& main = openMainWindow();
    // Buttons are listed in toolbar order. Split1 and Split2 show for every key and are therefore
    // added in the comparison instead of in each row.
    struct Case
    {
        const char* key;
        QStringList buttons;
    } cases[] = {
        { "BaseParam", { "Save", "Cancel" } },
        { "LocationSort", { "Save", "Cancel" } },
        { "Current", { "Save", "Cancel" } },
        { "BaseCode", { "New", "Delete", "Save", "Cancel" } },
        { "CircBase", { "New", "Delete", "Save", "Cancel" } },
        { "MarcIndex", { "New", "Delete", "Save", "Cancel" } },
        { "Location", { "New", "Modify", "Delete", "Save", "Cancel", "Print" } },
        { "OpenClose", { "New", "Modify", "Delete", "Save", "Cancel" } },
        { "Campus", { "New", "Modify", "Delete" } },
        { "NewBook", { "New", "Modify", "Delete" } },
        { "Computer", { "New", "Modify", "Delete", "Print" } },
        { "ReaderType", { "New", "Modify", "Delete", "Print" } },
        { "GroupRule", { "New", "Modify", "Delete", "Print" } },
        { "User", { "New", "Copy", "Modify", "Delete", "Print" } },
        { "RuleEdit", { "New", "Copy", "Modify", "Delete", "Print" } },
        { "Rule", { "New", "Modify", "Delete", "Print", "Up", "Down" } },
        { "Press", { "New", "Modify", "Delete", "SearchBlack", "Search" } },
        { "Word", { "New", "Modify", "Delete", "SearchBlack", "Search" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        main.SetModuleToolbar(QString::fromLatin1(c.key));
        QCoreApplication::processEvents(); // the toolbar lays its items out
        EXPECT_EQ(shownButtons(), QStringList { "Split1" } + c.buttons + QStringList { "Split2" });
        EXPECT_TRUE(main.tbToolbar->isVisible());
        EXPECT_FALSE(main.tbBlack->isVisible());
        const bool press = QLatin1String(c.key) == QLatin1String("Press");
        const bool word = QLatin1String(c.key) == QLatin1String("Word");
        // The quick search boxes belong to one key each: the combo box and its input to Press, the
        // label and its input to Word. For the other keys all four must be hidden.
        EXPECT_EQ(main.cmbSearchPress->isVisible(), press);
        EXPECT_EQ(main.txtInputPress->isVisible(), press);
        EXPECT_EQ(main.lblWord->isVisible(), word);
        EXPECT_EQ(main.txtInputWord->isVisible(), word);
        EXPECT_FALSE(main.imgSplit->isVisible());
        if (press || word) {
            // The holder reserves the room for the boxes, so its width depends on which pair is
            // shown.
            EXPECT_EQ(main.tbToolbar->item(QStringLiteral("SearchBlack"))->width(), press ? 226 : 200);
        }
    }
    EXPECT_EQ(main.txtInputPress->maxLength(), 50);
    EXPECT_EQ(main.txtInputWord->maxLength(), 28);
    EXPECT_EQ(main.cmbSearchPress->itemText(0), QStringLiteral("出版社代码"));
    EXPECT_EQ(main.cmbSearchPress->itemText(1), QStringLiteral("出版社名称"));
    EXPECT_EQ(main.lblWord->text(), QStringLiteral("汉字词组："));
}

// Three kinds of key are tried: "Nothing", which swaps the toolbars, "press", which is unknown
// because of its letter case, and "Current", which brings the Standard toolbar's own buttons back
// into use.
TEST_F(MainWindowTest, NothingSwapsTheToolbarsAndAnUnknownKeyChangesOnlyTheStoredKey)
{
    frmMain& main = openMainWindow();
    main.SetModuleToolbar(QStringLiteral("Press"));
    // Disabled by hand, to find out whether a change of module ever sets Enabled again.
    main.tbToolbar->item(QStringLiteral("Delete"))->setEnabled(false);
    const QStringList pressButtons = shownButtons();
    main.SetModuleToolbar(QStringLiteral("Nothing"));
    EXPECT_FALSE(main.tbToolbar->isVisible());
    EXPECT_TRUE(main.tbBlack->isVisible());
    // The unknown key is stored as it is, but the toolbars stay as "Nothing" left them: Standard
    // hidden, with the buttons of Press still set up.
    main.SetModuleToolbar(QStringLiteral("press"));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("press"));
    EXPECT_FALSE(main.tbToolbar->isVisible());
    EXPECT_EQ(shownButtons(), pressButtons) << "the Standard toolbar keeps its state";
    EXPECT_FALSE(main.tbToolbar->item(QStringLiteral("Delete"))->isEnabled()) << "Enabled is never touched";
    // A known key sets up its buttons and hides the search boxes, yet Delete remains disabled.
    main.SetModuleToolbar(QStringLiteral("Current"));
    EXPECT_FALSE(main.tbToolbar->item(QStringLiteral("Delete"))->isEnabled());
    EXPECT_FALSE(main.cmbSearchPress->isVisible());

    ScriptedMessages messages;
    main.SetModuleToolbar(QStringLiteral("press"));
    DispatchToolbarCommand(main, QStringLiteral("New"));
    main.SetModuleToolbar(QStringLiteral("Nothing"));
    DispatchToolbarCommand(main, QStringLiteral("Split1"));
    // Even when no module answers, the command goes to the addins under its own key. The filter
    // drops other recorded calls, so the list shows one call for each dispatch, in order.
    EXPECT_EQ(addins->calls.filter(QStringLiteral("RunExtensionShortcut")),
        (QStringList { "RunExtensionShortcut %frmMain%\\%Toolbar%\\Standard CommandItem New",
            "RunExtensionShortcut %frmMain%\\%Toolbar%\\Standard CommandItem Split1" }));
}

// Checks the table from key to command first without a window, then what a dispatch does with keys
// that have no command.
TEST_F(MainWindowTest, MenuKeysNameTheirCommandsExactly)
{
    // In the tab rows the index is the last digit less one: L11 gives tab 0 and L17 tab 6. L10 and
    // L18 lie just outside that range and give the empty command, as do T37, a key in the wrong
    // letter case and the popup mnuSystem.
    struct Case
    {
        const char* key;
        MainCommand command;
    } cases[] = {
        { "mnuSystemBaseParam", MainCommand::module(QStringLiteral("BaseParam")) },
        { "mnuCirculateCurrent", MainCommand::module(QStringLiteral("Current")) },
        { "mnuToolOther", MainCommand::toolGroup(3) },
        { "L11", MainCommand::tab(QStringLiteral("BaseCode"), 0) },
        { "L17", MainCommand::tab(QStringLiteral("BaseCode"), 6) },
        { "V16", MainCommand::tab(QStringLiteral("LocationSort"), 5) },
        { "T14", MainCommand::tab(QStringLiteral("MarcIndex"), 3) },
        { "L26", MainCommand::tab(QStringLiteral("CircBase"), 5) },
        { "V22", MainCommand::tab(QStringLiteral("OpenClose"), 1) },
        { "L35", MainCommand::tool(QStringLiteral("frmExport")) },
        { "L38", MainCommand::tool(QStringLiteral("frmMarcData")) },
        { "V31", MainCommand::tool(QStringLiteral("frmClsMan")) },
        { "T35", MainCommand::tool(QStringLiteral("frmCheckCode")) },
        { "L18", {} },
        { "T37", {} },
        { "L10", {} },
        { "mnusystembaseparam", {} },
        { "mnuSystem", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuCommandOf(QString::fromLatin1(c.key)), c.command) << c.key;

    frmMain& main = openMainWindow();
    // A key without a command still reaches the addins, whether it is unknown, a separator or a
    // popup.
    for (const char* key : { "mnusystembaseparam", "mnuBar11", "mnuSystem" })
        DispatchMenuCommand(main, QString::fromLatin1(key));
    EXPECT_EQ(addins->calls.filter(QStringLiteral("RunExtensionShortcut")),
        (QStringList { "RunExtensionShortcut %frmMain%\\%MainMenu% MenuItem mnusystembaseparam",
            "RunExtensionShortcut %frmMain%\\%MainMenu% MenuItem mnuBar11",
            "RunExtensionShortcut %frmMain%\\%MainMenu% MenuItem mnuSystem" }));
}

// Puts recording functions in place of the real windows, so the test sees which one was asked for
// and with which owner.
TEST_F(MainWindowTest, RegisteredWindowsServeTheFindDialogTheManagersAndTheReleaseNotes)
{
    QStringList ran;
    // The key is captured by value because the loop variable changes with each round, while the
    // list is shared by reference to collect all calls in order.
    for (const char* key : { "mnuFindText", "mnuToolTheme", "mnuToolAddins", "mnuToolNews" })
        RegisterMenuCommand(QString::fromLatin1(key),
            [&ran, key](QWidget* owner) { ran << QString::fromLatin1(key) + u' ' + owner->objectName(); });
    QStringList notes;
    // One call adds three strings: the signature, the path and whether a parent was given. The
    // exact comparison below therefore also proves that the opener ran once.
    SetReleaseNotesOpener([&notes](const QString& signature, const QString& path, QWidget* parent) {
        notes << signature << path << (parent ? QStringLiteral("owned") : QStringLiteral("no owner"));
    });
    frmMain& main = openMainWindow();
    main.activateWindow();
    // A shortcut is delivered only in an active window, so the key press has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // The find entry is reached through its shortcut; the remaining keys are dispatched directly.
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    for (const char* key : { "mnuToolTheme", "mnuToolAddins", "mnuToolNews", "mnuLastUpdating" })
        DispatchMenuCommand(main, QString::fromLatin1(key));
    // The opener writes to a local list, so it is taken out before that list goes out of scope.
    SetReleaseNotesOpener({});
    EXPECT_EQ(ran,
        (QStringList {
            "mnuFindText frmMain", "mnuToolTheme frmMain", "mnuToolAddins frmMain", "mnuToolNews frmMain" }));
    EXPECT_EQ(notes,
        (QStringList {
            "qz.ostrel.sys", gPaths.value(PathIndex::Program) + QStringLiteral("Update/系统管理"), "no owner" }));
}

TEST_F(MainWindowTest, TheWebPagesOpenTheAddressOfTheSettingAndNothingWithoutOne)
{
    // Writes the setting that the address is read from; the test changes it several times to cover
    // each kind of value.
    const auto setHome = [](const QString& address) {
        SaveSetting(ApplicationTitle(), QStringLiteral("Settings"), QStringLiteral("HomePage"), address);
    };
    setHome(QString());
    EXPECT_FALSE(OstrelPageAddress(QStringLiteral("mnuOstrelWeb")).isValid());
    // An address with a scheme such as file gives an invalid URL, just like an empty setting.
    setHome(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(OstrelPageAddress(QStringLiteral("mnuOstrelWeb")).isValid());
    setHome(QStringLiteral(" www.ostrel.example.org/home?x=1 "));
    EXPECT_EQ(OstrelPageAddress(QStringLiteral("mnuOstrelWeb")),
        QUrl(QStringLiteral("http://www.ostrel.example.org/home?x=1")));
    EXPECT_EQ(OstrelPageAddress(QStringLiteral("mnuOstrelBBS")),
        QUrl(QStringLiteral("http://www.ostrel.example.org/club/index.php")));

    UrlRecorder recorder;
    // From here on Qt hands http addresses to the recorder instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    frmMain& main = openMainWindow();
    DispatchMenuCommand(main, QStringLiteral("mnuOstrelBBS"));
    // Cleared while the window is open: the setting is read at the moment of the choice, so the
    // second dispatch opens nothing.
    setHome(QString());
    DispatchMenuCommand(main, QStringLiteral("mnuOstrelWeb"));
    // The handler is removed while the recorder still exists, since the recorder is a local
    // object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(recorder.opened, QList<QUrl> { QUrl(QStringLiteral("http://www.ostrel.example.org/club/index.php")) });
}

// Compares the groups by key and caption, and the trees by their counts and by the nodes that
// stand out.
TEST_F(MainWindowTest, TheSideBarHoldsThreeGroupsWithTheirTrees)
{
    frmMain& main = openMainWindow();
    QStringList groups;
    for (int i = 0; i < main.sbLeft->groupCount(); ++i)
        groups << main.sbLeft->groupKey(i) + u' ' + main.sbLeft->itemText(i);
    EXPECT_EQ(groups, (QStringList { "System 系统参数代码", "Circle 流通参数代码", "Tool 系统维护工具" }));
    // topLevel counts the roots alone, nodes the whole tree: tvBaseSet has 11 roots and 28 nodes,
    // so 17 nodes lie below a root.
    struct Case
    {
        NavigationTree* tree;
        int topLevel;
        int nodes;
        QStringList emphasized;
    } cases[] = {
        { main.tvBaseSet, 11, 28, { "SystemBaseCode", "SystemLocationSort", "SystemMarcIndex" } },
        { main.tvRecycleParam, 7, 15, { "CirculateCircBase", "CirculateOpenClose" } },
        { main.tvTools, 3, 21, { "MarcTools", "VindicateTools", "OtherTools" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree->objectName().toStdString());
        EXPECT_EQ(c.tree->topLevelItemCount(), c.topLevel);
        int nodes = 0;
        QStringList emphasized;
        // The iterator visits parents before their children, from top to bottom, so the emphasized
        // keys come out in tree order.
        for (QTreeWidgetItemIterator it(c.tree); *it; ++it) {
            ++nodes;
            // A node has to be both bold and expanded to count as emphasized.
            if ((*it)->font(0).bold() && (*it)->isExpanded())
                emphasized << c.tree->nodeKey(*it);
        }
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(emphasized, c.emphasized);
    }
    EXPECT_EQ(main.tvBaseSet->node(QStringLiteral("V5"))->text(0), QStringLiteral("期刊"));
    EXPECT_EQ(main.tvTools->node(QStringLiteral("V1"))->text(0), QStringLiteral("分类号种次号管理"));
    // Compares node pointers, so T5 must lie directly under OtherTools.
    EXPECT_EQ(main.tvTools->node(QStringLiteral("T5"))->parent(), main.tvTools->node(QStringLiteral("OtherTools")));
}

// Every caption of the side bar shows whole: the longest tool names are not cut.
TEST_F(MainWindowTest, TheSideBarShowsItsLongestCaptionsWhole)
{
    frmMain& main = openMainWindow();
    for (NavigationTree* tree : { main.tvBaseSet, main.tvRecycleParam, main.tvTools }) {
        // Only the open group shows its tree. The group is found through the tree's parent widget,
        // which is the page held by the side bar, and then clicked by its caption.
        ClickSideBarGroup(main, main.sbLeft->itemText(main.sbLeft->indexOf(tree->parentWidget())));
        ASSERT_TRUE(tree->isVisible());
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem* node = *it;
            // The rectangle read next is in viewport coordinates, so the node is brought into view
            // first.
            tree->scrollToItem(node);
            const QRect room = tree->visualItemRect(node);
            const int text = QFontMetrics(node->font(0)).horizontalAdvance(node->text(0));
            const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
            // The row must have room for the text, the small icon and 6 pixels between and around
            // them: a text of 120 with an icon of 16 needs 142.
            EXPECT_GE(room.width(), text + icon + 6) << node->text(0).toStdString();
            // The row must also end inside the viewport, or a wide enough row could still be cut
            // at the right edge.
            EXPECT_LE(room.right(), tree->viewport()->width()) << node->text(0).toStdString();
        }
    }
}

// A screenshot of a Standard toolbar button shows the icon theme's picture, not the drawn
// stand-in, and Qt's own texts (standard buttons, a text box's context menu) are Chinese.
TEST_F(MainWindowTest, ToolbarIconsComeFromTheIconThemeAndQtsOwnTextsAreChinese)
{
    // Without a theme there is no themed picture to compare with, so the test stops with a message
    // about the setup.
    ASSERT_FALSE(ProgramIconTheme().isEmpty()) << "no icon theme of the program's packages is installed";
    frmMain& main = openMainWindow();
    // This module shows exactly the four buttons examined below.
    main.SetModuleToolbar(QStringLiteral("BaseCode"));
    for (const char* key : { "New", "Delete", "Save", "Cancel" }) {
        SCOPED_TRACE(key);
        QWidget* button = main.tbToolbar->widgetForItem(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        CommandItem* item = main.tbToolbar->item(QString::fromLatin1(key));
        const QImage shown = button->grab().toImage();
        const QIcon themed = item->icon();
        // Swaps the icon on the same button, so size, state and style stay equal and only the
        // picture can differ between the two grabs.
        item->setIcon(DrawnProgramIcon(QString::fromLatin1(key)));
        const QImage standIn = button->grab().toImage();
        item->setIcon(themed);
        EXPECT_NE(shown, standIn) << "the button shows a drawn stand-in";
        // With the themed icon back the button must look as it did at first. This shows that grabs
        // are repeatable and that the difference above comes from the icon alone.
        EXPECT_EQ(button->grab().toImage(), shown);
    }

    // Takes out access keys in brackets, lone ampersands and the shortcut after a tab, then looks
    // for two Latin letters in a row. "取消(&C)" becomes "取消" and passes, while "&Undo" becomes
    // "Undo" and is reported. The text is taken by value because it is changed.
    const auto hasLatinWord = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("\\(&?[A-Za-z]\\)|&|\\t.*$")));
        return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
    };
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确定退出系统吗？"),
        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No, &main);
    // Shown without exec, so the test goes on while the box is open.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_FALSE(box.grab().isNull());
    for (QAbstractButton* button : box.buttons())
        EXPECT_FALSE(hasLatinWord(button->text())) << button->text().toStdString();
    box.hide();
    QLineEdit text;
    // Qt leaves the menu to the caller, so the pointer deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(text.createStandardContextMenu());
    // An empty menu would let the loop below pass without checking a single text.
    ASSERT_FALSE(menu->actions().isEmpty());
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(hasLatinWord(action->text())) << action->text().toStdString();
        }
    }
}

#include "CommandBarsTest.moc"
