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
// and hands the choice back through gImportFile and gImportDir; Cancel leaves both as they were. For a
// tool that runs over a folder (folderRuns), OK with no file chosen first asks whether to read the
// folder's files, naming the folder and their number.
class frmFileSel : public QDialog
{
    Q_OBJECT

public:
    explicit frmFileSel(QWidget* parent = nullptr, bool folderRuns = true);

    void cmdOK_Click();
    void cmdCancel_Click();

    PathChooser* chooser;
    QLineEdit* txtPath;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_folderRuns;
};

// Shows the picker modally; true when it ended with OK. folderRuns: the tool reads a whole folder when
// no file is chosen (the import); the file subfield export reads one file only.
bool ShowFileSel(QWidget* parent, bool folderRuns = true);
