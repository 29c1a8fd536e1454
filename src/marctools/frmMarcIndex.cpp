/*
 * Loads the MARC index definitions into grids on four tabs, lets the operator edit them and writes
 * the changes back. loadDefinitions keeps the stored rows in m_loaded, and a hidden column ties a
 * grid row to its place there, empty for a row added since. The writes get m_loaded to compare
 * with the table; once one is written or refused, m_loaded is refreshed, or the next comparison
 * would use old rows. Index grids 0 to 3 and list grids 4 to 7 are paired by row number, so
 * adding, editing or removing a group acts on both. Code that turns Save on runs before
 * checkNames, which can only turn it off.
 */
#include "marctools/frmMarcIndex.h"

#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LoadedRows.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("MARC索引管理");
// These four keys serve twice: subOperate compares the command it receives with them, and
// SetButtonEnabled takes them to name the button to switch.
const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
const QString kSave = QStringLiteral("Save");
const QString kCancel = QStringLiteral("Cancel");

// The values are page positions, so they must follow the addTab order in the constructor. They
// also index picHelp, and the first two are the factor in 4 * tab + type, which finds a group
// grid.
enum Tab
{
    IndexTab = 0,
    ListTab = 1,
    ShortIndexTab = 2,
    TitleTab = 3,
};

// Grid columns count from 1. The order is also relied on by the caption list in setUpGroupGrid and
// by editsStorable, which uses column minus 1 as an array index.
enum GroupColumn
{
    CodeCol = 1,
    NameCol = 2,
    FlagCol = 3,
    FieldsCol = 4,
    SourceCol = 5, // hidden: the stored row the grid row was loaded from, empty for a row added here
};
constexpr int kTitleSourceCol = 2; // hidden, as SourceCol

// The columns in bytes (a Chinese character takes two).
constexpr int kCodeBytes = 2;
// setUpGroupGrid and titlePage repeat these limits as plain numbers for the grid columns, so a
// changed width has to be changed there too.
constexpr int kNameBytes = 32;
constexpr int kFieldsBytes = 500;
constexpr int kTitleBytes = 4;
// editsStorable applies this together with the box's own length limit; with four characters
// allowed, the character limit is the one reached first.
constexpr int kModeBytes = 500;
constexpr int kModeChars = 4; // a mode takes one character a word, four at most

// Reads the hidden cell as an index into m_loaded.params for a group grid or m_loaded.titles for a
// title grid. The ok flag is needed because toInt gives 0 for an empty cell, which would make an
// added row pass for stored row 0; -1 marks it as added.
int sourceOf(const DataGrid* grid, int row, int col)
{
    bool ok = false;
    const int source = grid->text(row, col).toInt(&ok);
    return ok ? source : -1;
}

// Index grids take the first half of the grid numbers and list grids the second. Other places
// write the same step as a literal 4, so the layout holds only while this comes to 4.
constexpr int kTypes = kMarcIndexGrids / 2;
// The grid takes about 1 / 1.46 of the page's free height and the help pane 1 / 3.22.
constexpr int kGridStretch = 22;
// With 22 to 10 the grid gets 22/32, about 69 percent of the shared height, and the help pane
// about 31 percent.
constexpr int kHelpStretch = 10;

// The position in the list is the MARC type number. The title grids and the two short-index modes
// use just types 0 and 1 of it.
const QStringList& typeCaptions()
{
    static const QStringList captions { QStringLiteral("CN MARC"), QStringLiteral("US MARC"),
        QStringLiteral("CN MARC规范"), QStringLiteral("US MARC规范") };
    return captions;
}

// The help texts name the types without blanks.
const QStringList& typeWords()
{
    // Same order as typeCaptions, because one type number indexes both lists.
    static const QStringList words { QStringLiteral("CNMARC"), QStringLiteral("USMARC"), QStringLiteral("CNMARC规范"),
        QStringLiteral("USMARC规范") };
    return words;
}

QString helpLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// QString::arg replaces each occurrence of the marker, so the single argument fills both places:
// type 0 puts CNMARC in twice.
QString listHelpLine(int marcType)
{
    const QString& w = typeWords()[marcType];
    return QStringLiteral("用于定义%1在业务模块中，以列表方式显示%1子字段的内容及顺序。").arg(w);
}

} // namespace

// Builds the widgets without reading any data; the grids stay empty until Form_Load runs.
frmMarcIndex::frmMarcIndex(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcMarcIndex(new HeaderContainer(kCaption, this))
    , sstMarcIndex(new QTabWidget)
{
    setObjectName(QStringLiteral("frmMarcIndex"));
    setWindowTitle(kCaption);
    hcMarcIndex->setObjectName(QStringLiteral("hcMarcIndex"));
    sstMarcIndex->setObjectName(QStringLiteral("sstMarcIndex"));
    // The help panels come first because the page builders below put them into their layouts.
    for (int i = 0; i < int(picHelp.size()); ++i) {
        picHelp[i] = new HelpPanel;
        picHelp[i]->setObjectName(QStringLiteral("picHelp%1").arg(i));
    }
    sstMarcIndex->addTab(indexPage(IndexTab), QStringLiteral("MARC索引"));
    sstMarcIndex->addTab(indexPage(ListTab), QStringLiteral("MARC行列显示"));
    sstMarcIndex->addTab(shortIndexPage(), QStringLiteral("缩略索引"));
    sstMarcIndex->addTab(titlePage(), QStringLiteral("MARC简表"));
    hcMarcIndex->setContent(sstMarcIndex);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 5);
    layout->addWidget(hcMarcIndex);
    setTabControl(sstMarcIndex);
    // Connected last: adding the first page already changes the current tab, and the handler would
    // otherwise run during construction.
    connectEdits();
}

// Tab 0 (index groups) or 1 (list-display groups): the choice of MARC type, its four grids, the help.
QWidget* frmMarcIndex::indexPage(int tab)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    fraMarcIndex[tab] = new QGroupBox;
    auto* choices = new QHBoxLayout(fraMarcIndex[tab]);
    // One button group for each page, so that the choice on the index tab and the choice on the
    // list tab stay independent.
    auto* group = new QButtonGroup(page);
    for (int t = 0; t < kTypes; ++t) {
        // Tab 1 with type 2 gives grid 6; the radio button and its grid share this number.
        const int k = 4 * tab + t;
        optMarcIndex[k] = new QRadioButton(typeCaptions()[t]);
        optMarcIndex[k]->setObjectName(QStringLiteral("optMarcIndex%1").arg(k));
        group->addButton(optMarcIndex[k]);
        choices->addWidget(optMarcIndex[k]);
        // clicked comes from the user and not from setChecked, so code that selects a button
        // itself also has to call the handler, as loadDefinitions and showCell do.
        connect(optMarcIndex[k], &QRadioButton::clicked, this, [this, k] { optMarcIndex_Click(k); });
    }
    choices->addStretch(1);
    layout->addWidget(fraMarcIndex[tab]);
    auto* grids = new QVBoxLayout;
    for (int t = 0; t < kTypes; ++t) {
        const int k = 4 * tab + t;
        spdMarcIndex[k] = new DataGrid;
        spdMarcIndex[k]->setObjectName(QStringLiteral("spdMarcIndex%1").arg(k));
        setUpGroupGrid(spdMarcIndex[k]);
        // The four grids share one layout and just one is visible, so the visible one gets the
        // whole space. Type 0 matches the choice loadDefinitions makes.
        spdMarcIndex[k]->setVisible(t == 0);
        grids->addWidget(spdMarcIndex[k]);
    }
    layout->addLayout(grids, kGridStretch);
    layout->addWidget(picHelp[tab], kHelpStretch);
    return page;
}

// Gives index and list grids the same columns, which lets groupEdited copy a cell across under the
// same column number. What differs on the list tab is set later by sstMarcIndex_Click.
void frmMarcIndex::setUpGroupGrid(DataGrid* grid)
{
    grid->setColumnCaptions({ QStringLiteral("组号"), QStringLiteral("组名称"), QStringLiteral("过滤非用词"),
        QStringLiteral("MARC子字段"), QString() });
    // The stored index travels in the row itself, so it still belongs to the right group after
    // rows above it are removed.
    grid->setColumnHidden(SourceCol, true);
    grid->setColumnType(FlagCol, GridCellType::CheckBox);
    grid->setColumnMaxLength(CodeCol, 2);
    grid->setColumnMaxLength(NameCol, 32);
    grid->setColumnMaxLength(FieldsCol, 500);
    grid->setColumnWidth(CodeCol, 12.08);
    grid->setColumnWidth(NameCol, 18.75);
    grid->setColumnWidth(FlagCol, 11.33);
    grid->setColumnWidth(FieldsCol, 57.35);
}

QWidget* frmMarcIndex::shortIndexPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    fraShortIdx[0] = new QGroupBox(QStringLiteral("抽取缩略索引方式"));
    auto* modes = new QHBoxLayout(fraShortIdx[0]);
    const QStringList labels { QStringLiteral("CN MARC："), QStringLiteral("US MARC：") };
    for (int k = 0; k < 2; ++k) {
        lblTitle[k] = new QLabel(labels[k]);
        auto* box = new LibText;
        box->setMaxLength(kModeChars);
        box->setObjectName(QStringLiteral("txtShortIdx%1").arg(k));
        txtShortIdx[k] = box;
        modes->addWidget(lblTitle[k]);
        modes->addWidget(txtShortIdx[k]);
    }
    modes->addStretch(1);
    layout->addWidget(fraShortIdx[0]);
    fraShortIdx[1] = new QGroupBox(QStringLiteral("CN MARC索引组"));
    auto* inner = new QVBoxLayout(fraShortIdx[1]);
    spdShortIdx = new DataGrid;
    spdShortIdx->setObjectName(QStringLiteral("spdShortIdx"));
    spdShortIdx->setColumnCaptions(
        { QStringLiteral("组号"), QStringLiteral("组名称"), QStringLiteral("抽取缩略索引") });
    spdShortIdx->setColumnType(3, GridCellType::CheckBox);
    spdShortIdx->setColumnMaxLength(1, 2);
    spdShortIdx->setColumnMaxLength(2, 32);
    spdShortIdx->setColumnWidth(1, 11.25);
    spdShortIdx->setColumnWidth(2, 75.12);
    spdShortIdx->setColumnWidth(3, 9.75);
    // Code and name are copies from the CN MARC index grid and are not written from here, so the
    // tick is the one column left open.
    spdShortIdx->setColumnLocked(1, true);
    spdShortIdx->setColumnLocked(2, true);
    inner->addWidget(spdShortIdx);
    layout->addWidget(fraShortIdx[1], kGridStretch);
    layout->addWidget(picHelp[ShortIndexTab], kHelpStretch);
    return page;
}

// Built like indexPage, but with kTitleGrids grids of one visible column, and with
// CurrentTitleType as the type New and Delete work on.
QWidget* frmMarcIndex::titlePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    fraMarcSimple = new QGroupBox;
    auto* choices = new QHBoxLayout(fraMarcSimple);
    auto* group = new QButtonGroup(page);
    for (int k = 0; k < kTitleGrids; ++k) {
        optMarcSimple[k] = new QRadioButton(typeCaptions()[k]);
        optMarcSimple[k]->setObjectName(QStringLiteral("optMarcSimple%1").arg(k));
        group->addButton(optMarcSimple[k]);
        choices->addWidget(optMarcSimple[k]);
        connect(optMarcSimple[k], &QRadioButton::clicked, this, [this, k] { optMarcSimple_Click(k); });
    }
    choices->addStretch(1);
    layout->addWidget(fraMarcSimple);
    auto* grids = new QVBoxLayout;
    for (int k = 0; k < kTitleGrids; ++k) {
        spdMarcSimple[k] = new DataGrid;
        spdMarcSimple[k]->setObjectName(QStringLiteral("spdMarcSimple%1").arg(k));
        spdMarcSimple[k]->setColumnCaptions({ QStringLiteral("MARC题名子字段"), QString() });
        spdMarcSimple[k]->setColumnHidden(kTitleSourceCol, true);
        spdMarcSimple[k]->setColumnMaxLength(1, 4);
        spdMarcSimple[k]->setColumnWidth(1, 99.87);
        spdMarcSimple[k]->setVisible(k == 0);
        grids->addWidget(spdMarcSimple[k]);
    }
    layout->addLayout(grids, kGridStretch);
    layout->addWidget(picHelp[TitleTab], kHelpStretch);
    return page;
}

void frmMarcIndex::connectEdits()
{
    // The handler ignores its argument and reads the current tab from the widget, so 0 is only a
    // filler.
    connect(sstMarcIndex, &QTabWidget::currentChanged, this, [this] { sstMarcIndex_Click(0); });
    for (int k = 0; k < kMarcIndexGrids; ++k)
        connect(spdMarcIndex[k], &DataGrid::edited, this, [this, k](int row, int col) { groupEdited(k, row, col); });
    for (DataGrid* grid : spdMarcSimple)
        connect(grid, &DataGrid::edited, this, &frmMarcIndex::markUnsaved);
    // Column 3 is the tick, the one cell of this grid that edits() compares with its state at
    // load.
    connect(spdShortIdx, &DataGrid::edited, this, [this](int, int col) {
        if (col == 3)
            markUnsaved();
    });
    // textEdited fires for typing but not for setText, so filling the boxes during a load does not
    // turn Save on.
    for (QLineEdit* box : txtShortIdx)
        connect(box, &QLineEdit::textEdited, this, &frmMarcIndex::markUnsaved);
}

// ---- load ----

void frmMarcIndex::Form_Load()
{
    // Remembers the tab that was up and hands it to the tab handler, then starts on the index tab.
    const int previous = sstMarcIndex->currentIndex();
    {
        // Without the blocker, changing the tab would run sstMarcIndex_Click before the
        // definitions are read. The handler is called by hand once the load has succeeded.
        const QSignalBlocker quiet(sstMarcIndex);
        sstMarcIndex->setCurrentIndex(IndexTab);
    }
    if (loadDefinitions())
        sstMarcIndex_Click(short(previous));
}

// Both tables are read once, as stored: the grids show them, and every write compares them.
bool frmMarcIndex::loadDefinitions()
{
    // Reads into a local first, so m_loaded and the grids stay untouched when the read fails. On
    // false the window is already closing, and callers must not go on to use the grids.
    StoredIndexDefs loaded;
    short status = 0;
    {
        // The inner block ends the busy pointer before an error message can come up.
        BusyPointer busy;
        status = LoadMarcIndexDefs(loaded);
    }
    if (status < 0) {
        ShowDbError();
        closeAfterFailedLoad();
        return false;
    }
    m_loaded = loaded;
    for (int useType = 0; useType < 2; ++useType)
        for (int marcType = 0; marcType < kTypes; ++marcType)
            loadGroups(useType, marcType);
    // Has to follow loadGroups, since it copies codes and names from the CN MARC index grid.
    loadShortIndex();
    loadTitles(0);
    loadTitles(1);
    // Grids 0 and 4 are type 0 on the index tab and on the list tab.
    for (int k : { 0, 4 }) {
        optMarcIndex[k]->setChecked(true);
        optMarcIndex_Click(k);
    }
    optMarcSimple[0]->setChecked(true);
    optMarcSimple_Click(0);
    const int tab = sstMarcIndex->currentIndex();
    // New and the two edit buttons are set here; Delete is left to the choice handlers above,
    // which update it when their own tab is shown.
    SetButtonEnabled(kNew, tab == IndexTab || tab == TitleTab);
    SetButtonEnabled(kSave, false);
    SetButtonEnabled(kCancel, false);
    return true;
}

// Fills one grid with the rows of one use and type. If the matching rows sit at 3 and 7 in
// m_loaded.params, grid rows 1 and 2 show them and carry 3 and 7 in the hidden column.
void frmMarcIndex::loadGroups(int useType, int marcType)
{
    QList<int> rows;
    for (int i = 0; i < m_loaded.params.size(); ++i)
        if (IsGroupRowOf(m_loaded.params[i], useType, marcType))
            rows.append(i);
    DataGrid* grid = spdMarcIndex[4 * useType + marcType];
    grid->setRedraw(false);
    grid->setMaxRows(0);
    grid->setMaxRows(int(rows.size()));
    for (int r = 1; r <= rows.size(); ++r) {
        const MarcGroupRow shown = ShownGroup(m_loaded.params[rows[r - 1]]);
        grid->setText(r, CodeCol, shown.code);
        grid->setText(r, NameCol, shown.name);
        grid->setChecked(r, FlagCol, shown.stopwordFlag == QLatin1String("1"));
        grid->setText(r, FieldsCol, shown.fields);
        grid->setText(r, SourceCol, QString::number(rows[r - 1]));
    }
    grid->setRedraw(true);
    // Index grids only: the code is locked, and the row count is kept so that groupEdited can tell
    // a loaded group from one added later, whose row number lies above it.
    if (useType == 0) {
        grid->setColumnLocked(CodeCol, true);
        LoadedRowCounts[marcType] = int(rows.size());
    }
}

// The CN MARC groups, ticked where a short-index row holds their code; the two modes from the first
// row of each kind (with no row the box keeps its text).
void frmMarcIndex::loadShortIndex()
{
    const DataGrid* groups = spdMarcIndex[0];
    QStringList ticked;
    // One flag for each kind, so the first matching row sets the mode and later ones are passed
    // over, while their codes are still collected as ticks.
    std::array<bool, 2> modeRead {};
    for (const StoredDefRow& row : std::as_const(m_loaded.params)) {
        // Kinds 0 and 1 are asked for as 2 and 3. Both can supply a mode, but only kind 0 supplies
        // ticked codes.
        for (int kind = 0; kind < 2; ++kind) {
            if (!IsShortIndexRow(row, kind + 2))
                continue;
            if (kind == 0)
                ticked.append(ShownGroup(row).code);
            if (!modeRead[kind]) {
                txtShortIdx[kind]->setMaxLength(kModeChars);
                ShowStoredText(txtShortIdx[kind], ShownGroup(row).fields);
            }
            modeRead[kind] = true;
        }
    }
    spdShortIdx->setRedraw(false);
    spdShortIdx->setMaxRows(0);
    spdShortIdx->setMaxRows(groups->maxRows());
    // Runs parallel to the grid, with row r at position r - 1. edits() sends it along with the
    // current ticks, so the write can see which ones changed.
    m_shortTickedAtLoad.clear();
    for (int r = 1; r <= groups->maxRows(); ++r) {
        spdShortIdx->setText(r, 1, groups->text(r, CodeCol));
        spdShortIdx->setText(r, 2, groups->text(r, NameCol));
        m_shortTickedAtLoad.append(ticked.contains(groups->text(r, CodeCol)));
        spdShortIdx->setChecked(r, 3, m_shortTickedAtLoad.last());
    }
    spdShortIdx->setRedraw(true);
    // Taken from the box rather than from the stored row, so that editsStorable later compares box
    // text with box text.
    for (int kind = 0; kind < 2; ++kind)
        m_shortModesAtLoad[kind] = txtShortIdx[kind]->text();
}

// m_loaded.titles holds both types, so grid row and stored index differ: with types 0, 1, 0 the
// second row of grid 0 carries index 2.
void frmMarcIndex::loadTitles(int marcType)
{
    DataGrid* grid = spdMarcSimple[marcType];
    grid->setRedraw(false);
    grid->setMaxRows(0);
    for (int i = 0; i < m_loaded.titles.size(); ++i) {
        if (!IsTitleRowOf(m_loaded.titles[i], marcType))
            continue;
        const int row = grid->appendRow();
        grid->setText(row, 1, ShownTitle(m_loaded.titles[i]));
        grid->setText(row, kTitleSourceCol, QString::number(i));
    }
    grid->setRedraw(true);
}

// The failure has been reported. The grids no longer show what the operator edited, so the window
// closes without asking about edits, and the main window's toolbar goes back to no module.
void frmMarcIndex::closeAfterFailedLoad()
{
    // markUnsaved records pending edits through these two buttons alone, so they are switched off
    // before close() asks about the window's state.
    SetButtonEnabled(kSave, false);
    SetButtonEnabled(kCancel, false);
    close();
}

// ---- commands ----

void frmMarcIndex::subOperate(const QString& key, short)
{
    if (key == kNew)
        AddMarcIndexRow();
    else if (key == kDelete)
        DeleteMarcIndexRow();
    else if (key == kSave)
        SaveMarcIndexDefs();
    else if (key == kCancel)
        CancelMarcIndexEdits();
}

void frmMarcIndex::AddMarcIndexRow()
{
    const int tab = sstMarcIndex->currentIndex();
    // A title row stands alone: it is appended empty, with no code to propose and no partner grid.
    if (tab == TitleTab) {
        DataGrid* grid = spdMarcSimple[CurrentTitleType];
        grid->setActiveCell(grid->appendRow(), 1);
        markUnsaved();
        updateDeleteButton();
        return;
    }
    // Neither of the other tabs adds rows itself. A list group is made together with its index
    // group below, and the short-index rows come from a load.
    if (tab != IndexTab)
        return;
    const int t = CurrentIndexType;
    DataGrid* grid = spdMarcIndex[t];
    QStringList codes;
    // Codes are collected from the grid and not from m_loaded, so groups added but not yet saved
    // count as used.
    for (int row = 1; row <= grid->maxRows(); ++row)
        codes << grid->text(row, CodeCol);
    const QString code = ProposeMarcGroupCode(codes);
    // No free code is left. The test comes before any row is appended, so both grids stay as they
    // were.
    if (code.isEmpty()) {
        ShowMessage(QStringLiteral("E%1索引的组号01～99都已使用，不能再新增索引组。").arg(typeCaptions()[t]));
        return;
    }
    const int row = grid->appendRow();
    grid->setText(row, CodeCol, code);
    grid->setChecked(row, FlagCol, false);
    grid->setActiveCell(row, NameCol);
    // The list grid gets its row in the same step, because groupEdited and removeGroupRow look for
    // the partner under the same row number.
    DataGrid* list = spdMarcIndex[t + 4];
    const int listRow = list->appendRow();
    list->setText(listRow, CodeCol, code);
    list->setChecked(listRow, FlagCol, false);
    // The order matters: markUnsaved turns Save on, then checkNames turns it off again because the
    // new group has no name yet.
    markUnsaved();
    updateDeleteButton();
    checkNames();
}

// The row a delete takes, as its question names it: a title, or a group's code and name.
QString frmMarcIndex::rowToDelete(int tab) const
{
    const bool title = tab == TitleTab;
    const DataGrid* grid = title ? spdMarcSimple[CurrentTitleType] : spdMarcIndex[CurrentIndexType];
    const int row = grid->activeRow();
    // With no active row the name is empty. The delete methods repeat this test before they touch
    // a grid.
    if (row < 1 || row > grid->maxRows())
        return QString();
    return title ? grid->text(row, 1) : grid->text(row, CodeCol).trimmed() + u' ' + grid->text(row, NameCol).trimmed();
}

void frmMarcIndex::DeleteMarcIndexRow()
{
    const int tab = sstMarcIndex->currentIndex();
    if (tab == ShortIndexTab)
        return;
    // The question comes before anything changes, so a refusal leaves grids and table alone.
    if (!AskToDelete(rowToDelete(tab)))
        return;
    if (tab == TitleTab)
        DeleteTitleRow();
    else
        DeleteMarcGroupRow();
}

// A group the table holds goes from the table with its list and short-index rows, and the window
// reloads; a row never stored leaves only the grids, so the other edits stay. The delete goes through
// only while the table is as the load read it.
void frmMarcIndex::DeleteMarcGroupRow()
{
    const int n = CurrentIndexType;
    DataGrid* grid = spdMarcIndex[n];
    const int row = grid->activeRow();
    if (row < 1 || row > grid->maxRows())
        return;
    const int source = sourceOf(grid, row, SourceCol);
    // A loaded row is looked up by the code as stored, which can differ from the shown form; an
    // added row has just its cell.
    const QString code = source >= 0 ? StoredGroupCode(m_loaded.params[source]) : grid->text(row, CodeCol);
    const auto isGroupRow = [&code, n](const StoredDefRow& stored) { return IsMarcGroupRow(stored, code, n); };
    // Decided by code and type against the loaded rows, not by the hidden index, so an added row
    // bearing the code of a loaded group takes the stored path.
    if (std::none_of(m_loaded.params.cbegin(), m_loaded.params.cend(), isGroupRow)) {
        removeGroupRow(n, row);
        // The removed row may have been the nameless one that held Save off. Save is turned on
        // again, and checkNames then tests the rows that remain.
        if (HasUnsavedChanges()) {
            SetButtonEnabled(kSave, true);
            checkNames();
        }
        updateDeleteButton();
        return;
    }
    // The reload drops every pending edit of the window.
    if (HasUnsavedChanges() && ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    GuardedWrite deleted;
    {
        BusyPointer busy;
        deleted = DeleteMarcGroup(m_loaded, code, n);
    }
    // Any other result leaves the grids and their pending edits in place. A refused delete goes on
    // to the reload, which shows what the table holds now.
    if (deleted != GuardedWrite::Written && deleted != GuardedWrite::Refused)
        return;
    if (deleted == GuardedWrite::Written)
        removeGroupRow(n, row);
    if (!loadDefinitions())
        return;
    updateDeleteButton();
}

// The title rows the operator changed in both title grids are written with the delete, so pending
// title edits are stored too; Save and Cancel stay as they are. The table is then read again inside
// the write, so that the next write compares with what this one left.
void frmMarcIndex::DeleteTitleRow()
{
    DataGrid* grid = spdMarcSimple[CurrentTitleType];
    const int row = grid->activeRow();
    if (row < 1 || row > grid->maxRows())
        return;
    grid->removeRows(row);
    // Taken after the row has left the grid: the deleted row is missing from the edits, and that
    // is how the delete reaches the write.
    const MarcIndexEdits now = edits();
    for (int t = 0; t < kTitleGrids; ++t)
        for (int r = 1; r <= spdMarcSimple[t]->maxRows(); ++r) {
            const int source = sourceOf(spdMarcSimple[t], r, kTitleSourceCol);
            // Cells that still show their stored text are not checked, so an old value that breaks
            // the rule cannot block the delete of another row.
            const bool written = source < 0 || spdMarcSimple[t]->text(r, 1) != ShownTitle(m_loaded.titles[source]);
            if (written && !cellStorable(spdMarcSimple[t], r, 1, kTitleBytes))
                return;
        }
    QVector<StoredDefRow> written;
    GuardedWrite saved;
    {
        BusyPointer busy;
        saved = SaveMarcTitleEdits(m_loaded, now, &written);
    }
    // After a successful write the grids already show the right text and only the hidden indexes
    // need renewing. A refused one means the table changed, so everything is read again.
    if (saved == GuardedWrite::Written)
        takeWrittenTitles(written);
    else if (saved == GuardedWrite::Refused && !loadDefinitions())
        return;
    updateDeleteButton();
}

// The title grids now stand for the rows the delete left: row i of a grid is the i-th stored row of its
// type in serial order.
void frmMarcIndex::takeWrittenTitles(const QVector<StoredDefRow>& written)
{
    // Stored positions shift after a delete. If three titles of one type had indexes 0, 1, 2 and
    // the middle one went, the rows left carry 0 and 2 and must become 0 and 1, or later
    // comparisons would hit the wrong row.
    m_loaded.titles = written;
    for (int t = 0; t < kTitleGrids; ++t) {
        int row = 0;
        // The increment runs only when the type matches, so row counts titles of this type alone.
        // The bound keeps it inside the grid if the table holds more rows than are shown.
        for (int i = 0; i < m_loaded.titles.size(); ++i)
            if (IsTitleRowOf(m_loaded.titles[i], t) && ++row <= spdMarcSimple[t]->maxRows())
                spdMarcSimple[t]->setText(row, kTitleSourceCol, QString::number(i));
    }
}

// Save writes what the operator changed on every tab and nothing else, in one transaction, and only
// while both tables are as the load read them; refused, the window reads them again.
void frmMarcIndex::SaveMarcIndexDefs()
{
    // The snapshot that is checked is the same one that is written, and a cell that cannot be
    // stored stops the save before the database is reached.
    const MarcIndexEdits now = edits();
    if (!editsStorable(now))
        return;
    GuardedWrite saved;
    {
        BusyPointer busy;
        saved = SaveMarcIndexEdits(m_loaded, now);
    }
    if (saved != GuardedWrite::Written && saved != GuardedWrite::Refused)
        return; // the grids keep the edits, Save and Cancel stay on
    // Needed after success as well: rows just added still have an empty hidden index and would be
    // taken as new again at the next Save.
    if (!loadDefinitions())
        return;
    updateDeleteButton();
}

// Asks first, then reads the tables again instead of refilling from m_loaded, so changes stored by
// others since the load show up too.
void frmMarcIndex::CancelMarcIndexEdits()
{
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    loadDefinitions();
}

// Copies the grids whole, changed or not; what changed is worked out later from the source index.
// Rows keep their order, so entry r stands for grid row r + 1, which editsStorable uses to point
// at a cell.
MarcIndexEdits frmMarcIndex::edits() const
{
    MarcIndexEdits now;
    for (int k = 0; k < kMarcIndexGrids; ++k) {
        const DataGrid* grid = spdMarcIndex[k];
        for (int row = 1; row <= grid->maxRows(); ++row)
            now.groups[k].append({ sourceOf(grid, row, SourceCol),
                { grid->text(row, CodeCol), grid->text(row, NameCol), grid->text(row, FlagCol),
                    grid->text(row, FieldsCol) } });
    }
    // value() gives false for a position the list does not have, so a row without a recorded state
    // counts as not ticked at load.
    for (int row = 1; row <= spdShortIdx->maxRows(); ++row)
        now.shortGroups.append(
            { spdShortIdx->text(row, 1), spdShortIdx->isChecked(row, 3), m_shortTickedAtLoad.value(row - 1) });
    for (int k = 0; k < 2; ++k) {
        now.shortModes[k] = txtShortIdx[k]->text();
        now.shortModesAtLoad[k] = m_shortModesAtLoad[k];
    }
    for (int k = 0; k < kTitleGrids; ++k)
        for (int row = 1; row <= spdMarcSimple[k]->maxRows(); ++row)
            now.titles[k].append({ sourceOf(spdMarcSimple[k], row, kTitleSourceCol), spdMarcSimple[k]->text(row, 1) });
    return now;
}

// Shows the cell on its tab and under its choice, and makes it the active cell.
void frmMarcIndex::showCell(DataGrid* grid, int row, int col)
{
    // The grid is found by pointer and its number gives tab and type: grid 5 is type 1 on the list
    // tab. The handler is called by hand because setChecked does not emit clicked.
    for (int k = 0; k < kMarcIndexGrids; ++k) {
        if (spdMarcIndex[k] != grid)
            continue;
        sstMarcIndex->setCurrentIndex(k < kTypes ? IndexTab : ListTab);
        optMarcIndex[k]->setChecked(true);
        optMarcIndex_Click(k);
    }
    for (int k = 0; k < kTitleGrids; ++k) {
        if (spdMarcSimple[k] != grid)
            continue;
        sstMarcIndex->setCurrentIndex(TitleTab);
        optMarcSimple[k]->setChecked(true);
        optMarcSimple_Click(k);
    }
    // Done last, when the tab and the grid holding the cell are already in view.
    grid->setActiveCell(row, col);
}

// True when the text can be stored. Otherwise it reports the reason with row and column caption,
// moves to the cell and returns false, so callers stop at the first bad cell.
bool frmMarcIndex::cellStorable(DataGrid* grid, int row, int col, int maxBytes)
{
    StorableTextRule rule;
    rule.maxBytes = maxBytes;
    // Both values go in through one arg call, so a percent marker inside the caption is not taken
    // for a placeholder.
    const QString place = QStringLiteral("第%1行“%2”").arg(QString::number(row), grid->columnCaption(col));
    const QString reason = UnstorableTextReason(place, grid->text(row, col), rule);
    if (reason.isEmpty())
        return true;
    ShowMessage(QStringLiteral("E") + reason);
    showCell(grid, row, col);
    return false;
}

// Checked: the cells of rows added since the load and the cells the operator changed, the modes when
// changed; what another client stored and the operator left alone is kept as it is.
bool frmMarcIndex::editsStorable(const MarcIndexEdits& now)
{
    // The columns holding typed text, each with its byte limit. The flag column is a check box and
    // needs no such test.
    const struct
    {
        int col;
        int bytes;
    } cells[] = { { CodeCol, kCodeBytes }, { NameCol, kNameBytes }, { FieldsCol, kFieldsBytes } };
    for (int k = 0; k < kMarcIndexGrids; ++k) {
        for (int r = 0; r < now.groups[k].size(); ++r) {
            const MarcGroupEdit& edit = now.groups[k][r];
            // An index outside the loaded rows counts as added too, which keeps the lookup on the
            // next line in range.
            const bool added = edit.source < 0 || edit.source >= m_loaded.params.size();
            const MarcGroupRow before = added ? MarcGroupRow {} : ShownGroup(m_loaded.params[edit.source]);
            // The empty string holds the flag's place, so column minus 1 finds the cell:
            // FieldsCol, 4, reads position 3.
            const QString nowCells[] = { edit.shown.code, edit.shown.name, QString(), edit.shown.fields };
            const QString beforeCells[] = { before.code, before.name, QString(), before.fields };
            for (const auto& c : cells) {
                const bool written = added || nowCells[c.col - 1] != beforeCells[c.col - 1];
                if (written && !cellStorable(spdMarcIndex[k], r + 1, c.col, c.bytes))
                    return false;
            }
        }
    }
    for (int k = 0; k < kTitleGrids; ++k) {
        for (int r = 0; r < now.titles[k].size(); ++r) {
            const MarcTitleEdit& edit = now.titles[k][r];
            const bool added = edit.source < 0 || edit.source >= m_loaded.titles.size();
            if ((added || edit.field != ShownTitle(m_loaded.titles[edit.source]))
                && !cellStorable(spdMarcSimple[k], r + 1, 1, kTitleBytes))
                return false;
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (now.shortModes[k] == now.shortModesAtLoad[k])
            continue;
        StorableTextRule rule;
        rule.maxBytes = kModeBytes;
        rule.maxChars = txtShortIdx[k]->maxLength();
        const QString label = QStringLiteral("%1缩略索引方式").arg(typeCaptions()[k]);
        if (UnstorableTextReason(label, now.shortModes[k], rule).isEmpty())
            continue;
        // The rule was tried quietly above so that the tab moves only for a bad mode.
        // BoxTextStorable then applies it to the box itself, now on view.
        sstMarcIndex->setCurrentIndex(ShortIndexTab);
        BoxTextStorable(txtShortIdx[k], label, rule);
        return false;
    }
    return true;
}

// ---- tabs, choices and help ----

void frmMarcIndex::sstMarcIndex_Click(short)
{
    const int tab = sstMarcIndex->currentIndex();
    SetButtonEnabled(kNew, tab == IndexTab || tab == TitleTab);
    updateDeleteButton();
    if (tab == IndexTab || tab == ListTab) {
        const bool listOnly = tab == ListTab;
        // On the list tab a group's code, name and flag are fixed, since they follow the index
        // grid; the index tab opens these columns again. All four types are set at once, so
        // changing the choice needs no further step.
        for (int k = kTypes; k < kMarcIndexGrids; ++k) {
            spdMarcIndex[k]->setColumnLocked(CodeCol, listOnly);
            spdMarcIndex[k]->setColumnLocked(NameCol, listOnly);
            spdMarcIndex[k]->setColumnHidden(FlagCol, listOnly);
        }
    }
}

// Takes grid numbers 0 to 7, but only 0 to 3 set CurrentIndexType. A choice on the list tab
// therefore does not change which index grid New and Delete work on.
void frmMarcIndex::optMarcIndex_Click(int index)
{
    ShowIndexGrid(index);
    SetGroupHelpText(index);
    if (index < kTypes) {
        CurrentIndexType = index;
        // Delete belongs to the tab in view, and loadDefinitions calls this handler whichever tab
        // that is.
        if (sstMarcIndex->currentIndex() == IndexTab)
            updateDeleteButton();
    }
}

void frmMarcIndex::optMarcSimple_Click(int index)
{
    ShowTitleGrid(index);
    SetShortIndexHelpText(index);
    // Set before the button update, which reads it to pick the grid whose rows it counts.
    CurrentTitleType = index;
    if (sstMarcIndex->currentIndex() == TitleTab)
        updateDeleteButton();
}

// Switches within one half and leaves the other tab's choice alone: 6 starts at 4, walks 4 to 7
// and shows grid 6.
void frmMarcIndex::ShowIndexGrid(int k)
{
    const int first = k < kTypes ? 0 : kTypes;
    for (int i = first; i < first + kTypes; ++i)
        spdMarcIndex[i]->setVisible(i == k);
}

void frmMarcIndex::ShowTitleGrid(int k)
{
    for (int i = 0; i < kTitleGrids; ++i)
        spdMarcSimple[i]->setVisible(i == k);
}

void frmMarcIndex::SetGroupHelpText(int k)
{
    if (k < kTypes) {
        const QString& w = typeWords()[k];
        picHelp[IndexTab]->setText(helpLines({ QStringLiteral("用于定义%1数据提供检索的相关项目（%1子字段）。").arg(w),
            QStringLiteral("只有定义相应的子字段项目，在各个业务模块中才可提供相应的检索。"),
            QStringLiteral("用户在使用过程中，因业务需求修改%1子字段项目后，要求执行系统管理模块中").arg(w),
            QStringLiteral("的“MARC索引重组”操作，对已存在的MARC索引进行重整。") }));
        return;
    }
    // Taking off kTypes turns the grid number back into a type, so grid 6 uses the words of type
    // 2.
    picHelp[ListTab]->setText(helpLines({ listHelpLine(k - kTypes),
        QStringLiteral("注意：每个栏目仅显示单个子字段的内容，用户可以自行调整子字段排列先后顺序。") }));
}

// Fills two panes: the short-index text is the same for any k, and just the title pane depends on
// the type.
void frmMarcIndex::SetShortIndexHelpText(int k)
{
    picHelp[ShortIndexTab]->setText(
        helpLines({ QStringLiteral("对相应的内容除正常索引外，按照设定的方式额外抽取缩略索引，方便检索。"),
            QStringLiteral("CN MARC对选中的索引组按照设定的缩略方式进行缩略索引"),
            QStringLiteral("US MARC对 245a正题名 和 111a会议名称主款目按照设定的缩略方式进行缩略索引 "),
            QStringLiteral("缩略索引方式中A表示全拼音，数字表示抽取字母的个数，超出四位部分只抽第一个字母。 ") }));
    picHelp[TitleTab]->setText(listHelpLine(k));
}

// ---- edits ----

void frmMarcIndex::groupEdited(int k, int row, int col)
{
    // markUnsaved goes first, so that checkNames can take Save back when a name is missing.
    markUnsaved();
    checkNames();
    // Copying goes one way, from index grid to list grid; an edit on the list tab ends here.
    if (k >= kTypes)
        return;
    const DataGrid* grid = spdMarcIndex[k];
    DataGrid* list = spdMarcIndex[k + kTypes];
    // The list grid may have fewer rows than the index grid, and then there is no partner to
    // update.
    if (row > list->maxRows())
        return;
    // A loaded group keeps the field list of its own list-display row.
    const bool copies
        = col == CodeCol || col == NameCol || col == FlagCol || (col == FieldsCol && row > LoadedRowCounts[k]);
    // With five groups loaded, a new field list in row 6 is copied and one in row 3 is not, while
    // code, name and flag are copied in both cases.
    if (copies)
        list->setText(row, col, grid->text(row, col));
}

void frmMarcIndex::markUnsaved()
{
    SetButtonEnabled(kSave, true);
    SetButtonEnabled(kCancel, true);
}

// A group without a name keeps Save off while the tab of its grid is shown; nothing else is said.
void frmMarcIndex::checkNames()
{
    const int tab = sstMarcIndex->currentIndex();
    if (tab != IndexTab && tab != ListTab)
        return;
    // Tab 0 covers grids 0 to 3 and tab 1 grids 4 to 7, including types not in view, so a nameless
    // group in a hidden grid also holds Save off.
    for (int k = 4 * tab; k < 4 * tab + kTypes; ++k)
        for (int row = 1; row <= spdMarcIndex[k]->maxRows(); ++row)
            if (spdMarcIndex[k]->text(row, NameCol).isEmpty()) {
                SetButtonEnabled(kSave, false);
                return;
            }
}

// Goes by the row count of the current type's grid, not by whether a row is active, so the delete
// methods still test the row. The list and short-index tabs fall to the default and keep Delete
// off.
void frmMarcIndex::updateDeleteButton()
{
    switch (sstMarcIndex->currentIndex()) {
    case IndexTab:
        SetButtonEnabled(kDelete, spdMarcIndex[CurrentIndexType]->maxRows() > 0);
        break;
    case TitleTab:
        SetButtonEnabled(kDelete, spdMarcSimple[CurrentTitleType]->maxRows() > 0);
        break;
    default:
        SetButtonEnabled(kDelete, false);
        break;
    }
}

void frmMarcIndex::removeGroupRow(int marcType, int row)
{
    spdMarcIndex[marcType]->removeRows(row);
    if (row <= spdMarcIndex[marcType + kTypes]->maxRows())
        spdMarcIndex[marcType + kTypes]->removeRows(row);
    // Keeps the line between loaded and added rows in place. With five loaded, removing row 3
    // makes the count 4 and moves the first added row from 6 to 5, still above it.
    if (row <= LoadedRowCounts[marcType])
        --LoadedRowCounts[marcType];
}
