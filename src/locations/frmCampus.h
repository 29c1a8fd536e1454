#pragma once

#include "core/GuardedWrite.h"
#include "locations/CampusRecord.h"
#include "shell/ModuleWindow.h"

#include <QStringList>

class HeaderContainer;
class HelpPanel;
class LibText;
class LocationPanel;
class LocationTree;
class QFrame;
class QLabel;
class QTreeWidgetItem;

// The code "New" proposes for a campus, given the codes stored: the first of "01" to "99" that is
// not "04" (gifts and exchange, never stored) and that no stored code names, a numeric code counting
// as its number written with two digits ("7" takes "07"). Empty when every one is taken: the code
// column holds two characters.
QString ProposeCampusCode(const QStringList& storedCodes);

// The campus editor (module key "Campus", right 6001): the library at the root, the fixed
// pseudo-campus "赠送交换" (code "04") and one node per stored campus under it, and each location
// under the campus its location_property names; a location naming no campus shown is left out.
// A click shows the location read-only in the shared location panel, or the campus in a panel of its
// own. "New" and "Modify" open the campus dialog; "Delete" removes an empty campus ("00" never).
// A location is moved to another campus by dragging its node onto the campus or through the pop-up's
// sub-menu "移至校区". "Save" and "Cancel" stay off: nothing is edited in place.
class frmCampus : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmCampus(QWidget* parent = nullptr);

    // "New", "Modify", "Delete"; "MoveTo" before the campus sub-menu opens and "Campus" with the
    // index of the chosen sub-menu item.
    void subOperate(const QString& key, short index = 0) override;

    // Reloads the location details, rebuilds the tree and the campus sub-menu and selects the root.
    // 0, or -1 after a reported failure. The campus dialog calls it after a save.
    short intInitForm();

    HeaderContainer* hcLocation;
    QLabel* lblTitle[2];
    LocationTree* trvLoca;
    LocationPanel* fraList;
    QFrame* fraCampus;
    // The campus panel: 0 code, 1 name, 2 remark, 3 the pick-up location's name (txtLocaField 12 to 15).
    LibText* txtCampusField[4];
    HelpPanel* picHelp;

    // The campus list as last read, by code ("04" passed over).
    const QList<CodeAndName>& campuses() const { return m_varCampus; }
    // The code of the campus node clicked last ("04" for the fixed node).
    const QString& selectedCampus() const { return m_strSelCampus; }
    QString GetNewCampusCode() const;

    // The node click: shows the location or the campus and sets the commands for the node's kind.
    void ShowCampusNode(QTreeWidgetItem* node);
    // Before the campus sub-menu opens: every campus but the selected location's own is offered.
    void PrepareMoveToCampus();
    // Moves the selected location to the campus of the sub-menu's item.
    void MoveLocationToCampus(short index);

protected:
    void Form_Load() override;

private:
    void createControls();
    void BuildCampusTree();
    bool loadCampuses();
    void BuildCampusMenu();
    void SetCampusFieldState(short state);
    void ShowCampusHelp();
    void showCampus(const QString& code);
    void setCommandButtons(QTreeWidgetItem* node);
    void showPopup(QTreeWidgetItem* nodeUnderPointer, const QPoint& globalPos);
    void openCampusDialog(short mode);
    void DeleteCampus();
    void moveToCampus(QTreeWidgetItem* location, const QString& code, const QString& name, QTreeWidgetItem* target);

    QList<CodeAndName> m_varCampus;
    LoadedRow m_shownCampus; // the campus its panel shows, as read
    QString m_strSelCampus;
    QString m_strLocaCampus;
};
