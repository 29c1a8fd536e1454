#pragma once

#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The loan limits per virtual branch (module key "GroupRule", right 6001): each row of
// group_rule_comp binds a branch, a list of reader types and a list of circulation types to the
// most items a reader may have on loan. The three texts together are a rule's key, compared as
// stored: the same codes in another order make another rule. Rules are added and their limits
// changed in frmGroupRuleNew; every change is committed at once, so the window always consents to
// close.
class frmGroupRule : public ModuleWindow
{
    Q_OBJECT

public:
    // Grid columns, in the order of the list's select.
    static constexpr int kBranchNameCol = 1;
    static constexpr int kReaderTypesCol = 2;
    static constexpr int kCircTypesCol = 3;
    static constexpr int kLimitCol = 4;
    static constexpr int kGroupIdCol = 5;

    explicit frmGroupRule(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" and "Print"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;
    // Loads the rules again, sets the row commands and writes the help; the dialog calls it after a
    // save. A failed select is reported and the grid keeps what it showed.
    void Form_Load() override;
    void ShowGroupRuleHelp();
    // Opens the dialog on the rule of a data row (the header row does nothing).
    void ModifyGroupRule(int row);
    void DeleteGroupRule();
    void PrintGroupRules();

    HeaderContainer* hcGroupRule;
    DataGrid* spdGroupRule;
    DataGrid* spdGroupRulePrint; // the print buffer, never shown
    HelpPanel* picHelp;

private:
    ListWindowFrame* m_frame;
    // The rows of the last load: branch name, the two lists, limit, branch id. The print reads them.
    ResultShape m_rules; // as the list shows them
    ResultShape m_stored; // as stored: the key texts a Modify or Delete addresses its row by
};
