/*
 * Edits one operator: personal data, business types, rights, workstations and locations. Mode and
 * source id are copied from the list window, then the controls are filled; a modification ends its
 * load by keeping entry() as the snapshot m_shown. On OK, entry() gathers the controls again and
 * marks what differs from that snapshot, and SaveOperator's result decides whether the dialog
 * closes, reloads its lists or stays. A failed load bars saving for good. The business type picker
 * is a frame inside the dialog, closed by an event filter that covers the whole program while it
 * shows.
 */
#include "operators/frmUserEdit.h"

#include "core/ErrorReporter.h"
#include "core/LocationNames.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/StorableText.h"
#include "core/TextHelpers.h"
#include "core/WindowHelpers.h"
#include "operators/frmUser.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ElidedEntryTips.h"
#include "platform/widgets/EmptyListWord.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/TabKeys.h"
#include "shell/OperatorLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

const QString kCaption = QStringLiteral("用户管理");
constexpr int kDeptLength = 40; // lib_worker.wkr_dept, in GBK bytes
constexpr int kIdLength = 4; // lib_worker.wkr_no, in GBK bytes
// The widest entry the grant lists ask room for, in characters: a padded workstation name and a location's.
constexpr int kMostEntryCharacters = 40;

// The position is the sheet's index in spdAuth and the number RightSheetOf returns, so a moved
// caption would stand over another module's rights.
const QStringList kRightTabs { QStringLiteral("采访"), QStringLiteral("编目"), QStringLiteral("典藏"),
    QStringLiteral("流通"), QStringLiteral("期刊"), QStringLiteral("系统"), QStringLiteral("统计") };

// The personal boxes: number, label, the column the box shows and its width in GBK bytes, which is
// also the most characters the box takes (a stored value of single-byte characters fits it whole).
struct BoxDef
{
    int index;
    const char* label;
    const char* column;
    int width;
};
// Numbers 0 and 12 are created separately, and 5 and 13 have no box, so loops over txtName must
// test for null. The password boxes have no column name because they show no stored value.
const BoxDef kPersonalBoxes[] = { { 1, "密码：", "", 10 }, { 2, "确认密码：", "", 10 },
    { 3, "身份证号：", "wkr_idcard", 20 }, { 4, "姓名：", "wkr_name", 10 }, { 6, "职称：", "wkr_title", 10 },
    { 7, "职位：", "wkr_duty", 10 }, { 8, "家庭住址：", "wkr_addr", 50 }, { 9, "电话：", "wkr_tele", 20 },
    { 10, "邮编：", "wkr_post", 10 }, { 11, "Email：", "wkr_email", 50 }, { 14, "说明：", "remark", 128 } };

bool isTicked(QListWidget* list, int row)
{
    return list->item(row)->checkState() == Qt::Checked;
}

} // namespace

// Mode and id are copied because the list's m_strUserID is overwritten after a save. In the new
// mode m_sourceId may still hold the operator handled before; no grants are read by it then.
frmUserEdit::frmUserEdit(frmUser& list, QWidget* parent)
    : QDialog(parent ? parent : &list)
    , m_list(list)
    , m_mode(list.m_intMode)
    , m_sourceId(list.m_strUserID)
{
    setObjectName(QStringLiteral("frmUserEdit"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    createControls();
    Form_Load();
}

void frmUserEdit::createControls()
{
    txtName[0] = new LibText;
    txtName[0]->setMaxLength(kIdLength);
    chkUser = new QCheckBox(QStringLiteral("有效"));
    chkUser->setObjectName(QStringLiteral("chkUser"));
    chkAdmAuth = new QCheckBox(QStringLiteral("特权用户"));
    chkAdmAuth->setObjectName(QStringLiteral("chkAdmAuth"));
    chkSuperUser = new QCheckBox(QStringLiteral("系统用户"));
    chkSuperUser->setObjectName(QStringLiteral("chkSuperUser"));
    auto* top = new QHBoxLayout;
    auto* idLabel = new QLabel(QStringLiteral("工号："));
    idLabel->setObjectName(QStringLiteral("lblTitle_0"));
    top->addWidget(idLabel);
    top->addWidget(txtName[0]);
    top->addSpacing(20);
    top->addWidget(chkUser);
    top->addWidget(chkAdmAuth);
    top->addWidget(chkSuperUser);
    top->addStretch();

    auto* lists = new QHBoxLayout;
    // The list and button members are passed by reference and get their widgets inside this call,
    // so nothing may use them earlier.
    lists->addWidget(createCheckListFrame(
        QStringLiteral("用户可登录的工作站："), lstCompLogin, cmdSelectAll1, cmdUnSelectAll1, QStringLiteral("1")));
    lists->addWidget(createCheckListFrame(
        QStringLiteral("用户可处理的馆藏地："), lstCompLoca, cmdSelectAll2, cmdUnSelectAll2, QStringLiteral("2")));
    lstCompLogin->setObjectName(QStringLiteral("lstCompLogin"));
    lstCompLoca->setObjectName(QStringLiteral("lstCompLoca"));
    SayWhenEmpty(lstCompLogin, QStringLiteral("还没有工作站：请先在“计算机管理”中登记工作站。"));
    SayWhenEmpty(lstCompLoca, QStringLiteral("还没有馆藏地：请先在“馆藏地管理”中新增馆藏地。"));
    // Workstation entries line up by their padded names.
    lstCompLogin->setFont(QFont(QStringLiteral("monospace")));

    auto* middle = new QHBoxLayout;
    middle->addWidget(createPersonalFrame());
    auto* right = new QVBoxLayout;
    right->addWidget(createRightsFrame(), 3);
    right->addLayout(lists, 2);
    middle->addLayout(right, 1);

    // Runs after createPersonalFrame, which makes most of the boxes; slots without a box are
    // skipped.
    for (int i = 0; i < int(txtName.size()); ++i) {
        if (txtName[i])
            txtName[i]->setObjectName(QStringLiteral("txtName_%1").arg(i));
    }
    const OkCancelButtons okCancel = MakeOkCancelButtons(this, QStringLiteral("cmdOK"));
    cmdOK = okCancel.ok;
    cmdCancel = okCancel.cancel;
    cmdOK->setText(QStringLiteral("确认(&O)"));
    connect(cmdOK, &QPushButton::clicked, this, &frmUserEdit::cmdOK_Click);
    for (int i : { 0, 1, 2 })
        connect(txtName[i], &QLineEdit::editingFinished, this, [this, i] { normaliseBox(i); });
    connect(chkSuperUser, &QCheckBox::clicked, this, &frmUserEdit::chkSuperUser_Click);
    // Needs every control to exist, as it connects to them and installs filters on them.
    connectPickerHiding();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(okCancel.row);
    resize(740, 514); // 11100 x 7710 twips
}

QWidget* frmUserEdit::createPersonalFrame()
{
    auto* frame = new QGroupBox;
    frame->setObjectName(QStringLiteral("fraUserProp_0"));
    auto* grid = new QGridLayout(frame);
    int row = 0;
    // The row counter is captured by reference, so each call moves the rows that follow down by
    // one.
    const auto addRow = [&](const QString& label, QWidget* field) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(field, row, 1, 1, 2);
        ++row;
    };
    for (const BoxDef& box : kPersonalBoxes) {
        txtName[box.index] = new LibText;
        txtName[box.index]->setMaxLength(box.width);
        // The sex buttons and the work group have no entry in the table; they are slipped in right
        // after the name box, which is added here, hence the continue.
        if (box.index == 4) {
            optSex[0] = new QRadioButton(QStringLiteral("男"));
            optSex[0]->setObjectName(QStringLiteral("optSex_0"));
            optSex[1] = new QRadioButton(QStringLiteral("女"));
            optSex[1]->setObjectName(QStringLiteral("optSex_1"));
            auto* sex = new QHBoxLayout;
            sex->addWidget(optSex[0]);
            sex->addWidget(optSex[1]);
            addRow(QString::fromUtf8(box.label), txtName[box.index]);
            grid->addLayout(sex, row++, 1, 1, 2);
            cmbDept = new QComboBox;
            cmbDept->setObjectName(QStringLiteral("cmbDept"));
            cmbDept->setEditable(true);
            addRow(QStringLiteral("工作小组："), cmbDept);
            continue;
        }
        addRow(QString::fromUtf8(box.label), txtName[box.index]);
    }
    for (int i : { 1, 2 })
        txtName[i]->setEchoMode(QLineEdit::Password);
    // This box only displays the names of the ticked business types; the picker below changes
    // them.
    txtName[12] = new LibText;
    txtName[12]->setReadOnly(true);
    cmdType = new QToolButton;
    cmdType->setObjectName(QStringLiteral("cmdType"));
    cmdType->setText(QStringLiteral("…"));
    PressOnEnterWithoutDefault(cmdType);
    connect(cmdType, &QToolButton::clicked, this, &frmUserEdit::cmdType_Click);
    grid->addWidget(new QLabel(QStringLiteral("业务类型：")), row, 0);
    grid->addWidget(txtName[12], row, 1);
    grid->addWidget(cmdType, row, 2);
    ++row;
    // The picker takes the grid row under its box and stays hidden until asked for. The stretch on
    // the next row takes up the spare height.
    grid->addWidget(createTypePicker(), row, 1, 1, 2);
    grid->setRowStretch(row + 1, 1);
    return frame;
}

QWidget* frmUserEdit::createTypePicker()
{
    picType = new QFrame;
    picType->setObjectName(QStringLiteral("picType"));
    picType->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(picType);
    for (int i = 0; i < int(chkType.size()); ++i) {
        chkType[i] = new QCheckBox(BusinessTypeCaption(i));
        chkType[i]->setObjectName(QStringLiteral("chkType_%1").arg(i));
        layout->addWidget(chkType[i]);
    }
    cmdTypeOk = new QPushButton(QStringLiteral("确定(&O)"));
    cmdTypeOk->setObjectName(QStringLiteral("cmdTypeOk"));
    PressOnEnterWithoutDefault(cmdTypeOk);
    connect(cmdTypeOk, &QPushButton::clicked, this, &frmUserEdit::cmdTypeOk_Click);
    layout->addWidget(cmdTypeOk);
    picType->hide();
    return picType;
}

QWidget* frmUserEdit::createRightsFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("用户可处理的模块："));
    frame->setObjectName(QStringLiteral("fraUserProp_1"));
    sstAuth = new QTabWidget;
    sstAuth->setObjectName(QStringLiteral("sstAuth"));
    ChangeTabsByKeysFromDialog(*sstAuth, *this);
    // Every tab's caption whole: the frame is as wide as the tabs need, never a tab cut to "系…".
    sstAuth->setElideMode(Qt::ElideNone);
    sstAuth->setUsesScrollButtons(false);
    for (int i = 0; i < int(spdAuth.size()); ++i) {
        DataGrid* sheet = new DataGrid;
        sheet->setObjectName(QStringLiteral("spdAuth_%1").arg(i));
        sheet->setColumnCaptions({ QStringLiteral("有权限"), QStringLiteral("模块ID"), QStringLiteral("模块名称"),
            QStringLiteral("模块说明") });
        sheet->setColumnType(kGrantedCol, GridCellType::CheckBox);
        // Columns count from 1 and the array from 0, hence col - 1: column 1 takes 5.37, column 4
        // takes 35.6. Every column but the tick is locked.
        const double widths[] = { 5.37, 5.25, 16.5, 35.6 };
        for (int col = kGrantedCol; col <= kRemarkCol; ++col) {
            sheet->setColumnWidth(col, widths[col - 1]);
            if (col != kGrantedCol)
                sheet->setColumnLocked(col, true);
        }
        // The remarks fill the sheet's width, long ones elided with their whole text as tool tip.
        sheet->view()->horizontalHeader()->setSectionResizeMode(kRemarkCol - 1, QHeaderView::Stretch);
        // A module whose program is not installed has no rights in the rights table.
        sheet->setEmptyText(QStringLiteral("权限表中没有“%1”模块的权限，这一页没有可授予的权限。").arg(kRightTabs[i]));
        spdAuth[i] = sheet;
        sstAuth->addTab(sheet, kRightTabs[i]);
    }
    cmdSelectAll = new QPushButton(QStringLiteral("全选"));
    cmdSelectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    cmdUnSelectAll = new QPushButton(QStringLiteral("全不选"));
    cmdUnSelectAll->setObjectName(QStringLiteral("cmdUnSelectAll"));
    // These two buttons act on the sheet of the tab in front, not on all sheets.
    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { tickSheet(true); });
    connect(cmdUnSelectAll, &QPushButton::clicked, this, [this] { tickSheet(false); });
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : { cmdSelectAll, cmdUnSelectAll }) {
        PressOnEnterWithoutDefault(button);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(sstAuth, 1);
    layout->addLayout(buttons);
    return frame;
}

QWidget* frmUserEdit::createCheckListFrame(const QString& caption, QListWidget*& list, QPushButton*& selectAll,
    QPushButton*& unselectAll, const QString& suffix)
{
    auto* frame = new QGroupBox(caption);
    // The frame's number is the suffix plus one: "1" gives fraUserProp_2 and "2" gives
    // fraUserProp_3, following the frames 0 and 1 made elsewhere.
    frame->setObjectName(QStringLiteral("fraUserProp_%1").arg(suffix.toInt() + 1));
    list = new QListWidget;
    selectAll = new QPushButton(QStringLiteral("全选"));
    selectAll->setObjectName(QStringLiteral("cmdSelectAll") + suffix);
    unselectAll = new QPushButton(QStringLiteral("全不选"));
    unselectAll->setObjectName(QStringLiteral("cmdUnSelectAll") + suffix);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : { selectAll, unselectAll }) {
        PressOnEnterWithoutDefault(button);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    ElideEntriesToListWidth(list);
    QListWidget* const target = list;
    const bool workstations = suffix == QLatin1String("1");
    // The lambdas keep the address of the member vector, so a tick lands in the very vector that
    // entry() reads and not in a copy.
    QVector<bool>* const ticks = workstations ? &m_workstationTicks : &m_locationTicks;
    connect(selectAll, &QPushButton::clicked, this, [=, this] { tickList(target, *ticks, true); });
    connect(unselectAll, &QPushButton::clicked, this, [=, this] { tickList(target, *ticks, false); });
    // A tick set by the operator arrives through this signal. Code that sets many ticks blocks it
    // and updates the vector itself.
    connect(list, &QListWidget::itemChanged, this, [=, this] { takeListTicks(target, *ticks); });
    return frame;
}

void frmUserEdit::connectPickerHiding()
{
    // A button can also be pressed from the keyboard, which the mouse filter does not see, so
    // clicked is connected as well.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*> { chkUser, chkAdmAuth, optSex[0], optSex[1],
             cmdSelectAll, cmdUnSelectAll, cmdSelectAll1, cmdUnSelectAll1, cmdSelectAll2, cmdUnSelectAll2 })
        connect(button, &QAbstractButton::clicked, this, &frmUserEdit::hidePicker);
    connect(cmbDept, &QComboBox::activated, this, &frmUserEdit::hidePicker);
    connect(sstAuth, &QTabWidget::tabBarClicked, this, &frmUserEdit::hidePicker);
    for (DataGrid* sheet : spdAuth)
        connect(sheet, &DataGrid::cellClicked, this, &frmUserEdit::hidePicker);
    for (QListWidget* list : { lstCompLogin, lstCompLoca })
        connect(list, &QListWidget::itemClicked, this, &frmUserEdit::hidePicker);
    // These boxes close the picker when they gain the focus. Box 12 is left out because it belongs
    // to the picker.
    for (LibText* box : txtName) {
        if (box && box != txtName[12])
            box->installEventFilter(this);
    }
    // While the picker shows, every mouse press of the program passes here, so that a click on
    // a label, a frame or the bare window closes it as well.
    picType->installEventFilter(this);
}

frmUserEdit::~frmUserEdit()
{
    // The dialog can be destroyed while the picker shows, so the program-wide filter is taken off
    // while this object is still whole. Removing a filter that is not installed does nothing.
    qApp->removeEventFilter(this);
}

bool frmUserEdit::pressedOutsidePicker(const QPoint& globalPos) const
{
    // The picker's own button toggles it by itself; a press on it is left to its click.
    for (const QWidget* inside : std::initializer_list<const QWidget*> { picType, cmdType }) {
        // The press is mapped into each widget's own coordinates. Without the exception for
        // cmdType, the press would hide the picker and the click that follows would find it hidden
        // and open it again.
        if (inside->isVisible() && inside->rect().contains(inside->mapFromGlobal(globalPos)))
            return false;
    }
    return true;
}

bool frmUserEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // The program-wide filter lives exactly as long as the picker is visible, so the presses of
    // the whole program are examined only during that time.
    case QEvent::Show:
        if (watched == picType)
            qApp->installEventFilter(this);
        break;
    case QEvent::Hide:
        if (watched == picType)
            qApp->removeEventFilter(this);
        break;
    case QEvent::FocusIn:
        // With the program-wide filter on, focus changes of every object arrive here, so the
        // receiver is looked up among the text boxes. An empty slot matches no receiver.
        if (watched != txtName[12] && std::find(txtName.begin(), txtName.end(), watched) != txtName.end())
            hidePicker();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Qt delivers a press to the window object as well, which is not a widget; that delivery
        // is skipped. The global position is valid whichever widget receives the press.
        if (watched->isWidgetType()
            && pressedOutsidePicker(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
            hidePicker();
        break;
    default:
        break;
    }
    // Nothing is swallowed here: the press that closes the picker still reaches the control under
    // it.
    return QDialog::eventFilter(watched, event);
}

void frmUserEdit::ShowModal()
{
    // The load ran in the constructor, and its error report may already have asked for the dialog
    // to close; then it is never shown.
    if (m_closeAtOnce)
        return;
    // After centring, the focus goes to the first box that accepts typing: the id, or the password
    // when the id is locked.
    CenterForm(this);
    (txtName[0]->isReadOnly() ? txtName[1] : txtName[0])->setFocus();
    exec();
}

// ---- loading

void frmUserEdit::Form_Load()
{
    BusyPointer busy;
    if (!LoadRightSheets())
        failLoad(); // the rest still loads
    // The chain stops at the first failure, so failLoad reports that one. The workstation and
    // location loads also set the "all granted" flags that the locks below depend on.
    const bool loaded = LoadOperatorWorkstations() && LoadOperatorLocations() && LoadWorkGroups();
    if (!loaded) {
        failLoad();
        return;
    }
    // A new operator starts valid and male, with nothing locked.
    if (m_mode == OperatorMode::New) {
        setWindowTitle(QStringLiteral("新增-") + kCaption);
        chkUser->setChecked(true);
        optSex[0]->setChecked(true);
        applyLocks(AccessLocks {});
        return;
    }
    // A copy takes over the source's grants and the locks that follow from them, but not its
    // personal record, so the id has to be typed. The system operator box is not loaded, hence the
    // first false.
    if (m_mode == OperatorMode::Copy) {
        setWindowTitle(QStringLiteral("复制-") + kCaption);
        applyLocks(LocksAfterLoad(false, false, m_allWorkstations, m_allLocations));
        return;
    }
    setWindowTitle(QStringLiteral("修改-") + kCaption);
    if (!LoadRecord()) {
        failLoad();
        return;
    }
    SetFieldReadOnly(txtName[0], true);
    const bool root = txtName[0]->text() == kRootOperator;
    // LoadRecord may already have set locks from the system operator box alone. This call replaces
    // them with locks that also take account of ROOT and of stored "all" grants, so it has to come
    // afterwards.
    applyLocks(LocksAfterLoad(chkSuperUser->isChecked(), root, m_allWorkstations, m_allLocations));
    if (root) {
        for (QCheckBox* box : { chkUser, chkAdmAuth, chkSuperUser })
            box->setEnabled(false);
    }
    // What the save compares the boxes with, to write only what the operator changed.
    m_shown = entry();
}

// No code here clears m_loadFailed again, so one failure, even in a later reload of the lists,
// bars saving until the dialog is opened anew. ShowModal reads m_closeAtOnce.
void frmUserEdit::failLoad()
{
    m_loadFailed = true;
    cmdOK->setEnabled(false);
    if (ShowDbError())
        m_closeAtOnce = true;
}

bool frmUserEdit::LoadRightSheets()
{
    // Codes as stored: a grant names its right exactly.
    ResultShape codes;
    if (LoadRightChoices(codes) < 0)
        return false;
    // The sheets are emptied only after the choices were read, so a failed read leaves them alone.
    for (DataGrid* sheet : spdAuth)
        sheet->setMaxRows(0);
    for (int k = 0; k < codes.recordCount(); ++k) {
        // A code without a tab is not offered.
        const int tab = RightSheetOf(codes.text(0, k));
        if (tab < 0)
            continue;
        DataGrid* sheet = spdAuth[tab];
        const int row = sheet->appendRow();
        sheet->setChecked(row, kGrantedCol, false);
        sheet->setText(row, kCodeCol, codes.text(0, k));
        sheet->setText(row, kNameCol, codes.text(1, k));
        sheet->setText(row, kRemarkCol, codes.text(2, k));
    }
    if (m_mode == OperatorMode::New)
        return true;
    // A copy reads the source operator's grants here, just as a modification does.
    if (LoadOperatorGrants(OperatorGrantTable::Rights, m_sourceId, m_storedRights) < 0)
        return false;
    // The set makes the look-up for each row cheap. A stored right that has no row on any sheet
    // cannot be shown, but it stays in m_storedRights and is passed on to the save.
    const QSet<QString> codesGranted(m_storedRights.begin(), m_storedRights.end());
    for (DataGrid* sheet : spdAuth) {
        for (int row = 1; row <= sheet->maxRows(); ++row)
            sheet->setChecked(row, kGrantedCol, codesGranted.contains(sheet->text(row, kCodeCol)));
    }
    return true;
}

bool frmUserEdit::LoadOperatorWorkstations()
{
    lstCompLogin->clear();
    if (LoadWorkstationChoices(m_varWorkstations) < 0)
        return false;
    QStringList entries;
    // Column 1 is the name, which is also the key a grant stores; column 3 is the text shown
    // beside it.
    for (int k = 0; k < m_varWorkstations.recordCount(); ++k)
        entries << WorkstationEntryText(m_varWorkstations.text(1, k), m_varWorkstations.text(3, k));
    return loadGrantList(OperatorGrantTable::Workstations, entries,
        CheckList { lstCompLogin, &m_varWorkstations, 1, &m_workstationTicks }, &m_allWorkstations,
        m_storedWorkstations);
}

bool frmUserEdit::LoadOperatorLocations()
{
    lstCompLoca->clear();
    if (LoadEveryLocation(m_varLocations) < 0)
        return false;
    QStringList entries;
    for (int k = 0; k < m_varLocations.recordCount(); ++k)
        entries << m_varLocations.text(1, k);
    // A location is shown by its name in column 1 but granted by its code in column 0, so here the
    // key column differs from the one displayed.
    return loadGrantList(OperatorGrantTable::Locations, entries,
        CheckList { lstCompLoca, &m_varLocations, 0, &m_locationTicks }, &m_allLocations, m_storedLocations);
}

bool frmUserEdit::loadGrantList(
    OperatorGrantTable table, const QStringList& entries, const CheckList& list, bool* all, QStringList& granted)
{
    // Entry k, record k and tick k describe the same item throughout this class, so the ticks get
    // one place per record before anything is added.
    granted.clear();
    list.ticks->fill(false, list.rows->recordCount());
    // A new operator has no stored grants, so the list stays unticked and the "all" flag is not
    // touched. Otherwise kAllGranted among the grants is reported through that flag, from which
    // the locks are worked out.
    if (m_mode != OperatorMode::New) {
        if (LoadOperatorGrants(table, m_sourceId, granted) < 0)
            return false;
        *all = granted.contains(kAllGranted);
    }
    // Adding and ticking items would emit itemChanged and run takeListTicks on a half-filled list;
    // the ticks are written directly in the loop instead.
    QSignalBlocker quiet(list.widget);
    ResultShape& rows = *list.rows;
    for (int k = 0; k < rows.recordCount(); ++k) {
        const bool ticked = granted.contains(rows.text(list.keyCol, k));
        auto* item = new QListWidgetItem(entries[k], list.widget);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        (*list.ticks)[k] = ticked;
    }
    // A workstation's padded name and its location, a location's name: whole where the screen has room.
    WidenListToEntries(list.widget, list.widget->fontMetrics().averageCharWidth() * kMostEntryCharacters);
    return true;
}

void frmUserEdit::reloadGrantLists()
{
    // The operator's ticks are saved as keys, not positions, because the rows may shift. With A, B
    // and C ticked and B gone, the reload ticks A and C again, and a location added meanwhile
    // stays unticked.
    const OperatorEntry shown = entry();
    const bool allWorkstations = m_allWorkstations;
    const bool allLocations = m_allLocations;
    if (!LoadOperatorWorkstations() || !LoadOperatorLocations()) {
        failLoad();
        return;
    }
    // The reload derives these flags from the stored grants again. The locks on screen are not
    // recalculated, so the flags they came from are put back.
    m_allWorkstations = allWorkstations;
    m_allLocations = allLocations;
    for (const auto& [list, ticked] :
        { std::pair {
              CheckList { lstCompLogin, &m_varWorkstations, 1, &m_workstationTicks }, shown.workstations.ticked },
            std::pair { CheckList { lstCompLoca, &m_varLocations, 0, &m_locationTicks }, shown.locations.ticked } }) {
        {
            QSignalBlocker quiet(list.widget);
            for (int k = 0; k < list.widget->count() && k < list.rows->recordCount(); ++k)
                list.widget->item(k)->setCheckState(
                    ticked.contains(list.rows->text(list.keyCol, k)) ? Qt::Checked : Qt::Unchecked);
        }
        // The signals were blocked, so the vector is brought into line here. The snapshot m_shown
        // is not renewed: if a location ticked in it has gone, the list now differs and counts as
        // edited.
        takeListTicks(list.widget, *list.ticks);
    }
}

bool frmUserEdit::LoadWorkGroups()
{
    QStringList groups;
    if (LoadOperatorWorkGroups(groups) < 0)
        return false;
    cmbDept->clear();
    cmbDept->addItems(groups);
    // Filling the box selects its first group; -1 clears the selection and the text, so no group
    // is assigned by accident.
    cmbDept->setCurrentIndex(-1);
    return true;
}

// The record as stored: every value is shown as another client may have stored it, and a save
// compares the row it read and writes only what the operator changed.
bool frmUserEdit::LoadRecord()
{
    StoredOperator record;
    const short status = LoadOperator(m_sourceId, record);
    // The row is kept as read, since a modification hands it to the save for comparison.
    m_loaded = record.row;
    if (status < 0)
        return false;
    if (!record.found) {
        optSex[1]->setChecked(true);
        return true;
    }
    txtName[0]->setText(record.id);
    txtName[3]->setText(record.idCard);
    txtName[4]->setText(record.name);
    // Only "M" selects the first button; any other stored value, an empty one included, selects
    // the second.
    optSex[record.sex == QLatin1String("M") ? 0 : 1]->setChecked(true);
    // A work group the list does not hold as it stands (one stored with blanks) is shown as stored.
    const int dept = cmbDept->findText(record.dept, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cmbDept->setCurrentIndex(dept);
    if (dept < 0)
        cmbDept->setEditText(record.dept);
    txtName[6]->setText(record.title);
    txtName[7]->setText(record.duty);
    txtName[8]->setText(record.address);
    txtName[9]->setText(record.tele);
    txtName[10]->setText(record.post);
    txtName[11]->setText(record.email);
    DecodeBusinessTypes(record.code1);
    chkAdmAuth->setChecked(record.code2 == QLatin1String("1"));
    // A flag that is neither "0" nor "1" leaves the box as it was created, unticked. The snapshot
    // then holds that state, so the column is not reported as changed unless the box is.
    if (record.flag == QLatin1String("0"))
        chkUser->setChecked(false);
    else if (record.flag == QLatin1String("1"))
        chkUser->setChecked(true);
    txtName[14]->setText(record.remark);
    return true;
}

// ---- business types and locks

void frmUserEdit::DecodeBusinessTypes(const QString& code1)
{
    // The leading colons are needed: the member function of the same name hides the free one.
    const BusinessTypes types = ::DecodeBusinessTypes(code1);
    for (int i = 0; i < int(chkType.size()); ++i)
        chkType[i]->setChecked(types.types[i]);
    txtName[12]->setText(BusinessTypeNames(types));
    // setChecked does not emit clicked, so the handler is called by hand to put the locks in
    // place.
    if (types.systemOperator) {
        chkSuperUser->setChecked(true);
        chkSuperUser_Click();
    }
}

BusinessTypes frmUserEdit::tickedTypes() const
{
    BusinessTypes types;
    for (int i = 0; i < int(chkType.size()); ++i)
        types.types[i] = chkType[i]->isChecked();
    types.systemOperator = chkSuperUser->isChecked();
    return types;
}

QString frmUserEdit::EncodeBusinessTypes() const
{
    return ::EncodeBusinessTypes(tickedTypes());
}

void frmUserEdit::chkSuperUser_Click()
{
    // The box alone decides the locks from here on; the stored "all" flags are not consulted. All
    // three locks are replaced at once.
    applyLocks(LocksOfSystemOperatorBox(chkSuperUser->isChecked()));
    hidePicker();
}

void frmUserEdit::applyLocks(const AccessLocks& locks)
{
    // Kept because entry() passes the locks to the save. Disabling the controls leaves their ticks
    // as they are.
    m_locks = locks;
    // The select buttons go with the rights: a stored "A" locks only its list.
    for (QWidget* control : std::initializer_list<QWidget*> {
             cmdSelectAll, cmdUnSelectAll, sstAuth, cmdSelectAll1, cmdUnSelectAll1, cmdSelectAll2, cmdUnSelectAll2 })
        control->setEnabled(!locks.rights);
    lstCompLogin->setEnabled(!locks.workstations);
    lstCompLoca->setEnabled(!locks.locations);
}

void frmUserEdit::cmdType_Click()
{
    // The Show or Hide event this causes is what installs or removes the program-wide filter in
    // eventFilter.
    picType->setVisible(picType->isHidden());
}

void frmUserEdit::cmdTypeOk_Click()
{
    // This text is for display: entry() encodes the check boxes themselves, so ticks count even if
    // the picker was closed in another way.
    txtName[12]->setText(BusinessTypeNames(tickedTypes()));
    picType->hide();
}

void frmUserEdit::hidePicker()
{
    picType->hide();
}

// ---- ticks

void frmUserEdit::tickSheet(bool ticked)
{
    // The tabs were added in the order of spdAuth, so the tab's index is the sheet's index.
    DataGrid* sheet = spdAuth[sstAuth->currentIndex()];
    for (int row = 1; row <= sheet->maxRows(); ++row)
        sheet->setChecked(row, kGrantedCol, ticked);
}

void frmUserEdit::tickList(QListWidget* list, QVector<bool>& ticks, bool ticked)
{
    {
        // Without the blocker each changed item would run takeListTicks over the whole list: 200
        // entries could cost 40,000 reads. One pass after the block does the same work.
        QSignalBlocker quiet(list);
        for (int k = 0; k < list->count(); ++k)
            list->item(k)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    takeListTicks(list, ticks);
}

void frmUserEdit::takeListTicks(QListWidget* list, QVector<bool>& ticks)
{
    // The shorter of the two lengths bounds the loop, so a list and a vector that differ in size
    // cannot be overrun.
    for (int k = 0; k < list->count() && k < ticks.size(); ++k)
        ticks[k] = isTicked(list, k);
}

// ---- save

void frmUserEdit::normaliseBox(int index)
{
    // The id goes through the same canonical form as the passwords, but a locked id is a stored
    // key and stays as read.
    if (!txtName[index]->isReadOnly())
        txtName[index]->setText(CanonicalPassword(txtName[index]->text()));
}

OperatorEntry frmUserEdit::entry() const
{
    // Gathers every control into one record without changing anything. Snapshot, text check and
    // save all use it, so they compare values formed in the same way.
    OperatorEntry entry;
    entry.mode = m_mode;
    entry.id = txtName[0]->text();
    entry.storedId = m_sourceId;
    entry.password = txtName[1]->text();
    entry.confirmation = txtName[2]->text();
    entry.idCard = txtName[3]->text();
    entry.name = txtName[4]->text();
    entry.male = optSex[0]->isChecked();
    entry.dept = cmbDept->currentText();
    entry.title = txtName[6]->text();
    entry.duty = txtName[7]->text();
    entry.address = txtName[8]->text();
    entry.tele = txtName[9]->text();
    entry.post = txtName[10]->text();
    entry.email = txtName[11]->text();
    entry.code1 = EncodeBusinessTypes();
    entry.privileged = chkAdmAuth->isChecked();
    entry.valid = chkUser->isChecked();
    entry.remark = txtName[14]->text();
    // Every code on the sheets goes into listed and the granted ones into ticked as well, both in
    // sheet order; the save can thus tell an unticked right from one that was never offered.
    for (const DataGrid* sheet : spdAuth) {
        for (int row = 1; row <= sheet->maxRows(); ++row) {
            entry.rights.listed << sheet->text(row, kCodeCol);
            if (sheet->isChecked(row, kGrantedCol))
                entry.rights.ticked << sheet->text(row, kCodeCol);
        }
    }
    entry.rights.locked = m_locks.rights;
    // Keys come from the records, since the list's own text is padded for display. value(k) yields
    // false past the end of the vector.
    for (int k = 0; k < m_varWorkstations.recordCount(); ++k) {
        entry.workstations.listed << m_varWorkstations.text(1, k);
        if (m_workstationTicks.value(k))
            entry.workstations.ticked << m_varWorkstations.text(1, k);
    }
    entry.workstations.locked = m_locks.workstations;
    for (int k = 0; k < m_varLocations.recordCount(); ++k) {
        entry.locations.listed << m_varLocations.text(0, k);
        if (m_locationTicks.value(k))
            entry.locations.ticked << m_varLocations.text(0, k);
    }
    entry.locations.locked = m_locks.locations;
    entry.rightsRead.stored = m_storedRights;
    entry.workstationsRead.stored = m_storedWorkstations;
    entry.locationsRead.stored = m_storedLocations;
    // While the snapshot itself is being taken m_shown is still empty, so this block is skipped
    // and there is nothing to compare.
    if (m_mode == OperatorMode::Modify && m_shown) {
        entry.loaded = m_loaded;
        entry.changedColumns = ChangedOperatorColumns(*m_shown, entry);
        // Both tick lists hold keys in row order, so plain equality tells whether the choice
        // changed. A lock counts too: ticking the system operator box can mark a list as edited
        // although no tick in it moved.
        const auto edited = [](const OperatorGrants& shown, const OperatorGrants& now) {
            return shown.ticked != now.ticked || shown.locked != now.locked;
        };
        entry.rightsRead.edited = edited(m_shown->rights, entry.rights);
        entry.workstationsRead.edited = edited(m_shown->workstations, entry.workstations);
        entry.locationsRead.edited = edited(m_shown->locations, entry.locations);
    }
    return entry;
}

// The password boxes are left out: a password is stored only as its hash, and a refusal must not
// show what was typed into them.
bool frmUserEdit::personalTextStorable()
{
    // A change checks the boxes it writes: a value another client stored stays as it is.
    const OperatorEntry now = entry();
    // New and copied operators have every column written, so every box is checked; a modification
    // checks only the columns that differ from the snapshot.
    const auto written = [&](const char* column) {
        return m_mode != OperatorMode::Modify || now.changedColumns.contains(QLatin1String(column));
    };
    StorableTextRule id;
    id.maxBytes = kIdLength;
    if (m_mode != OperatorMode::Modify && !BoxTextStorable(txtName[0], QStringLiteral("工号"), id))
        return false;
    for (const BoxDef& box : kPersonalBoxes) {
        if (box.index == 1 || box.index == 2 || !written(box.column))
            continue;
        // The box limits characters, the rule limits bytes: a name of six Chinese characters fits
        // a box of ten but needs 12 bytes in GBK. The label loses its colon for the message.
        StorableTextRule rule;
        rule.maxBytes = box.width;
        if (!BoxTextStorable(txtName[box.index], QString::fromUtf8(box.label).remove(QChar(u'：')), rule))
            return false;
    }
    StorableTextRule dept;
    dept.maxBytes = kDeptLength;
    // The work group is typed into a combo box, not a LibText, so its text is checked directly and
    // the focus is set here.
    if (written("wkr_dept") && !TextStorable(QStringLiteral("工作小组"), cmbDept->currentText(), dept)) {
        cmbDept->setFocus();
        return false;
    }
    return true;
}

void frmUserEdit::cmdOK_Click()
{
    // A partial load must never replace the stored record and grants.
    if (m_loadFailed)
        return;
    // OK does not rely on editingFinished having run, so the three boxes are put in canonical form
    // before they are checked and saved.
    for (int i : { 0, 1, 2 })
        normaliseBox(i);
    if (!personalTextStorable())
        return;
    OperatorSaveResult result;
    {
        BusyPointer busy;
        result = SaveOperator(entry());
    }
    // The save's report asks for the dialog to close, so it ends as rejected and the list is not
    // read again.
    if (result == OperatorSaveResult::FailedClose) {
        reject();
        return;
    }
    // Nothing is left to modify: the list shows the operators as they are now.
    if (result == OperatorSaveResult::Vanished) {
        m_list.subShowUserList();
        reject();
        return;
    }
    // The lists show the locations as they are now; the operator decides again and presses OK.
    if (result == OperatorSaveResult::GrantGone)
        reloadGrantLists();
    // Every result still left except Saved keeps the dialog open with the operator's input,
    // GrantGone included once its lists are reloaded.
    if (result != OperatorSaveResult::Saved)
        return;
    const QString id = txtName[0]->text();
    m_list.subShowUserList();
    // Set after the reload, so the list window is left with the saved id; after "New" and "Copy"
    // it selects the row by it.
    m_list.m_strUserID = id;
    accept();
}
