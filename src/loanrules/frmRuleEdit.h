#pragma once

#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The list of loan rules (module key "RuleEdit", right 6001): every circ_rule row in code order,
// the editor frmRuleEditNew to create, copy and modify one, the delete of a rule that no
// combination and no loan uses, and the printed list. Every change is committed by the editor or
// the delete, so the window always consents to close.
class frmRuleEdit : public ModuleWindow
{
    Q_OBJECT

public:
    // Grid columns: column c shows circ_rule column c - 1.
    static constexpr int kCodeCol = 1;
    static constexpr int kTimeUnitCol = 3;
    static constexpr int kRenewCalcCol = 32;
    static constexpr int kColumns = 33;

    explicit frmRuleEdit(QWidget* parent = nullptr);

    // "New", "Copy", "Modify", "Delete" and "Print"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;
    // Loads the rules again and sets the row commands; a failed select is reported and the grid
    // keeps what it showed.
    void subRuleEdit();
    void ShowRuleEditHelp();
    // Opens the editor on the rule of a data row (the header row does nothing).
    void ModifyLoanRule(int row);
    void DeleteLoanRule();

    HeaderContainer* hcRuleEdit;
    DataGrid* spdRuleEdit;
    HelpPanel* picHelp;

protected:
    void Form_Load() override;

private:
    void NewLoanRule(short dealType);

    ListWindowFrame* m_frame;
    ResultShape m_rules; // the rules as stored: a delete addresses its row by the code as stored
};
