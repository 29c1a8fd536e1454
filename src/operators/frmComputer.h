#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The workstation registry (module key "Computer", right 6008): every registered computer with the
// holding location it works for and its IP address, the dialog frmComputerEdit to register one or
// change its location and address, the delete of a workstation together with every operator's grant
// of it, and the printed list. The login binds an operator to a location through this registry, so
// a computer is listed under the name the login compares: trimmed and in upper case. Every change is
// written at once, so the window always consents to close.
class frmComputer : public ModuleWindow
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kModify = 1;

    // The grid's columns.
    static constexpr int kNameCol = 1;
    static constexpr int kLocationNameCol = 2;
    static constexpr int kIpCol = 3;
    static constexpr int kLocationCol = 4; // hidden: the location code

    explicit frmComputer(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" and "Print"; other keys ("Copy" among them) do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // Reads the registry and the locations again (the dialog calls it after every save). A failed
    // select is reported and the grid keeps what it showed.
    void Form_Load() override;
    // Opens the dialog on the workstation of a grid row.
    void ModifyWorkstation(int row);
    // Deletes the selected workstation and its grants after QCM003, while it is as the list shows it.
    void DeleteWorkstation();
    void ShowWorkstationHelp();

    // The dialog's mode, set before it is shown.
    short m_intMode = kNew;
    // The computer name the dialog saved last; "New" selects its row afterwards.
    QString m_strName;
    // Every location as (location, location_name), ordered by code: the dialog's location list.
    ResultShape m_varLoca;

    HeaderContainer* hcComputer;
    DataGrid* spdComputer;
    HelpPanel* picHelp;

private:
    void NewWorkstation();
    void PrintWorkstations();
    // The selected data row, 0 when none is.
    int selectedRow() const;

    ListWindowFrame* m_frame;
    ResultShape m_rows; // (location, comp_name, comp_ip) by comp_name, as stored
};
