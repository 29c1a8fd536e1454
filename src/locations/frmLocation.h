#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"
#include "locations/LocationRecord.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class LocationPanel;
class LocationTree;
class QFrame;
class QLabel;
class QTreeWidgetItem;

// The holding-location editor (module key "Location", right 6001): the tree of the library, its
// virtual branches and their locations on the left, the twelve boxes of the selected location on
// the right. "New" on the root makes a virtual branch and on a branch a location in it; "Modify"
// renames a branch (its label in the tree) or edits a location; "Delete" removes either. A save
// writes the location through XT_location_lst, and a new one is placed in its branch and granted to
// every system operator.
//
// Browsing: the tree takes clicks, the boxes are read-only and "New", "Modify" and "Delete" follow
// the kind of the selected node. Editing (after New or Modify on a location): the tree is closed,
// "Cancel" is on and "Save" comes on while the code and the name are filled.
//
// A location is moved into another branch by dragging its node onto the branch's node or through
// the pop-up's sub-menu of branches; a click or a key in a list box opens the location picker; Print
// previews the list of every location.
class frmLocation : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmLocation(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" by the kind of the selected node; "Save", "Cancel"; "Print", "MoveTo"
    // and "Team" (index: the item of the branch sub-menu) are the printout's and the moves'.
    void subOperate(const QString& key, short index = 0) override;

    // LocationMode: New, Modify, or Repair of a location whose lists named a vanished location.
    short m_intMode = LocationMode::New;

    HeaderContainer* hcLocation;
    QLabel* lblTitle[2];
    QFrame* fraTree;
    LocationTree* trvLoca;
    LocationPanel* fraList;
    HelpPanel* picHelp;
    DataGrid* spdLocation; // hidden: the source of the printed list

    // The code of the location shown ("" for the root or a branch) and the key of the node shown.
    const QString& shownLocation() const { return m_strLocation; }
    const QString& shownNodeKey() const { return m_nodCurrent; }
    // The virtual branches as last read: group_id, group_name.
    const ResultShape& groups() const { return m_varGroups; }

    // The stored list of codes that list box 9, 10 or 11 stands for while it is edited
    // (LocationNamesToCodes of its trimmed text and the codes it holds).
    QString listCodes(int box) const;

    // The node click: shows the node's location and sets the commands for its kind.
    void ShowLocationNode(QTreeWidgetItem* node);

    // The printed list of every location, through the print preview.
    void PrintLocations();
    // Before the branch sub-menu opens: every branch but the selected location's own is offered.
    void PrepareMoveToTeam();
    // Moves the selected location into the branch of the sub-menu's item (none for an item without
    // a branch id).
    void MoveLocationToTeam(short index);

protected:
    void Form_Load() override;

private:
    void createControls();
    short LoadLocationTree();
    void BuildLocationTree();
    void BuildTeamMenu();
    void ShowLocationHelp();
    void setCommandButtons(QChar kind);
    void repairLists();
    void showPopup(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos);
    void fieldsHidden();

    void BeginNewLocation();
    void BeginModifyLocation();
    bool refillSelectedLocation();
    void SaveLocation();
    LocationEntry entryToSave(const QString& code, const QString& name, const QList<int>& boxes) const;
    void showSavedLocation(const QString& code);
    void UpdateLocationNode(const QString& code);
    // The location shown, as the window read it: its row, the boxes and the codes its lists hold.
    void rememberShownLocation(int row);
    bool boxChanged(int box) const;
    // The boxes a save writes: every one of a new location; those the operator changed on a
    // modification; the lists the repair cleaned.
    QList<int> boxesWritten() const;
    QString storedListText(int box) const;
    void DeleteLocation();
    void CancelLocationEdit();

    void NewLocationGroup();
    void RenameLocationGroup(QTreeWidgetItem* node, const QString& text);
    void DeleteLocationGroup();
    bool reloadGroups();
    // The branch's row as the tree shows it (its id as stored).
    LoadedRow branchAsShown(const QString& id) const;
    void moveLocation(QTreeWidgetItem* location, const QString& groupId, QTreeWidgetItem* newParent);
    void chooseLocationList(int box);

    QString m_strLocation;
    QString m_nodCurrent; // the key of the node shown last
    bool m_bolListChanged = false;
    QString m_strChangedLists;
    bool m_repairing = false;
    ResultShape m_varGroups;
    LoadedRow m_shownRow;
    QStringList m_shownBoxes;
    QStringList m_shownHeld[3];
};
