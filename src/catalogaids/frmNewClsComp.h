#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class DataGrid;
class HelpPanel;
class LibText;
class QPushButton;

// One scheme column of the new-book template grid, as the template window hands it to the
// sub-class dialog before a Modify: the scheme's name, the chosen sub-class's class codes under that
// scheme and the sub-class's name. Columns of schemes no longer in use are not handed over: the
// dialog could not name them, and their codes stay as they are.
struct TemplateColumn
{
    QString schemeName;
    QString classCodes;
    QString subClassName;
};
extern QList<TemplateColumn> gTemplateColumns;

// The new-book sub-class dialog: a sub-class's name and its rows of scheme and class codes. The
// template window sets the mode (and for a Modify gTemplateColumns), shows it, and on gDialogOK
// reads the name box and the grid and writes the rows itself; the dialog writes nothing.
class frmNewClsComp : public QDialog
{
    Q_OBJECT

public:
    explicit frmNewClsComp(QWidget* parent = nullptr);

    static constexpr int kNew = 0; // a new sub-class
    static constexpr int kChange = 1; // a change of the one in gTemplateColumns
    int m_intOperMode = kNew;

    // Fills the controls for the mode; the template window calls it before it shows the dialog.
    void Form_Load();

    LibText* txtName;
    DataGrid* spdTmpSetTemplate; // column 1 the scheme's name, column 2 its class codes
    QPushButton* cmdNew;
    QPushButton* cmdDelete;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    HelpPanel* picHelp;

    // The row Delete removes: the grid's highlighted row, however the highlight got there (arrow keys,
    // Tab, a click on a cell or on a row heading); 1 at load, 0 once the grid has become empty.
    int selectedRow() const;

protected:
    void done(int result) override;

private:
    void createControls();
    void appendRow();
    void deleteSelectedRow();
    void accept() override;
    bool rowWritten(int row) const;
    bool entriesStorable();
    void rowLeft(int row, int previousRow);

    bool m_fillingRows = false; // the program's own row changes are no move of the operator
};
