#pragma once

#include "core/GuardedWrite.h"
#include "core/StoredNumbers.h"
#include "loanrules/LoanRuleRecord.h"

#include <QHash>

#include <QDialog>
#include <QList>

#include <array>

class frmRuleEdit;
class LibText;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The loan-rule editor: creates (mode 0), modifies (1) or copies (2) one loan rule, or, made
// read-only by its caller, shows one. The fields are indexed by circ_rule's columns; the option
// pairs and check boxes stand for the columns 2, 6, 7, 31 and 32, whose text fields stay hidden,
// and the hidden fields 14, 16 and 26-29 carry their stored values through a modify or a copy. A
// save that committed reloads the list of rules and closes the editor; one that failed is reported
// and leaves the editor open with what was typed.
//
// Every value the operator left as it showed goes back as stored: a limit of 2147483647, a NULL, a
// code the option pairs do not offer. Each number field holds its column's whole range. A Modify is
// refused when another workstation changed or deleted the rule since the editor read it.
class frmRuleEditNew : public QDialog
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kModify = 1;
    static constexpr short kCopy = 2;

    // Runs the opening steps for the mode and the rule (empty for a new one); list, when given, is
    // reloaded after a save.
    frmRuleEditNew(short dealType, const QString& ruleNo, frmRuleEdit* list, QWidget* parent);

    // Shows the editor modally, centred.
    void ShowModal();
    // The read-only view of the rule loaded: frames and name disabled, no OK, "退出(&Q)", caption
    // "借阅规则". Nothing can be saved from it.
    void MakeReadOnlyView();
    bool isReadOnlyView() const { return m_readOnly; }

    // 1 after a new or copied rule was saved; the saved rule's code then.
    short intDealType;
    QString strRuleNo;

    QList<LibText*> txtField; // 0 .. 32
    QList<QLabel*> lblField; // 0 .. 32
    std::array<QRadioButton*, 2> optTimeUnit; // 以小时计 "H", 以天计 "D"
    std::array<QRadioButton*, 2> optRenewDay; // 续借日起 "0", 期满日起 "1"
    QCheckBox* chkPreg;
    QCheckBox* chkRenew;
    QCheckBox* chkEnabled;
    QList<QGroupBox*> fraRule; // 基本, 续借, 催还, 过期罚款, 预约, 遗失赔偿
    QGroupBox* fraTimeUnit;
    QGroupBox* fraRenewDay;
    QGroupBox* fraHelp;
    std::array<QLabel*, 3> lblHelp; // title, text, the white frame behind them
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    QStringList m_varRuleHelp; // 51 entries by field index

    // The values the save sends, read from the controls.
    loanrules::RuleFieldValues fieldValues() const;
    // The save's arguments: a value left as it showed as stored, what was typed as typed.
    loanrules::RuleFieldValues fieldArguments() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void Form_Load();
    void LoadLoanRule();
    // Written when the rule was stored and committed; *gone when another workstation deleted it,
    // *changed when it changed it.
    GuardedWrite SaveLoanRule(bool* gone, bool* changed);
    void LoadRuleHelp();
    void EnableRuleFrames(bool enabled);
    void cmdOk_Click();
    void fieldGotFocus(int field);
    void fieldLostFocus(int field);
    // A key in a number field: true when the field takes it no further.
    bool filterFieldKey(int field, QKeyEvent* event);
    bool isChoiceControl(QObject* object) const;
    void readNumberColumns();
    NumberColumn numberColumn(int field) const;
    bool numbersStorable();
    // Whether field's value still shows what the load put there (false for a new rule).
    bool leftAsLoaded(int field) const;

    frmRuleEdit* m_list;
    bool m_readOnly = false;
    LoadedRow m_loaded; // the rule a Modify or Copy read, as stored
    loanrules::RuleFieldValues m_shown; // the values the load showed (fieldValues() then)
    QHash<QString, NumberColumn> m_numberColumns;
};
