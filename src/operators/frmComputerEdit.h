#pragma once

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

    LibText* txtName;
    QComboBox* cboLoca; // the location names, each with its code as the entry's data
    LibText* txtIp;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QList<QLabel*> lblCompProp; // 0 location, 1 IP address, 2 name

private:
    void createControls();
    // Fills the location list and sets caption and name box by the list's mode.
    void Form_Load();
    void cmdOK_Click();
    // The save of one workstation in its own transaction; false when nothing was saved, *gone when
    // the workstation a Modify opened was deleted meanwhile.
    bool save(const QString& name, bool* gone);
    // Rolls back and reports; the dialog closes when the report asks for it.
    void failSave();
    void normaliseName();

    frmComputer& m_computer;
};
