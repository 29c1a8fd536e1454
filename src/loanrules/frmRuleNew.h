#pragma once

#include <QDialog>

#include <array>

class DataGrid;
class frmRule;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TwoListPicker;

// The dialog of one rule combination: a new one, inserted after the list's current row, or the row
// the list opened for modification. The first tab picks the loan rule among the rules in use (a
// double click shows one read-only); the other four pick the locations, circulation types, reader
// types and departments, each with a two-list picker whose entries carry their codes. OK hands the
// row to the list, which writes it into its grid and saves it. A Modify hands back as stored every
// value the operator left alone: the rule, a list whose pair was not touched, the remark.
class frmRuleNew : public QDialog
{
    Q_OBJECT

public:
    // The picker pairs, by the slot of gRuleLists they offer.
    static constexpr int kLocations = 0;
    static constexpr int kCircTypes = 1;
    static constexpr int kReaderTypes = 2;
    static constexpr int kDepartments = 3;

    explicit frmRuleNew(frmRule& list);

    void ShowModal();

    QTabWidget* sstRule;
    DataGrid* spdRuleNew;
    std::array<TwoListPicker*, 4> pickers; // pair i: locations, circulation types, reader types, departments
    QLabel* lblTitle;
    // On the locations' page while no location is in the circulation order, which the list offers.
    QLabel* lblNoCirculationLocations;
    QLineEdit* txtRemark;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void createControls();
    void Form_Load();
    void LoadLoanRuleChoices();
    void LoadCodeListChoices();
    void cmdOk_Click();
    void spdRuleNew_Click(int row, int col);
    void spdRuleNew_DblClick(int row, int col);
    // The code list of a pair as OK stores it.
    QString chosenCodes(int pair) const;

    frmRule& m_list;
    // The pairs the operator changed since the load: a Modify gives back the stored list of every
    // other pair as stored (its order, a code no longer offered), never a list rebuilt from the boxes.
    std::array<bool, 4> m_pairChanged {};
};
