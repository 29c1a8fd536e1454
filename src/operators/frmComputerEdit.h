#pragma once

#include "core/GuardedWrite.h"
#include "operators/WorkstationRecord.h"

#include <QDialog>

class frmComputer;
class LibText;
class QComboBox;
class QLabel;
class QPushButton;

// The workstation dialog: registers a computer under a holding location (the list's mode 0; the
// dialog stays open for the next computer) or changes the location and IP address of a registered
// one (mode 1; the name is the key and stays locked). A new workstation is granted at once to every
// system operator, in the same transaction as its registry row. After each save the list is reloaded
// and told the saved name.
class frmComputerEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmComputerEdit(frmComputer& computer, QWidget* parent = nullptr);

    // Shows the dialog modally, the focus in the name box.
    void ShowModal();
    // A change: the workstation as the list read it, shown in the boxes.
    void showWorkstation(const LoadedRow& shown);

    LibText* txtName;
    QComboBox* cboLoca; // the location names, each with its code as the entry's data
    LibText* txtIp;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QList<QLabel*> lblCompProp; // 0 location, 1 IP address, 2 name

private:
    enum class SaveEnd
    {
        Saved,
        Failed, // reported or refused; the dialog stays
        Reload, // the workstation is gone or changed: the list is read again and the dialog closes
        LocationGone, // the location chosen is gone: the locations are read again
        Close, // the failure's report asks the dialog to close
    };
    void createControls();
    // Fills the location list and sets caption and name box by the list's mode.
    void Form_Load();
    void fillLocations();
    void chooseLocation(const QVariant& stored);
    void cmdOK_Click();
    static SaveEnd endOf(WorkstationSaveResult result);
    void normaliseName();

    frmComputer& m_computer;
    LoadedRow m_loaded; // a change: the workstation as read
    int m_shownLocation = -1;
    QString m_shownIp;
};
