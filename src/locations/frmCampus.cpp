/*
 * Shows the campuses and their locations as a tree and carries out the commands on them.
 * intInitForm loads the location details, then the campus list, and from these builds the tree and
 * the campus sub-menu. A click goes through ShowCampusNode, which fills the matching panel, sets
 * the buttons and remembers the codes and the stored row that later commands work with. Deleting
 * and moving go through guarded writes that compare with what was shown; a move that is refused
 * rebuilds the whole window, as does a delete whose campus is gone. Drag and sub-menu meet in
 * moveToCampus.
 */
#include "locations/frmCampus.h"

#include "commands/LocationMenus.h"
#include "core/CodeLookups.h"
#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/GuardedWrite.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/ResultShape.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
#include "locations/LocationPanel.h"
#include "locations/LocationTree.h"
#include "locations/frmCampusEdit.h"
#include "platform/widgets/BrowseMode.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("校区管理");
const QString kGiftCode = GiftCampusCode();
const QString kGiftName = QStringLiteral("赠送交换");
const QString kMainCampus = QStringLiteral("00");
const QString kCampusInUse = QStringLiteral("该校区已存在馆藏地，不能删除。");

// The node kinds as LocationTree::kind returns them. The campus letter also begins the key by
// which MoveLocationToCampus finds a campus node, "T" followed by the code.
const QChar kRoot = QLatin1Char('R');
const QChar kCampus = QLatin1Char('T');
const QChar kLocation = QLatin1Char('L');

void setButton(const char* key, bool on)
{
    ModuleWindow::SetButtonEnabled(QString::fromLatin1(key), on);
}

// Two is the least width, not a limit: 7 gives "07" and 100 stays "100".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

const char* const kCampusCaptions[4] = { "校区代码：", "校区名称：", "校区说明：", "取书地：" };

} // namespace

QString ProposeCampusCode(const QStringList& storedCodes)
{
    // Numeric codes are brought to two digits before comparing. Stored "01", "2" and "A1" become
    // "01", "02" and "A1", so the proposal is "03"; with "03" stored as well it is "05", as "04"
    // is passed over.
    QSet<QString> taken;
    for (const QString& code : storedCodes) {
        bool numeric = false;
        const int n = code.toInt(&numeric);
        taken.insert(numeric && n >= 0 ? twoDigits(n) : code);
    }
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = twoDigits(n);
        if (candidate != kGiftCode && !taken.contains(candidate))
            return candidate;
    }
    return QString();
}

frmCampus::frmCampus(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcLocation(new HeaderContainer(kCaption, this))
{
    setObjectName(QStringLiteral("frmCampus"));
    setWindowTitle(kCaption);
    hcLocation->setObjectName(QStringLiteral("hcLocation"));
    createControls();
    connect(trvLoca, &LocationTree::nodeClicked, this, &frmCampus::ShowCampusNode);
    connect(trvLoca, &LocationTree::rightButtonReleased, this, &frmCampus::showPopup);
    connect(trvLoca, &LocationTree::locationDropped, this, [this](QTreeWidgetItem* location, QTreeWidgetItem* campus) {
        // The tree offers a drop on every campus but the node's parent; the stored campus decides.
        const QString code = LocationTree::code(campus);
        if (code != m_strLocaCampus)
            moveToCampus(location, code, campus->text(0), campus);
    });
    // Opening or closing a branch empties the location panel and the campus boxes; the next node
    // click fills them again.
    auto clearPanels = [this] {
        SetCampusFieldState(0);
        SetCampusFieldState(2);
    };
    connect(trvLoca, &QTreeWidget::itemExpanded, this, clearPanels);
    connect(trvLoca, &QTreeWidget::itemCollapsed, this, clearPanels);
}

void frmCampus::createControls()
{
    trvLoca = new LocationTree;
    trvLoca->setObjectName(QStringLiteral("trvLoca"));
    fraList = new LocationPanel;
    fraList->setAlwaysReadOnly(true);
    fraCampus = new QFrame;
    fraCampus->setObjectName(QStringLiteral("fraCampus"));
    fraCampus->setFrameShape(QFrame::StyledPanel);
    auto* campusGrid = new QGridLayout(fraCampus);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kCampusCaptions[i]));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txtCampusField[i] = new LibText;
        txtCampusField[i]->setObjectName(QStringLiteral("txtLocaField_%1").arg(12 + i));
        campusGrid->addWidget(label, i, 0);
        campusGrid->addWidget(txtCampusField[i], i, 1);
    }
    auto* mark = new QLabel(QStringLiteral(" *"));
    mark->setStyleSheet(QStringLiteral("color: red"));
    campusGrid->addWidget(mark, 0, 2);
    campusGrid->setColumnStretch(1, 1);
    // The empty row below the four boxes takes the spare height, which keeps the boxes together at
    // the top.
    campusGrid->setRowStretch(4, 1);
    // The campus is shown here and edited in its dialog.
    SetFieldsReadOnly(fraCampus, true);
    picHelp = new HelpPanel;
    picHelp->setObjectName(QStringLiteral("picHelp"));
    hcLocation->setContent(MakeLocationTreePage(lblTitle, trvLoca, { fraList, fraCampus }, picHelp));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(hcLocation);
    fraCampus->hide();
    SetCampusFieldState(0);
}

void frmCampus::Form_Load()
{
    if (intInitForm() < 0) {
        close();
        return;
    }
    ShowCampusHelp();
}

// The order matters: the tree hangs its locations from gLocationDetails, so the details are loaded
// first; the root is selected before ShowCampusNode, which sets the buttons by the selection; and
// the sub-menu comes after the tree, whose building fills m_varCampus.
short frmCampus::intInitForm()
{
    BusyPointer busy;
    QTreeWidgetItem* root = trvLoca->resetRoot(GetSysPara(1).toString());
    if (LoadLocationDetails(true) < 0) {
        ShowDbError();
        return -1;
    }
    BuildCampusTree();
    trvLoca->selectNode(root);
    root->setExpanded(true);
    ShowCampusNode(root);
    SetCampusFieldState(0);
    SetCampusFieldState(2);
    setButton("Save", false);
    setButton("Cancel", false);
    BuildCampusMenu();
    return 0;
}

// The campuses as stored: a code addresses its row exactly.
bool frmCampus::loadCampuses()
{
    // Refills m_varCampus, from which the tree, the sub-menu and the proposed code are made. A
    // failure is reported here, so callers just stop.
    if (LoadCampusList(m_varCampus) >= 0)
        return true;
    ShowDbError();
    return false;
}

void frmCampus::BuildCampusTree()
{
    if (!loadCampuses())
        return;
    ResultShape groups;
    // Records are filled from row 2 on, with the code in column 0 and the name in column 1. Three
    // stored campuses give four records: the fixed campus in row 2 and the stored ones in rows 3
    // to 5.
    groups.reset(int(m_varCampus.size()) + 1, 2);
    groups.setCell(0, 2, kGiftCode);
    groups.setCell(1, 2, kGiftName);
    for (int i = 0; i < m_varCampus.size(); ++i) {
        groups.setCell(0, i + 3, m_varCampus[i].code);
        groups.setCell(1, i + 3, m_varCampus[i].name);
    }
    trvLoca->addNodes(groups, gLocationDetails, LocationColumn::CampusCode, false);
}

void frmCampus::BuildCampusMenu()
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!menus)
        return;
    // Items left from a longer list are dropped first; item 0 stays and is set again. Each item
    // carries its campus code as its tag, which is how an index from the menu is turned back into
    // a campus.
    menus->LocationCampus->removeFrom(1);
    menus->LocationCampus->setItem(0, kGiftName, kGiftCode);
    for (int i = 0; i < m_varCampus.size(); ++i)
        menus->LocationCampus->setItem(i + 1, m_varCampus[i].name, m_varCampus[i].code);
}

// The state concerns the location panel alone; the campus boxes are emptied whatever its value.
void frmCampus::SetCampusFieldState(short state)
{
    fraList->SetLocationFieldState(state);
    for (LibText* box : txtCampusField)
        box->clear();
}

void frmCampus::ShowCampusHelp()
{
    picHelp->setText(LocationTreeHelp());
}

// Both panels are cleared before anything is filled, so a location without a detail row, or the
// fixed campus, shows empty boxes and not those of the node before.
void frmCampus::ShowCampusNode(QTreeWidgetItem* node)
{
    SetCampusFieldState(0);
    SetCampusFieldState(2);
    const QChar kind = LocationTree::kind(node);
    const int row = kind == kLocation ? LocationDetailRow(gLocationDetails, LocationTree::code(node)) : -1;
    if (row >= 0) {
        fraList->showLocation(gLocationDetails, row);
        // Kept for the drop handler, which ignores a drop on the campus where the location is
        // already stored.
        m_strLocaCampus = gLocationDetails.text(LocationColumn::CampusCode, row);
    }
    setButton("Save", false);
    setButton("Cancel", false);
    // The buttons follow the tree's selection, not the node passed in, so a caller has to select
    // the node first.
    setCommandButtons(trvLoca->selectedNode());
    // Stays as it is when the root or a location is clicked; code that uses it therefore tests the
    // kind of the selected node as well.
    if (kind == kCampus)
        m_strSelCampus = LocationTree::code(node);
    fraList->setVisible(kind == kLocation);
    fraCampus->setVisible(kind != kLocation);
    if (kind == kCampus && m_strSelCampus != kGiftCode)
        showCampus(m_strSelCampus);
}

void frmCampus::showCampus(const QString& code)
{
    StoredCampus campus;
    const short status = LoadCampus(code, campus);
    // Taken over before the status is looked at, so that after a failed read the row of the campus
    // shown earlier is not left for DeleteCampus to use.
    m_shownCampus = campus.row;
    if (status < 0) {
        ShowDbError();
        return;
    }
    if (!campus.found)
        return;
    txtCampusField[0]->setText(campus.code);
    txtCampusField[1]->setText(campus.name);
    txtCampusField[2]->setText(campus.remark);
    // The campus stores a location code, and the box shows the name looked up for it; without a
    // code the box stays empty.
    const QString take = campus.takeLocation.toString();
    txtCampusField[3]->setText(take.isEmpty() ? QString() : GetLocationName(take));
}

void frmCampus::setCommandButtons(QTreeWidgetItem* node)
{
    const QChar kind = LocationTree::kind(node);
    const bool storedCampus = kind == kCampus && LocationTree::code(node) != kGiftCode;
    setButton("New", kind == kRoot);
    setButton("Modify", storedCampus);
    setButton("Delete", storedCampus);
}

// The node under the pointer decides just whether the menu opens. Which items are enabled depends
// on the selected node, the one the commands act on.
void frmCampus::showPopup(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos)
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!nodeUnderPointer || !menus)
        return;
    QTreeWidgetItem* selected = trvLoca->selectedNode();
    const QChar kind = LocationTree::kind(selected);
    const bool storedCampus = kind == kCampus && LocationTree::code(selected) != kGiftCode;
    menus->LocationNewCampus->setEnabled(kind == kRoot);
    menus->LocationModifyCampus->setEnabled(storedCampus);
    menus->LocationDeleteCampus->setEnabled(storedCampus);
    menus->LocationMoveToCampus->setEnabled(kind == kLocation);
    menus->Campus->popup(globalPos);
}

// Tests the node kind again for each key, so a command that does not fit the selection does
// nothing, whatever state its button or menu item is in.
void frmCampus::subOperate(const QString& key, short index)
{
    const QChar kind = LocationTree::kind(trvLoca->selectedNode());
    if (key == QLatin1String("New") && kind == kRoot)
        openCampusDialog(CampusMode::New);
    else if (key == QLatin1String("Modify") && kind == kCampus && m_strSelCampus != kGiftCode)
        openCampusDialog(CampusMode::Modify);
    else if (key == QLatin1String("Delete") && kind == kCampus)
        DeleteCampus();
    else if (key == QLatin1String("MoveTo") && kind == kLocation)
        PrepareMoveToCampus();
    else if (key == QLatin1String("Campus") && kind == kLocation)
        MoveLocationToCampus(index);
}

// Works from the list as last read and does not ask the database, so a campus added elsewhere
// since then is not yet counted.
QString frmCampus::GetNewCampusCode() const
{
    QStringList codes;
    for (const CodeAndName& campus : m_varCampus)
        codes.append(campus.code);
    return ProposeCampusCode(codes);
}

void frmCampus::openCampusDialog(short mode)
{
    QString code;
    if (mode == CampusMode::New) {
        code = GetNewCampusCode();
        // Every two-digit code is taken: there is no campus to propose.
        if (code.isEmpty()) {
            ShowMessage(QStringLiteral("E校区代码01～99都已使用，不能再新增校区。"));
            return;
        }
    } else {
        code = m_strSelCampus;
    }
    frmCampusEdit dialog(*this);
    dialog.m_intMode = mode;
    dialog.m_strCampusCode = code;
    if (!dialog.Form_Load())
        return;
    if (mode == CampusMode::New)
        dialog.txtCampusCode->setText(code);
    dialog.ShowModal();
}

// The main campus and the fixed one are left alone without a message. The child count reflects the
// tree as loaded; the same inUse message is also handed to the guarded delete, for a refusal found
// there.
void frmCampus::DeleteCampus()
{
    QTreeWidgetItem* node = trvLoca->selectedNode();
    const QString code = LocationTree::code(node);
    if (code == kMainCampus || code == kGiftCode)
        return;
    const WriteRefusal inUse = [] { MsgBox(kCampusInUse, PromptButtons::Ok, PromptIcon::Warning, kCaption); };
    if (node->childCount() > 0) {
        inUse();
        return;
    }
    if (!AskToDelete(node->text(0)))
        return;
    GuardedWrite written;
    // Separates the two refusals: a campus that is gone makes the tree out of date and reloads it,
    // while one still in use leaves the tree standing.
    bool gone = false;
    {
        BusyPointer busy;
        // The campus as its panel showed it (read on the click).
        written = DeleteCampusAsShown(code, m_shownCampus, QStringLiteral("校区“%1”").arg(node->text(0)), inUse, &gone);
    }
    if (written == GuardedWrite::Refused && gone)
        intInitForm();
    if (written != GuardedWrite::Written)
        return;
    // Deleting the item also takes it out of the tree, so node must not be used below. The root is
    // selected in its place, and reading the list again drops the campus from the sub-menu and
    // frees its code for a new one.
    delete node;
    trvLoca->selectNode(trvLoca->root());
    ShowCampusNode(trvLoca->root());
    if (loadCampuses())
        BuildCampusMenu();
}

void frmCampus::PrepareMoveToCampus()
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    QTreeWidgetItem* node = trvLoca->selectedNode();
    if (!menus || LocationTree::kind(node) != kLocation || !node->parent())
        return;
    const QString current = LocationTree::code(node->parent());
    // Every item is set on each opening, which undoes the state left by the location before. For a
    // location under "02", the item tagged "02" is disabled and the others are enabled.
    for (int i = 0; i < menus->LocationCampus->count(); ++i)
        menus->LocationCampus->item(i)->setEnabled(menus->LocationCampus->tag(i) != current);
}

void frmCampus::MoveLocationToCampus(short index)
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!menus || index < 0 || index >= menus->LocationCampus->count())
        return;
    const QString code = menus->LocationCampus->tag(index);
    QTreeWidgetItem* target = trvLoca->node(QStringLiteral("T") + code);
    // A campus the tree no longer shows takes no location.
    if (!target)
        return;
    moveToCampus(trvLoca->selectedNode(), code, menus->LocationCampus->caption(index), target);
}

// Stores the location's new campus code and name, reloads the caches and hangs its node last under
// the campus, selected and shown. A failed reload is reported; the move stays stored and the tree as
// it was.
void frmCampus::moveToCampus(
    QTreeWidgetItem* location, const QString& code, const QString& name, QTreeWidgetItem* target)
{
    // Covers both ways in: the sub-menu passes whatever node is selected without testing its kind.
    if (LocationTree::kind(location) != kLocation || !target)
        return;
    BusyPointer busy;
    const QString locationCode = LocationTree::code(location);
    // The location goes in as the cache holds it, so the write can be refused when the stored row
    // no longer matches; the window is then rebuilt from the current data.
    const GuardedWrite written = MoveLocationIntoCampus(
        LocationRowAsShown(gLocationDetails, LocationDetailRow(gLocationDetails, locationCode), locationCode),
        location->text(0), code, name);
    if (written == GuardedWrite::Refused)
        intInitForm();
    if (written != GuardedWrite::Written)
        return;
    // Has to come before the node is shown: ShowCampusNode reads gLocationDetails, and with the
    // old details the panel and m_strLocaCampus would still name the former campus.
    if (ReloadLocationCaches() < 0)
        return;
    ShowCampusNode(trvLoca->rehangLocation(location, target));
}
