#pragma once

#include "catalogaids/PressRecord.h"
#include "commands/QuickSearchBoxes.h"
#include "core/GuardedWrite.h"
#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The publisher register (module key "Press", right 6001): every publisher of the table press in a
// list, the dialog frmPressEdit to add or change one, the delete of the active row's publisher and
// the quick search of the main window's boxes, which walks down the rows whose code or name begins
// with the search text. Every change is written at once, so the window always consents to close.
class frmPress : public ModuleWindow, public PublisherQuickSearch
{
    Q_OBJECT

public:
    explicit frmPress(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" and "Search"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // Loads the list again (the dialog calls it after every save); a failed select is reported and
    // closes the window.
    void Form_Load() override;
    // Deletes the active row's publisher after QCM003.
    void DeletePress();

    // The answer of the last list load, every value as stored; grid row k shows record k (cells row
    // k + 1) as a select reads text.
    ResultShape s_varPress;
    // The code of the publisher saved last.
    QString m_strCode;

    HeaderContainer* hcPress;
    DataGrid* spdPress;
    HelpPanel* picHelp;

private:
    void QuickSearch();
    void NewPress();
    void ModifyPress(int row);
    void selectSearchHit(int row);
    PressKey storedKey(int row) const;
    // The row as the list read it, for the compare of a Modify or a Delete.
    LoadedRow loadedRow(int row) const;
    void focusSearchText();

    ListWindowFrame* m_frame;
    bool m_movingByProgram = false; // a row move that the walk or the load makes is no move of the operator
};
