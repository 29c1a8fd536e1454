#include "basecodes/CodeTableFrame.h"

#include "basecodes/CodeGrid.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "shell/ModuleWindow.h"

#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
const QString kSave = QStringLiteral("Save");
const QString kCancel = QStringLiteral("Cancel");

// The grid over the help panel: the grid takes 1/1.39 and the panel 1/3.6 of the height they share.
QWidget* tablePage(DataGrid* grid, HelpPanel* help, int tab)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(7);
    layout->addWidget(grid, 259);
    layout->addWidget(help, 100);
    help->setObjectName(QStringLiteral("picHelp_%1").arg(tab));
    return page;
}

} // namespace

CodeTableFrame::CodeTableFrame(ModuleWindow& window, QTabWidget& tabs)
    : QObject(&window)
    , m_window(window)
    , m_tabControl(tabs)
{
    connect(&m_tabControl, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_shownTab;
        m_shownTab = index;
        tabClicked(previous);
    });
}

int CodeTableFrame::addTable(const CodeTableDef& def)
{
    const int tab = tabCount();
    Tab entry;
    entry.def = def;
    entry.grid = new DataGrid;
    entry.help = new HelpPanel;
    SetUpCodeGrid(*entry.grid, def);
    entry.loader = [this, tab] { return loadTable(tab); };
    connect(entry.grid, &DataGrid::edited, this, [this, tab] { markEdited(tab); });
    if (def.clickSwitchesDeleteOff)
        connect(entry.grid, &DataGrid::cellClicked, this, [] { ModuleWindow::SetButtonEnabled(kDelete, false); });
    m_tabs.append(entry);
    const QSignalBlocker quiet(m_tabControl);
    m_tabControl.addTab(tablePage(entry.grid, entry.help, tab), def.caption);
    return tab;
}

int CodeTableFrame::addPage(
    const QString& caption, QWidget* page, std::function<short()> loader, std::function<void()> saver)
{
    const int tab = tabCount();
    Tab entry;
    entry.loader = std::move(loader);
    entry.saver = std::move(saver);
    m_tabs.append(entry);
    const QSignalBlocker quiet(m_tabControl);
    m_tabControl.addTab(page, caption);
    return tab;
}

const CodeTableDef* CodeTableFrame::table(int tab) const
{
    return tab >= 0 && tab < tabCount() && m_tabs[tab].def ? &*m_tabs[tab].def : nullptr;
}

DataGrid* CodeTableFrame::grid(int tab) const
{
    return tab >= 0 && tab < tabCount() ? m_tabs[tab].grid.data() : nullptr;
}

HelpPanel* CodeTableFrame::helpPanel(int tab) const
{
    return tab >= 0 && tab < tabCount() ? m_tabs[tab].help.data() : nullptr;
}

bool CodeTableFrame::isServed(int tab) const
{
    const CodeTableDef* s = table(tab);
    return s && (!s->needsClassGroups || gClassGroup);
}

bool CodeTableFrame::open(const QList<int>& loadOrder)
{
    {
        const QSignalBlocker quiet(m_tabControl);
        m_tabControl.setCurrentIndex(0);
    }
    m_shownTab = 0;
    for (int tab : loadOrder) {
        if (loadTab(tab) < 0) {
            closeWindow();
            return false;
        }
    }
    ModuleWindow::SetButtonEnabled(kNew, true);
    UpdateDeleteButton(0);
    ModuleWindow::SetSaveAndCancel(false);
    for (const Tab& entry : m_tabs)
        if (entry.def && entry.help)
            entry.help->setText(entry.def->helpText);
    return true;
}

short CodeTableFrame::loadTab(int tab)
{
    if (tab < 0 || tab >= tabCount() || !m_tabs[tab].loader)
        return 0;
    return m_tabs[tab].loader();
}

short CodeTableFrame::loadTable(int tab)
{
    if (!isServed(tab))
        return 0;
    Tab& entry = m_tabs[tab];
    switch (LoadCodeGrid(*grid(tab), *table(tab), &entry.loaded)) {
    case CodeLoad::Loaded:
        entry.storedRows = grid(tab)->maxRows();
        entry.shown.clear();
        for (int row = 1; row <= entry.storedRows; ++row)
            entry.shown.append(CodeGridRowTexts(*grid(tab), row));
        ModuleWindow::SetSaveAndCancel(false);
        return 0;
    case CodeLoad::QueryFailed:
        return 0;
    case CodeLoad::FillFailed:
        break;
    }
    return -1;
}

void CodeTableFrame::ReloadCodeTab(int tab, bool noAsk)
{
    if (!noAsk && ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    if (loadTab(tab) < 0)
        closeWindow();
}

void CodeTableFrame::UpdateDeleteButton(int tab)
{
    const CodeTableDef* s = table(tab);
    ModuleWindow::SetButtonEnabled(kDelete, s && !s->keyColumn.isEmpty() && grid(tab)->maxRows() > 0);
}

void CodeTableFrame::subOperate(const QString& key)
{
    const int tab = m_tabControl.currentIndex();
    if (tab < 0 || tab >= tabCount())
        return;
    if (!table(tab)) {
        pageCommand(tab, key);
        return;
    }
    if (key == kNew)
        newRow(tab);
    else if (key == kDelete)
        deleteRow(tab);
    else if (key == kSave)
        save(tab);
    else if (key == kCancel && isServed(tab))
        ReloadCodeTab(tab, false);
}

void CodeTableFrame::pageCommand(int tab, const QString& key)
{
    if (key == kSave && m_tabs[tab].saver)
        m_tabs[tab].saver();
    else if (key == kCancel)
        ReloadCodeTab(tab, false);
}

void CodeTableFrame::newRow(int tab)
{
    const CodeTableDef& s = *table(tab);
    if (s.newCode == NewCodeKind::Typed) {
        AddBlankCodeRow(*grid(tab), s.useFlagColumn);
    } else if (!isServed(tab)) {
        return;
    } else if (!AddNextCodeRow(*grid(tab), s.codeFormat, s.useFlagColumn)) {
        ShowMessage(QStringLiteral("E%1代码已用完（%2位的代码都已使用），不能再新增。")
                        .arg(s.codeKind(), QString::number(s.codeFormat.size())));
        return;
    }
    ModuleWindow::SetButtonEnabled(kSave, false);
    ModuleWindow::SetButtonEnabled(kCancel, true);
}

void CodeTableFrame::deleteRow(int tab)
{
    const CodeTableDef& s = *table(tab);
    if (s.keyColumn.isEmpty())
        return;
    // Rows are added at the end, so the rows after the stored ones are new and never saved.
    Tab& entry = m_tabs[tab];
    const int row = grid(tab)->activeRow();
    const bool stored = row >= 1 && row <= entry.storedRows;
    switch (DeleteCodeRow(*grid(tab), s, stored ? &entry.loaded[row - 1] : nullptr)) {
    case CodeDelete::Deleted:
        if (stored) {
            --entry.storedRows;
            entry.loaded.removeAt(row - 1);
            entry.shown.removeAt(row - 1);
        }
        UpdateDeleteButton(tab);
        break;
    case CodeDelete::Refused:
        // The grid shows the table as it is now.
        ReloadCodeTab(tab, true);
        UpdateDeleteButton(tab);
        break;
    case CodeDelete::NoRow:
    case CodeDelete::Declined:
    case CodeDelete::Failed:
        break;
    }
    refreshCache(tab);
}

QList<int> CodeTableFrame::changedRows(int tab) const
{
    const Tab& entry = m_tabs[tab];
    const DataGrid& rows = *grid(tab);
    QList<int> changed;
    for (int row = 1; row <= rows.maxRows(); ++row) {
        if (row > entry.storedRows || CodeGridRowTexts(rows, row) != entry.shown.value(row - 1))
            changed.append(row);
    }
    return changed;
}

// The text the save writes, checked as it is stored: the cells the operator typed into, never a
// value another client stored and this save only gives back.
bool CodeTableFrame::cellsStorable(int tab, const QList<int>& rows)
{
    const Tab& entry = m_tabs[tab];
    for (int row : rows) {
        const QStringList shown = row <= entry.storedRows ? entry.shown.value(row - 1) : QStringList();
        if (!CodeCellsStorable(*grid(tab), row, shown, kCodeCellStored))
            return false;
    }
    return true;
}

QString CodeTableFrame::rowCall(int tab, int row) const
{
    const Tab& entry = m_tabs[tab];
    const QString procedure = table(tab)->procedureText();
    if (row > entry.storedRows)
        return CodeRowCall(*grid(tab), row, procedure);
    return StoredCodeRowCall(*grid(tab), row, procedure, entry.loaded[row - 1], entry.shown.value(row - 1));
}

// A typed code can be corrected until it is stored; after a save that failed it stays open.
void CodeTableFrame::save(int tab)
{
    if (!isServed(tab))
        return;
    const CodeTableDef& s = *table(tab);
    DataGrid& rows = *grid(tab);
    Tab& entry = m_tabs[tab];
    // Only the rows added or changed here are written: the others may have been changed by another
    // workstation since the load, and writing them back would undo that. The checks look at those
    // rows only, so a row another client stored as this editor would not (a NULL name, a twin of a
    // code in another case) never blocks the save of another row.
    const QList<int> written = changedRows(tab);
    if (!cellsStorable(tab, written)) {
        // refused and shown: nothing written, the offending cell is active
        refreshCache(tab);
        return;
    }
    // The save procedures write a row under a code the table holds over that row, so a new code
    // stored alike to another row's ("fr" typed beside a stored "FR") would replace that row's name.
    if (const int duplicate = DuplicateCodeRow(rows, entry.storedRows + 1)) {
        ShowMessage(QStringLiteral("ECM010"));
        rows.setActiveCell(duplicate, 1);
        refreshCache(tab);
        return;
    }
    QStringList calls;
    for (int row : written)
        calls.append(rowCall(tab, row));
    QList<StoredCodeRow> stored;
    SetWaitCursor();
    const auto check = [&](WriteRefusal& refusal) { return checkRowsUnchanged(tab, written, refusal); };
    const auto writes = [&]() -> short {
        if (CallEach(calls) < 0)
            return -1;
        // The rows as the table now holds them, for the next save's comparison.
        QHash<QString, StoredCodeRow> now;
        if (ReadStoredCodeRows(s, rows.maxCols(), now) < 0)
            return -1;
        for (int row : written) {
            const QString code
                = row <= entry.storedRows ? StoredRowCode(entry.loaded[row - 1]) : StoredCode(rows.text(row, 1));
            stored.append(now.value(code));
        }
        return 0;
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        RestoreDefaultCursor();
        if (s.newCode == NewCodeKind::Typed)
            rows.setColumnLocked(1, true);
        rememberStoredRows(tab, written, stored);
        UpdateDeleteButton(tab);
        ModuleWindow::SetSaveAndCancel(false);
        break;
    case GuardedWrite::Refused:
        // The grid shows the table as it is now; the edits of this save are dropped.
        ReloadCodeTab(tab, true);
        UpdateDeleteButton(tab);
        break;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    refreshCache(tab);
}

// Under the lock of the table: each changed row is still stored as it was loaded, and no added
// row's code has been stored by another workstation meanwhile.
short CodeTableFrame::checkRowsUnchanged(int tab, const QList<int>& rows, std::function<void()>& refusal)
{
    const CodeTableDef& s = *table(tab);
    const DataGrid& shown = *grid(tab);
    const Tab& entry = m_tabs[tab];
    if (LockTableForCheck(s.table) < 0)
        return -1;
    QHash<QString, StoredCodeRow> now;
    if (ReadStoredCodeRows(s, shown.maxCols(), now) < 0)
        return -1;
    QSet<QString> storedCodes;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        storedCodes.insert(StoredCode(it.key()));
    for (int row : rows) {
        if (row > entry.storedRows) {
            const QString code = StoredCode(shown.text(row, 1));
            if (storedCodes.contains(code)) {
                refusal = RefuseWith(StoredElsewhereMessage(QStringLiteral("代码“%1”").arg(code)));
                return 0;
            }
            continue;
        }
        const StoredCodeRow& loaded = entry.loaded[row - 1];
        const QString code = StoredRowCode(loaded);
        const auto stored = now.constFind(code);
        if (stored == now.cend()) {
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("代码“%1”").arg(code)));
            return 0;
        }
        if (!SameStoredValues(*stored, loaded)) {
            refusal = RefuseWith(ChangedElsewhereMessage(QStringLiteral("代码“%1”").arg(code)));
            return 0;
        }
    }
    return 0;
}

// After a save every row of the grid is stored: the rows written are remembered as the table now
// holds them and as the grid shows them.
void CodeTableFrame::rememberStoredRows(int tab, const QList<int>& rows, const QList<StoredCodeRow>& stored)
{
    Tab& entry = m_tabs[tab];
    const DataGrid& shown = *grid(tab);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        if (row <= entry.storedRows) {
            entry.loaded[row - 1] = stored.value(i);
            entry.shown[row - 1] = CodeGridRowTexts(shown, row);
        } else {
            entry.loaded.append(stored.value(i));
            entry.shown.append(CodeGridRowTexts(shown, row));
        }
    }
    entry.storedRows = shown.maxRows();
}

// The cache the other windows read the table through, reloaded after every Save and Delete
// whatever their outcome; a failed reload is reported and the cache keeps what it held.
void CodeTableFrame::refreshCache(int tab)
{
    if (const CodeTableDef* s = table(tab); s && s->cacheAfterWrite)
        SelectOrReport(CodeTableSql(*s->cacheAfterWrite), CodeTableCache(*s->cacheAfterWrite));
}

// Save stays off while a row this save would write leaves a required cell empty; a row another
// client stored with an empty name, and left alone here, is not written and keeps nothing off.
void CodeTableFrame::markEdited(int tab)
{
    ModuleWindow::SetSaveAndCancel(true);
    if (!RequiredCellsFilled(*grid(tab), changedRows(tab), table(tab)->requiredColumns()))
        ModuleWindow::SetButtonEnabled(kSave, false);
}

void CodeTableFrame::tabClicked(int previousTab)
{
    m_shownTab = m_tabControl.currentIndex();
    if (ModuleWindow::HasUnsavedChanges()) {
        if (ShowMessage(QStringLiteral("WCM003")) == PromptAnswer::Cancel) {
            // Back to the tab with the edits; with "Cancel" off the switch back asks nothing.
            ModuleWindow::SetButtonEnabled(kCancel, false);
            m_returning = true;
            m_tabControl.setCurrentIndex(previousTab);
            m_returning = false;
            ModuleWindow::SetButtonEnabled(kCancel, true);
            return;
        }
        ReloadCodeTab(previousTab, true);
        ModuleWindow::SetSaveAndCancel(false);
    }
    emit tabShown(m_tabControl.currentIndex(), m_returning);
    UpdateDeleteButton(m_tabControl.currentIndex());
}

void CodeTableFrame::closeWindow()
{
    m_window.close();
}
