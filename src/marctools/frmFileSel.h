#pragma once

#include <QDialog>
#include <QString>

class PathChooser;
class QLineEdit;
class QPushButton;

// The picker's result, kept for the next opening and read by the tools that open it.
extern QString gImportFile; // the chosen file's full path; empty when a folder was chosen
extern QString gImportDir; // the chosen folder's path when no file was selected; empty otherwise

// "三种MARC标准导入程序" (frmFileSel): the operator picks one file or a whole folder. OK sets gDialogOK
// and hands the choice back through gImportFile and gImportDir; Cancel leaves both as they were.
class frmFileSel : public QDialog
{
    Q_OBJECT

public:
    explicit frmFileSel(QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

    PathChooser* chooser;
    QLineEdit* txtPath;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the picker modally; true when it ended with OK.
bool ShowFileSel(QWidget* parent);
