#pragma once

#include "core/GuardedWrite.h"
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/RuleCompWrites.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The rule combinations (module key "Rule", right 6001): the ordered list that binds a loan rule to
// locations, circulation types, reader types and departments. The circulation clients match the
// rows from the bottom up, so the order is data: Up and Down move a row. The window knows a row only
// by its position; after every New, Modify, Delete, Up and Down it writes the rows that changed and
// moves the numbers below in one transaction (RuleCompWrites.h), refused when another workstation
// changed those rows since the list read them; nothing is ever pending, so it always consents to
// close. New and modified rows are entered in frmRuleNew.
class frmRule : public ModuleWindow
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kModify = 1;
    // Grid columns: the position (hidden), then the six cells of a row.
    static constexpr int kNoCol = 1;
    static constexpr int kRuleCol = 2;
    static constexpr int kRemarkCol = 7;

    explicit frmRule(QWidget* parent = nullptr);

    // "New", "Modify", "Delete", "Up", "Down" and "Print"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // Writes what the grid changed since the table was read; false (reported, the table as before)
    // when it failed or was refused.
    bool SaveRule();
    // Inserts an empty row after the current row and makes it the row being edited; the current
    // row stays (the dialog moves it on).
    void NewRule();
    // Writes the six cells into the row being edited.
    void WriteEditedRow(const std::array<QString, 6>& cells);
    void DeleteRule();
    void MoveRule(int from, int to);
    // Opens the dialog on a data row (the header row does nothing).
    void ModifyRule(int row);
    void PrintRules();
    void ShowRuleHelp();

    // The grid's rows as the window writes them.
    QList<loanrules::RuleCompRow> gridRows() const;

    // The current row: the highlighted one, 0 while none is (an empty list, or a Ctrl+click took the
    // highlight off).
    short intCurPosi = 0;
    short m_intMode = kNew;

    HeaderContainer* hcRule;
    DataGrid* spdRule;
    DataGrid* spdRulePrint; // the print buffer, never shown
    HelpPanel* picHelp;

protected:
    void Form_Load() override;

private:
    bool LoadRuleLists();
    void setGridRows(const QList<loanrules::RuleCompRow>& rows);
    void selectRowByProgram(int row);
    void applyToolbarRule();
    void makeCurrent(int row);
    // The highlighted row becomes the current row; false, and nothing changed, while none is.
    bool takeHighlightedRow();
    void showDialog();

    ListWindowFrame* m_frame;
    int m_editRow = 0;
    bool m_movingByProgram = false; // the window moves the highlight, not the operator
    // The table as this window last read or wrote it, as stored, and for each grid row the row of it
    // the grid row came from (-1 for a new one).
    QList<loanrules::StoredRuleComp> m_tableRows;
    loanrules::RuleCompSources m_origin;
};
