#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The operator list (module key "User", right 6007): every operator with name and remark, invalid
// operators in red, the editor frmUserEdit to add, copy or modify one, the delete of an operator
// together with every grant, and the printed list. Every change is written at once, so the window
// always consents to close.
class frmUser : public ModuleWindow
{
    Q_OBJECT

public:
    static constexpr int kIdCol = 1;
    static constexpr int kNameCol = 2;
    static constexpr int kRemarkCol = 3;

    explicit frmUser(QWidget* parent = nullptr);

    // "New", "Copy", "Modify", "Delete" and "Print"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // Reads the list again and switches the row commands; the editor calls it after every save. A
    // failed select is reported and the grid keeps what it showed.
    void subShowUserList();
    // Deletes the operator with every grant in one transaction, after QCM003, while its row is as the
    // list shows it; ROOT is refused.
    void DeleteOperator(const QString& id);
    void ShowOperatorHelp();
    // Opens the editor on the operator of a grid row.
    void ModifyOperator(int row);

    // The editor's mode (OperatorMode), set before it is shown.
    short m_intMode = 0;
    // The operator handed to the editor and the one it saved last; "New" and "Copy" select its row
    // afterwards.
    QString m_strUserID;

    HeaderContainer* hcUser;
    DataGrid* spdUser;
    HelpPanel* picHelp;

protected:
    void Form_Load() override;

private:
    void openEditor(short mode);
    void PrintOperators();
    // The id of the selected row; empty when none is selected.
    QString selectedId() const;

    ListWindowFrame* m_frame;
    ResultShape m_rows;
};
