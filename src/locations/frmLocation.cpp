#include "locations/frmLocation.h"

#include "commands/LocationMenus.h"
#include "commands/frmNewPrint.h"
#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDelete.h"
#include "locations/LocationDetails.h"
#include "locations/LocationPanel.h"
#include "locations/LocationPrint.h"
#include "locations/LocationRecord.h"
#include "locations/LocationTree.h"
#include "locations/frmLocationInput.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("馆藏地管理");
const QString kDuplicate = QStringLiteral("代码或者名称已经存在。");
const QString kBranchInUse = QStringLiteral("该组已存在馆藏地，不能删除。");
constexpr int kGroupNameLength = 60; // loca_group.group_name, in GBK bytes

const QChar kRoot = QLatin1Char('R');
const QChar kBranch = QLatin1Char('T');
const QChar kLocation = QLatin1Char('L');

void setButton(const char* key, bool on)
{
    ModuleWindow::SetButtonEnabled(QString::fromLatin1(key), on);
}

} // namespace

frmLocation::frmLocation(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcLocation(new HeaderContainer(kCaption, this))
{
    setObjectName(QStringLiteral("frmLocation"));
    setWindowTitle(kCaption);
    hcLocation->setObjectName(QStringLiteral("hcLocation"));
    createControls();
    connect(trvLoca, &LocationTree::nodeClicked, this, &frmLocation::ShowLocationNode);
    connect(trvLoca, &LocationTree::rightButtonReleased, this, &frmLocation::showPopup);
    connect(trvLoca, &LocationTree::labelEdited, this, &frmLocation::RenameLocationGroup);
    connect(trvLoca, &LocationTree::locationDropped, this, [this](QTreeWidgetItem* location, QTreeWidgetItem* group) {
        moveLocation(location, LocationTree::code(group), group);
    });
    connect(fraList, &LocationPanel::listBoxActivated, this, &frmLocation::chooseLocationList);
    connect(trvLoca, &QTreeWidget::itemExpanded, this, &frmLocation::fieldsHidden);
    connect(trvLoca, &QTreeWidget::itemCollapsed, this, &frmLocation::fieldsHidden);
    connect(fraList, &LocationPanel::fieldChanged, this, [](bool allowed) { setButton("Save", allowed); });
    // A new location lends, returns and fines at itself until the operator names other lists.
    connect(fraList, &LocationPanel::nameEdited, this, [this](const QString& name) {
        if (m_intMode == LocationMode::New)
            for (int box = 9; box <= 11; ++box)
                fraList->setList(box, {}, name);
    });
}

void frmLocation::createControls()
{
    fraTree = new QFrame;
    fraTree->setObjectName(QStringLiteral("fraTree"));
    trvLoca = new LocationTree;
    trvLoca->setObjectName(QStringLiteral("trvLoca"));
    auto* treeLayout = new QVBoxLayout(fraTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(trvLoca);
    fraList = new LocationPanel;
    picHelp = new HelpPanel;
    picHelp->setObjectName(QStringLiteral("picHelp"));
    hcLocation->setContent(MakeLocationTreePage(lblTitle, fraTree, { fraList }, picHelp));
    spdLocation = new DataGrid(this);
    spdLocation->setObjectName(QStringLiteral("spdLocation"));
    spdLocation->hide();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 5);
    outer->addWidget(hcLocation);
}

void frmLocation::Form_Load()
{
    if (LoadLocationTree() < 0) {
        close();
        return;
    }
    ShowLocationHelp();
}

short frmLocation::LoadLocationTree()
{
    SetWaitCursor();
    fraTree->setEnabled(true);
    QTreeWidgetItem* root = trvLoca->resetRoot(GetSysPara(1).toString());
    m_nodCurrent.clear();
    m_strLocation.clear();
    if (LoadLocationDetails(true) < 0) {
        RestoreDefaultCursor();
        ShowDbError();
        return -1;
    }
    BuildLocationTree();
    trvLoca->selectNode(root);
    root->setExpanded(true);
    ShowLocationNode(root);
    fraList->SetLocationFieldState(0);
    fraList->SetLocationFieldState(2);
    setButton("Save", false);
    setButton("Cancel", false);
    BuildTeamMenu();
    RestoreDefaultCursor();
    return 0;
}

void frmLocation::BuildLocationTree()
{
    if (!reloadGroups())
        return;
    trvLoca->addNodes(m_varGroups, gLocationDetails, LocationColumn::GroupId);
}

// The branches as stored: an id addresses its row, and a rename or a delete compares the row shown.
bool frmLocation::reloadGroups()
{
    if (LoadLocationBranches(m_varGroups) >= 0)
        return true;
    ShowDbError();
    return false;
}

LoadedRow frmLocation::branchAsShown(const QString& id) const
{
    return BranchRowAsShown(m_varGroups, id);
}

void frmLocation::BuildTeamMenu()
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!menus)
        return;
    menus->LocationTeam->removeFrom(1);
    for (int i = 0; i < m_varGroups.recordCount(); ++i)
        menus->LocationTeam->setItem(i, m_varGroups.text(1, i), m_varGroups.text(0, i));
    if (m_varGroups.recordCount() == 0)
        menus->LocationTeam->setItem(0, QStringLiteral("总馆"), QString());
}

void frmLocation::ShowLocationHelp()
{
    picHelp->setText(LocationTreeHelp());
}

void frmLocation::ShowLocationNode(QTreeWidgetItem* node)
{
    // Only the clicked location's own lists count for the repair.
    m_bolListChanged = false;
    m_strChangedLists.clear();
    fraList->SetLocationFieldState(0);
    fraList->SetLocationFieldState(2);
    m_strLocation.clear();
    const int row
        = LocationTree::kind(node) == kLocation ? LocationDetailRow(gLocationDetails, LocationTree::code(node)) : -1;
    if (row >= 0) {
        m_strChangedLists = fraList->showLocation(gLocationDetails, row);
        m_bolListChanged = !m_strChangedLists.isEmpty();
        m_strLocation = gLocationDetails.text(LocationColumn::Code, row);
        rememberShownLocation(row);
    }
    m_nodCurrent = LocationTree::key(node);
    if (LocationTree::kind(node) == kLocation && m_bolListChanged && !m_repairing)
        repairLists();
    setButton("Save", false);
    setButton("Cancel", false);
    setCommandButtons(LocationTree::kind(trvLoca->selectedNode()));
}

void frmLocation::setCommandButtons(QChar kind)
{
    setButton("New", kind == kRoot || kind == kBranch);
    setButton("Modify", kind == kBranch || kind == kLocation);
    setButton("Delete", kind == kBranch || kind == kLocation);
}

// The location's lists named codes the cache lacks. Another workstation may have added them since
// the cache was read, so the cache is read again and only codes gone from location_lst are dropped.
void frmLocation::repairLists()
{
    m_bolListChanged = false;
    m_strChangedLists.clear();
    if (LoadLocationDetails(false) < 0) {
        ShowDbError();
        return;
    }
    const int row = LocationDetailRow(gLocationDetails, m_strLocation);
    if (row < 0)
        return;
    QString changed = fraList->showLocation(gLocationDetails, row);
    rememberShownLocation(row);
    if (changed.isEmpty())
        return;
    changed.chop(1);
    MsgBox(QStringLiteral("该馆藏地的") + changed + QStringLiteral("发生了变化，请点击确定更改！"));
    m_intMode = LocationMode::Repair;
    m_repairing = true;
    SaveLocation();
    m_repairing = false;
}

void frmLocation::fieldsHidden()
{
    fraList->SetLocationFieldState(0);
    fraList->SetLocationFieldState(2);
}

void frmLocation::showPopup(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos)
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!nodeUnderPointer || !menus)
        return;
    const QChar kind = LocationTree::kind(trvLoca->selectedNode());
    menus->LocationNewTeam->setEnabled(kind == kRoot);
    menus->LocationModifyTeam->setEnabled(kind == kBranch);
    menus->LocationDeleteTeam->setEnabled(kind == kBranch);
    menus->LocationNewLocation->setEnabled(kind == kBranch);
    menus->LocationModifyLocation->setEnabled(kind == kLocation);
    menus->LocationDeleteLocation->setEnabled(kind == kLocation);
    menus->LocationMoveToTeam->setEnabled(kind == kLocation);
    menus->Location->popup(globalPos);
}

void frmLocation::subOperate(const QString& key, short index)
{
    const QChar kind = LocationTree::kind(trvLoca->selectedNode());
    if (key == QLatin1String("New")) {
        m_intMode = LocationMode::New;
        if (kind == kRoot)
            NewLocationGroup();
        else if (kind == kBranch) {
            BeginNewLocation();
            fraList->txtLocaField[0]->setFocus();
        }
    } else if (key == QLatin1String("Modify")) {
        m_intMode = LocationMode::Modify;
        if (kind == kBranch)
            trvLoca->editLabel(trvLoca->selectedNode());
        else if (kind == kLocation && refillSelectedLocation()) {
            BeginModifyLocation();
            fraList->txtLocaField[1]->setFocus();
        }
    } else if (key == QLatin1String("Delete")) {
        if (kind == kBranch)
            DeleteLocationGroup();
        else if (kind == kLocation)
            DeleteLocation();
    } else if (key == QLatin1String("Save")) {
        SaveLocation();
    } else if (key == QLatin1String("Cancel")) {
        CancelLocationEdit();
    } else if (key == QLatin1String("Print")) {
        PrintLocations();
    } else if (key == QLatin1String("MoveTo") && kind == kLocation) {
        PrepareMoveToTeam();
    } else if (key == QLatin1String("Team") && kind == kLocation) {
        MoveLocationToTeam(index);
    }
}

void frmLocation::BeginModifyLocation()
{
    fraList->setEnabled(true);
    fraTree->setEnabled(false);
    fraList->SetLocationFieldState(1);
    setButton("New", false);
    setButton("Modify", false);
    setButton("Delete", false);
    setButton("Save", false);
    setButton("Cancel", true);
}

void frmLocation::BeginNewLocation()
{
    // The boxes are empty after a click on a branch; they are emptied again for a branch shown
    // since its fields were hidden by an expand.
    fraList->SetLocationFieldState(2);
    m_strLocation.clear();
    BeginModifyLocation();
    fraList->openCodeBox();
}

// An expand or collapse empties the boxes while a location stays selected: its stored row is
// shown again before it is edited. False when the cache has no row for it.
bool frmLocation::refillSelectedLocation()
{
    QTreeWidgetItem* node = trvLoca->selectedNode();
    const int row = LocationDetailRow(gLocationDetails, LocationTree::code(node));
    if (row < 0)
        return false;
    fraList->showLocation(gLocationDetails, row);
    m_strLocation = gLocationDetails.text(LocationColumn::Code, row);
    rememberShownLocation(row);
    m_nodCurrent = LocationTree::key(node);
    return true;
}

void frmLocation::rememberShownLocation(int row)
{
    m_shownRow = LocationRowAsShown(gLocationDetails, row, m_strLocation);
    m_shownBoxes = fraList->texts();
    for (int list = 0; list < 3; ++list)
        m_shownHeld[list] = fraList->heldCodes(LocationColumn::LendList + list);
}

bool frmLocation::boxChanged(int box) const
{
    if (fraList->text(box) != m_shownBoxes.value(box))
        return true;
    return box >= LocationColumn::LendList && box <= LocationColumn::FineList
        && fraList->heldCodes(box) != m_shownHeld[box - LocationColumn::LendList];
}

QList<int> frmLocation::boxesWritten() const
{
    QList<int> boxes;
    for (int box = 0; box < LocationPanel::kBoxes; ++box) {
        if (box == LocationColumn::Campus)
            continue; // shown, never sent
        if (m_intMode == LocationMode::New) {
            boxes << box;
        } else if (m_intMode == LocationMode::Modify) {
            if (box != LocationColumn::Code && boxChanged(box))
                boxes << box;
        } else if (box >= LocationColumn::LendList && box <= LocationColumn::FineList
            && storedListText(box).trimmed() != m_shownRow.value(box).toString().trimmed()) {
            boxes << box; // the repair writes the lists it cleaned
        }
    }
    return boxes;
}

// The stored form of list box 9, 10 or 11: its codes, or the blank list.
QString frmLocation::storedListText(int box) const
{
    return fraList->text(box).trimmed().isEmpty() ? QStringLiteral(" ") : listCodes(box);
}

void frmLocation::SaveLocation()
{
    // Only an edit or the repair is saved: in Browsing the mode may still be that of an earlier New.
    if (fraTree->isEnabled() && !m_repairing)
        return;
    // A location keeps its code as stored; only a new one takes the code typed.
    const QString code = m_intMode == LocationMode::New ? fraList->text(0).trimmed() : m_strLocation;
    const QString name = fraList->text(1).trimmed();
    // A save never writes a row without its code or name, nor removes one on their account.
    if (!LocationSaveAllowed(code, name))
        return;
    const QList<int> boxes = boxesWritten();
    if (!fraList->textStorable(boxes))
        return;
    SetWaitCursor();
    const LocationSaveResult saved = SaveLocationEntry(entryToSave(code, name, boxes));
    if (saved == LocationSaveResult::Gone) {
        // Nothing is left to change: the tree shows the locations as they are now. The repair runs
        // inside the click on the location's node, which the reload would take away under it.
        if (m_repairing)
            QMetaObject::invokeMethod(
                this, [this] { LoadLocationTree(); }, Qt::QueuedConnection);
        else
            LoadLocationTree();
        return;
    }
    if (saved == LocationSaveResult::Duplicate) {
        MsgBox(kDuplicate, PromptButtons::Ok, PromptIcon::Warning, windowTitle());
        fraList->txtLocaField[m_intMode == LocationMode::Modify ? 1 : 0]->setFocus();
    }
    if (saved != LocationSaveResult::Saved) {
        RestoreDefaultCursor();
        return;
    }
    ReloadLocationCaches();
    showSavedLocation(code);
    RestoreDefaultCursor();
}

QString frmLocation::listCodes(int box) const
{
    const QString storedName = trvLoca->selectedNode() ? trvLoca->selectedNode()->text(0) : QString();
    return LocationNamesToCodes(gLocationDetails, fraList->text(box).trimmed(), m_intMode, fraList->text(0),
        fraList->text(1), storedName, fraList->heldCodes(box));
}

// What the save writes: a new location every box through the stored procedure, under the branch
// selected; a change or the repair the boxes written, and nothing else.
LocationEntry frmLocation::entryToSave(const QString& code, const QString& name, const QList<int>& boxes) const
{
    LocationEntry entry;
    entry.mode = m_intMode;
    entry.code = code;
    entry.name = name;
    entry.args.operatorId = GetSysInfo(4).toString();
    if (m_intMode == LocationMode::New) {
        const QTreeWidgetItem* branch = trvLoca->selectedNode();
        entry.branchId = LocationTree::code(branch);
        entry.branchName = branch->text(0);
        entry.args.boxes = fraList->texts();
        for (int box = LocationColumn::LendList; box <= LocationColumn::FineList; ++box)
            entry.args.listCodes.append(listCodes(box));
    } else {
        entry.shown = m_shownRow;
        entry.nameWritten = boxes.contains(LocationColumn::Name);
        for (int box : boxes) {
            entry.columns << LocationBoxColumn(box);
            const QString text = fraList->text(box).trimmed();
            if (box >= LocationColumn::LendList)
                entry.values << storedListText(box);
            else
                entry.values << (text.isEmpty() ? QStringLiteral(" ") : text);
        }
    }
    for (int box : boxes) {
        if (box >= LocationColumn::LendList && box <= LocationColumn::FineList)
            entry.lists << RemoveLocationFromList(storedListText(box), code);
    }
    return entry;
}

// After a committed save the edit ends and the tree follows, even when the caches could not be read
// again (that failure was reported).
void frmLocation::showSavedLocation(const QString& code)
{
    QTreeWidgetItem* selected = trvLoca->selectedNode();
    if (m_intMode == LocationMode::New)
        trvLoca->addLocation(selected, code, fraList->text(1).trimmed());
    else if (m_intMode == LocationMode::Modify)
        UpdateLocationNode(code);
    QTreeWidgetItem* node = trvLoca->node(QStringLiteral("L") + code);
    if (node) {
        trvLoca->selectNode(node);
        node->setExpanded(true);
        ShowLocationNode(node);
    }
    fraList->SetLocationFieldState(0);
    fraTree->setEnabled(true);
}

void frmLocation::UpdateLocationNode(const QString& code)
{
    QTreeWidgetItem* node = trvLoca->selectedNode();
    if (!node)
        return;
    node->setData(0, Qt::UserRole, QStringLiteral("L") + code);
    const QString name = fraList->text(1).trimmed();
    if (name != node->text(0))
        node->setText(0, name);
}

void frmLocation::DeleteLocation()
{
    QTreeWidgetItem* node = trvLoca->selectedNode();
    // The node names the location: the boxes may have been emptied by an expand.
    const QString code = LocationTree::code(node);
    if (!AskToDelete(code + u' ' + node->text(0)))
        return;
    const int row = LocationDetailRow(gLocationDetails, code);
    const QString name = row >= 0 ? gLocationDetails.text(LocationColumn::Name, row) : node->text(0);
    bool reload = false;
    GuardedWrite written;
    {
        BusyPointer busy;
        written = DeleteHoldingLocation(LocationRowAsShown(gLocationDetails, row, code), code, name, &reload);
    }
    if (written == GuardedWrite::Refused && reload) {
        LoadLocationTree();
        return;
    }
    if (written != GuardedWrite::Written)
        return;
    SetWaitCursor();
    ReloadLocationCaches();
    QTreeWidgetItem* parent = node->parent() ? node->parent() : trvLoca->root();
    delete node;
    trvLoca->selectNode(parent);
    ShowLocationNode(parent);
    RestoreDefaultCursor();
}

void frmLocation::CancelLocationEdit()
{
    if (ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    const int row = m_nodCurrent.startsWith(kLocation) ? LocationDetailRow(gLocationDetails, m_nodCurrent.mid(1)) : -1;
    if (row >= 0)
        fraList->showLocation(gLocationDetails, row);
    fraList->SetLocationFieldState(0);
    if (m_intMode == LocationMode::New)
        fraList->SetLocationFieldState(2);
    fraTree->setEnabled(true);
    setButton("Save", false);
    setButton("Cancel", false);
}

void frmLocation::NewLocationGroup()
{
    QStringList ids;
    for (int i = 0; i < m_varGroups.recordCount(); ++i)
        ids.append(m_varGroups.text(0, i));
    const QString id = ProposeLocationGroupId(ids);
    if (id.isEmpty()) {
        ShowMessage(QStringLiteral("E虚拟分馆代码0001～9999都已使用，不能再新增虚拟分馆。"));
        return;
    }
    const QString name = QStringLiteral("新增组") + id;
    // The id is proposed from the branches this window read: one another workstation made since
    // takes it, and is kept; the tree is read again, so the next New proposes a free id.
    GuardedWrite written;
    {
        BusyPointer busy;
        written = NewLocationBranch(id, name);
    }
    if (written == GuardedWrite::Refused)
        LoadLocationTree();
    if (written != GuardedWrite::Written)
        return;
    reloadGroups();
    // The node appears once its row is stored.
    QTreeWidgetItem* node = trvLoca->addGroup(id, name);
    trvLoca->selectNode(node);
    ShowLocationNode(node);
    trvLoca->editLabel(node);
}

// The end of a label edit. Only a branch is renamed; an empty name, one that cannot be stored (a
// character GBK lacks, longer than the column) or one the database refuses leaves the label as it was.
void frmLocation::RenameLocationGroup(QTreeWidgetItem* node, const QString& text)
{
    if (LocationTree::kind(node) != kBranch || text.isEmpty())
        return;
    StorableTextRule rule;
    rule.maxBytes = kGroupNameLength;
    if (!TextStorable(QStringLiteral("虚拟分馆名称"), text, rule))
        return;
    const QString id = LocationTree::code(node);
    // A branch another workstation deleted or renamed meanwhile is not renamed over that. The tree is
    // read again once the label edit has ended, which the reload would take away under it.
    GuardedWrite written;
    {
        BusyPointer busy;
        written = RenameLocationBranch(branchAsShown(id), text);
    }
    if (written == GuardedWrite::Refused)
        QMetaObject::invokeMethod(
            this, [this] { LoadLocationTree(); }, Qt::QueuedConnection);
    if (written != GuardedWrite::Written)
        return;
    node->setText(0, text);
    reloadGroups();
}

void frmLocation::DeleteLocationGroup()
{
    QTreeWidgetItem* node = trvLoca->selectedNode();
    const QString id = LocationTree::code(node);
    const WriteRefusal inUse = [this] { MsgBox(kBranchInUse, PromptButtons::Ok, PromptIcon::Warning, windowTitle()); };
    if (node->childCount() > 0) {
        inUse();
        return;
    }
    if (!AskToDelete(node->text(0)))
        return;
    GuardedWrite written;
    bool gone = false;
    {
        BusyPointer busy;
        written = DeleteLocationBranch(id, branchAsShown(id), inUse, &gone);
    }
    if (written == GuardedWrite::Refused && gone)
        LoadLocationTree();
    if (written != GuardedWrite::Written)
        return;
    delete node;
    QTreeWidgetItem* root = trvLoca->root();
    trvLoca->selectNode(root);
    ShowLocationNode(root);
    if (reloadGroups())
        BuildTeamMenu();
}

void frmLocation::PrintLocations()
{
    ResultShape rows;
    if (LoadLocationPrintRows(rows) < 0) {
        ShowDbError();
        return;
    }
    FillLocationPrintGrid(*spdLocation, rows);
    PrintListGrid(this, *spdLocation, QStringLiteral("|馆藏地管理"));
}

void frmLocation::PrepareMoveToTeam()
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    QTreeWidgetItem* node = trvLoca->selectedNode();
    if (!menus || !node)
        return;
    // A location under the root belongs to no branch: the item without a branch id stands for it.
    const QString current = node->parent() ? LocationTree::code(node->parent()) : QString();
    for (int i = 0; i < menus->LocationTeam->count(); ++i)
        menus->LocationTeam->item(i)->setEnabled(menus->LocationTeam->tag(i) != current);
}

void frmLocation::MoveLocationToTeam(short index)
{
    LocationMenus* menus = LocationMenus::ofMainForm();
    if (!menus || index < 0 || index >= menus->LocationTeam->count())
        return;
    const QString id = menus->LocationTeam->tag(index);
    QTreeWidgetItem* parent = id.isEmpty() ? trvLoca->root() : trvLoca->node(QStringLiteral("T") + id);
    // A branch the tree no longer shows takes no location.
    if (!parent)
        return;
    moveLocation(trvLoca->selectedNode(), id, parent);
}

// Stores the location's new branch (NULL for none), reloads the caches and hangs its node last
// under the new parent, selected and shown. A failed reload is reported; the move stays stored and
// the tree as it was.
void frmLocation::moveLocation(QTreeWidgetItem* location, const QString& groupId, QTreeWidgetItem* newParent)
{
    if (LocationTree::kind(location) != kLocation || !newParent)
        return;
    // A branch another workstation deleted meanwhile takes no location; the branch row stays locked
    // against a delete until the move is committed. The location must still be as the tree shows it.
    const QString code = LocationTree::code(location);
    GuardedWrite written;
    {
        BusyPointer busy;
        written = MoveLocationToBranch(
            LocationRowAsShown(gLocationDetails, LocationDetailRow(gLocationDetails, code), code), location->text(0),
            groupId, newParent->text(0));
    }
    if (written == GuardedWrite::Refused)
        Form_Load();
    if (written != GuardedWrite::Written)
        return;
    BusyPointer busy;
    if (ReloadLocationCaches() < 0)
        return;
    ShowLocationNode(trvLoca->rehangLocation(location, newParent));
}

void frmLocation::chooseLocationList(int box)
{
    frmLocationInput input(*this);
    input.intIndex = short(box);
    input.ShowModal();
}
