#include "catalogaids/frmNewBook.h"

#include "catalogaids/NewBookTemplate.h"
#include "catalogaids/frmNewClsComp.h"
#include "commands/ListWindowFrame.h"
#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QMap>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("新书分类模板管理");
constexpr int kIdRow = 1; // hidden: the scheme id of each column
constexpr int kNameCol = 1;
constexpr int kFirstSchemeCol = 2;

// The dialog's rows that can be written: a row without codes, or whose scheme is not one in use, is not.
QList<ClassCodeRow> dialogRows(const frmNewClsComp& dialog)
{
    QList<ClassCodeRow> rows;
    const DataGrid& grid = *dialog.spdTmpSetTemplate;
    for (int row = 1; row <= grid.maxRows(); ++row) {
        const ClassCodeRow entry { GetClassSchemeId(grid.text(row, 1)), grid.text(row, 2),
            grid.text(row, 2).toUpper() };
        if (!entry.clsId.isEmpty() && !TrimBlanks(entry.codes).isEmpty())
            rows << entry;
    }
    return rows;
}

// The name and rows of a sub-class from the dialog (frmNewClsComp::kNew adds one, kChange changes the
// one in hand); false when it was cancelled.
bool askSubClass(QWidget* parent, int mode, QString& name, QList<ClassCodeRow>& rows)
{
    frmNewClsComp dialog(parent);
    dialog.m_intOperMode = mode;
    dialog.Form_Load();
    dialog.exec();
    if (!gDialogOK)
        return false;
    name = dialog.txtName->text();
    rows = dialogRows(dialog);
    return true;
}

} // namespace

frmNewBook::frmNewBook(QWidget* parent)
    : ModuleWindow(CloseHandler::None, parent)
    , m_frame(new ListWindowFrame(*this, kCaption, QStringLiteral("frmNewBook")))
{
    setObjectName(QStringLiteral("frmNewBook"));
    hcfrmNewBook = m_frame->header();
    spdTemplate = m_frame->grid();
    spdTemplate->setObjectName(QStringLiteral("spdTemplate"));
    picHelp = m_frame->helpPanel();
    m_frame->setFirstDataRow(kIdRow + 1);
    m_frame->setKeyColumns({ kNameCol });
    m_frame->setNameColumns({ kNameCol });
    // Enter on the highlighted sub-class, or a double click on one, opens it as Modify does.
    connect(m_frame, &ListWindowFrame::rowDoubleClicked, this, [this] {
        if (selectedRow() > 0)
            subOperate(QStringLiteral("Modify"));
    });
}

void frmNewBook::Form_Load()
{
    BusyPointer busy;
    LoadTemplateGrid();
    ShowTemplateHelp();
    showStartButtons();
}

// A grid just opened has no highlighted row; Modify and Delete come on with the highlight, which a
// command that reads the grid again keeps where it was.
void frmNewBook::showStartButtons()
{
    SetButtonEnabled(QStringLiteral("New"), true);
    m_frame->updateRowButtons();
}

int frmNewBook::selectedRow() const
{
    return m_frame->selectedRow();
}

void frmNewBook::subOperate(const QString& key, short)
{
    const ListHighlight before = m_frame->highlightBeforeReload();
    if (key == QLatin1String("New")) {
        subNew();
    } else if (key == QLatin1String("Modify")) {
        ModifyTemplateSub();
    } else if (key == QLatin1String("Delete")) {
        if (selectedRow() < 1 || !m_frame->askDelete(selectedRow()))
            return;
        subDelete();
    }
    LoadTemplateGrid();
    if (key != QLatin1String("New")) // a New leaves the grid as a grid just opened
        m_frame->highlightAfterReload(before);
    ShowTemplateHelp();
    showStartButtons();
}

void frmNewBook::addSchemeColumn(const QString& clsId)
{
    const int col = spdTemplate->maxCols() + 1;
    spdTemplate->setMaxCols(col);
    spdTemplate->setColumnCaption(col, GetClassSchemeName(clsId));
    spdTemplate->setColumnWidth(col, 20);
    spdTemplate->setText(kIdRow, col, clsId);
}

void frmNewBook::LoadTemplateGrid()
{
    DataGrid& grid = *spdTemplate;
    grid.setRedraw(false);
    grid.setMaxRows(0);
    grid.setMaxRows(1);
    grid.setMaxCols(1);
    grid.setColumnCaption(kNameCol, QStringLiteral("子类名称"));
    grid.setColumnWidth(kNameCol, 20);
    grid.setRowHidden(kIdRow, true);
    grid.setRedraw(true);
    m_rowCodes.clear();
    m_hasSubClasses = false;
    // The template as stored, read once for the grid and for what Modify and Delete compare under
    // their lock.
    if (!LoadNewBookTemplate(m_template))
        return;
    grid.setRedraw(false);
    QList<int> inUse;
    for (int i = 0; i < m_template.subClasses.recordCount(); ++i)
        if (m_template.subClasses.text(NewBookColumns::SubInUse, i) == QLatin1String("1"))
            inUse.append(i);
    if (inUse.isEmpty()) {
        for (int i = 0; i < gClassSchemes.recordCount(); ++i)
            addSchemeColumn(gClassSchemes.text(0, i));
        grid.widenColumnsToFit();
        grid.setRedraw(true);
        return;
    }
    grid.setMaxRows(kIdRow + int(inUse.size()));
    for (int k = 0; k < inUse.size(); ++k) {
        m_rowCodes.append(m_template.subClasses.text(NewBookColumns::SubCode, inUse[k]));
        grid.setRowHeader(kIdRow + 1 + k, SelectedCellText(m_rowCodes.last()));
        grid.setText(
            kIdRow + 1 + k, kNameCol, SelectedCellText(m_template.subClasses.value(NewBookColumns::SubName, inUse[k])));
    }
    QStringList schemes;
    for (int i = 0; i < m_template.codes.recordCount(); ++i)
        if (!schemes.contains(m_template.codes.text(NewBookColumns::CodeScheme, i)))
            schemes.append(m_template.codes.text(NewBookColumns::CodeScheme, i));
    schemes.sort();
    for (const QString& clsId : std::as_const(schemes))
        addSchemeColumn(clsId);
    for (int i = 0; i < m_template.codes.recordCount(); ++i) {
        const int row = int(m_rowCodes.indexOf(m_template.codes.text(NewBookColumns::CodeSub, i))) + kIdRow + 1;
        const int col = int(schemes.indexOf(m_template.codes.text(NewBookColumns::CodeScheme, i))) + kFirstSchemeCol;
        if (row <= kIdRow)
            continue; // a sub-class no longer in use is not shown
        const QString cell = grid.text(row, col);
        const QString codes = m_template.codes.text(NewBookColumns::CodeText, i);
        grid.setText(row, col, cell.isEmpty() ? codes : cell + QLatin1Char(',') + codes);
    }
    m_hasSubClasses = true;
    // A scheme's name is longer than its codes: its column is as wide as its caption.
    grid.widenColumnsToFit();
    grid.setRedraw(true);
}

void frmNewBook::ShowTemplateHelp()
{
    const int count = m_hasSubClasses ? int(m_rowCodes.size()) : 0;
    picHelp->setText(QStringLiteral("用于定制新书分类模板，供新书通报使用。\r\n")
        + (count > 0 ? QStringLiteral("当前模板共有子类 ") + QString::number(count) + QStringLiteral(" 个！")
                     : QStringLiteral("目前没有分类模板！")));
}

// The dialog's sub-class joins the one of its name, or is added (SaveNewSubClass).
void frmNewBook::subNew()
{
    QString name;
    QList<ClassCodeRow> rows;
    if (askSubClass(this, frmNewClsComp::kNew, name, rows))
        SaveNewSubClass(name, rows);
}

// The dialog's rows replace the codes of the sub-class under each scheme in use whose codes the
// operator changed; codes under a scheme left as shown stay as stored, and codes under a scheme no
// longer in use cannot be shown in the dialog and stay. The name is written when changed. Name and
// codes are written together or not at all, under the template's lock, and only while the sub-class
// is as this window read it.
void frmNewBook::ModifyTemplateSub()
{
    const QString code = selectedCode();
    if (code.isEmpty())
        return;
    const int row = selectedRow();
    const QString currentName = spdTemplate->text(row, kNameCol);
    gTemplateColumns.clear();
    QMap<QString, QString> shown; // the codes shown per scheme in use
    for (int col = kFirstSchemeCol; col <= spdTemplate->maxCols(); ++col) {
        const QString clsId = spdTemplate->text(kIdRow, col);
        if (FindClassSchemeIndex(clsId) < 0)
            continue;
        shown.insert(clsId, spdTemplate->text(row, col));
        gTemplateColumns.append({ spdTemplate->columnCaption(col), spdTemplate->text(row, col), currentName });
    }
    if (gTemplateColumns.isEmpty())
        gTemplateColumns.append({ QString(), QString(), currentName }); // the name alone
    QString name;
    QList<ClassCodeRow> rows;
    if (!askSubClass(this, frmNewClsComp::kChange, name, rows))
        return;
    QMap<QString, QList<ClassCodeRow>> wanted;
    for (const ClassCodeRow& entry : std::as_const(rows))
        wanted[entry.clsId].append(entry);
    SubClassChange change;
    change.code = code;
    for (int i = 0; i < gClassSchemes.recordCount(); ++i) {
        const QString clsId = gClassSchemes.text(0, i);
        const QList<ClassCodeRow> now = wanted.value(clsId);
        const QString before = shown.value(clsId);
        const bool same = now.isEmpty() ? TrimBlanks(before).isEmpty() : now.size() == 1 && now[0].typed == before;
        if (!same) {
            change.changedSchemes.append(clsId);
            change.rows.append(now);
        }
    }
    change.name = name;
    change.nameChanged = name != currentName && !TrimBlanks(name).isEmpty();
    SaveSubClassChange(m_template, change);
}

QString frmNewBook::selectedCode() const
{
    const int index = selectedRow() - kIdRow - 1;
    return index >= 0 && index < m_rowCodes.size() ? m_rowCodes[index] : QString();
}

// The codes and the sub-class go together, in one transaction, only while both are as this window read
// them.
void frmNewBook::subDelete()
{
    const QString code = selectedCode();
    if (!code.isEmpty())
        DeleteSubClass(m_template, code);
}
