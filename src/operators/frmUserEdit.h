#pragma once

#include "core/ResultShape.h"
#include "operators/OperatorRecord.h"

#include <QDialog>

#include <array>
#include <optional>

class DataGrid;
class LibText;
class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class frmUser;

// The operator editor: creates (the list's mode 0), modifies (1) or copies (2) one operator with
// personal data, work group, business types, the valid, privileged and system-operator flags, the
// module rights on seven tabs, the workstations the operator may log on from and the holding
// locations the operator may handle. The password boxes always start empty: the stored hash is never
// read. A save writes the record and replaces every grant in one transaction, reloads the list,
// tells it the saved id and closes. A load that failed anywhere leaves OK disabled, so a partial
// load never replaces what is stored.
class frmUserEdit : public QDialog
{
    Q_OBJECT

public:
    // The right sheets' columns.
    static constexpr int kGrantedCol = 1;
    static constexpr int kCodeCol = 2;
    static constexpr int kNameCol = 3;
    static constexpr int kRemarkCol = 4;

    explicit frmUserEdit(frmUser& list, QWidget* parent = nullptr);

    // Shows the dialog modally, the focus in the first box that can take it.
    void ShowModal();

    // The boxes by the record's box numbers: 0 id, 1 and 2 password and confirmation, 3 identity
    // card, 4 name, 6 title, 7 position, 8 address, 9 telephone, 10 postcode, 11 e-mail, 12 the
    // business types shown, 14 remark (5 and 13 are not boxes).
    std::array<LibText*, 15> txtName {};
    QCheckBox* chkUser;
    QCheckBox* chkAdmAuth;
    QCheckBox* chkSuperUser;
    QComboBox* cmbDept;
    std::array<QRadioButton*, 2> optSex {};
    QToolButton* cmdType;
    QFrame* picType;
    std::array<QCheckBox*, 5> chkType {};
    QPushButton* cmdTypeOk;
    QTabWidget* sstAuth;
    std::array<DataGrid*, 7> spdAuth {};
    QPushButton* cmdSelectAll;
    QPushButton* cmdUnSelectAll;
    QListWidget* lstCompLogin;
    QPushButton* cmdSelectAll1;
    QPushButton* cmdUnSelectAll1;
    QListWidget* lstCompLoca;
    QPushButton* cmdSelectAll2;
    QPushButton* cmdUnSelectAll2;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // (location, comp_name, comp_ip, location_name) by computer name, and whether each is ticked.
    ResultShape m_varWorkstations;
    QVector<bool> m_workstationTicks;
    // (location, location_name) by code, and whether each is ticked.
    ResultShape m_varLocations;
    QVector<bool> m_locationTicks;

    // The locks on the rights, workstations and locations as they stand.
    AccessLocks locks() const { return m_locks; }
    // The operator as the boxes hold it.
    OperatorEntry entry() const;

    ~frmUserEdit() override;

protected:
    // Any mouse press outside the business-type picker, or the focus entering a box other than
    // the business types, hides the picker.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    QWidget* createPersonalFrame();
    QWidget* createTypePicker();
    QWidget* createRightsFrame();
    QWidget* createCheckListFrame(const QString& caption, QListWidget*& list, QPushButton*& selectAll,
        QPushButton*& unselectAll, const QString& suffix);
    void connectPickerHiding();
    bool pressedOutsidePicker(const QPoint& globalPos) const;

    void Form_Load();
    // The loading steps; false after a failed select, already reported.
    bool LoadRightSheets();
    bool LoadOperatorWorkstations();
    bool LoadOperatorLocations();
    bool LoadWorkGroups();
    // A check list over its kept rows: the column that names a row and the one of its tick flag.
    struct CheckList
    {
        QListWidget* widget;
        ResultShape* rows;
        int keyCol;
        QVector<bool>* ticks;
    };
    // Fills the list with the entries, ticking the rows the source operator is granted in the
    // table (granted: its rows as stored); *all tells whether a stored "A" grants them all.
    bool loadGrantList(
        OperatorGrantTable table, const QStringList& entries, const CheckList& list, bool* all, QStringList& granted);
    bool LoadRecord();
    // Reads the workstation and location lists again, keeping the ticks on the rows still listed.
    void reloadGrantLists();
    // Reports a failed load: OK stays disabled, and the dialog closes when the report asks for it.
    void failLoad();

    void DecodeBusinessTypes(const QString& code1);
    QString EncodeBusinessTypes() const;
    BusinessTypes tickedTypes() const;
    void chkSuperUser_Click();
    void applyLocks(const AccessLocks& locks);
    void cmdType_Click();
    void cmdTypeOk_Click();
    void hidePicker();
    void cmdOK_Click();
    // False, with the refusal shown, when a box holds text the record cannot store.
    bool personalTextStorable();
    void normaliseBox(int index);

    void tickSheet(bool ticked);
    void tickList(QListWidget* list, QVector<bool>& ticks, bool ticked);
    void takeListTicks(QListWidget* list, QVector<bool>& ticks);

    frmUser& m_list;
    short m_mode;
    QString m_sourceId;
    bool m_allWorkstations = false;
    bool m_allLocations = false;
    AccessLocks m_locks;
    bool m_loadFailed = false;
    bool m_closeAtOnce = false;
    // Modify: the record and the grants as read, exactly as stored, and the boxes as first shown.
    LoadedRow m_loaded;
    QStringList m_storedRights;
    QStringList m_storedWorkstations;
    QStringList m_storedLocations;
    std::optional<OperatorEntry> m_shown;
};
