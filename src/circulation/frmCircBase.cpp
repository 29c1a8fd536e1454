#include "circulation/frmCircBase.h"

#include "basecodes/CodeGrid.h"
#include "basecodes/CodeTableFrame.h"
#include "circulation/CirculationCodeTables.h"
#include "circulation/ClassRanges.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("流通基本代码管理");
const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
constexpr int kClassColumn = 3;

const QString kClassRangeHelp = QStringList {
    QStringLiteral("流通类型代码是用于定义借阅规则而设定的。"),
    QStringLiteral("分类表用于在业务操作中，根据指定分类法及分类号（如TP312），自动分配图书的流通类型。"),
    QStringLiteral("说明：  中图法：要求在分类区间域中逐一列出。如A1，TP，J688等。"),
    QStringLiteral("        科图法：可以设定区间。如01-02,03-05等。"),
    QStringLiteral("类别之间用“,”区分.科图法区间用 “-”表示。"),
}.join(QStringLiteral("\r\n"));

} // namespace

frmCircBase::frmCircBase(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcCircBase(new HeaderContainer(kCaption, this))
    , sstCircBase(new QTabWidget)
    , lblSortCode(new QLabel(QStringLiteral("分类法选择")))
    , cmbSortCode(new QComboBox)
    , spdCircSectionCode(new DataGrid)
    , classRangeHelp(new HelpPanel)
    , m_frame(new CodeTableFrame(*this, *sstCircBase))
{
    setObjectName(QStringLiteral("frmCircBase"));
    setWindowTitle(kCaption);
    hcCircBase->setObjectName(QStringLiteral("hcCircBase"));
    sstCircBase->setObjectName(QStringLiteral("sstCircBase"));
    hcCircBase->setContent(sstCircBase);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 5);
    layout->addWidget(hcCircBase);

    const QList<CodeTableDef>& tables = CirculationCodeTables();
    for (int table = 0; table < tables.size(); ++table) {
        if (m_frame->tabCount() == int(CircCodeTab::ClassRanges))
            m_classRangeTab = m_frame->addPage(
                QStringLiteral("流通类型区间分布"), classRangePage(),
                [this] { return LoadClassRanges(cmbSortCode->currentIndex()); },
                [this] { SaveClassRanges(cmbSortCode->currentIndex()); });
        m_frame->addTable(tables[table]);
    }
    connect(m_frame, &CodeTableFrame::tabShown, this, &frmCircBase::tabShown);
    setTabControl(sstCircBase);
}

// The scheme selector over the grid of circulation types over the help panel: the grid takes
// 1/1.43 and the panel 1/3.32 of the height they share.
QWidget* frmCircBase::classRangePage()
{
    lblSortCode->setObjectName(QStringLiteral("lblSortCode"));
    cmbSortCode->setObjectName(QStringLiteral("cmbSortCode"));
    cmbSortCode->setEditable(false);
    cmbSortCode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    spdCircSectionCode->setObjectName(QStringLiteral("spdCircSectionCode"));
    spdCircSectionCode->setColumnCaptions(
        { QStringLiteral("流通类型代码"), QStringLiteral("流通类型名称"), QStringLiteral("流通类型区间分布") });
    spdCircSectionCode->setColumnMaxLength(kClassColumn, 255);
    spdCircSectionCode->setColumnWidth(1, 14);
    spdCircSectionCode->setColumnWidth(2, 24);
    spdCircSectionCode->setColumnWidth(kClassColumn, 60);
    spdCircSectionCode->setColumnLocked(1, true);
    spdCircSectionCode->setColumnLocked(2, true);
    spdCircSectionCode->setColumnLocked(kClassColumn, true);
    classRangeHelp->setObjectName(QStringLiteral("picHelp_%1").arg(int(CircCodeTab::ClassRanges)));
    classRangeHelp->setText(kClassRangeHelp);
    connect(cmbSortCode, &QComboBox::currentIndexChanged, this, &frmCircBase::cmbSortCode_Click);
    connect(spdCircSectionCode, &DataGrid::edited, this, [] { SetSaveAndCancel(true); });

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(7);
    auto* selector = new QHBoxLayout;
    selector->addWidget(lblSortCode);
    selector->addWidget(cmbSortCode);
    selector->addStretch();
    layout->addLayout(selector);
    layout->addWidget(spdCircSectionCode, 232);
    layout->addWidget(classRangeHelp, 100);
    return page;
}

DataGrid* frmCircBase::grid(int tab) const
{
    return tab == m_classRangeTab ? spdCircSectionCode : m_frame->grid(tab);
}

// The class ranges are not read at opening: the tab is built when it is shown.
void frmCircBase::Form_Load()
{
    SetWaitCursor();
    m_frame->open({ int(CircCodeTab::ViolateCodes), int(CircCodeTab::LendGrades), int(CircCodeTab::CircTypes),
        int(CircCodeTab::Departments), int(CircCodeTab::LimitTypes) });
    RestoreDefaultCursor();
}

void frmCircBase::subOperate(const QString& key, short)
{
    m_frame->subOperate(key);
}

void frmCircBase::sstCircBase_Click(short PreviousTab)
{
    m_frame->tabClicked(PreviousTab);
}

// A visit of the class-range tab builds it afresh, so that schemes and circulation types changed
// since the last visit are shown; a return to it after the operator kept its edits is no visit.
void frmCircBase::tabShown(int tab, bool returning)
{
    const bool classRanges = tab == m_classRangeTab;
    ModuleWindow::SetButtonEnabled(kNew, !classRanges);
    ModuleWindow::SetButtonEnabled(kDelete, !classRanges);
    if (classRanges && !returning && InitClassRangeTab() < 0)
        close();
}

short frmCircBase::InitClassRangeTab()
{
    SetWaitCursor();
    {
        const QSignalBlocker quiet(cmbSortCode);
        cmbSortCode->clear();
        for (int i = 0; i < gClassSchemes.recordCount(); ++i)
            cmbSortCode->addItem(gClassSchemes.text(1, i));
        cmbSortCode->setCurrentIndex(-1);
    }
    // The texts of the last visit would stand beside other types once the list has changed.
    const int types = gCircTypes.recordCount();
    spdCircSectionCode->setMaxRows(types);
    for (int i = 0; i < types; ++i) {
        spdCircSectionCode->setText(i + 1, 1, gCircTypes.text(0, i));
        spdCircSectionCode->setText(i + 1, 2, gCircTypes.text(1, i));
        spdCircSectionCode->setText(i + 1, kClassColumn, QString());
    }
    showScheme(-1);
    if (cmbSortCode->count() > 0)
        cmbSortCode->setCurrentIndex(0); // loads the first scheme through cmbSortCode_Click
    RestoreDefaultCursor();
    return 0;
}

// The grid shows the ranges of one scheme, or of none: then there is nothing to edit or store.
void frmCircBase::showScheme(int scheme)
{
    m_shownScheme = scheme;
    spdCircSectionCode->setColumnLocked(kClassColumn, scheme < 0);
}

void frmCircBase::cmbSortCode_Click()
{
    const int selected = cmbSortCode->currentIndex();
    if (selected == m_shownScheme)
        return;
    // On OK the load that follows switches Save and Cancel off; should it fail, the edits are
    // still in the grid and stay marked.
    if (ModuleWindow::HasUnsavedChanges() && ShowMessage(QStringLiteral("WCM003")) == PromptAnswer::Cancel) {
        const QSignalBlocker quiet(cmbSortCode);
        cmbSortCode->setCurrentIndex(m_shownScheme);
        return;
    }
    if (LoadClassRanges(selected) < 0) {
        close();
        return;
    }
    // A failed select left the grid on the scheme before: the combo says so, so the texts shown
    // are never stored under the scheme chosen.
    if (m_shownScheme != selected) {
        const QSignalBlocker quiet(cmbSortCode);
        cmbSortCode->setCurrentIndex(m_shownScheme);
    }
}

short frmCircBase::LoadClassRanges(int scheme)
{
    if (scheme < 0 || scheme >= gClassSchemes.recordCount()) {
        SetSaveAndCancel(false);
        return 0;
    }
    SetWaitCursor();
    QList<LoadedClassRange> ranges;
    gResult = ReadClassRanges(gClassSchemes.text(0, scheme), gridCircTypes(), ranges);
    if (gResult < 0) {
        ShowDbError();
        return 0;
    }
    for (int row = 1; row <= ranges.size(); ++row)
        spdCircSectionCode->setText(row, kClassColumn, ClassRangeText(ranges[row - 1]));
    rememberClassRanges(ranges);
    showScheme(scheme);
    SetSaveAndCancel(false);
    RestoreDefaultCursor();
    return 0;
}

QStringList frmCircBase::gridCircTypes() const
{
    QStringList codes;
    for (int row = 1; row <= spdCircSectionCode->maxRows(); ++row)
        codes.append(spdCircSectionCode->text(row, 1));
    return codes;
}

void frmCircBase::rememberClassRanges(const QList<LoadedClassRange>& ranges)
{
    m_loadedRanges = ranges;
    m_shownRanges.clear();
    for (int row = 1; row <= spdCircSectionCode->maxRows(); ++row)
        m_shownRanges.append(CodeGridRowTexts(*spdCircSectionCode, row));
}

// The grid keeps the texts as typed; the database holds them trimmed and upper-cased. The save
// writes the rows whose text the operator changed, each checked under the lock of the table against
// the row it loaded, so that no range another workstation stored meanwhile is undone.
void frmCircBase::SaveClassRanges(int scheme)
{
    if (scheme < 0 || scheme != m_shownScheme)
        return;
    QList<int> changed;
    QList<ClassRangeWrite> writes;
    for (int row = 1; row <= spdCircSectionCode->maxRows(); ++row) {
        if (CodeGridRowTexts(*spdCircSectionCode, row) == m_shownRanges.value(row - 1))
            continue;
        if (!CodeCellsStorable(*spdCircSectionCode, row, m_shownRanges.value(row - 1), kClassRangeStored))
            return;
        changed.append(row);
        writes.append({ spdCircSectionCode->text(row, 1), m_loadedRanges.value(row - 1),
            spdCircSectionCode->text(row, kClassColumn), QString() });
    }
    SetWaitCursor();
    const QString clsId = gClassSchemes.text(0, scheme);
    const QString schemeName = gClassSchemes.text(1, scheme);
    QList<LoadedClassRange> ranges;
    switch (WriteClassRanges(clsId, schemeName, writes, gridCircTypes(), ranges)) {
    case GuardedWrite::Written: {
        // The rows not written keep what this window loaded, so that a change another workstation
        // made to one of them is still seen at the next save.
        QList<LoadedClassRange> remembered = m_loadedRanges;
        for (int row : changed)
            remembered[row - 1] = ranges.value(row - 1);
        rememberClassRanges(remembered);
        SetSaveAndCancel(false);
        RestoreDefaultCursor();
        break;
    }
    case GuardedWrite::Refused:
        if (LoadClassRanges(scheme) < 0)
            close();
        break;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break; // reported; the edits stay for correction
    }
}
