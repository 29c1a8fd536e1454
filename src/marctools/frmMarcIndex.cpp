#include "marctools/frmMarcIndex.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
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

namespace {

const QString kCaption = QStringLiteral("MARC索引管理");
const QString kNew = QStringLiteral("New");
const QString kDelete = QStringLiteral("Delete");
const QString kSave = QStringLiteral("Save");
const QString kCancel = QStringLiteral("Cancel");

enum Tab
{
    IndexTab = 0,
    ListTab = 1,
    ShortIndexTab = 2,
    TitleTab = 3,
};

enum GroupColumn
{
    CodeCol = 1,
    NameCol = 2,
    FlagCol = 3,
    FieldsCol = 4,
};

constexpr int kTypes = kMarcIndexGrids / 2;
// The grid takes about 1 / 1.46 of the page's free height and the help pane 1 / 3.22.
constexpr int kGridStretch = 22;
constexpr int kHelpStretch = 10;

const QStringList& typeCaptions()
{
    static const QStringList captions { QStringLiteral("CN MARC"), QStringLiteral("US MARC"),
        QStringLiteral("CN MARC规范"), QStringLiteral("US MARC规范") };
    return captions;
}

// The help texts name the types without blanks.
const QStringList& typeWords()
{
    static const QStringList words { QStringLiteral("CNMARC"), QStringLiteral("USMARC"), QStringLiteral("CNMARC规范"),
        QStringLiteral("USMARC规范") };
    return words;
}

QString helpLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

QString listHelpLine(int marcType)
{
    const QString& w = typeWords()[marcType];
    return QStringLiteral("用于定义%1在业务模块中，以列表方式显示%1子字段的内容及顺序。").arg(w);
}

} // namespace

frmMarcIndex::frmMarcIndex(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcMarcIndex(new HeaderContainer(kCaption, this))
    , sstMarcIndex(new QTabWidget)
{
    setObjectName(QStringLiteral("frmMarcIndex"));
    setWindowTitle(kCaption);
    hcMarcIndex->setObjectName(QStringLiteral("hcMarcIndex"));
    sstMarcIndex->setObjectName(QStringLiteral("sstMarcIndex"));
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
    connectEdits();
}

// Tab 0 (index groups) or 1 (list-display groups): the choice of MARC type, its four grids, the help.
QWidget* frmMarcIndex::indexPage(int tab)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    fraMarcIndex[tab] = new QGroupBox;
    auto* choices = new QHBoxLayout(fraMarcIndex[tab]);
    auto* group = new QButtonGroup(page);
    for (int t = 0; t < kTypes; ++t) {
        const int k = 4 * tab + t;
        optMarcIndex[k] = new QRadioButton(typeCaptions()[t]);
        optMarcIndex[k]->setObjectName(QStringLiteral("optMarcIndex%1").arg(k));
        group->addButton(optMarcIndex[k]);
        choices->addWidget(optMarcIndex[k]);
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
        spdMarcIndex[k]->setVisible(t == 0);
        grids->addWidget(spdMarcIndex[k]);
    }
    layout->addLayout(grids, kGridStretch);
    layout->addWidget(picHelp[tab], kHelpStretch);
    return page;
}

void frmMarcIndex::setUpGroupGrid(DataGrid* grid)
{
    grid->setColumnCaptions({ QStringLiteral("组号"), QStringLiteral("组名称"), QStringLiteral("过滤非用词"),
        QStringLiteral("MARC子字段") });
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
        box->setMaxLength(4);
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
    spdShortIdx->setColumnCaptions({ QStringLiteral("组号"), QStringLiteral("组名称"), QStringLiteral("抽取缩略索引") });
    spdShortIdx->setColumnType(3, GridCellType::CheckBox);
    spdShortIdx->setColumnMaxLength(1, 2);
    spdShortIdx->setColumnMaxLength(2, 32);
    spdShortIdx->setColumnWidth(1, 11.25);
    spdShortIdx->setColumnWidth(2, 75.12);
    spdShortIdx->setColumnWidth(3, 9.75);
    spdShortIdx->setColumnLocked(1, true);
    spdShortIdx->setColumnLocked(2, true);
    inner->addWidget(spdShortIdx);
    layout->addWidget(fraShortIdx[1], kGridStretch);
    layout->addWidget(picHelp[ShortIndexTab], kHelpStretch);
    return page;
}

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
        spdMarcSimple[k]->setColumnCaptions({ QStringLiteral("MARC题名子字段") });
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
    connect(sstMarcIndex, &QTabWidget::currentChanged, this, [this] { sstMarcIndex_Click(0); });
    for (int k = 0; k < kMarcIndexGrids; ++k)
        connect(spdMarcIndex[k], &DataGrid::edited, this, [this, k](int row, int col) { groupEdited(k, row, col); });
    for (DataGrid* grid : spdMarcSimple)
        connect(grid, &DataGrid::edited, this, &frmMarcIndex::markUnsaved);
    connect(spdShortIdx, &DataGrid::edited, this, [this](int, int col) {
        if (col == 3)
            markUnsaved();
    });
    for (QLineEdit* box : txtShortIdx)
        connect(box, &QLineEdit::textEdited, this, &frmMarcIndex::markUnsaved);
}

// ---- load ----

void frmMarcIndex::Form_Load()
{
    const int previous = sstMarcIndex->currentIndex();
    {
        const QSignalBlocker quiet(sstMarcIndex);
        sstMarcIndex->setCurrentIndex(IndexTab);
    }
    if (loadDefinitions())
        sstMarcIndex_Click(short(previous));
}

bool frmMarcIndex::loadDefinitions()
{
    bool loaded = true;
    {
        BusyPointer busy;
        for (int useType = 0; loaded && useType < 2; ++useType)
            for (int marcType = 0; loaded && marcType < kTypes; ++marcType)
                loaded = loadGroups(useType, marcType);
        loaded = loaded && loadShortIndex(0) && loadShortIndex(1) && loadTitles(0) && loadTitles(1);
    }
    if (!loaded) {
        closeAfterFailedLoad();
        return false;
    }
    for (int k : { 0, 4 }) {
        optMarcIndex[k]->setChecked(true);
        optMarcIndex_Click(k);
    }
    optMarcSimple[0]->setChecked(true);
    optMarcSimple_Click(0);
    const int tab = sstMarcIndex->currentIndex();
    SetButtonEnabled(kNew, tab == IndexTab || tab == TitleTab);
    SetButtonEnabled(kSave, false);
    SetButtonEnabled(kCancel, false);
    return true;
}

bool frmMarcIndex::loadGroups(int useType, int marcType)
{
    gSql = QStringLiteral(" SELECT marc_idx_grp,marc_idx_grp_name,stopword_flag,marc_field")
        + QStringLiteral("   FROM marc_idx_para ") + QStringLiteral("  WHERE marc_type_id=")
        + QuoteSqlText(QString::number(marcType)) + QStringLiteral("    AND use_type=")
        + QuoteSqlText(QString::number(useType)) + QStringLiteral("  ORDER BY marc_idx_grp");
    if (SelectOrReport(gSql, m_rs) < 0)
        return false;
    const int rows = m_rs.recordCount();
    if (useType == 0 && marcType == 0) {
        spdShortIdx->setRedraw(false);
        spdShortIdx->setMaxRows(0);
        spdShortIdx->setMaxRows(rows);
        for (int i = 0; i < rows; ++i) {
            spdShortIdx->setText(i + 1, 1, m_rs.text(0, i));
            spdShortIdx->setText(i + 1, 2, m_rs.text(1, i));
            spdShortIdx->setChecked(i + 1, 3, false);
        }
        spdShortIdx->setRedraw(true);
    }
    DataGrid* grid = spdMarcIndex[4 * useType + marcType];
    grid->setRedraw(false);
    grid->setMaxRows(0);
    grid->setMaxRows(rows);
    for (int i = 0; i < rows; ++i) {
        grid->setText(i + 1, CodeCol, m_rs.text(0, i));
        grid->setText(i + 1, NameCol, m_rs.text(1, i));
        grid->setChecked(i + 1, FlagCol, m_rs.number(2, i) == 1);
        grid->setText(i + 1, FieldsCol, m_rs.text(3, i));
    }
    grid->setRedraw(true);
    if (useType == 0) {
        grid->setColumnLocked(CodeCol, true);
        LoadedRowCounts[marcType] = rows;
    }
    return true;
}

// kind 0: the CN MARC short-index groups and mode; 1: the US MARC mode.
bool frmMarcIndex::loadShortIndex(int kind)
{
    gSql = QStringLiteral("SELECT marc_idx_grp,marc_field FROM marc_idx_para WHERE use_type=")
        + QuoteSqlText(QString::number(kind + 2));
    if (SelectOrReport(gSql, m_rs) < 0)
        return false;
    if (m_rs.recordCount() > 0)
        txtShortIdx[kind]->setText(m_rs.text(1, 0));
    if (kind == 0) {
        QStringList ticked;
        for (int i = 0; i < m_rs.recordCount(); ++i)
            ticked << m_rs.text(0, i);
        for (int row = 1; row <= spdShortIdx->maxRows(); ++row)
            spdShortIdx->setChecked(row, 3, ticked.contains(spdShortIdx->text(row, 1)));
    }
    return true;
}

bool frmMarcIndex::loadTitles(int marcType)
{
    gSql = QStringLiteral("SELECT marc_field FROM title_field WHERE marc_type_id=")
        + QuoteSqlText(QString::number(marcType)) + QStringLiteral(" ORDER BY serial ");
    if (SelectOrReport(gSql, m_rs) < 0)
        return false;
    DataGrid* grid = spdMarcSimple[marcType];
    grid->setRedraw(false);
    grid->setMaxRows(0);
    grid->setMaxRows(m_rs.recordCount());
    for (int i = 0; i < m_rs.recordCount(); ++i)
        grid->setText(i + 1, 1, m_rs.text(0, i));
    grid->setRedraw(true);
    return true;
}

// The failure has been reported. The grids no longer show what the operator edited, so the window
// closes without asking about edits, and the main window's toolbar goes back to no module.
void frmMarcIndex::closeAfterFailedLoad()
{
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
    if (tab == TitleTab) {
        DataGrid* grid = spdMarcSimple[CurrentTitleType];
        grid->setActiveCell(grid->appendRow(), 1);
        markUnsaved();
        updateDeleteButton();
        return;
    }
    if (tab != IndexTab)
        return;
    const int t = CurrentIndexType;
    DataGrid* grid = spdMarcIndex[t];
    QStringList codes;
    for (int row = 1; row <= grid->maxRows(); ++row)
        codes << grid->text(row, CodeCol);
    const QString code = ProposeMarcGroupCode(codes);
    if (code.isEmpty())
        return; // every two-digit code is taken
    const int row = grid->appendRow();
    grid->setText(row, CodeCol, code);
    grid->setChecked(row, FlagCol, false);
    grid->setActiveCell(row, NameCol);
    DataGrid* list = spdMarcIndex[t + 4];
    const int listRow = list->appendRow();
    list->setText(listRow, CodeCol, code);
    list->setChecked(listRow, FlagCol, false);
    markUnsaved();
    updateDeleteButton();
    checkNames();
}

void frmMarcIndex::DeleteMarcIndexRow()
{
    const int tab = sstMarcIndex->currentIndex();
    if (tab == ShortIndexTab)
        return;
    if (ShowMessage(QStringLiteral("QCM003")) == PromptAnswer::Cancel)
        return;
    if (tab == TitleTab)
        DeleteTitleRow();
    else
        DeleteMarcGroupRow();
}

// A group the table holds goes from the table with its list and short-index rows, and the window
// reloads; a row never stored leaves only the grids, so the other edits stay.
void frmMarcIndex::DeleteMarcGroupRow()
{
    const int n = CurrentIndexType;
    DataGrid* grid = spdMarcIndex[n];
    const int row = grid->activeRow();
    if (row < 1 || row > grid->maxRows())
        return;
    const QString condition = MarcGroupRowsCondition(grid->text(row, CodeCol), n);
    {
        BusyPointer busy;
        if (SelectOrReport(QStringLiteral(" SELECT * FROM marc_idx_para") + condition, gRs) < 0)
            return;
    }
    if (gRs.recordCount() == 0) {
        removeGroupRow(n, row);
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
    {
        BusyPointer busy;
        if (WriteOrReport([&] {
                gSql = QStringLiteral(" DELETE FROM marc_idx_para") + condition;
                return LIB_DB_Execute(gSql, 0);
            })
            < 0)
            return;
    }
    removeGroupRow(n, row);
    if (!loadDefinitions())
        return;
    updateDeleteButton();
}

// The title table is written again from both title grids at once, so pending title edits are
// stored too; Save and Cancel stay as they are.
void frmMarcIndex::DeleteTitleRow()
{
    DataGrid* grid = spdMarcSimple[CurrentTitleType];
    const int row = grid->activeRow();
    if (row < 1 || row > grid->maxRows())
        return;
    grid->removeRows(row);
    const QStringList inserts = TitleFieldInserts(definitions().titles);
    {
        BusyPointer busy;
        WriteOrReport([&] { return ExecuteEach(QStringList { ClearTitleFields() } + inserts); });
    }
    updateDeleteButton();
}

void frmMarcIndex::SaveMarcIndexDefs()
{
    const MarcIndexDefs defs = definitions();
    const QStringList calls = MarcIndexParamCalls(defs);
    const QStringList inserts = TitleFieldInserts(defs.titles);
    {
        BusyPointer busy;
        const short saved = WriteOrReport([&]() -> short {
            if (ExecuteEach({ ClearMarcIndexParams(), ClearTitleFields() }) < 0 || CallEach(calls) < 0)
                return -1;
            return ExecuteEach(inserts);
        });
        if (saved < 0)
            return; // the grids keep the edits, Save and Cancel stay on
    }
    if (!loadDefinitions())
        return;
    updateDeleteButton();
}

void frmMarcIndex::CancelMarcIndexEdits()
{
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    loadDefinitions();
}

MarcIndexDefs frmMarcIndex::definitions() const
{
    MarcIndexDefs defs;
    for (int k = 0; k < kMarcIndexGrids; ++k) {
        const DataGrid* grid = spdMarcIndex[k];
        for (int row = 1; row <= grid->maxRows(); ++row)
            defs.groups[k].append({ grid->text(row, CodeCol), grid->text(row, NameCol), grid->text(row, FlagCol),
                grid->text(row, FieldsCol) });
    }
    for (int row = 1; row <= spdShortIdx->maxRows(); ++row)
        defs.shortGroups.append({ spdShortIdx->text(row, 1), spdShortIdx->isChecked(row, 3) });
    for (int k = 0; k < 2; ++k)
        defs.shortModes[k] = txtShortIdx[k]->text();
    for (int k = 0; k < kTitleGrids; ++k)
        for (int row = 1; row <= spdMarcSimple[k]->maxRows(); ++row)
            defs.titles[k] << spdMarcSimple[k]->text(row, 1);
    return defs;
}

// ---- tabs, choices and help ----

void frmMarcIndex::sstMarcIndex_Click(short)
{
    const int tab = sstMarcIndex->currentIndex();
    SetButtonEnabled(kNew, tab == IndexTab || tab == TitleTab);
    updateDeleteButton();
    if (tab == IndexTab || tab == ListTab) {
        const bool listOnly = tab == ListTab;
        for (int k = kTypes; k < kMarcIndexGrids; ++k) {
            spdMarcIndex[k]->setColumnLocked(CodeCol, listOnly);
            spdMarcIndex[k]->setColumnLocked(NameCol, listOnly);
            spdMarcIndex[k]->setColumnHidden(FlagCol, listOnly);
        }
    }
}

void frmMarcIndex::optMarcIndex_Click(int index)
{
    ShowIndexGrid(index);
    SetGroupHelpText(index);
    if (index < kTypes) {
        CurrentIndexType = index;
        if (sstMarcIndex->currentIndex() == IndexTab)
            updateDeleteButton();
    }
}

void frmMarcIndex::optMarcSimple_Click(int index)
{
    ShowTitleGrid(index);
    SetShortIndexHelpText(index);
    CurrentTitleType = index;
    if (sstMarcIndex->currentIndex() == TitleTab)
        updateDeleteButton();
}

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
    picHelp[ListTab]->setText(helpLines({ listHelpLine(k - kTypes),
        QStringLiteral("注意：每个栏目仅显示单个子字段的内容，用户可以自行调整子字段排列先后顺序。") }));
}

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
    markUnsaved();
    checkNames();
    if (k >= kTypes)
        return;
    const DataGrid* grid = spdMarcIndex[k];
    DataGrid* list = spdMarcIndex[k + kTypes];
    if (row > list->maxRows())
        return;
    // A loaded group keeps the field list of its own list-display row.
    const bool copies = col == CodeCol || col == NameCol || col == FlagCol
        || (col == FieldsCol && row > LoadedRowCounts[k]);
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
    for (int k = 4 * tab; k < 4 * tab + kTypes; ++k)
        for (int row = 1; row <= spdMarcIndex[k]->maxRows(); ++row)
            if (spdMarcIndex[k]->text(row, NameCol).isEmpty()) {
                SetButtonEnabled(kSave, false);
                return;
            }
}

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
    if (row <= LoadedRowCounts[marcType])
        --LoadedRowCounts[marcType];
}
