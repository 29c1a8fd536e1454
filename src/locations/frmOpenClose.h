#pragma once

#include "locations/CloseDayRecord.h"
#include "locations/LocationLists.h"
#include "locations/OpenCloseRules.h"
#include "shell/ModuleWindow.h"

#include <QStringList>

class DataGrid;
class HeaderContainer;
class HelpPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;

// Opening times and closing days (module key "OpenClose", right 6001). Tab 0 keeps the weekly
// opening times of a circulation location, tab 1 the closing periods of the circulation locations,
// which the closing-day dialog writes at once (frmCloseDayEdit). Only the opening times are ever
// unsaved: "Save" and "Cancel" belong to them.
class frmOpenClose : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmOpenClose(QWidget* parent = nullptr);

    // The begin day of the period the dialog saved last for a single location.
    QString m_strBeginDay;
    // The tab-change handler; the main window calls it after it selected a tab itself.
    void sstOpenClose_Click(short PreviousTab);
    void TabClick(short previousTab) override { sstOpenClose_Click(previousTab); }
    void subOperate(const QString& key, short index = 0) override;
    // Shows the closing periods of the list's current location and sets Modify and Delete. A failed
    // read is reported and closes the window (once the dialog that asked has closed); false then.
    bool ShowSpread2();

    // What the closing-day dialog reads of the list.
    const CloseDayLocations& closeDayLocations() const { return m_closeDayLocations; }
    QList<int> selectedLocationEntries() const; // in list order
    int currentLocationEntry() const { return m_currentLocation; }
    // The period of a grid row (from 1) as the grid read it; a row not read is one not found.
    ClosingPeriod periodAsShown(int gridRow) const;
    QString closeDaysToDelete(const QList<int>& entries) const;
    // Reads the closing-day list again (after a location vanished), selecting its first entry.
    void reloadCloseDayLocations();

    HeaderContainer* hcOpenClose;
    QTabWidget* sstOpenClose;
    QLabel* lblLoca1;
    QComboBox* cboLoca1;
    QCheckBox* chkAllLoca1;
    DataGrid* spdOpenTime;
    HelpPanel* picHelp0;
    // Shown while no location is in the circulation order, so the empty list says why it is empty.
    QLabel* lblNoLocations0;
    QLabel* lblLoca2;
    QCheckBox* chkAllLoca2;
    QListWidget* lstLocation;
    DataGrid* spdCloseDay;
    HelpPanel* picHelp1;
    QLabel* lblNoLocations1;

protected:
    void Form_Load() override;

private:
    QWidget* openTimePage();
    QWidget* closeDayPage();

    short LoadOpenTimeLocations();
    void cboLoca1_Click();
    bool LoadOpenTime();
    QList<WeekdayTimes> weekInGrid() const;
    void SaveOpenTime();
    void CancelOpenTime(short forced);
    void ShowOpenCloseHelp();

    short LoadCloseDayLocations();
    void lstLocation_Click();
    void chkAllLoca2_Click();
    void DeleteCloseDay();
    void spdCloseDay_DblClick(int col, int row);
    // On the closing days' page: Modify on while a period is highlighted, Delete while one is
    // selected, or while several locations are chosen (every period of each goes).
    void setCloseDayButtons();
    void NewCloseDay();
    // Runs the closing-day dialog; a read of the grid that failed meanwhile closes the window after it.
    template <class Prepare> void runCloseDayDialog(Prepare prepare);

    QList<NamedLocation> m_openTimeLocations; // per combo entry
    int m_shownLocation = -1; // the combo entry whose times the grid shows
    QList<QStringList> m_loadedTimes; // its rows as read (RowsAsStored)
    QList<WeekdayTimes> m_shownWeek; // the week as the grid showed it after the load
    int m_shownTab = 0;
    CloseDayLocations m_closeDayLocations;
    QList<ClosingPeriod> m_closeDayRows; // the periods the grid shows, as stored
    int m_currentLocation = -1; // the list entry whose periods the grid shows
    bool m_inDialog = false;
    bool m_closeAfterDialog = false;
};
