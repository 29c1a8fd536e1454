#include "locations/frmLocation.h"

#include "commands/LocationMenus.h"
#include "commands/frmNewPrint.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StorableText.h"
#include "core/SysParams.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDelete.h"
#include "locations/LocationDetails.h"
#include "locations/LocationPanel.h"
#include "locations/LocationPrint.h"
#include "locations/LocationTree.h"
#include "locations/frmLocationInput.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("馆藏地管理");
const QString kDuplicate = QStringLiteral("代码或者名称已经存在。");
const QString kBranchInUse = QStringLiteral("该组已存在馆藏地，不能删除。");
constexpr int kGroupNameLength = 60; // loca_group.group_name
const QString kGroupsSql = QStringLiteral(" SELECT group_id,group_name FROM loca_group ORDER BY group_id ");

const QChar kRoot = QLatin1Char('R');
const QChar kBranch = QLatin1Char('T');
const QChar kLocation = QLatin1Char('L');

void setButton(const char* key, bool on)
{
    ModuleWindow::SetButtonEnabled(QString::fromLatin1(key), on);
}

// The main window's pop-up menus of the tree; nullptr without a main window.
LocationMenus* locationMenus()
{
    frmMain* main = MainForm();
    return main ? LocationMenus::of(*main) : nullptr;
}

// One statement under its check, in a transaction of its own, with the busy pointer while it runs.
GuardedWrite writeStatementChecked(const std::function<short(WriteRefusal&)>& check, const QString& statement)
{
    BusyPointer busy;
    return WriteChecked(check, [&] {
        gSql = statement;
        return LIB_DB_Execute(gSql, 0);
    });
}

// Inside a write that needs the branch: it is still stored, and its row stays locked until the
// commit. A write that also locks location_lst takes that lock first (every write of this window
// takes the two in that order, so two of them never wait for each other).
short requireBranchStored(const QString& groupId, const QString& branchName, WriteRefusal& refusal)
{
    return RequireRowStored(QStringLiteral("loca_group"), QStringLiteral("group_id=") + QuoteSqlText(groupId),
        QStringLiteral("虚拟分馆“%1”").arg(branchName), refusal);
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
        if (m_intMode == 0)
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
    if (LIB_DB_SelectAsStored(kGroupsSql, m_varGroups) >= 0)
        return true;
    ShowDbError();
    return false;
}

LoadedRow frmLocation::branchAsShown(const QString& id) const
{
    LoadedRow shown;
    shown.table = QStringLiteral("loca_group");
    shown.columns = QStringLiteral("group_id,group_name");
    shown.condition = QStringLiteral("group_id=") + QuoteSqlText(id);
    const int row = m_varGroups.findRow(0, id);
    shown.found = row >= 0;
    if (shown.found)
        shown.values = { m_varGroups.value(0, row), m_varGroups.value(1, row) };
    return shown;
}

void frmLocation::BuildTeamMenu()
{
    LocationMenus* menus = locationMenus();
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
    m_intMode = -1;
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
    LocationMenus* menus = locationMenus();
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
        m_intMode = 0;
        if (kind == kRoot)
            NewLocationGroup();
        else if (kind == kBranch) {
            BeginNewLocation();
            fraList->txtLocaField[0]->setFocus();
        }
    } else if (key == QLatin1String("Modify")) {
        m_intMode = 1;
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
        if (m_intMode == 0) {
            boxes << box;
        } else if (m_intMode == 1) {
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
    const QString code = m_intMode == 0 ? fraList->text(0).trimmed() : m_strLocation;
    const QString name = fraList->text(1).trimmed();
    // A save never writes a row without its code or name, nor removes one on their account.
    if (!LocationSaveAllowed(code, name))
        return;
    const QList<int> boxes = boxesWritten();
    if (!fraList->textStorable(boxes))
        return;
    SetWaitCursor();
    const LocationWrite written = writeLocation(code, name, boxes);
    if (written == LocationWrite::Gone) {
        // Nothing is left to change: the tree shows the locations as they are now. The repair runs
        // inside the click on the location's node, which the reload would take away under it.
        if (m_repairing)
            QMetaObject::invokeMethod(
                this, [this] { LoadLocationTree(); }, Qt::QueuedConnection);
        else
            LoadLocationTree();
        return;
    }
    if (written != LocationWrite::Written) {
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

// What a save checks under the lock of location_lst, so that no other workstation deletes the
// location or takes its code or name before the commit. A change needs the location as it was shown
// (gone or changed meanwhile: the tree is read again); a new location its virtual branch, whose row
// stays locked until the commit. A code or a name another location holds is refused: a name is checked
// for a new code, and on a modification when it changed (other windows name locations by their names).
// Every location the lists written name must still be stored.
short frmLocation::checkLocationWrite(
    const QString& code, const QString& name, const QList<int>& boxes, WriteRefusal& refusal, bool* gone)
{
    if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
        return -1;
    short status = 0;
    if (m_intMode == 0) {
        const QTreeWidgetItem* branch = trvLoca->selectedNode();
        status = requireBranchStored(LocationTree::code(branch), branch->text(0), refusal);
    } else {
        status = RequireRowAsLoaded(m_shownRow, QStringLiteral("馆藏地“%1”").arg(m_strLocation), refusal);
    }
    *gone = bool(refusal);
    if (status < 0 || refusal)
        return status;
    QString sql;
    if (m_intMode == 0) {
        sql = QStringLiteral(" SELECT location FROM location_lst ") + QStringLiteral(" WHERE (location=")
            + QuoteSqlText(code) + QStringLiteral(" OR location_name=") + QuoteSqlText(name) + QStringLiteral(")");
    } else if (boxes.contains(LocationColumn::Name)) {
        sql = QStringLiteral(" SELECT location FROM location_lst WHERE location_name=") + QuoteSqlText(name)
            + QStringLiteral(" AND location<>") + QuoteSqlText(code);
    }
    if (!sql.isEmpty()) {
        gSql = sql;
        if (LIB_DB_Select(gSql, gRs) < 0)
            return -1;
        if (gRs.recordCount() > 0) {
            refusal = [this] {
                MsgBox(kDuplicate, PromptButtons::Ok, PromptIcon::Warning, windowTitle());
                fraList->txtLocaField[m_intMode == 1 ? 1 : 0]->setFocus();
            };
            return 0;
        }
    }
    QStringList lists;
    for (int box : boxes) {
        if (box >= LocationColumn::LendList && box <= LocationColumn::FineList)
            lists << RemoveLocationFromList(storedListText(box), code);
    }
    QStringList missing;
    if (MissingLocations(lists, missing) < 0)
        return -1;
    if (!missing.isEmpty()) {
        *gone = true;
        refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("馆藏地“%1”").arg(missing.first())));
    }
    return 0;
}

// The checks and writes of a save in one transaction. A new location goes through the stored
// procedure with every box; a change writes the columns of the boxes written and nothing else, so
// every value another client stored in the others stays as it is.
frmLocation::LocationWrite frmLocation::writeLocation(const QString& code, const QString& name, const QList<int>& boxes)
{
    bool gone = false;
    const auto check = [&](WriteRefusal& refusal) { return checkLocationWrite(code, name, boxes, refusal, &gone); };
    const auto writeChange = [&]() -> short {
        QStringList columns;
        QVariantList values;
        for (int box : boxes) {
            columns << LocationBoxColumn(box);
            if (box >= LocationColumn::LendList)
                values << storedListText(box);
            else
                values << (fraList->text(box).trimmed().isEmpty() ? QStringLiteral(" ") : fraList->text(box).trimmed());
        }
        if (columns.isEmpty())
            return 0;
        columns << QStringLiteral("resp_wkr");
        values << GetSysInfo(4).toString();
        return WriteChangedColumns(m_shownRow, columns, values);
    };
    const auto writeNew = [&]() -> short {
        ResultShape campus;
        gSql = QStringLiteral(" SELECT campus_name FROM campus WHERE campus_code='00' ");
        if (LIB_DB_Select(gSql, campus) < 0)
            return -1;
        LocationSaveArgs args;
        args.boxes = fraList->texts();
        args.mode = m_intMode;
        args.campusName = campus.recordCount() > 0 ? campus.text(0, 0) : QStringLiteral("总馆");
        args.operatorId = GetSysInfo(4).toString();
        for (int box = LocationColumn::LendList; box <= LocationColumn::FineList; ++box)
            args.listCodes.append(listCodes(box));
        gSql = LocationSaveCall(args);
        short status = LIB_DB_CallProc(gSql, 0);
        if (status >= 0) {
            gSql = QStringLiteral(" UPDATE location_lst SET ") + QStringLiteral(" group_id=")
                + QuoteSqlText(LocationTree::code(trvLoca->selectedNode())) + QStringLiteral(" WHERE location=")
                + QuoteSqlText(code);
            status = LIB_DB_Execute(gSql, 0);
        }
        if (status >= 0) {
            gSql = GrantLocationToOperatorsSql(code);
            status = LIB_DB_Execute(gSql, 0);
        }
        return status;
    };
    const auto writes = [&]() -> short { return m_intMode == 0 ? writeNew() : writeChange(); };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return LocationWrite::Written;
    case GuardedWrite::Refused:
        return gone ? LocationWrite::Gone : LocationWrite::Refused;
    case GuardedWrite::FailedClose:
    case GuardedWrite::Failed:
        break;
    }
    return LocationWrite::Failed;
}

// After a committed save the edit ends and the tree follows, even when the caches could not be read
// again (that failure was reported).
void frmLocation::showSavedLocation(const QString& code)
{
    QTreeWidgetItem* selected = trvLoca->selectedNode();
    if (m_intMode == 0)
        trvLoca->addLocation(selected, code, fraList->text(1).trimmed());
    else if (m_intMode == 1)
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
    if (ShowMessage(QStringLiteral("QCM003")) == PromptAnswer::Cancel)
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
    if (m_intMode == 0)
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
    const QString name = QStringLiteral("新增组") + id;
    const QString insert = QStringLiteral(" INSERT INTO loca_group(group_id,group_name,use_flag) VALUES( ")
        + QuoteSqlText(id) + QLatin1Char(',') + QuoteSqlText(name) + QLatin1Char(',')
        + QuoteSqlText(QStringLiteral("1")) + QLatin1Char(')');
    // The id is proposed from the branches this window read: one another workstation made since
    // takes it, and is kept; the tree is read again, so the next New proposes a free id.
    const auto check = [&](WriteRefusal& refusal) {
        return RequireNoRow(QStringLiteral("loca_group"), QStringLiteral("group_id=") + QuoteSqlText(id),
            RefuseWith(StoredElsewhereMessage(QStringLiteral("虚拟分馆代码“%1”").arg(id))), refusal);
    };
    const GuardedWrite written = writeStatementChecked(check, insert);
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
    if (!TextStorable(QStringLiteral("虚拟分馆名称"), text, { kGroupNameLength }))
        return;
    const QString id = LocationTree::code(node);
    const QString update = QStringLiteral(" UPDATE loca_group SET ") + QStringLiteral(" group_name=")
        + QuoteSqlText(text) + QStringLiteral(" WHERE group_id=") + QuoteSqlText(id);
    // A branch another workstation deleted or renamed meanwhile is not renamed over that. The tree is
    // read again once the label edit has ended, which the reload would take away under it.
    const LoadedRow shown = branchAsShown(id);
    const QString what = QStringLiteral("虚拟分馆“%1”").arg(shown.value(1).toString());
    const auto check = [&](WriteRefusal& refusal) { return RequireRowAsLoaded(shown, what, refusal); };
    const GuardedWrite written = writeStatementChecked(check, update);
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
    if (ShowMessage(QStringLiteral("QCM003")) == PromptAnswer::Cancel)
        return;
    // The branch's loan limits go with it: a branch made later under the id starts without limits. Its
    // row is locked before they are deleted, as a rule save locks it before it writes one, so a rule
    // saved meanwhile is waited for and goes too.
    const QString quoted = QuoteSqlText(id);
    const QStringList deletes { QStringLiteral("DELETE FROM group_rule_comp WHERE r_group_id=") + quoted,
        QStringLiteral("DELETE FROM loca_group WHERE group_id=") + quoted };
    const LoadedRow shown = branchAsShown(id);
    GuardedWrite written;
    bool gone = false;
    {
        BusyPointer busy;
        written = DeleteUnlessLocationsIn(QStringLiteral("group_id"), id, shown,
            QStringLiteral("虚拟分馆“%1”").arg(shown.value(1).toString()), deletes, inUse, &gone);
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
    if (SelectOrReport(LocationPrintSql(), rows) < 0)
        return;
    FillLocationPrintGrid(*spdLocation, rows);
    frmNewPrint preview(this);
    preview.lblHeader->setText(QStringLiteral("日期：") + GetSysInfo(1).toString());
    preview.Spd702Flex(*spdLocation, 1);
    preview.PrintAll(QStringLiteral("|馆藏地管理"), QStringLiteral("||第%d页"), QString(), QString());
}

void frmLocation::PrepareMoveToTeam()
{
    LocationMenus* menus = locationMenus();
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
    LocationMenus* menus = locationMenus();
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
    const QString update = QStringLiteral(" UPDATE location_lst SET ") + QStringLiteral(" group_id=")
        + (groupId.isEmpty() ? QStringLiteral("NULL") : QuoteSqlText(groupId)) + QStringLiteral(" WHERE location=")
        + QuoteSqlText(LocationTree::code(location));
    // A branch another workstation deleted meanwhile takes no location; the branch row stays locked
    // against a delete until the move is committed. The location must still be as the tree shows it.
    const QString code = LocationTree::code(location);
    const LoadedRow shown = LocationRowAsShown(gLocationDetails, LocationDetailRow(gLocationDetails, code), code);
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        if (!groupId.isEmpty() && requireBranchStored(groupId, newParent->text(0), refusal) < 0)
            return -1;
        if (refusal)
            return 0;
        return RequireRowAsLoaded(shown, QStringLiteral("馆藏地“%1”").arg(location->text(0)), refusal);
    };
    const GuardedWrite written = writeStatementChecked(check, update);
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
