#pragma once

#include "circulation/ClassRanges.h"
#include "shell/ModuleWindow.h"

#include <QList>

#include <optional>

class CodeTableFrame;
class DataGrid;
class HeaderContainer;
class HelpPanel;
class QComboBox;
class QLabel;
class QTabWidget;

// The circulation code editor (module key "CircBase", right 6001): lend grades, violation types,
// circulation types, the class ranges of the circulation types per classification scheme,
// departments and restriction types, one tab each (CirculationCodeTables.h). The code-table frame
// carries out the toolbar's commands on the five code tables; the class-range tab is a page of this
// window's own, built afresh at every visit from the caches of schemes and circulation types.
class frmCircBase : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmCircBase(QWidget* parent = nullptr);

    void subOperate(const QString& key, short index = 0) override;
    // The tab-change handler; the main window calls it after it selected a tab itself.
    void sstCircBase_Click(short PreviousTab);
    void TabClick(short previousTab) override { sstCircBase_Click(previousTab); }

    HeaderContainer* hcCircBase;
    QTabWidget* sstCircBase;
    // The class-range tab.
    QLabel* lblSortCode;
    QComboBox* cmbSortCode;
    DataGrid* spdCircSectionCode;
    HelpPanel* classRangeHelp;

    CodeTableFrame* frame() const { return m_frame; }
    // spdLendCode (0) ... spdLimitCode (5); spdCircSectionCode on the class-range tab.
    DataGrid* grid(int tab) const;

protected:
    void Form_Load() override;

private:
    QWidget* classRangePage();
    void tabShown(int tab, bool returning);

    short InitClassRangeTab();
    short LoadClassRanges(int scheme);
    void SaveClassRanges(int scheme);
    void cmbSortCode_Click();
    void showScheme(int scheme);
    // The circulation type of each grid row, in order.
    QStringList gridCircTypes() const;
    void rememberClassRanges(const QList<std::optional<StoredClassRange>>& ranges);

    CodeTableFrame* m_frame;
    int m_classRangeTab = -1;
    int m_shownScheme = -1; // the scheme whose ranges the grid shows; -1 none
    // Its rows as the table held them at the load or the last save, one per grid row, and the grid's
    // texts then: a save writes the rows whose text the operator changed, and only those.
    QList<std::optional<StoredClassRange>> m_loadedRanges;
    QList<QStringList> m_shownRanges;
};
