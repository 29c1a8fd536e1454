// The index definition editor as an administrator drives it: opened from the side bar and the menu of
// the real main window, its grids typed into and ticked, its commands clicked on the toolbar and the
// message boxes answered from a script, on SQLite and PostgreSQL.
#include "core/LibDb.h"
#include "marc/IndexParams.h"
#include "marctools/MarcToolWindows.h"
#include "marctools/frmMarcIndex.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/HelpPanel.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// The names of the toolbar commands. enabledButtons() is compared as an ordered list, so the
// expected lists in these tests name the commands in this order: New, Delete, Save, Cancel.
const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
const QString kSave = QStringLiteral("Save");
const QString kCancel = QStringLiteral("Cancel");

// The rows of a select, each row's cells joined by "|".
QStringList rowsOf(const QString& sql)
{
    ResultShape rs;
    // EXPECT and not ASSERT: Google Test's fatal assertions return without a value, so they do not
    // compile in a function that returns one. A failed select is reported here and the calling
    // test goes on.
    EXPECT_EQ(LIB_DB_Select(sql, rs), 0) << gErrDesc.toStdString();
    QStringList rows;
    for (int i = 0; i < rs.recordCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < rs.fieldCount(); ++c)
            cells << rs.text(c, i);
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList storedDefinitions()
{
    // COALESCE makes a NULL field list read as empty text, so "3|0|02|特色索引|0|" stands for either.
    // The ORDER BY covers use type, MARC type and code, which lets tests compare the whole table
    // with a fixed list.
    return rowsOf(QStringLiteral("SELECT use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, stopword_flag, "
                                 "COALESCE(marc_field, '') FROM marc_idx_para "
                                 "ORDER BY use_type, marc_type_id, marc_idx_grp"));
}

// The serial is part of each row's text, so a gap left by a deleted title row, or a row numbered
// anew, shows in the comparison.
QStringList storedTitles()
{
    return rowsOf(QStringLiteral(
        "SELECT marc_type_id, serial, COALESCE(marc_field, '') FROM title_field ORDER BY marc_type_id, serial"));
}

// Runs on SQLite unless a derived fixture passes another backend. The scenarios that must hold on
// both backends are member functions, called from the TEST_P bodies further down; the rest are
// plain TEST_F cases and run once.
class MarcIndexWindowTest : public ModuleWindowTest
{
protected:
    explicit MarcIndexWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterMarcToolWindows();
    }

    // Opened as a person does: the side-bar node of the window.
    frmMarcIndex& open()
    {
        // Sets the member that grid(), titles(), shortGroups(), showTab() and typeMode() go
        // through, so a test calls open() before any of them.
        ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
        window = qobject_cast<frmMarcIndex*>(mainWindow().ActiveChildForm());
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // Grids from 0 hold index rows (use_type 0), those from 4 the list rows (use_type 1) of the
    // same MARC types. An edit in grid(6) is therefore stored with use_type 1 and marc_type_id 6 -
    // 4 = 2, and grid(4) is the list beside grid(0).
    DataGrid& grid(int k) { return *window->spdMarcIndex[k]; }
    // k is the marc_type_id of the title rows: 0 for CN MARC, 1 for US MARC.
    DataGrid& titles(int k) { return *window->spdMarcSimple[k]; }
    DataGrid& shortGroups() { return *window->spdShortIdx; }
    void showTab(int tab)
    {
        QTabBar* bar = window->sstMarcIndex->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        // A fatal assertion leaves only this helper; the calling test still runs its next
        // statement.
        ASSERT_EQ(window->sstMarcIndex->currentIndex(), tab);
    }
    // Clicks near the left edge, where the button's circle is. Without a position QTest clicks the
    // widget's centre, which a QRadioButton wider than its text does not take as a hit.
    void choose(QRadioButton* option) { QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 5)); }
    // Return follows every entry, so that the checks after it look at a finished edit and not at
    // an open cell editor.
    void type(DataGrid& g, int row, int col, const QString& text)
    {
        TypeIntoGridCell(g, row, col, text);
        PressKeyInGrid(Qt::Key_Return);
    }
    // Box 0 is the CN MARC mode, stored in the field list of the use_type 2 rows; box 1 is the US
    // MARC mode, stored in the use_type 3 row. The old text is selected and deleted first, so the
    // typed text replaces it and is not added to it.
    void typeMode(int k, const QString& text)
    {
        QLineEdit* box = window->txtShortIdx[k];
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        TypeText(box, text);
    }
    // The condition goes into the WHERE clause as it stands and is the whole of it, so a test can
    // pass an OR without outer parentheses.
    QStringList stored(const QString& condition)
    {
        return rowsOf(QStringLiteral("SELECT use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, stopword_flag, "
                                     "COALESCE(marc_field, '') FROM marc_idx_para WHERE %1 "
                                     "ORDER BY use_type, marc_type_id, marc_idx_grp")
                          .arg(condition));
    }

    // New CN MARC group, named and described, ticked for short indexing, saved; then found again.
    void addNameTickAndSave();
    // A stored CN MARC group goes with its short-index row; the US MARC mode row stays.
    void deleteStoredGroups();
    // A Save that the database refuses leaves the tables and the edits as they were.
    void refusedSaveKeepsEverything();

    // Null until open() has run. Tests go on reading through it after the window has closed, or
    // closed and opened again.
    frmMarcIndex* window = nullptr;
};

// A fixture of its own, so that TEST_P cases get a backend parameter while the TEST_F cases of the
// base need none.
class MarcIndexBackendTest : public MarcIndexWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    MarcIndexBackendTest()
        : MarcIndexWindowTest(GetParam())
    {
    }
};

} // namespace

TEST_F(MarcIndexWindowTest, TheSideBarAndTheMenuOpenEachTab)
{
    // No answer is scripted in this test; the empty arguments() at its end shows that no message
    // box came up on the way.
    ScriptedMessages messages;
    frmMarcIndex& w = open();
    EXPECT_EQ(w.sstMarcIndex->currentIndex(), 0);
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("MarcIndex"));
    // Save and Cancel stay off until something is edited.
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));
    EXPECT_EQ(grid(0).maxRows(), 11);
    EXPECT_FALSE(grid(0).isHidden());
    EXPECT_TRUE(grid(1).isHidden());
    EXPECT_TRUE(
        w.picHelp[0]->text().startsWith(QStringLiteral("用于定义CNMARC数据提供检索的相关项目（CNMARC子字段）。")))
        << w.picHelp[0]->text().toStdString();
    EXPECT_TRUE(w.picHelp[0]->text().endsWith(QStringLiteral("的“MARC索引重组”操作，对已存在的MARC索引进行重整。")));

    // The list and short-index tabs offer neither New nor Delete, because their rows follow the
    // groups of the index grids. Titles have rows of their own, so the fourth tab offers both.
    const QStringList expectedButtons[] = { { kNew, kDelete }, {}, {}, { kNew, kDelete } };
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        // Nodes are numbered T1 to T4 and menu entries T11 to T14, both counted from 1: tab 2 is
        // reached by node "T3" and by entry "T13".
        ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("T%1").arg(tab + 1));
        // The tab nodes switch the tab inside the window already open; they do not put another
        // window in its place.
        ASSERT_EQ(mainWindow().ActiveChildForm(), window);
        EXPECT_EQ(w.sstMarcIndex->currentIndex(), tab);
        EXPECT_EQ(enabledButtons(), expectedButtons[tab]);
        const MenuHand hand = tab % 2 == 0 ? MenuHand::Keyboard : MenuHand::Mouse;
        ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("T1%1").arg(tab + 1), hand));
        EXPECT_EQ(w.sstMarcIndex->currentIndex(), tab);
        EXPECT_EQ(enabledButtons(), expectedButtons[tab]);
    }
    // The loop ends on the fourth tab, so index 0 shows that this command brings the first tab
    // forward.
    ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("mnuSystemMarcIndex"), MenuHand::Keyboard));
    EXPECT_EQ(w.sstMarcIndex->currentIndex(), 0);

    // On the list tab only the field list is edited: code and name follow the index grid.
    showTab(1);
    EXPECT_TRUE(grid(4).isColumnLocked(1) && grid(4).isColumnLocked(2));
    // Column 3 is the stopword flag. It is hidden in the list grid but still filled: the next test
    // reads it there after ticking the index row.
    EXPECT_TRUE(grid(4).isColumnHidden(3));
    // The option buttons count like the grids, so 5 is US MARC on the list tab: 4 for the list
    // grids plus MARC type 1.
    choose(w.optMarcIndex[5]);
    EXPECT_FALSE(grid(5).isHidden());
    EXPECT_TRUE(w.picHelp[1]->text().startsWith(QStringLiteral("用于定义USMARC在业务模块中")));
    showTab(3);
    choose(w.optMarcSimple[1]);
    EXPECT_EQ(GridColumnTexts(titles(1), 1), (QStringList { "245a", "245b", "245n", "245p" }));
    EXPECT_EQ(
        w.picHelp[3]->text(), QStringLiteral("用于定义USMARC在业务模块中，以列表方式显示USMARC子字段的内容及顺序。"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
}

TEST_F(MarcIndexWindowTest, NewWaitsForANameAndMirrorsTheRowIntoTheListGrid)
{
    ScriptedMessages messages;
    open();
    click(kNew);
    ASSERT_EQ(grid(0).maxRows(), 12);
    // With codes 01 to 11 loaded and no gap between them, the proposal is the number of rows plus
    // one: 12.
    EXPECT_EQ(grid(0).text(12, 1), QStringLiteral("12"));
    EXPECT_EQ(grid(4).text(12, 1), QStringLiteral("12"));
    EXPECT_TRUE(grid(0).isColumnLocked(1)) << "codes come only from New";
    // The new row alone makes Cancel available, but Save waits until the row has a name.
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kCancel }));

    type(grid(0), 12, 2, QStringLiteral("附注"));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kSave, kCancel }));
    EXPECT_EQ(grid(4).text(12, 2), QStringLiteral("附注"));
    type(grid(0), 12, 4, QStringLiteral("300a"));
    EXPECT_EQ(grid(4).text(12, 4), QStringLiteral("300a")) << "a new group's list starts as its index list";
    // A click on column 3 flips the tick. The new row started unticked, so one click gives "1",
    // and the flag is carried into the list row like the name.
    ClickGridCell(grid(0), 12, 3);
    EXPECT_EQ(grid(0).text(12, 3), QStringLiteral("1"));
    EXPECT_EQ(grid(4).text(12, 3), QStringLiteral("1"));
    // A loaded group keeps its own list-display fields.
    type(grid(0), 1, 4, QStringLiteral("200a,200e"));
    EXPECT_EQ(grid(4).text(1, 4), QStringLiteral("200a"));
    // The short-index grid shows the new group only after a Save has reloaded the window.
    EXPECT_EQ(shortGroups().maxRows(), 11);

    click(kSave);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    // Rows come sorted by use type, then code. Group 01 has the longer field list only in its
    // index row (use_type 0) and keeps 200a in its list row, while group 12 has the same values in
    // both.
    EXPECT_EQ(
        stored(QStringLiteral("marc_idx_grp = '12' OR (marc_idx_grp = '01' AND marc_type_id = 0 AND use_type < 2)")),
        (QStringList { "0|0|01|题名|1|200a,200e", "0|0|12|附注|1|300a", "1|0|01|题名|1|200a", "1|0|12|附注|1|300a" }));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));
    EXPECT_EQ(GridColumnTexts(shortGroups(), 1).last(), QStringLiteral("12"));
}

TEST_F(MarcIndexWindowTest, ATabSwitchAsksNothingAndSaveStoresEveryTab)
{
    ScriptedMessages messages;
    open();
    // Each tab gets one edit before the only Save, and every edit is looked up in the tables
    // afterwards.
    choose(window->optMarcIndex[1]);
    type(grid(1), 2, 2, QStringLiteral("Other titles"));
    showTab(1);
    choose(window->optMarcIndex[6]);
    type(grid(6), 1, 4, QStringLiteral("001,035a"));
    showTab(2);
    typeMode(1, QStringLiteral("A111"));
    ClickGridCell(shortGroups(), 3, 3);
    showTab(3);
    click(kNew);
    // Four CN MARC titles are loaded, so New makes row 5, and the text is later stored under
    // serial 5.
    type(titles(0), 5, 1, QStringLiteral("200b"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kSave, kCancel }));

    click(kSave);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    EXPECT_EQ(stored(QStringLiteral("use_type = 0 AND marc_type_id = 1 AND marc_idx_grp = '02'")),
        QStringList { "0|1|02|Other titles|1|246a,740a,130a,240a" });
    // The name typed in the index grid reaches the list row as well, but the list keeps its own
    // shorter field list.
    EXPECT_EQ(stored(QStringLiteral("use_type = 1 AND marc_type_id = 1 AND marc_idx_grp = '02'")),
        QStringList { "1|1|02|Other titles|1|246a,740a" });
    EXPECT_EQ(stored(QStringLiteral("use_type = 1 AND marc_type_id = 2 AND marc_idx_grp = '01'")),
        QStringList { "1|2|01|控制号|0|001,035a" });
    // The tick on the third group adds a use_type 2 row for code 03 carrying the CN MARC mode
    // 2A11. The mode typed into box 1 changes only the use_type 3 row.
    EXPECT_EQ(stored(QStringLiteral("use_type > 1")),
        (QStringList { "2|0|01|特色索引|0|2A11", "2|0|03|特色索引|0|2A11", "3|0|02|特色索引|0|A111" }));
    // The first four rows are the CN MARC titles that were there before, so index 4 is the added
    // one.
    EXPECT_EQ(storedTitles().mid(4, 1), QStringList { "0|5|200b" });
    // The reload shows CN MARC again, and the engine keeps what it loaded.
    EXPECT_TRUE(window->optMarcSimple[0]->isChecked());
    // The edits were made with other MARC types chosen; the reload after Save puts the options
    // back to CN MARC.
    EXPECT_TRUE(window->optMarcIndex[0]->isChecked());
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));
}

TEST_F(MarcIndexWindowTest, CancelAsksBeforeItDropsTheEdits)
{
    ScriptedMessages messages;
    open();
    type(grid(0), 3, 2, QStringLiteral("作者"));
    // The answer is scripted before the click, since the message box is raised and answered while
    // the click is being handled.
    messages.answer(PromptAnswer::Cancel);
    click(kCancel);
    EXPECT_EQ(grid(0).text(3, 2), QStringLiteral("作者"));
    EXPECT_TRUE(enabled(kCancel));
    messages.answer(PromptAnswer::Ok);
    click(kCancel);
    // Both clicks asked, the refused one included. Only the second brought the stored name back.
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM001", "WCM001" }));
    EXPECT_EQ(grid(0).text(3, 2), QStringLiteral("责任者"));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));
}

TEST_F(MarcIndexWindowTest, ClosingWithUnsavedEditsAsks)
{
    ScriptedMessages messages;
    open();
    showTab(2);
    typeMode(0, QStringLiteral("3A"));
    // Opening the window again closes it first: kept on Cancel ...
    messages.answer(PromptAnswer::Cancel);
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
    // False after a refused close, true after one that went through. A refused close also keeps
    // the tab in front, while reopening starts from the first tab.
    EXPECT_FALSE(mainWindow().bolUnload);
    EXPECT_EQ(window->txtShortIdx[0]->text(), QStringLiteral("3A"));
    EXPECT_EQ(window->sstMarcIndex->currentIndex(), 2);
    // ... dropped on OK.
    messages.answer(PromptAnswer::Ok);
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
    EXPECT_TRUE(mainWindow().bolUnload);
    // Closing asks with WCM003, where the Cancel command asks with WCM001.
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM003", "WCM003" }));
    EXPECT_EQ(window->txtShortIdx[0]->text(), QStringLiteral("2A11"));
    EXPECT_EQ(window->sstMarcIndex->currentIndex(), 0);
    // Without edits it closes without a word.
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemMarcIndex"));
    // The count covers the whole test, so 2 means that this last reopening added no message.
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(MarcIndexWindowTest, AFailingLoadClosesTheWindow)
{
    ScriptedMessages messages;
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TABLE title_field")), QString());
    // openModule() is used here because open() itself expects a window, and in this case none may
    // remain.
    EXPECT_EQ(openModule<frmMarcIndex>(QStringLiteral("MarcIndex")), nullptr);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("Nothing"));
}

TEST_F(MarcIndexWindowTest, AFailingReloadClosesTheWindowAndEndsTheCommand)
{
    ScriptedMessages messages;
    open();
    type(grid(0), 3, 2, QStringLiteral("作者"));
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE title_field RENAME TO title_field_gone")), QString());
    // Only the question about the edits gets a scripted answer. The second message comes from the
    // load that fails after it, and its text is left unchecked.
    messages.answer(PromptAnswer::Ok);
    click(kCancel);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.arguments().first(), QStringLiteral("WCM001"));
    // The window has closed itself inside its own Cancel command. The command must end there,
    // without switching its buttons on again, which the last check confirms.
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_FALSE(enabled(kCancel));
}

void MarcIndexWindowTest::addNameTickAndSave()
{
    ScriptedMessages messages;
    open();
    click(kNew);
    type(grid(0), 12, 2, QStringLiteral("附注"));
    type(grid(0), 12, 4, QStringLiteral("300a,320a"));
    click(kSave);
    // The group gets its row in the short-index grid only through the reload after Save, so it
    // takes a second Save to store its tick.
    ASSERT_EQ(shortGroups().maxRows(), 12);
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("T3"));
    ClickGridCell(shortGroups(), 12, 3);
    EXPECT_EQ(enabledButtons(), (QStringList { kSave, kCancel }));
    click(kSave);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();

    ASSERT_TRUE(ChooseMenuCommand(*mainWindow().cmdBar, QStringLiteral("T13"), MenuHand::Keyboard));
    EXPECT_EQ(GridColumnTexts(shortGroups(), 1).last(), QStringLiteral("12"));
    // One value per group in grid order: 01 was ticked in the stored data, 12 has just been
    // ticked.
    EXPECT_EQ(GridColumnTexts(shortGroups(), 3),
        (QStringList { "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1" }));
    // The short-index row does not take the group's name or fields: it has the fixed name 特色索引 and
    // the CN MARC mode as its field list.
    EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '12'")),
        (QStringList { "0|0|12|附注|0|300a,320a", "1|0|12|附注|0|300a,320a", "2|0|12|特色索引|0|2A11" }));
    // Loads the definitions into the global parameters, to show that the saved rows can be read
    // back from there too.
    ASSERT_EQ(LoadMarcIndexParams(), 0);
    QStringList shortCodes = gShortIdxGroups.split(u',', Qt::SkipEmptyParts);
    // Sorted because the order of the codes in gShortIdxGroups is not part of what is tested.
    shortCodes.sort();
    EXPECT_EQ(shortCodes, (QStringList { "01", "12" }));
    // Both indexes count from 0: the twelfth group is 11, and CN MARC is 0.
    EXPECT_EQ(gIdxParams[11][0].grp, QStringLiteral("12"));
    EXPECT_EQ(gIdxParams[11][0].fields, QStringLiteral("300a,320a"));
    EXPECT_EQ(gListParams[11][0].name, QStringLiteral("附注"));
    EXPECT_EQ(gShortIdxModes[1], QStringLiteral("1111"));
    EXPECT_EQ(gTitleFieldsCn, (QStringList { "200a", "200e", "200h", "200i" }));

    // And deleted again, short row and all.
    ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("T1"));
    ClickGridCell(grid(0), 12, 2);
    messages.answer(PromptAnswer::Ok);
    click(kDelete);
    // The prompt's argument joins code and name. Nothing was left unsaved, so the question about
    // dropping edits does not come as well.
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“12 附注”") }));
    EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '12'")), QStringList {});
    EXPECT_EQ(grid(0).maxRows(), 11);
    EXPECT_EQ(grid(4).maxRows(), 11);
}

TEST_P(MarcIndexBackendTest, AGroupIsAddedTickedFoundAgainAndDeleted)
{
    addNameTickAndSave();
}

TEST_F(MarcIndexWindowTest, SaveWritesWhatTheGridsHold)
{
    execute(QStringLiteral("DELETE FROM marc_idx_para"));
    execute(QStringLiteral("DELETE FROM title_field"));
    // A small set with special cases: a NULL stopword flag, a group present only in MARC type 3, a
    // short-index row for 02 and no US MARC mode row.
    execute(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 0, '01', 'A', 1, '200a'), (0, 0, '02', 'B', NULL, "
                           "'510a'), (1, 0, '01', 'A', 1, '200a'), (1, 0, '02', 'B', 0, '510a'), "
                           "(0, 3, '05', 'C', 0, '053a'), (1, 3, '05', 'C', 0, '053a'), "
                           "(2, 0, '02', '特色索引', 0, '2A11')"));
    execute(QStringLiteral("INSERT INTO title_field VALUES (1, 1, '245a')"));
    ScriptedMessages messages;
    open();
    // One row for each CN MARC group, 01 and 02, with only 02 ticked. Group 05 of MARC type 3 does
    // not appear.
    EXPECT_EQ(GridColumnTexts(shortGroups(), 3), (QStringList { "0", "1" }));
    EXPECT_EQ(window->txtShortIdx[1]->text(), QString());
    showTab(3);
    choose(window->optMarcSimple[1]);
    click(kNew);
    click(kSave);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u',').toStdString();
    // The Save adds the missing US MARC mode row with an empty field list, though nobody touched
    // its box. The flag stored as NULL reads as 0 here.
    EXPECT_EQ(storedDefinitions(),
        (QStringList { "0|0|01|A|1|200a", "0|0|02|B|0|510a", "0|3|05|C|0|053a", "1|0|01|A|1|200a", "1|0|02|B|0|510a",
            "1|3|05|C|0|053a", "2|0|02|特色索引|0|2A11", "3|0|02|特色索引|0|" }));
    // A title row without text does not hold Save back, unlike a group without a name. It is
    // stored under the next serial, 1 + 1 = 2.
    EXPECT_EQ(storedTitles(), (QStringList { "1|1|245a", "1|2|" }));

    // With no group ticked the CN MARC mode is not stored at all.
    showTab(2);
    // This click takes the tick off group 02. The CN MARC mode is kept only in the rows of ticked
    // groups, so without one it has no row to live in.
    ClickGridCell(shortGroups(), 2, 3);
    click(kSave);
    EXPECT_EQ(stored(QStringLiteral("use_type > 1")), QStringList { "3|0|02|特色索引|0|" });
}

void MarcIndexWindowTest::refusedSaveKeepsEverything()
{
    ScriptedMessages messages;
    open();
    type(grid(0), 3, 2, QStringLiteral("作者"));
    // Taken after the edit but before the Save, so an equal reading afterwards means that none of
    // the Save's writes stayed.
    const QStringList before = storedDefinitions();
    // Only a group name was edited, yet the missing title table makes the Save fail: the
    // definitions and the titles succeed or fail together.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE title_field RENAME TO title_field_gone")), QString());
    click(kSave);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(storedDefinitions(), before);
    EXPECT_EQ(grid(0).text(3, 2), QStringLiteral("作者"));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kSave, kCancel }));

    // Once the table is back, the same Save goes through.
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("ALTER TABLE title_field_gone RENAME TO title_field")), QString());
    click(kSave);
    // Still the one message from the refused Save; the second Save ran without any.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("use_type = 0 AND marc_type_id = 0 AND marc_idx_grp = '03'")),
        QStringList { "0|0|03|作者|0|200f,200g,701a,702a,711a,712a" });
}

TEST_P(MarcIndexBackendTest, ARefusedSaveRollsBackAndKeepsTheEdits)
{
    refusedSaveKeepsEverything();
}

void MarcIndexWindowTest::deleteStoredGroups()
{
    ScriptedMessages messages;
    open();
    for (const char* code : { "01", "02" }) {
        SCOPED_TRACE(code);
        // Row 1 both times: once 01 is deleted and the window reloaded, 02 has moved up into its
        // place.
        ClickGridCell(grid(0), 1, 2);
        ASSERT_EQ(grid(0).text(1, 1), QString::fromLatin1(code));
        messages.answer(PromptAnswer::Ok);
        click(kDelete);
        // Use types 0, 1 and 2 are the group's index, list and short-index rows. Type 3 is left
        // out because the US MARC mode row is stored under code 02 as well.
        EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '%1' AND marc_type_id = 0 AND use_type < 3").arg(code)),
            QStringList {});
    }
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“01 题名”"), QStringLiteral("QCM003“02 其他题名”") }));
    // Group 01 was the only ticked one, so no use_type 2 row is left after its deletion.
    EXPECT_EQ(stored(QStringLiteral("use_type > 1")), QStringList { "3|0|02|特色索引|0|1111" });
    EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '02' AND marc_type_id = 1")).size(), 2) << "US MARC keeps its 02";
    EXPECT_EQ(GridColumnTexts(grid(0), 1).first(), QStringLiteral("03"));
    EXPECT_EQ(GridColumnTexts(grid(4), 1).first(), QStringLiteral("03"));
    EXPECT_EQ(GridColumnTexts(shortGroups(), 1).first(), QStringLiteral("03"));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));

    // Answered Cancel, nothing goes.
    ClickGridCell(grid(0), 1, 2);
    messages.answer(PromptAnswer::Cancel);
    click(kDelete);
    EXPECT_EQ(grid(0).maxRows(), 9);
    // An index row and a list row in each of four MARC types: 2 * 4 = 8. Nine grid rows are the
    // eleven loaded less the two deleted.
    EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '03'")).size(), 8);
}

TEST_P(MarcIndexBackendTest, DeletingAStoredGroupTakesItsShortRowAndSparesTheUsMode)
{
    deleteStoredGroups();
}

TEST_F(MarcIndexWindowTest, ARowNeverStoredGoesFromTheGridsAndOtherEditsStay)
{
    ScriptedMessages messages;
    open();
    type(grid(0), 3, 2, QStringLiteral("作者"));
    click(kNew);
    click(kNew);
    // The unsaved row counts for the second proposal, so the codes are 12 and then 13. mid(11)
    // skips the loaded groups.
    EXPECT_EQ(GridColumnTexts(grid(0), 1).mid(11), (QStringList { "12", "13" }));
    type(grid(0), 13, 2, QStringLiteral("附注"));
    EXPECT_FALSE(enabled(kSave)) << "row 12 has no name";
    ClickGridCell(grid(0), 12, 2);
    messages.answer(PromptAnswer::Ok);
    click(kDelete);
    // Without a name the argument is the bare code, with no blank after it. The row was never
    // stored, so nothing is reloaded and no second question comes.
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“12”") }));
    EXPECT_EQ(GridColumnTexts(grid(0), 1).mid(11), QStringList { "13" });
    EXPECT_EQ(GridColumnTexts(grid(4), 1).mid(11), QStringList { "13" });
    EXPECT_EQ(grid(4).text(12, 2), QStringLiteral("附注"));
    EXPECT_EQ(grid(0).text(3, 2), QStringLiteral("作者"));
    // Save is available now that the nameless row, the one thing holding it back, is gone.
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kSave, kCancel }));
    // Its field list still follows into the list grid, as for any new group.
    type(grid(0), 12, 4, QStringLiteral("300a"));
    // Group 13 has moved from row 13 to row 12, so the link between its index and list rows must
    // follow the group and not the row number.
    EXPECT_EQ(grid(4).text(12, 4), QStringLiteral("300a"));

    // A stored group's delete reloads the window, so it asks before the edits go.
    ClickGridCell(grid(0), 11, 2);
    // Two answers for one click: the first confirms the deletion, the second refuses to drop the
    // edits. The whole command is then called off, and both stored rows of group 11 remain.
    messages.answer(PromptAnswer::Ok).answer(PromptAnswer::Cancel);
    click(kDelete);
    EXPECT_EQ(messages.arguments().mid(1), (QStringList { QStringLiteral("QCM003“11 出版年”"), "WCM001" }));
    EXPECT_EQ(grid(0).maxRows(), 12);
    const QString group11 = QStringLiteral("marc_idx_grp = '11' AND marc_type_id = 0");
    EXPECT_EQ(stored(group11).size(), 2);
    messages.answer(PromptAnswer::Ok).answer(PromptAnswer::Ok);
    click(kDelete);
    EXPECT_EQ(stored(group11).size(), 0);
    // Eleven loaded groups less the deleted one. The unsaved group 13 and the changed name of
    // group 03 went with the reload.
    EXPECT_EQ(grid(0).maxRows(), 10);
    EXPECT_EQ(grid(0).text(3, 2), QStringLiteral("责任者"));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete }));
}

TEST_F(MarcIndexWindowTest, AGroupWithALoneRowIsDeleted)
{
    // An index row (use_type 0) with no list row beside it. The deletion must work although the
    // list grid has no matching row.
    execute(QStringLiteral("INSERT INTO marc_idx_para VALUES (0, 1, '20', '单行', 0, '999a')"));
    ScriptedMessages messages;
    open();
    choose(window->optMarcIndex[1]);
    ASSERT_EQ(grid(1).text(12, 1), QStringLiteral("20"));
    ClickGridCell(grid(1), 12, 2);
    messages.answer(PromptAnswer::Ok);
    click(kDelete);
    EXPECT_EQ(stored(QStringLiteral("marc_idx_grp = '20'")), QStringList {});
    EXPECT_TRUE(window->optMarcIndex[0]->isChecked()) << "the reload shows CN MARC";
    EXPECT_EQ(grid(1).maxRows(), 11);
}

// A title row's delete stores the title edits with it; the rows it leaves keep their serials (the order
// of the title is the serials' order), and the next write starts from what the delete left.
TEST_P(MarcIndexBackendTest, ATitleRowDeleteStoresTheTitleEditsWithIt)
{
    ScriptedMessages messages;
    open();
    showTab(3);
    // Left unsaved on purpose: the deletion of row 2 has to store this change of row 1.
    type(titles(0), 1, 1, QStringLiteral("200b"));
    ClickGridCell(titles(0), 2, 1);
    messages.answer(PromptAnswer::Ok);
    click(kDelete);
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“200e”") }));
    // Serial 2 went with 200e and is not filled again, so 200h and 200i stay at 3 and 4. Serial 1
    // already has the edited text, and no question about unsaved edits was asked.
    EXPECT_EQ(storedTitles(),
        (QStringList { "0|1|200b", "0|3|200h", "0|4|200i", "1|1|245a", "1|2|245b", "1|3|245n", "1|4|245p" }));
    EXPECT_EQ(enabledButtons(), (QStringList { kNew, kDelete, kSave, kCancel }));

    // Row 2 of the grid is now the title with serial 3, so 200k must be stored there. The new row
    // gets the last serial plus one, 4 + 1 = 5, and does not reuse the free 2.
    type(titles(0), 2, 1, QStringLiteral("200k"));
    click(kNew);
    type(titles(0), 4, 1, QStringLiteral("200z"));
    click(kSave);
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“200e”") }));
    EXPECT_EQ(storedTitles().mid(0, 4), (QStringList { "0|1|200b", "0|3|200k", "0|4|200i", "0|5|200z" }));
}

// The TEST_P bodies above get their backends here; without an instantiation Google Test has no
// parameter to run them with.
OSTREL_BOTH_BACKENDS(MarcIndexBackendTest);
