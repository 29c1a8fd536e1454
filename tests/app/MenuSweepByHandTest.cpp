// A new librarian's first hour with the program on a fresh database, logged in as ROOT: every entry
// of the main menu chosen by mouse, every node of the side bar clicked and every tool node double-
// clicked, then every module window opened and each of its toolbar buttons pressed once. Every
// question is answered as a careful operator would (edits are discarded, anything else declined),
// every dialog and file box that comes is cancelled, every window that comes is closed again. Each
// step must do something the operator can see, and none may end in a database error.
#include "ByHandSupport.h"
#include "commands/MenuDispatch.h"
#include "core/SysEnvironment.h"
#include "marcexchange/WizardNavigation.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/MainWindowTables.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"
#include "support/Legibility.h"
#include "support/ScriptedFileDialogs.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The codes under which the program reports a failed statement, a failed call or a run-time fault.
const QStringList kFailureCodes = { "ECM002", "ECM010", "ECM011", "ECM012", "ECM204", "ECM205", "ECM206" };

// What one step did, as the operator saw it.
struct Effect
{
    QString module; // the module key the toolbar serves, when a module window is open after the step
    int tab = -1; // the tab its window shows, when it has tabs
    QStringList dialogs; // modal dialogs that came, by class
    QStringList windows; // other windows that came, by class
    QStringList messages; // the message boxes, by code or text
    int fileBoxes = 0;
    bool buttonsChanged = false; // the Standard toolbar's buttons switched on or off
    QStringList failures; // database errors and faults: boxes of the failure codes, lines of the daily log

    bool nothingSeen() const
    {
        return dialogs.isEmpty() && windows.isEmpty() && messages.isEmpty() && fileBoxes == 0 && !buttonsChanged;
    }
    std::string describe() const
    {
        return QStringLiteral(
            "module=%1 tab=%2 buttons=%3 dialogs=[%4] windows=[%5] messages=[%6] fileBoxes=%7 failures=[%8]")
            .arg(module)
            .arg(tab)
            .arg(QLatin1String(buttonsChanged ? "switched" : "same"))
            .arg(dialogs.join(u','), windows.join(u','), messages.join(u'|'))
            .arg(fileBoxes)
            .arg(failures.join(u'|'))
            .toStdString();
    }
};

QString className(const QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

QString dailyLog()
{
    QString text;
    const QDir folder(gPaths.value(PathIndex::Log));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll());
    }
    return text;
}

// The Standard toolbar's buttons the operator can press.
QStringList pressableButtons(const frmMain& main)
{
    QStringList keys;
    for (const QString& key :
        QStringList { "New", "Copy", "Modify", "Delete", "Save", "Cancel", "Print", "Search", "Up", "Down" }) {
        QWidget* button = main.tbToolbar->widgetForItem(key);
        if (button && button->isVisible() && button->isEnabled())
            keys << key;
    }
    return keys;
}

QList<QWidget*> shownWindows(const frmMain* main)
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip)
            windows << w;
    return windows;
}

// The operator at the program: runs a step and tells what it did.
class Operator
{
public:
    explicit Operator(ProgramByHand& program)
        : m_program(program)
        , m_main(*program.main())
    {
        m_files.cancelUnscripted();
        // Edits are discarded when a window asks about them; every other question is declined.
        program.messages.answerUnscriptedWith([this](const MessagePrompt& m) {
            if (m_agreeing)
                return m.offers(PromptAnswer::Yes) ? PromptAnswer::Yes : PromptAnswer::Ok;
            return m.code == QLatin1String("WCM001") || m.code == QLatin1String("WCM003") ? PromptAnswer::Ok
                                                                                          : m.escapeAnswer;
        });
        m_watch.setInterval(10);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { cancelModal(); });
        m_watch.start();
    }
    ~Operator() { m_program.messages.answerUnscriptedWith({}); }
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    Effect step(const std::function<void()>& act)
    {
        const QList<QWidget*> before = shownWindows(&m_main);
        const int messagesBefore = m_program.messages.count();
        const int filesBefore = int(m_files.requests().size());
        const QString logBefore = dailyLog();
        const QStringList buttonsBefore = pressableButtons(m_main);
        m_dialogs.clear();
        act();
        QCoreApplication::processEvents();
        Effect effect;
        effect.dialogs = m_dialogs;
        for (QWidget* w : shownWindows(&m_main)) {
            if (before.contains(w))
                continue;
            effect.windows << className(w);
            if (m_look)
                m_look(w);
            w->close();
        }
        const QVector<MessagePrompt>& shown = m_program.messages.shown();
        for (int i = messagesBefore; i < shown.size(); ++i) {
            const MessagePrompt& m = shown[i];
            effect.messages << (m.code.isEmpty() ? m.text : m.code);
            if (kFailureCodes.contains(m.code))
                effect.failures << m.code + u' ' + m.text;
        }
        effect.fileBoxes = int(m_files.requests().size()) - filesBefore;
        effect.buttonsChanged = pressableButtons(m_main) != buttonsBefore;
        const QString log = dailyLog();
        if (log.size() > logBefore.size())
            effect.failures << log.mid(logBefore.size()).trimmed();
        ModuleWindow* child = m_main.ActiveChildForm();
        if (child && child->isOpen() && child->isVisible()) {
            effect.module = m_main.ActiveModuleKey();
            if (child->tabControl())
                effect.tab = child->tabControl()->currentIndex();
        }
        return effect;
    }

    // Dialogs whose class begins so are left to the test (the tool whose buttons it presses, the steps
    // of a wizard it walks through).
    void spare(const QString& dialogClass) { m_spared = dialogClass; }
    // Every question is answered Yes (or OK): the jobs that ask before they start run.
    void agree() { m_agreeing = true; }
    // Each dialog and window that comes is looked at before it is cancelled or closed.
    void lookAtEach(const std::function<void(QWidget*)>& look) { m_look = look; }

private:
    void cancelModal()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || (!m_spared.isEmpty() && className(dialog).startsWith(m_spared)))
            return;
        m_dialogs << className(dialog);
        if (m_look)
            m_look(dialog);
        if (dialog->isVisible())
            dialog->reject();
    }

    ProgramByHand& m_program;
    frmMain& m_main;
    ScriptedFileDialogs m_files;
    QTimer m_watch;
    QStringList m_dialogs;
    QString m_spared;
    bool m_agreeing = false;
    std::function<void(QWidget*)> m_look;
};

// The menu entries that choose a command: every entry of the popups, the separators excepted (the
// entries of the menu bar itself only open their popups).
QStringList menuCommands(const CommandBar& menu)
{
    QStringList keys;
    for (const CommandBand* bar : menu.bars()) {
        if (bar == menu.shownBar())
            continue;
        for (const CommandItem* item : bar->items())
            if (item->style() != CommandStyle::Separator)
                keys << item->key();
    }
    return keys;
}

// What a command of the module, tab, tool-group and tool tables must do.
void expectCommandDone(const MainCommand& command, const Effect& effect, const std::string& where)
{
    switch (command.kind) {
    case MainCommand::Kind::Module:
        EXPECT_EQ(effect.module, command.target) << where << ": " << effect.describe();
        break;
    case MainCommand::Kind::ModuleTab:
        EXPECT_EQ(effect.module, command.target) << where << ": " << effect.describe();
        EXPECT_EQ(effect.tab, command.number) << where;
        break;
    case MainCommand::Kind::ToolGroup:
        EXPECT_EQ(effect.module, QStringLiteral("Nothing")) << where << ": " << effect.describe();
        EXPECT_EQ(MainForm()->ActiveChildForm(), SharedToolPanel()) << where;
        break;
    case MainCommand::Kind::Tool:
        ASSERT_FALSE(effect.dialogs.isEmpty()) << where << ": no tool came; " << effect.describe();
        EXPECT_TRUE(effect.dialogs.first().startsWith(command.target)) << where << ": " << effect.describe();
        break;
    case MainCommand::Kind::None:
        break;
    }
}

// The program started on a fresh database of the backend, logged in as ROOT, with the operator's
// hands on it.
class MenuSweepByHand : public ProgramByHandTest
{
protected:
    void SetUp() override
    {
        ProgramByHandTest::SetUp();
        if (main)
            hands = std::make_unique<Operator>(*program);
    }
    void TearDown() override
    {
        hands.reset();
        ProgramByHandTest::TearDown();
    }

    std::unique_ptr<Operator> hands;
};

} // namespace

// The entries that do something other than open a module window, the tool panel or a tool, with
// what each does on a fresh database for ROOT whose questions are declined and dialogs cancelled.
struct OtherEntry
{
    const char* key;
    QStringList dialogs;
    QStringList windows;
    QStringList messages;
    // The window switches: what the entry shows or hides.
    std::function<bool(const frmMain&)> shown;
};

const QList<OtherEntry>& otherEntries()
{
    static const QList<OtherEntry> entries = {
        { "mnuLogin", { "frmSysLogo" }, {}, {}, {} }, // the modal login; cancelled, the session stays
        { "mnuExit", {}, {}, { "QCM000" }, {} }, // asks before it ends the program; declined
        { "mnuFindText", {}, { "frmFindText" }, {}, {} },
        { "mnuToolTheme", {}, { "frmThemeManager" }, {}, {} },
        { "mnuToolAddins", {}, { "frmAddinManager" }, {}, {} },
        { "mnuToolNews", {}, { "frmNewsManager" }, {}, {} },
        { "mnuViewToolbar", {}, {}, {},
            [](const frmMain& m) { return m.tbToolbar->isVisible() || m.tbBlack->isVisible(); } },
        { "mnuViewStatusBar", {}, {}, {}, [](const frmMain& m) { return m.sbStatusBar->isVisible(); } },
        { "mnuViewExplorer", {}, {}, {}, [](const frmMain& m) { return m.picMainLeft->isVisible(); } },
        // No help file goes with the program.
        { "mnuHelpContents", {}, {}, { QStringLiteral("无法显示帮助目录，该工程没有相关联的帮助。") }, {} },
        { "mnuLastUpdating", { "frmLastUpdating" }, {}, {}, {} },
        { "mnuHelpAbout", {}, { "frmSysLogo" }, {}, {} }, // the login window in its About layout
        // The two web pages open only where the user's settings name the home page; a fresh
        // installation names none.
        { "mnuOstrelWeb", {}, {}, {}, {} },
        { "mnuOstrelBBS", {}, {}, {}, {} },
    };
    return entries;
}

const OtherEntry* findOther(const QString& key)
{
    for (const OtherEntry& entry : otherEntries())
        if (key == QLatin1String(entry.key))
            return &entry;
    return nullptr;
}

TEST_P(MenuSweepByHand, EveryMenuEntryDoesItsWorkOnAFreshDatabase)
{

    const QStringList keys = menuCommands(*main->cmdBar);
    QStringList others;
    for (const QString& key : keys) {
        const std::string where = key.toStdString();
        const OtherEntry* other = findOther(key);
        const bool shownBefore = other && other->shown && other->shown(*main);
        const Effect effect = hands->step([&] {
            EXPECT_TRUE(ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse)) << where << " cannot be chosen";
        });
        EXPECT_TRUE(effect.failures.isEmpty()) << where << ": " << effect.describe();
        const MainCommand command = MenuCommandOf(key);
        if (command.kind != MainCommand::Kind::None) {
            expectCommandDone(command, effect, where);
            continue;
        }
        ASSERT_NE(other, nullptr) << where << " is a menu entry that does nothing known: " << effect.describe();
        others << key;
        EXPECT_EQ(effect.dialogs, other->dialogs) << where;
        EXPECT_EQ(effect.windows, other->windows) << where;
        EXPECT_EQ(effect.messages, other->messages) << where;
        if (other->shown) {
            EXPECT_NE(other->shown(*main), shownBefore) << where << " switches nothing";
            ASSERT_TRUE(ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse));
            EXPECT_EQ(other->shown(*main), shownBefore) << where << " does not switch back";
        }
    }
    EXPECT_EQ(others.size(), otherEntries().size()) << "entries of the table not in the menu";
    EXPECT_TRUE(main->isVisible());
}

// A click on every node of the side bar, a double click on every tool node.
TEST_P(MenuSweepByHand, EverySideBarNodeDoesItsWorkOnAFreshDatabase)
{

    const NavigationTree* trees[] = { main->tvBaseSet, main->tvRecycleParam, main->tvTools };
    const QList<NavigationGroup>& groups = NavigationGroups();
    ASSERT_EQ(groups.size(), 3);
    for (int g = 0; g < groups.size(); ++g) {
        auto* tree = const_cast<NavigationTree*>(trees[g]);
        for (const NavigationNode& node : NavigationNodes(groups[g].key)) {
            const std::string where = (groups[g].key + u'/' + node.key).toStdString();
            const bool launches = node.doubleClick.kind != MainCommand::Kind::None;
            const Effect effect = hands->step([&] {
                if (launches)
                    DoubleClickSideBarNode(tree, node.key);
                else
                    ClickSideBarNode(tree, node.key);
            });
            EXPECT_TRUE(effect.failures.isEmpty()) << where << ": " << effect.describe();
            expectCommandDone(launches ? node.doubleClick : node.click, effect, where);
        }
    }
}

// Every module window, opened from the menu, and each of its toolbar buttons pressed once while it is
// enabled: New then Cancel, Copy, Modify, Delete with nothing chosen, Save with nothing changed, Print
// of an empty list, Search with an empty box, Up and Down. The window closes cleanly afterwards.
TEST_P(MenuSweepByHand, EveryToolbarButtonOfEveryModuleWindowOnAFreshDatabase)
{
    // The presses that show nothing on a fresh database, by menu entry and button. Delete acts on the
    // active row, and none may be taken: the code tables' active row after their reload holds a code
    // the system keeps (document type "99", the kept loan grades, violation and circulation types and
    // restrictions), and the operator list reselects nobody after a cancelled editor. Modify of the
    // new location group edits its caption in place, as New already does.
    const QStringList kQuietPresses
        = { "mnuSystemBaseCode Delete", "L11 Delete", "L22 Delete", "L23 Delete", "L26 Delete", "mnuSystemUser Copy",
              "mnuSystemUser Modify", "mnuSystemUser Delete", "mnuSystemLocation Modify" };

    const QStringList buttons
        = { "New", "Cancel", "Copy", "Modify", "Delete", "Save", "Print", "Search", "Up", "Down" };

    for (const QString& key : menuCommands(*main->cmdBar)) {
        const MainCommand command = MenuCommandOf(key);
        if (command.kind != MainCommand::Kind::Module && command.kind != MainCommand::Kind::ModuleTab)
            continue;
        const std::string module = key.toStdString();
        hands->step([&] { ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse); });
        QPointer<ModuleWindow> window = main->ActiveChildForm();
        ASSERT_EQ(main->ActiveModuleKey(), command.target);
        for (const QString& button : buttons) {
            QWidget* widget = main->tbToolbar->widgetForItem(button);
            if (!widget || !widget->isVisible() || !widget->isEnabled())
                continue;
            const std::string where = module + ' ' + button.toStdString();
            const Effect effect = hands->step([&] { ClickToolbarButton(button); });
            EXPECT_TRUE(effect.failures.isEmpty()) << where << ": " << effect.describe();
            if (effect.nothingSeen()) {
                EXPECT_TRUE(kQuietPresses.contains(QString::fromStdString(where))) << where << " does nothing seen";
            }
            ASSERT_EQ(main->ActiveChildForm(), window) << where;
        }
        const Effect closing = hands->step([&] { main->OpenToolGroup(1); });
        EXPECT_TRUE(closing.failures.isEmpty()) << module << " closing: " << closing.describe();
        EXPECT_TRUE(closing.messages.isEmpty()) << module << " closing: " << closing.describe();
        ASSERT_FALSE(window && window->isOpen()) << module << " stays open";
    }
}

// Every tool of the three groups, launched, with each of its buttons pressed once while the tool is
// open (its exit buttons excepted): every question is answered Yes, so the jobs run over the empty
// database; the file boxes are cancelled.
TEST_P(MenuSweepByHand, EveryButtonOfEveryToolOnAFreshDatabase)
{
    hands->agree();
    const QStringList exits = { "cmdExit", "cmdCancel", "cmdClose", "cmdStop" };

    for (const ToolLauncher& tool : ToolLaunchers()) {
        if (!SharedWizardSteps(tool.toolKey).isEmpty())
            continue; // the wizards have their own round
        hands->spare(tool.toolKey);
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || className(dialog) != tool.toolKey) {
                ADD_FAILURE() << tool.toolKey.toStdString() << " did not come";
                return;
            }
            QPointer<QDialog> open = dialog;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (!open || !open->isVisible())
                    break;
                if (exits.contains(button->objectName()) || !button->isVisible() || !button->isEnabled())
                    continue;
                const std::string where = (tool.toolKey + u' ' + button->objectName()).toStdString();
                const Effect effect = hands->step([&] { QTest::mouseClick(button, Qt::LeftButton); });
                EXPECT_TRUE(effect.failures.isEmpty()) << where << ": " << effect.describe();
            }
            if (open)
                open->reject();
        });
        hands->step([&] { main->LaunchTool(tool.toolKey); });
        hands->spare(QString());
    }
}

// Both wizards walked through by their Next buttons to their last step, whose run finds nothing to
// do on an empty database (the export's file box is cancelled, the import has no file), then left.
TEST_P(MenuSweepByHand, BothWizardsStepByStepOnAFreshDatabase)
{
    hands->agree();
    const struct
    {
        const char* wizard;
        int steps;
    } wizards[] = { { "frmExport", 6 }, { "frmImport", 4 } };

    for (const auto& wizard : wizards) {
        const QString key = QString::fromLatin1(wizard.wizard);
        hands->spare(key);
        QStringList seen;
        QTimer walk;
        walk.setInterval(20);
        QObject::connect(&walk, &QTimer::timeout, [&] {
            auto* step = qobject_cast<WizardStep*>(QApplication::activeModalWidget());
            if (!step)
                return;
            seen << className(step);
            if (seen.size() > wizard.steps) {
                walk.stop();
                QTest::mouseClick(step->cmdExit, Qt::LeftButton);
                return;
            }
            const Effect effect = hands->step([&] { QTest::mouseClick(step->cmdNext, Qt::LeftButton); });
            EXPECT_TRUE(effect.failures.isEmpty()) << className(step).toStdString() << ": " << effect.describe();
        });
        walk.start();
        const Effect run = hands->step([&] { main->LaunchTool(key); });
        walk.stop();
        hands->spare(QString());
        QStringList steps;
        for (int i = 1; i <= wizard.steps; ++i)
            steps << key + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        steps << steps.last(); // the last step stays after its run
        EXPECT_EQ(seen, steps);
        EXPECT_TRUE(run.failures.isEmpty()) << run.describe();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

namespace {

// The smallest screen a library runs, less its task bar, and a window's title bar and borders on it.
const QSize kSmallScreenRoom(1024 - 2 * 4, 768 - 40 - 30 - 4);

// The font of a librarian who set the desktop's text half as large again, in the CJK face the Chinese
// desktop takes, for as long as the object lives.
class LargeFont
{
public:
    LargeFont()
        : m_usual(QApplication::font())
    {
        QFont large = m_usual;
        large.setFamilies({ QStringLiteral("Noto Sans CJK SC") });
        large.setPointSizeF(m_usual.pointSizeF() * 1.5);
        QApplication::setFont(large);
    }
    ~LargeFont() { QApplication::setFont(m_usual); }
    LargeFont(const LargeFont&) = delete;
    LargeFont& operator=(const LargeFont&) = delete;

private:
    QFont m_usual;
};

bool insideScrolledPane(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

// What does not fit the small screen in a window as it opens there: a window that cannot be made as small
// as the screen's room, a button out of the window (one in a pane that scrolls is reached by scrolling),
// a pane that scrolls sideways, and every text CutTexts finds cut.
QStringList misfits(QWidget* window)
{
    const QString name = className(window);
    QStringList faults;
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (least.width() > kSmallScreenRoom.width() || least.height() > kSmallScreenRoom.height())
        faults << QStringLiteral("%1 needs %2 x %3").arg(name).arg(least.width()).arg(least.height());
    window->resize(window->size().expandedTo(window->sizeHint()).boundedTo(kSmallScreenRoom).expandedTo(least));
    QCoreApplication::processEvents();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->window() != window || insideScrolledPane(button, window))
            continue;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!window->rect().contains(at))
            faults << QStringLiteral("%1: %2 \"%3\" out of the window").arg(name, button->objectName(), button->text());
    }
    // A pane scrolls up and down only: one that scrolls sideways hides the ends of its lines.
    for (QAbstractScrollArea* pane : window->findChildren<QScrollArea*>())
        if (pane->isVisible() && pane->horizontalScrollBar()->maximum() > 0)
            faults << QStringLiteral("%1: %2 scrolls sideways").arg(name, pane->objectName());
    for (const QString& cut : CutTexts(window))
        faults << name + QStringLiteral(": ") + cut;
    return faults;
}

// What a module window cuts in the main window's work area at the small screen.
QStringList misfitsInTheWorkArea(const QWidget& window)
{
    QCoreApplication::processEvents();
    QStringList faults;
    for (const QString& cut : CutTexts(const_cast<QWidget*>(&window)))
        faults << className(&window) + QStringLiteral(": ") + cut;
    return faults;
}

} // namespace

// At the smallest screen a library runs (1024 x 768) with a font half as large again as the desktop's,
// every window and dialog the menu opens, and every editor a module window's New, Copy and Modify open,
// fits the screen's work area (or scrolls inside), keeps its buttons in view and cuts no caption.
TEST(MenuSweepLookByHand, EveryWindowFitsASmallScreenAtALargeFont)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);
    const LargeFont large;
    main->showNormal();
    main->resize(kSmallScreenRoom);
    Operator hands(program);
    QStringList faults;
    QStringList looked;
    hands.lookAtEach([&](QWidget* window) {
        looked << className(window);
        faults << misfits(window);
    });
    for (const QString& key : menuCommands(*main->cmdBar)) {
        if (key == QLatin1String("mnuExit"))
            continue;
        const MainCommand command = MenuCommandOf(key);
        hands.step([&] { ChooseMenuCommand(*main->cmdBar, key, MenuHand::Mouse); });
        if (command.kind != MainCommand::Kind::Module && command.kind != MainCommand::Kind::ModuleTab)
            continue;
        if (ModuleWindow* window = main->ActiveChildForm())
            faults << misfitsInTheWorkArea(*window);
        for (const QString& button : QStringList { "New", "Copy", "Modify" }) {
            QWidget* widget = main->tbToolbar->widgetForItem(button);
            if (widget && widget->isVisible() && widget->isEnabled())
                hands.step([&] { ClickToolbarButton(button); });
        }
        hands.step([&] { main->OpenToolGroup(1); });
    }
    faults.removeDuplicates();
    EXPECT_EQ(faults, QStringList());
    for (const char* dialog : { "frmRuleEditNew", "frmUserEdit", "frmComputerEdit", "frmReaderTypeEdit" })
        EXPECT_TRUE(looked.contains(QString::fromLatin1(dialog))) << dialog << " was not looked at";
}

OSTREL_BOTH_BACKENDS(MenuSweepByHand);
