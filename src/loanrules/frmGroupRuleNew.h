#pragma once

#include "core/GuardedWrite.h"
#include "core/StoredNumbers.h"

#include <QDialog>

#include <array>
#include <optional>

class LibText;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class ResultShape;
class TwoListPicker;
class frmGroupRule;

// The dialog of one virtual-branch rule: a new rule (branch, reader types, circulation types, each
// list a set of types or "*" for all of them, and the limit), or the change of an existing rule's
// limit, everything else shown read-only. The list sets the mode and, for a change, the rule's key
// (its texts as stored) and limit before ShowModal; a save reloads the list and closes the dialog. A
// change reads the rule when the dialog opens and is refused when another workstation changed or
// deleted it meanwhile; a limit left as it showed goes back as stored, NULL included.
class frmGroupRuleNew : public QDialog
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kModify = 1;
    // The pickers, by tab.
    static constexpr int kReaderTypes = 0;
    static constexpr int kCircTypes = 1;

    explicit frmGroupRuleNew(frmGroupRule& list);

    // Loads the choices for the mode set and works the dialog until it is closed.
    void ShowModal();

    short m_intMode = kNew;
    // The stored limit goes up to 999999, so it is held whole.
    int m_intMaxLendQty = 0;
    QString m_strGroupId;
    QString m_strRedrTypeCode;
    QString m_strCircTypeCode;

    QComboBox* cmbGroupId;
    LibText* txtMaxLendQty;
    QTabWidget* sstGroupRule;
    std::array<TwoListPicker*, 2> pickers; // reader types, circulation types
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void createControls();
    // The lists and, for a change, the rule; false after a failed select (reported).
    bool Form_Load();
    // Fills a picker with the types of the answer (code, name): in mode 1 the types the stored list
    // names are used, the others unused.
    void loadPicker(int tab, const ResultShape& types, const QString& stored);
    void cmdOK_Click();
    QString chosenCodes(int tab) const;
    // The limit a save writes: as stored when left as it showed, else the digits typed (empty: 0);
    // nothing when the typed text is refused (shown).
    std::optional<QVariant> limitValue();

    frmGroupRule& m_list;
    LoadedRow m_loaded; // the rule a change opened, as stored
    QString m_shownLimit;
    NumberColumn m_limitColumn;
    QStringList m_groupIds; // entry i of cmbGroupId is the branch of id i
};
