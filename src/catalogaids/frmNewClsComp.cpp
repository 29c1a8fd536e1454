/*
 * Edits one sub-class as a name and a grid of scheme and code rows, and lets OK through only once
 * the entries pass their checks. Form_Load fills the controls by m_intOperMode; for a change it
 * takes them from gTemplateColumns, which rowWritten, entriesStorable and accept read again as the
 * state before editing, so the list must stay untouched until the dialog closes. OK runs accept
 * and ends in done, which leaves the outcome in gDialogOK. Filling, adding and deleting rows run
 * under m_fillingRows, which keeps rowLeft quiet.
 */
#include "catalogaids/frmNewClsComp.h"

#include "core/CodeTables.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Must be filled before Form_Load runs for a change. The first entry supplies the sub-class name;
// an empty list gives an empty name box and one blank row.
QList<TemplateColumn> gTemplateColumns;

namespace {

const QString kCaption = QStringLiteral("新书分类模板管理");
const QString kNewName = QStringLiteral("新建类型");
constexpr int kSchemeCol = 1;
constexpr int kCodesCol = 2;
// The columns the template window writes them into, in bytes (a Chinese character takes two).
constexpr int kNameBytes = 30;
constexpr int kCodesBytes = 2000;

} // namespace

frmNewClsComp::frmNewClsComp(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewClsComp"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
}

// The controls are created without a parent; they pass to the dialog when the finished layouts are
// joined to the one installed on it, so a control left out of the layouts would have no owner.
void frmNewClsComp::createControls()
{
    txtName = new LibText;
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(kNameBytes);
    txtName->setText(kNewName);
    auto* nameLabel = new QLabel(QStringLiteral("类型名称："));
    nameLabel->setObjectName(QStringLiteral("lblLabels(0)"));
    nameLabel->setBuddy(txtName);
    spdTmpSetTemplate = new DataGrid;
    spdTmpSetTemplate->setObjectName(QStringLiteral("spdTmpSetTemplate"));
    spdTmpSetTemplate->setColumnCaptions({ QStringLiteral("分类法"), QStringLiteral("分类代码") });
    spdTmpSetTemplate->setColumnType(kSchemeCol, GridCellType::Combo);
    // The same number as kCodesBytes, which entriesStorable applies in bytes to the upper-cased
    // text; the two limits have to change together.
    spdTmpSetTemplate->setColumnMaxLength(kCodesCol, 2000);
    spdTmpSetTemplate->setColumnWidth(kSchemeCol, 14);
    spdTmpSetTemplate->setColumnWidth(kCodesCol, 30);
    spdTmpSetTemplate->setMaxRows(1);
    // A click on a row's heading highlights that row (the grid's cells select one at a time, so the
    // view would move nothing), and the highlighted row is what Delete takes.
    connect(spdTmpSetTemplate, &DataGrid::cellClicked, this, [this](int row, int col) {
        // Column 0 is the row heading. The highlight keeps its column, or takes column 1 when the
        // active column is below that.
        if (col == 0 && row >= 1 && row <= spdTmpSetTemplate->maxRows())
            spdTmpSetTemplate->setActiveCell(row, std::max(spdTmpSetTemplate->activeCol(), 1));
    });
    connect(spdTmpSetTemplate, &DataGrid::activeCellChanged, this,
        [this](int row, int, int previousRow, int) { rowLeft(row, previousRow); });
    cmdNew = new QPushButton(QStringLiteral("新增(&N)"));
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    PressOnEnterWithoutDefault(cmdNew);
    cmdDelete = new QPushButton(QStringLiteral("删除(&D)"));
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    PressOnEnterWithoutDefault(cmdDelete);
    connect(cmdNew, &QPushButton::clicked, this, &frmNewClsComp::appendRow);
    connect(cmdDelete, &QPushButton::clicked, this, &frmNewClsComp::deleteSelectedRow);
    picHelp = new HelpPanel;
    picHelp->setObjectName(QStringLiteral("picHelp"));
    picHelp->textBox()->setObjectName(QStringLiteral("txtHelp"));
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmNewClsComp::accept);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(txtName, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(cmdNew);
    rowButtons->addWidget(cmdDelete);
    rowButtons->addStretch(1);
    auto* gridSide = new QVBoxLayout;
    gridSide->addWidget(spdTmpSetTemplate, 1);
    gridSide->addLayout(rowButtons);
    auto* middle = new QHBoxLayout;
    middle->addLayout(gridSide, 3);
    middle->addWidget(picHelp, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(middle, 1);
    layout->addLayout(okCancel.row);
    resize(620, 340);
}

void frmNewClsComp::Form_Load()
{
    // Moves of the active cell from here on are not the operator's; without the flag, leaving a
    // row that has no codes yet could bring up the message in rowLeft.
    m_fillingRows = true;
    // A scheme name that occurs more than once is offered once, at its first place.
    QStringList schemes;
    for (int i = 0; i < gClassSchemes.recordCount(); ++i)
        if (!schemes.contains(gClassSchemes.text(1, i)))
            schemes << gClassSchemes.text(1, i);
    spdTmpSetTemplate->setColumnItems(kSchemeCol, schemes);
    spdTmpSetTemplate->setMaxRows(0);
    if (m_intOperMode == kNew) {
        setWindowTitle(kCaption + QStringLiteral("-新增"));
        txtName->setText(kNewName);
        spdTmpSetTemplate->setMaxRows(1);
        // value(0) yields an empty string when no scheme is loaded, where an index of 0 would be
        // out of range.
        spdTmpSetTemplate->setText(1, kSchemeCol, schemes.value(0));
    } else {
        setWindowTitle(kCaption + QStringLiteral("-修改"));
        txtName->setMaxLength(kNameBytes);
        ShowStoredText(txtName, gTemplateColumns.isEmpty() ? QString() : gTemplateColumns.first().subClassName);
        // Schemes without codes get no row, so grid rows and list positions differ: codes "A", ""
        // and "B" in three columns fill rows 1 and 2. That is why rowWritten looks a row up by
        // scheme name and not by number.
        for (const TemplateColumn& column : std::as_const(gTemplateColumns)) {
            if (TrimBlanks(column.classCodes).isEmpty())
                continue;
            const int row = spdTmpSetTemplate->appendRow();
            spdTmpSetTemplate->setText(row, kSchemeCol, column.schemeName);
            spdTmpSetTemplate->setText(row, kCodesCol, column.classCodes);
        }
        // One blank row stays for typing when no scheme has codes, and the activation of row 1
        // below needs it.
        if (spdTmpSetTemplate->maxRows() == 0)
            spdTmpSetTemplate->setMaxRows(1);
    }
    spdTmpSetTemplate->setActiveCell(1, kSchemeCol);
    m_fillingRows = false;
    picHelp->setText(
        QStringLiteral("设定子类对应的分类法和分类代码。\n多个分类代码请用','分隔；分类代码区间使用'-'分隔。"));
}

// An added row that never gets codes does not hold up OK, because rowWritten passes over it.
void frmNewClsComp::appendRow()
{
    m_fillingRows = true;
    spdTmpSetTemplate->setRedraw(false);
    spdTmpSetTemplate->appendRow();
    spdTmpSetTemplate->setRedraw(true);
    m_fillingRows = false;
}

int frmNewClsComp::selectedRow() const
{
    // An active row number outside the present rows, as can remain once the last row is deleted,
    // counts as no selection.
    const int row = spdTmpSetTemplate->activeRow();
    return row >= 1 && row <= spdTmpSetTemplate->maxRows() ? row : 0;
}

// The rows after the highlighted one move up and the last goes; the highlight stays on its number
// (on the last row when the number now lies past the end), so the next Delete takes the row that moved
// into its place. Without a highlighted row nothing happens.
void frmNewClsComp::deleteSelectedRow()
{
    DataGrid& grid = *spdTmpSetTemplate;
    const int rows = grid.maxRows();
    const int chosen = selectedRow();
    if (chosen < 1 || rows == 0)
        return;
    const int col = std::max(grid.activeCol(), 1);
    m_fillingRows = true;
    grid.setRedraw(false);
    // Copying runs downwards so that each row is read before it is overwritten. With three rows
    // and row 2 chosen, row 2 takes row 3's cells, the grid shrinks to two rows and the highlight
    // stays on 2; with row 3 chosen nothing is copied and the highlight goes to min(3, 2) = 2.
    for (int row = chosen; row < rows; ++row)
        for (int c = 1; c <= grid.maxCols(); ++c)
            grid.setText(row, c, grid.text(row + 1, c));
    grid.setMaxRows(rows - 1);
    if (grid.maxRows() > 0)
        grid.setActiveCell(std::min(chosen, grid.maxRows()), col);
    grid.setRedraw(true);
    m_fillingRows = false;
}

// Only warns: the highlight is not sent back, and the row may stay without codes. Moves within a
// row and rows that no longer exist are ignored.
void frmNewClsComp::rowLeft(int row, int previousRow)
{
    if (m_fillingRows || previousRow == row || previousRow < 1 || previousRow > spdTmpSetTemplate->maxRows())
        return;
    if (TrimBlanks(spdTmpSetTemplate->text(previousRow, kCodesCol)).isEmpty())
        ShowMessage(QStringLiteral("E分类代码不能为空!"));
}

// Whether the template window writes the row: it has class codes, and (for a change) it is not a
// scheme's codes left as the window showed them.
bool frmNewClsComp::rowWritten(int row) const
{
    const QString scheme = spdTmpSetTemplate->text(row, kSchemeCol);
    const QString codes = spdTmpSetTemplate->text(row, kCodesCol);
    if (TrimBlanks(codes).isEmpty())
        return false;
    if (m_intOperMode != kChange)
        return true;
    // The match is exact on both values. If scheme S was handed over with "A1", a row S with "A1"
    // is skipped, while S with "a1", or another scheme with "A1", counts as written.
    for (const TemplateColumn& column : std::as_const(gTemplateColumns))
        if (column.schemeName == scheme && column.classCodes == codes)
            return false;
    return true;
}

// The name and the codes the template window will write are checked as it stores them: the codes
// upper-cased ("é1" becomes "É1", which GBK lacks), each against its column in bytes.
bool frmNewClsComp::entriesStorable()
{
    // A name equal to the one handed over is not checked, so codes can still be changed under a
    // stored name that would fail the rule.
    const bool nameChanged = m_intOperMode != kChange || gTemplateColumns.isEmpty()
        || txtName->text() != gTemplateColumns.first().subClassName;
    StorableTextRule nameRule;
    nameRule.maxBytes = kNameBytes;
    if (nameChanged && !BoxTextStorable(txtName, QStringLiteral("类型名称"), nameRule))
        return false;
    for (int row = 1; row <= spdTmpSetTemplate->maxRows(); ++row) {
        if (!rowWritten(row))
            continue;
        StorableTextRule codesRule;
        codesRule.maxBytes = kCodesBytes;
        const QString reason = UnstorableTextReason(
            QStringLiteral("第%1行“分类代码”").arg(row), spdTmpSetTemplate->text(row, kCodesCol).toUpper(), codesRule);
        // The first failing row ends the check and is highlighted, so the operator meets one
        // message at a time.
        if (!reason.isEmpty()) {
            ShowMessage(QStringLiteral("E") + reason);
            spdTmpSetTemplate->setActiveCell(row, kCodesCol);
            return false;
        }
    }
    return true;
}

void frmNewClsComp::accept()
{
    if (TrimBlanks(txtName->text()).isEmpty()) {
        ShowMessage(QStringLiteral("I分类名称不能为空!"));
        // A blank name is replaced by the one the dialog started with, and the dialog stays open;
        // for a change with nothing handed over the box is left as typed.
        if (m_intOperMode == kChange && !gTemplateColumns.isEmpty())
            txtName->setText(gTemplateColumns.first().subClassName);
        else if (m_intOperMode == kNew)
            txtName->setText(kNewName);
        txtName->setFocus();
        txtName->selectAll();
        return;
    }
    if (!entriesStorable())
        return;
    // The base class calls the virtual done with Accepted, so gDialogOK becomes true only after
    // both checks have passed.
    QDialog::accept();
}

// OK and Cancel only hide the dialog, so that the template window can still read it.
void frmNewClsComp::done(int result)
{
    // Cancel, Esc and the close button reach this point as a rejection, so a true left by an
    // earlier dialog is overwritten. The flag is set before the base call, which hides the dialog
    // and emits its finishing signals.
    gDialogOK = result == QDialog::Accepted;
    QDialog::done(result);
}
