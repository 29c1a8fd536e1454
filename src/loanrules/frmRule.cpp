/*
 * Keeps an ordered list of rule combinations in the grid and writes each edit to the database at
 * once. An edit takes the rows out with gridRows, changes that copy and puts it back with
 * setGridRows, while m_origin is changed in the same way so that it still tells which stored row
 * each grid row came from. SaveRule then compares the grid with m_tableRows through m_origin and
 * writes the difference. intCurPosi has to name the right row before SaveRule runs, because
 * SaveRule puts the highlight back there.
 */
#include "loanrules/frmRule.h"

#include "commands/ListWindowFrame.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "loanrules/RulePrint.h"
#include "loanrules/frmRuleNew.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"

#include <QScopedValueRollback>

#include <cmath>

using namespace loanrules;

namespace {

const QString kCaption = QStringLiteral("规则组合管理");

} // namespace

frmRule::frmRule(QWidget* parent)
    : ModuleWindow(CloseHandler::Consents, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("Rule")))
{
    setObjectName(QStringLiteral("frmRule"));
    hcRule = m_frame->header();
    spdRule = m_frame->grid();
    picHelp = m_frame->helpPanel();
    m_frame->setColumns(
        { QStringLiteral("规则组合代码"), QStringLiteral("借阅规则"), QStringLiteral("馆藏地"),
            QStringLiteral("流通类型"), QStringLiteral("读者类型"), QStringLiteral("系别"), QStringLiteral("说明") },
        { 0, 9.75, 16, 16, 16, 16, 16 });
    spdRule->setColumnWidth(0, 6.12);
    for (int col = 1; col <= kRemarkCol; ++col)
        spdRule->setColumnLocked(col, true);

    spdRulePrint = new DataGrid(this);
    spdRulePrint->setObjectName(QStringLiteral("spdRulePrint"));
    spdRulePrint->setColumnCaptions({ QStringLiteral("借阅规则"), QStringLiteral("馆藏地"), QStringLiteral("流通类型"),
        QStringLiteral("读者类型"), QStringLiteral("系别"), QStringLiteral("说明") });
    spdRulePrint->hide();

    m_frame->setNameColumns({ kRuleCol, kRuleCol + 1, kRuleCol + 2, kRuleCol + 3, kRuleCol + 4, kRemarkCol });
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, &frmRule::ModifyRule);
    // The row the operator highlights is the current row however the highlight got there (arrow or
    // page keys held or released, Tab, a click), and none is while a Ctrl+click has taken the highlight
    // off; the window's own moves set the current row themselves.
    connect(m_frame, &ListWindowFrame::highlightChanged, this, [this](int row) {
        if (!m_movingByProgram)
            makeCurrent(row);
    });
}

void frmRule::Form_Load()
{
    BusyPointer busy;
    if (!LoadRuleLists())
        return;
    ShowRuleHelp();
}

void frmRule::subOperate(const QString& key, short)
{
    if (key == QLatin1String("New")) {
        // After the highlighted row; first in the list while none is highlighted.
        intCurPosi = short(m_frame->selectedRow());
        m_intMode = kNew;
        showDialog();
    } else if (key == QLatin1String("Modify")) {
        ModifyRule(m_frame->selectedRow());
    } else if (key == QLatin1String("Delete")) {
        // The highlight is taken over as the current row before the question, so the question and
        // the delete both concern the same row.
        if (!takeHighlightedRow() || !m_frame->askDelete(intCurPosi))
            return;
        DeleteRule();
        SaveRule();
    } else if (key == QLatin1String("Up")) {
        if (!takeHighlightedRow() || intCurPosi <= 1)
            return;
        // The position follows the moved row before the save: for row 3, MoveRule(3, 2) swaps the
        // rows, intCurPosi becomes 2, and SaveRule highlights row 2.
        MoveRule(intCurPosi, intCurPosi - 1);
        --intCurPosi;
        SaveRule();
    } else if (key == QLatin1String("Down")) {
        if (!takeHighlightedRow() || intCurPosi >= spdRule->maxRows())
            return;
        MoveRule(intCurPosi, intCurPosi + 1);
        ++intCurPosi;
        SaveRule();
    } else if (key == QLatin1String("Print")) {
        PrintRules();
    }
}

// Both reads must succeed before a member is touched, so a failed load leaves the grid and its
// bookkeeping as they were. Also called after a refused save, where it replaces the operator's
// edit by what is stored.
bool frmRule::LoadRuleLists()
{
    QList<StoredRuleComp> stored;
    if (LoadRuleCompChoices() != 0 || ReadRuleComps(stored) != 0) {
        if (ShowDbError())
            close();
        return false;
    }
    // The texts as stored, so that a save addresses each row by what it holds.
    QList<RuleCompRow> rows;
    rows.reserve(stored.size());
    for (const StoredRuleComp& row : stored)
        rows << RuleCompRowOf(row);
    m_tableRows = stored;
    // Straight after a load each grid row stands for the stored row at the same place.
    m_origin = RuleCompSourcesOf(stored.size());
    setGridRows(rows);
    // A load always starts on the first row again; 0 means there is no row to be current.
    intCurPosi = rows.isEmpty() ? 0 : 1;
    if (intCurPosi > 0)
        selectRowByProgram(intCurPosi);
    applyToolbarRule();
    return true;
}

void frmRule::ShowRuleHelp()
{
    picHelp->setText(QStringLiteral("流通借阅规则是按照读者类型，图书流通类型，馆藏地三者进行匹配，\r\n"
                                    "如果规则组合列表中存在三者全部相同的多条记录时，这遵循自下而上的原则进行匹配。\r\n"
                                    "读者类型，图书流通类型，馆藏地均允许设定多个值。\r\n"
                                    "*号表示全部。"));
}

// Grid rows count from 1 and the list from 0. The six cells come from columns 2 to 7, kRuleCol to
// kRemarkCol, and the hidden position column goes into no.
QList<RuleCompRow> frmRule::gridRows() const
{
    QList<RuleCompRow> rows;
    rows.reserve(spdRule->maxRows());
    for (int row = 1; row <= spdRule->maxRows(); ++row) {
        RuleCompRow r;
        r.no = spdRule->text(row, kNoCol);
        for (int j = 0; j < 6; ++j)
            r.cells[size_t(j)] = spdRule->text(row, kRuleCol + j);
        rows.append(r);
    }
    return rows;
}

void frmRule::selectRowByProgram(int row)
{
    const QScopedValueRollback<bool> moving(m_movingByProgram, true);
    spdRule->selectRow(row);
}

// Rebuilds the whole grid from the list and leaves m_origin, intCurPosi and the highlight to the
// caller.
void frmRule::setGridRows(const QList<RuleCompRow>& rows)
{
    const QScopedValueRollback<bool> moving(m_movingByProgram, true);
    spdRule->setRedraw(false);
    spdRule->setMaxRows(0);
    spdRule->setMaxRows(int(rows.size()));
    for (int k = 0; k < rows.size(); ++k) {
        spdRule->setText(k + 1, kNoCol, rows[k].no);
        for (int j = 0; j < 6; ++j)
            spdRule->setText(k + 1, kRuleCol + j, rows[k].cells[size_t(j)]);
    }
    spdRule->setRedraw(true);
    spdRule->widenColumnsToFit();
}

// Modify and Delete follow the highlight as in every list; Up and Down need a highlighted row that
// is not the first, or not the last.
void frmRule::applyToolbarRule()
{
    const int rows = spdRule->maxRows();
    const int row = m_frame->selectedRow();
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
    // With three rows, row 1 allows Down only, row 2 both and row 3 Up only; with no highlight,
    // row is 0 and both are off.
    SetButtonEnabled(QStringLiteral("Up"), row > 1);
    SetButtonEnabled(QStringLiteral("Down"), row >= 1 && row < rows);
}

void frmRule::makeCurrent(int row)
{
    intCurPosi = short(row);
    applyToolbarRule();
}

// Reads the highlight afresh when a command starts, so that Delete, Up and Down do not act on a
// position remembered from earlier.
bool frmRule::takeHighlightedRow()
{
    const int row = m_frame->selectedRow();
    if (row < 1)
        return false;
    intCurPosi = short(row);
    return true;
}

void frmRule::NewRule()
{
    QList<RuleCompRow> rows = gridRows();
    m_editRow = InsertRuleCompRow(rows, intCurPosi);
    // InsertRuleCompRow returns the new row's position counted from 1. A default source at the
    // same place marks the row as new; without it the sources of the rows below would be off by
    // one.
    m_origin.insert(m_editRow - 1, RuleCompSource());
    setGridRows(rows);
}

void frmRule::WriteEditedRow(const std::array<QString, 6>& cells)
{
    // The position was set by NewRule or ModifyRule; one outside the grid means there is no row to
    // write to, and the cells are dropped.
    if (m_editRow < 1 || m_editRow > spdRule->maxRows())
        return;
    for (int j = 0; j < 6; ++j)
        spdRule->setText(m_editRow, kRuleCol + j, cells[size_t(j)]);
}

void frmRule::DeleteRule()
{
    QList<RuleCompRow> rows = gridRows();
    // The source has to go before the next statement, which overwrites intCurPosi with the
    // position to be current after the delete.
    if (intCurPosi >= 1 && intCurPosi <= m_origin.size())
        m_origin.removeAt(intCurPosi - 1);
    intCurPosi = short(DeleteRuleCompRow(rows, intCurPosi));
    setGridRows(rows);
}

void frmRule::MoveRule(int from, int to)
{
    QList<RuleCompRow> rows = gridRows();
    if (!MoveRuleCompRow(rows, from, to))
        return;
    // Only the sources' cells change places, matching the row contents that MoveRuleCompRow has
    // moved.
    std::swap(m_origin[from - 1].cells, m_origin[to - 1].cells);
    setGridRows(rows);
    selectRowByProgram(to);
    SetButtonEnabled(QStringLiteral("Up"), to > 1);
    SetButtonEnabled(QStringLiteral("Down"), to < spdRule->maxRows());
}

bool frmRule::SaveRule()
{
    BusyPointer busy;
    const QList<RuleCompRow> rows = gridRows();
    const RuleCompChanges changes = RuleCompChangesOf(m_tableRows, rows, m_origin);
    // Nothing differs from the table, for instance after a row was confirmed unaltered, so no
    // write is started and the result is still success.
    if (changes.none()) {
        applyToolbarRule();
        return true;
    }
    switch (SaveRuleCompChanges(m_tableRows, rows, m_origin, changes, kCaption)) {
    case GuardedWrite::Written:
        break;
    case GuardedWrite::Refused:
        // The stored rows changed elsewhere, so the edit is given up and the list is read again.
        LoadRuleLists();
        return false;
    case GuardedWrite::FailedClose:
        close();
        return false;
    case GuardedWrite::Failed:
        // The grid keeps its rows for the next save, and the current row its highlight.
        if (intCurPosi > 0)
            selectRowByProgram(intCurPosi);
        applyToolbarRule();
        return false;
    }
    // The new table image is worked out from the old sources, so m_origin may be reset only
    // afterwards. From then on each grid row again belongs to the stored row at its own place, and
    // the next save compares against what was just written.
    m_tableRows = RuleCompsAfter(m_tableRows, rows, m_origin);
    m_origin = RuleCompSourcesOf(m_tableRows.size());
    if (spdRule->maxRows() == 0)
        intCurPosi = 0;
    if (intCurPosi > 0)
        selectRowByProgram(intCurPosi);
    applyToolbarRule();
    return true;
}

void frmRule::ModifyRule(int row)
{
    if (row < 1 || row > spdRule->maxRows())
        return;
    // Set explicitly, since the selection that follows is made by the program and the highlight
    // handler ignores it.
    makeCurrent(row);
    selectRowByProgram(row);
    m_intMode = kModify;
    m_editRow = row;
    // The row's six cells are put into the shared gRuleCompRow before the dialog opens, and
    // m_editRow remembers where WriteEditedRow is to put the result.
    for (int j = 0; j < 6; ++j)
        gRuleCompRow[size_t(j)] = spdRule->text(row, kRuleCol + j);
    showDialog();
}

void frmRule::showDialog()
{
    frmRuleNew dialog(*this);
    dialog.ShowModal();
}

void frmRule::PrintRules()
{
    QList<QStringList> rows;
    // Prints what the table holds at this moment, read anew, not the grid's contents.
    if (LoadRuleCompsToPrint(rows) != 0) {
        ShowDbError();
        return;
    }
    // The caches are read again whole, each with the columns its other readers expect.
    if (!ReloadNameCaches({ CodeTable::CircTypes, CodeTable::ReaderTypes, CodeTable::Departments }))
        return;
    // One entry for each column of the print buffer: location, circulation type, reader type and
    // department go through a name lookup, while the loan rule and the remark have none.
    FillNamedRows(*spdRulePrint, rows,
        { nullptr, GetLocationName, GetCircTypeName, GetReaderTypeName, GetDepartmentName, nullptr });
    m_frame->printGrid(*spdRulePrint, QStringLiteral("|") + kCaption);
}
