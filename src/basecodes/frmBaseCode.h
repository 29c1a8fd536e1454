#pragma once

#include "shell/ModuleWindow.h"

class CodeTableFrame;
class DataGrid;
class HeaderContainer;
class QTabWidget;

// The base code editor (module key "BaseCode", right 6001): document types, classification schemes,
// carriers, countries and regions, languages, currencies and book-number groups, one tab each
// (BaseCodeTables.h). Every command arrives from the main toolbar through subOperate; the code-table
// frame carries it out on the current tab.
class frmBaseCode : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmBaseCode(QWidget* parent = nullptr);

    void subOperate(const QString& key, short index = 0) override;
    // The tab-change handler; the main window calls it after it selected a tab itself.
    void sstBaseCode_Click(short PreviousTab);
    void TabClick(short previousTab) override { sstBaseCode_Click(previousTab); }

    HeaderContainer* hcBaseCode;
    QTabWidget* sstBaseCode;
    CodeTableFrame* frame() const { return m_frame; }
    DataGrid* grid(int tab) const; // spdDocCode (0) ... spdClsGroup (6)

protected:
    void Form_Load() override;

private:
    CodeTableFrame* m_frame;
};
