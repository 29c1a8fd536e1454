#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "marctools/MarcIndexDefs.h"
#include "shell/ModuleWindow.h"

#include <array>

class DataGrid;
class HeaderContainer;
class HelpPanel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// "MARC索引管理" (module key "MarcIndex", right 6003): the index definitions the MARC engine reads,
// on four tabs: the index groups of the four MARC types, their list-display groups, the short-index
// choices and modes, and the title fields of CN MARC and US MARC. New, Delete, Save and Cancel come
// from the main toolbar through subOperate; Save writes every tab at once. What is saved reaches
// index writing only when the parameters are next loaded (the index rebuild or the batch field tool,
// or the next start), as the help texts tell.
//
// Row i of list grid t + 4 describes the same group as row i of index grid t: the load fills both in
// code order, New appends to both, a delete removes the same row from both, and a name or code typed
// in the index grid is copied to the list grid (a field list only for a group added since the load).
//
// Several workstations may edit the definitions: every write (Save, a group's delete, a title row's
// delete) compares, under the tables' lock, the tables with what the load read and is refused when
// another workstation changed them meanwhile; it then writes only the rows the operator changed.
class frmMarcIndex : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmMarcIndex(QWidget* parent = nullptr);

    // "New", "Delete", "Save" and "Cancel"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;
    // The tab-change handler; the main window calls it after it selected a tab itself.
    void sstMarcIndex_Click(short PreviousTab);
    void TabClick(short previousTab) override { sstMarcIndex_Click(previousTab); }

    void optMarcIndex_Click(int index);
    void optMarcSimple_Click(int index);

    // What the grids and boxes hold now, with what they held at the load, as Save compares it.
    MarcIndexEdits edits() const;

    HeaderContainer* hcMarcIndex;
    QTabWidget* sstMarcIndex;
    std::array<QGroupBox*, 2> fraMarcIndex;
    std::array<QRadioButton*, kMarcIndexGrids> optMarcIndex;
    std::array<DataGrid*, kMarcIndexGrids> spdMarcIndex;
    std::array<QGroupBox*, 2> fraShortIdx;
    std::array<QLabel*, 2> lblTitle;
    std::array<QLineEdit*, 2> txtShortIdx;
    DataGrid* spdShortIdx;
    QGroupBox* fraMarcSimple;
    std::array<QRadioButton*, kTitleGrids> optMarcSimple;
    std::array<DataGrid*, kTitleGrids> spdMarcSimple;
    std::array<HelpPanel*, 4> picHelp;

protected:
    void Form_Load() override;

private:
    QWidget* indexPage(int tab);
    QWidget* shortIndexPage();
    QWidget* titlePage();
    void setUpGroupGrid(DataGrid* grid);
    void connectEdits();

    // The load and every reload: false when a select failed, which closes the window.
    bool loadDefinitions();
    void loadGroups(int useType, int marcType);
    void loadShortIndex();
    void loadTitles(int marcType);
    void closeAfterFailedLoad();
    // What a save writes is checked as it is stored; false after the refusal was shown.
    bool editsStorable(const MarcIndexEdits& now);
    bool cellStorable(DataGrid* grid, int row, int col, int maxBytes);
    void showCell(DataGrid* grid, int row, int col);
    void takeWrittenTitles(const QVector<StoredDefRow>& written);

    void AddMarcIndexRow();
    void DeleteMarcIndexRow();
    QString rowToDelete(int tab) const;
    void DeleteMarcGroupRow();
    void DeleteTitleRow();
    void SaveMarcIndexDefs();
    void CancelMarcIndexEdits();

    void ShowIndexGrid(int k);
    void ShowTitleGrid(int k);
    void SetGroupHelpText(int k);
    void SetShortIndexHelpText(int k);

    void groupEdited(int k, int row, int col);
    void markUnsaved();
    void checkNames();
    void updateDeleteButton();
    void removeGroupRow(int marcType, int row);

    int CurrentIndexType = 0;
    int CurrentTitleType = 0;
    std::array<int, kMarcIndexGrids / 2> LoadedRowCounts {};
    StoredIndexDefs m_loaded; // as the load read them (the titles as a title delete wrote them)
    QVector<bool> m_shortTickedAtLoad;
    std::array<QString, 2> m_shortModesAtLoad;
};
