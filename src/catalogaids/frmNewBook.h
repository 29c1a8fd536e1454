#pragma once

#include "catalogaids/NewBookTemplate.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The new-book classification template (module key "NewBook", right 6001): statistics type "N01",
// its sub-classes in rows and their class codes under each scheme in columns. The highlighted row is
// the sub-class that Modify, Delete and Enter act on, however the highlight got there (arrow keys, a
// click on a cell or on a row heading); New and Modify work through the
// dialog frmNewClsComp and write at once, each in one transaction, so the window never holds
// unsaved changes and never refuses to close. Modify and Delete address the sub-class by its code as
// stored and go through only while it is as the window read it.
class frmNewBook : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmNewBook(QWidget* parent = nullptr);

    // "New", "Modify" and "Delete"; after any key the template is loaded again and no row is highlighted.
    void subOperate(const QString& key, short index = 0) override;

    void subNew();
    void subDelete();

    HeaderContainer* hcfrmNewBook;
    DataGrid* spdTemplate; // hidden row 1 holds each column's scheme id; row headings the codes
    HelpPanel* picHelp;

    // The highlighted sub-class row of the grid, 0 for none.
    int selectedRow() const;

protected:
    void Form_Load() override;

private:
    void LoadTemplateGrid();
    void ShowTemplateHelp();
    void ModifyTemplateSub();
    void showStartButtons();
    void addSchemeColumn(const QString& clsId);
    // The chosen row's sub-class code as stored, empty while none is chosen.
    QString selectedCode() const;

    ListWindowFrame* m_frame;
    NewBookTemplate m_template; // as stored, read with the grid
    QStringList m_rowCodes; // the code of each sub-class row (from row 2), as stored
    bool m_hasSubClasses = false;
};
