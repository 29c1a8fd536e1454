/*
 * Runs two tabs: a week of opening times for one circulation location, and the closing periods of
 * the locations chosen in a list. Form_Load fills both; later a change of location reloads its own
 * tab. The week is held twice, as the grid showed it (m_shownWeek) and as stored (m_loadedTimes),
 * and SaveOpenTime hands both to SaveLocationWeek. Closing periods are written through
 * frmCloseDayEdit or DeleteCloseDay, and ShowSpread2 reads those of a single location. "Save" and
 * "Cancel" serve the first tab; "New", "Modify" and "Delete" serve the second.
 */
#include "locations/frmOpenClose.h"

#include "commands/ListHighlight.h"
#include "core/DeleteQuestion.h"
#include "core/ErrorReporter.h"
#include "core/LocationNames.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "locations/LocationDetails.h"
#include "locations/LocationLists.h"
#include "locations/OpenCloseRules.h"
#include "locations/OpenTimeRecord.h"
#include "locations/frmCloseDayEdit.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("开放时间及闭馆日");
const QString kNew = QStringLiteral("New");
const QString kModify = QStringLiteral("Modify");
const QString kDelete = QStringLiteral("Delete");
const QString kSave = QStringLiteral("Save");
const QString kCancel = QStringLiteral("Cancel");
// Maps the index of a time in WeekdayTimes::times to its grid column, as opening and closing of
// morning, afternoon and evening: index 0 is column 2, index 3 (afternoon closing) is column 6.
// Columns 1, 4 and 7 between them are locked and take no time.
constexpr int kTimeColumns[] = { 2, 3, 5, 6, 8, 9 };
constexpr int kClosedColumn = 10;
constexpr int kDays = 7;

void setModifyAndDelete(bool modify, bool remove)
{
    ModuleWindow::SetButtonEnabled(kModify, modify);
    ModuleWindow::SetButtonEnabled(kDelete, remove);
}

} // namespace

frmOpenClose::frmOpenClose(QWidget* parent)
    : ModuleWindow(CloseHandler::AsksWhenUnsaved, parent)
    , hcOpenClose(new HeaderContainer(kCaption, this))
    , sstOpenClose(new QTabWidget)
    , lblLoca1(new QLabel(QStringLiteral("馆藏地选择")))
    , cboLoca1(new QComboBox)
    , chkAllLoca1(new QCheckBox(QStringLiteral("应用于所有馆藏地")))
    , spdOpenTime(new DataGrid)
    , picHelp0(new HelpPanel)
    , lblNoLocations0(NewNoCirculationLocationsLabel())
    , lblLoca2(new QLabel(QStringLiteral("馆藏地选择")))
    , chkAllLoca2(new QCheckBox(QStringLiteral("全选")))
    , lstLocation(new QListWidget)
    , spdCloseDay(new DataGrid)
    , picHelp1(new HelpPanel)
    , lblNoLocations1(NewNoCirculationLocationsLabel())
{
    setObjectName(QStringLiteral("frmOpenClose"));
    setWindowTitle(kCaption);
    hcOpenClose->setObjectName(QStringLiteral("hcOpenClose"));
    sstOpenClose->setObjectName(QStringLiteral("sstOpenClose"));
    sstOpenClose->addTab(openTimePage(), QStringLiteral("开放时间"));
    sstOpenClose->addTab(closeDayPage(), QStringLiteral(" 闭馆日 "));
    hcOpenClose->setContent(sstOpenClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 5);
    layout->addWidget(hcOpenClose);
    // Connected after the pages are added, because adding the first page already emits
    // currentChanged. When the signal arrives m_shownTab still holds the tab being left, which is
    // what the handler expects.
    connect(sstOpenClose, &QTabWidget::currentChanged, this, [this] { sstOpenClose_Click(short(m_shownTab)); });
    setTabControl(sstOpenClose);
}

QWidget* frmOpenClose::openTimePage()
{
    lblLoca1->setObjectName(QStringLiteral("lblLoca1"));
    cboLoca1->setObjectName(QStringLiteral("cboLoca1"));
    cboLoca1->setEditable(false);
    cboLoca1->setMinimumContentsLength(16);
    chkAllLoca1->setObjectName(QStringLiteral("chkAllLoca1"));
    spdOpenTime->setObjectName(QStringLiteral("spdOpenTime"));
    spdOpenTime->setColumnCaptions({ QStringLiteral("上午"), QStringLiteral("开放"), QStringLiteral("关闭"),
        QStringLiteral("下午"), QStringLiteral("开放"), QStringLiteral("关闭"), QStringLiteral("晚上"),
        QStringLiteral("开放"), QStringLiteral("关闭"), QStringLiteral("闭馆") });
    spdOpenTime->setMaxRows(kDays);
    const QStringList dayNames { QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日") };
    for (int row = 1; row <= kDays; ++row)
        spdOpenTime->setRowHeader(row, dayNames[row - 1]);
    spdOpenTime->setColumnWidth(0, 8);
    for (int col = 1; col < kClosedColumn; ++col)
        spdOpenTime->setColumnWidth(col, 9);
    for (int col : { 1, 4, 7 })
        spdOpenTime->setColumnLocked(col, true);
    for (int col : kTimeColumns)
        spdOpenTime->setColumnType(col, GridCellType::Time);
    spdOpenTime->setColumnType(kClosedColumn, GridCellType::CheckBox);
    spdOpenTime->setColumnWidth(kClosedColumn, 3.75);
    picHelp0->setObjectName(QStringLiteral("picHelp_0"));
    lblNoLocations0->setObjectName(QStringLiteral("lblNoCirculationLocations_0"));

    // This signal also comes when code changes the index, so the places that fill or reset the
    // combo block it.
    connect(cboLoca1, &QComboBox::currentIndexChanged, this, &frmOpenClose::cboLoca1_Click);
    // clicked comes from the operator alone; a setChecked from code does not mark the week as
    // changed.
    connect(chkAllLoca1, &QCheckBox::clicked, this, [] { SetSaveAndCancel(true); });
    connect(spdOpenTime, &DataGrid::edited, this, [] { SetSaveAndCancel(true); });

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(7);
    auto* selector = new QHBoxLayout;
    selector->addWidget(lblLoca1);
    selector->addWidget(cboLoca1);
    selector->addSpacing(20);
    selector->addWidget(chkAllLoca1);
    selector->addStretch();
    layout->addLayout(selector);
    layout->addWidget(lblNoLocations0);
    layout->addWidget(spdOpenTime, 326);
    layout->addWidget(picHelp0, 144);
    return page;
}

QWidget* frmOpenClose::closeDayPage()
{
    lblLoca2->setObjectName(QStringLiteral("lblLoca2"));
    chkAllLoca2->setObjectName(QStringLiteral("chkAllLoca2"));
    lstLocation->setObjectName(QStringLiteral("lstLocation"));
    lstLocation->setSelectionMode(QAbstractItemView::ExtendedSelection);
    spdCloseDay->setObjectName(QStringLiteral("spdCloseDay"));
    spdCloseDay->setColumnCaptions({ QStringLiteral("闭馆起始日"), QStringLiteral("闭馆截止日"),
        QStringLiteral("延期天数"), QStringLiteral("说明") });
    spdCloseDay->setMaxRows(0);
    spdCloseDay->setMode(GridMode::ExtendedRows);
    spdCloseDay->setColumnWidth(1, 12);
    spdCloseDay->setColumnWidth(2, 12);
    spdCloseDay->setColumnWidth(3, 9);
    spdCloseDay->setColumnWidth(4, 40);
    picHelp1->setObjectName(QStringLiteral("picHelp_1"));
    lblNoLocations1->setObjectName(QStringLiteral("lblNoCirculationLocations_1"));

    connect(lstLocation, &QListWidget::itemSelectionChanged, this, &frmOpenClose::lstLocation_Click);
    // As clicked ignores setChecked, LoadCloseDayLocations can clear the box without running the
    // handler.
    connect(chkAllLoca2, &QCheckBox::clicked, this, &frmOpenClose::chkAllLoca2_Click);
    connect(
        spdCloseDay, &DataGrid::cellDoubleClicked, this, [this](int row, int col) { spdCloseDay_DblClick(col, row); });
    // "Modify" depends on the highlighted row and "Delete" on the selected rows, so the commands
    // are set again on a change of the selection and of the active cell.
    connect(spdCloseDay->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmOpenClose::setCloseDayButtons);
    connect(spdCloseDay, &DataGrid::activeCellChanged, this, &frmOpenClose::setCloseDayButtons);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(7);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* heading = new QHBoxLayout;
    heading->addWidget(lblLoca2);
    heading->addStretch();
    heading->addWidget(chkAllLoca2);
    left->addLayout(heading);
    left->addWidget(lblNoLocations1);
    left->addWidget(lstLocation);
    lists->addLayout(left, 100);
    lists->addWidget(spdCloseDay, 295);
    layout->addLayout(lists, 317);
    layout->addWidget(picHelp1, 146);
    return page;
}

// Also run by SaveOpenTime when the location it saves has gone, so it resets all state and does
// not count on a freshly built window.
void frmOpenClose::Form_Load()
{
    SetWaitCursor();
    // Off before the loads: on a second run old edits would otherwise still count as unsaved, and
    // cboLoca1_Click would ask about them.
    SetSaveAndCancel(false);
    {
        // Unblocked, a return to the first tab would run sstOpenClose_Click in the middle of the
        // load.
        const QSignalBlocker quiet(sstOpenClose);
        sstOpenClose->setCurrentIndex(0);
    }
    m_shownTab = 0;
    m_strBeginDay.clear();
    m_closeAfterDialog = false;
    if (LoadOpenTimeLocations() < 0) {
        RestoreDefaultCursor();
        close();
        return;
    }
    // No entry has index -1, so cboLoca1_Click does not take entry 0 for the one already shown.
    m_shownLocation = -1;
    if (cboLoca1->count() > 0) {
        const QSignalBlocker quiet(cboLoca1);
        cboLoca1->setCurrentIndex(0);
    }
    // The combo's index may have been 0 already: the load of the first location runs in any case.
    cboLoca1_Click();
    // The call above closes the window when the week cannot be read; the rest has nothing left to
    // fill.
    if (!isOpen())
        return;
    if (LoadCloseDayLocations() < 0) {
        RestoreDefaultCursor();
        close();
        return;
    }
    // Selecting the row emits itemSelectionChanged, and lstLocation_Click then loads the periods
    // of the first location.
    if (lstLocation->count() > 0)
        lstLocation->setCurrentRow(0);
    ShowOpenCloseHelp();
    // Comes after the loads, which set some of these commands themselves: the window opens on the
    // opening times with nothing changed.
    for (const QString& key : { kNew, kModify, kDelete, kSave, kCancel })
        ModuleWindow::SetButtonEnabled(key, false);
    RestoreDefaultCursor();
}

// The circulation locations, in the circulation order.
short frmOpenClose::LoadOpenTimeLocations()
{
    QList<NamedLocation> locations;
    // The codes as stored: each addresses its location and its times exactly.
    if (LoadCirculationLocations(locations) != 0) {
        ShowDbError();
        return 0;
    }
    m_openTimeLocations = locations;
    lblNoLocations0->setVisible(m_openTimeLocations.isEmpty());
    const QSignalBlocker quiet(cboLoca1);
    cboLoca1->clear();
    for (const NamedLocation& location : m_openTimeLocations)
        cboLoca1->addItem(location.name);
    // Adding to an empty combo selects its first entry; the reset leaves the choice to the caller.
    cboLoca1->setCurrentIndex(-1);
    return 0;
}

void frmOpenClose::cboLoca1_Click()
{
    const int selected = cboLoca1->currentIndex();
    // Choosing the entry already shown keeps the grid and its edits. Index -1 goes on to the load,
    // which clears and disables the grid.
    if (selected == m_shownLocation && selected >= 0)
        return;
    if (ModuleWindow::HasUnsavedChanges() && ShowMessage(QStringLiteral("WCM003")) == PromptAnswer::Cancel) {
        const QSignalBlocker quiet(cboLoca1);
        // m_shownLocation is assigned further down, so here it still names the location whose
        // edits are kept.
        cboLoca1->setCurrentIndex(m_shownLocation);
        return;
    }
    m_shownLocation = selected;
    if (!LoadOpenTime())
        close();
}

// Every load starts the week over: six "00:00" and the closed box cleared, so a weekday without a
// stored row never keeps what the location shown before had. The rows are read as stored, and the
// week as the grid shows them is kept: a save writes the weekdays changed since, and only while the
// location's rows are still as read.
bool frmOpenClose::LoadOpenTime()
{
    BusyPointer busy;
    for (int row = 1; row <= kDays; ++row) {
        for (int col : kTimeColumns)
            spdOpenTime->setText(row, col, QStringLiteral("00:00"));
        spdOpenTime->setChecked(row, kClosedColumn, false);
    }
    m_loadedTimes.clear();
    if (m_shownLocation >= 0 && m_shownLocation < m_openTimeLocations.size()) {
        StoredWeek stored;
        if (LoadLocationWeek(m_openTimeLocations[m_shownLocation].code, stored) < 0) {
            ShowDbError();
            return false;
        }
        m_loadedTimes = stored.rows;
        for (const StoredWeekday& day : stored.days) {
            // The first of WeekCodes goes to row 1. An unknown code gives -1 + 1 = 0 and its row
            // is skipped.
            const int row = int(WeekCodes().indexOf(day.week)) + 1;
            if (row < 1)
                continue;
            // Relies on times holding no more than six entries, the length of kTimeColumns.
            for (int i = 0; i < day.times.size(); ++i)
                spdOpenTime->setText(row, kTimeColumns[i], day.times[i]);
            // The closed box is derived from the times: a stored day of six zeros counts as
            // closed. A weekday without a row shows six zeros too, but its box stays clear.
            spdOpenTime->setChecked(row, kClosedColumn, IsAllZeroDay(day.times));
        }
    }
    // Taken from the grid and not from the rows, so that a save compares two weeks read the same
    // way and the form a cell gives a time is no edit.
    m_shownWeek = weekInGrid();
    // With no location shown there is nothing to give the times to: the grid and "apply to all" take
    // no edit.
    const bool located = m_shownLocation >= 0 && m_shownLocation < m_openTimeLocations.size();
    spdOpenTime->setEnabled(located);
    chkAllLoca1->setEnabled(located);
    SetSaveAndCancel(false);
    return true;
}

// Element 0 is grid row 1, Monday, and the times of each day follow the order of kTimeColumns.
// LoadOpenTime and SaveOpenTime both take the week through here, which makes their results
// comparable.
QList<WeekdayTimes> frmOpenClose::weekInGrid() const
{
    QList<WeekdayTimes> week;
    for (int row = 1; row <= kDays; ++row) {
        WeekdayTimes day;
        for (int col : kTimeColumns)
            day.times << spdOpenTime->text(row, col);
        day.closed = spdOpenTime->isChecked(row, kClosedColumn);
        week << day;
    }
    return week;
}

// The checks run in the order of cells, days, sequence of times and location; the first that fails
// ends the save with the edits still in the grid. After them the whole save is one call of
// SaveLocationWeek.
void frmOpenClose::SaveOpenTime()
{
    const QList<WeekdayTimes> week = weekInGrid();
    const QList<bool> changed = ChangedWeekdays(m_shownWeek, week);
    // The checks look at what this save writes as the operator gave it: a day, or a time of a day,
    // left as shown keeps what is stored, however another client stored it. "Apply to all" writes the
    // whole week to the other locations.
    const bool wholeWeek = chkAllLoca1->isChecked();
    const QList<WeekdayTimes> checked = wholeWeek ? week : WeekdaysToCheck(week, changed);
    const TimeCells typed = TimesToCheck(m_shownWeek, week, wholeWeek);
    // An emptied cell would be stored as no time at all, and would slip past the checks below.
    if (const TimeFault missing = FirstInvalidTime(week, typed); missing.day >= 0) {
        // Days and times count from 0, grid rows from 1: day 2 with time 3 puts the cursor in row
        // 3, column 6, Wednesday's afternoon closing.
        spdOpenTime->setActiveCell(missing.day + 1, kTimeColumns[missing.time]);
        MsgBox(InvalidTimeMessage(week, missing), PromptButtons::Ok, PromptIcon::Warning, kCaption);
        return;
    }
    // Six zeros are what a closed day looks like when it is read, so an unticked one would come
    // back ticked.
    if (FirstUntickedAllZeroDay(checked) >= 0) {
        MsgBox(
            QStringLiteral("如果不闭馆的话开放时间不能全部为零。"), PromptButtons::Ok, PromptIcon::Warning, kCaption);
        return;
    }
    if (const OrderFault fault = CheckOpenTimeOrder(week, typed); fault.day >= 0) {
        spdOpenTime->setActiveCell(fault.day + 1, kTimeColumns[fault.closingTime]);
        ShowMessage(QStringLiteral("ECM202"));
        return;
    }
    // The index is -1 while the combo has no location; without this check the line below would
    // read outside the list.
    if (m_shownLocation < 0 || m_shownLocation >= m_openTimeLocations.size()) {
        MsgBox(QStringLiteral("没有选择馆藏地（流通馆藏地顺序中没有馆藏地），开放时间没有保存。"), PromptButtons::Ok,
            PromptIcon::Warning, kCaption);
        return;
    }
    OpenTimeEntry entry { m_openTimeLocations[m_shownLocation].code, week, m_shownWeek, changed, {}, m_loadedTimes };
    if (chkAllLoca1->isChecked()) {
        // The shown location is left out because it is the entry's own code: of three locations
        // with the second shown, others gets the first and the third.
        for (int i = 0; i < m_openTimeLocations.size(); ++i) {
            if (i != m_shownLocation)
                entry.others << m_openTimeLocations[i].code;
        }
    }
    OpenTimeSaveResult saved;
    {
        BusyPointer busy;
        saved = SaveLocationWeek(entry);
    }
    switch (saved) {
    case OpenTimeSaveResult::NothingToSave:
        SetSaveAndCancel(false);
        return;
    case OpenTimeSaveResult::LocationGone:
        Form_Load(); // the locations and their weeks as they are now
        return;
    // Nothing is reloaded, so the edits stay in the grid for another try.
    case OpenTimeSaveResult::Failed:
        return;
    case OpenTimeSaveResult::Saved:
    case OpenTimeSaveResult::Changed:
        break;
    }
    // Saved, or refused over a week changed meanwhile: the grid shows the week as it is now.
    if (!LoadOpenTime())
        close();
}

// A forced value other than 0 skips the question; the tab change uses it after asking its own.
void frmOpenClose::CancelOpenTime(short forced)
{
    if (forced == 0 && ShowMessage(QStringLiteral("WCM001")) == PromptAnswer::Cancel)
        return;
    if (!LoadOpenTime())
        close();
}

void frmOpenClose::ShowOpenCloseHelp()
{
    picHelp0->setText(QStringLiteral("用于定义流通，阅览馆藏地的开放时间。"));
    picHelp1->setText(
        QStringLiteral("用于定义流通馆藏地的闭馆日期，\r\n对在闭馆期间所到期的借阅图书可按延期天数顺延。"));
}

void frmOpenClose::subOperate(const QString& key, short)
{
    if (key == kNew)
        NewCloseDay();
    else if (key == kModify)
        spdCloseDay_DblClick(-1, -1);
    else if (key == kDelete)
        DeleteCloseDay();
    else if (key == kSave)
        SaveOpenTime();
    else if (key == kCancel)
        CancelOpenTime(0);
}

void frmOpenClose::sstOpenClose_Click(short PreviousTab)
{
    // Going back to the edits runs this handler a second time, and that inner call sets m_shownTab
    // to the old tab again. The member therefore matches the visible tab whichever answer is
    // given.
    m_shownTab = sstOpenClose->currentIndex();
    if (ModuleWindow::HasUnsavedChanges()) {
        if (ShowMessage(QStringLiteral("WCM003")) == PromptAnswer::Cancel) {
            // Back to the edits; with "Cancel" off the way back asks nothing.
            ModuleWindow::SetButtonEnabled(kCancel, false);
            sstOpenClose->setCurrentIndex(PreviousTab);
            ModuleWindow::SetButtonEnabled(kCancel, true);
            return;
        }
        // Reads the stored week again, so the abandoned edits are not waiting in the grid when the
        // operator returns to that tab.
        CancelOpenTime(1);
        SetSaveAndCancel(false);
    }
    const bool closeDays = sstOpenClose->currentIndex() == 1;
    ModuleWindow::SetButtonEnabled(kNew, closeDays);
    if (closeDays)
        setCloseDayButtons();
    else
        setModifyAndDelete(false, false);
    SetSaveAndCancel(false);
}

// The circulation locations in the circulation order, with their names.
short frmOpenClose::LoadCloseDayLocations()
{
    // The codes as stored: each addresses its location and its periods exactly.
    CloseDayLocations locations;
    if (LoadCloseDayLocationList(locations) != 0) {
        // Said, as the opening-times list says it: an empty list alone would look like no location.
        ShowDbError();
        return 0;
    }
    m_closeDayLocations = locations;
    lblNoLocations1->setVisible(m_closeDayLocations.codes.isEmpty());
    // Matches no row, so the next single selection counts as another location and its periods
    // start on the first row.
    m_currentLocation = -1;
    const QSignalBlocker quiet(lstLocation);
    lstLocation->clear();
    lstLocation->addItems(m_closeDayLocations.names);
    // Undoes what a ticked chkAllLoca2 does to the list; the box and the closed list have to be
    // reset together.
    lstLocation->setEnabled(true);
    chkAllLoca2->setChecked(false);
    spdCloseDay->setMaxRows(0);
    return 0;
}

void frmOpenClose::reloadCloseDayLocations()
{
    // The load blocks the list's signals, so it is the selection of the first row afterwards that
    // brings the periods into the grid.
    LoadCloseDayLocations();
    if (lstLocation->count() > 0)
        lstLocation->setCurrentRow(0);
}

// Gives list rows in ascending order. They also index m_closeDayLocations.codes, since the list is
// filled from the names beside those codes and must keep their order.
QList<int> frmOpenClose::selectedLocationEntries() const
{
    QList<int> entries;
    for (int i = 0; i < lstLocation->count(); ++i)
        if (lstLocation->item(i)->isSelected())
            entries << i;
    return entries;
}

void frmOpenClose::lstLocation_Click()
{
    // Several locations share no one list of periods, so the grid is emptied and the commands are
    // set for a delete of them all.
    if (selectedLocationEntries().size() > 1) {
        spdCloseDay->setMaxRows(0);
        setCloseDayButtons();
        return;
    }
    if (lstLocation->currentRow() != m_currentLocation)
        spdCloseDay->setMaxRows(0); // another location's periods start on their first row
    m_currentLocation = lstLocation->currentRow();
    ShowSpread2();
}

// Returns false after a failed read, when the window has been told to close or will be once the
// dialog ends; a caller should then leave the grid and the commands alone.
bool frmOpenClose::ShowSpread2()
{
    BusyPointer busy;
    QString code;
    if (m_currentLocation >= 0 && m_currentLocation < m_closeDayLocations.codes.size())
        code = m_closeDayLocations.codes[m_currentLocation];
    QList<ClosingPeriod> rows;
    // As stored: a Modify or a delete compares the period it showed, by its key exactly as stored.
    if (LoadClosingPeriods(code, rows) != 0) {
        ShowDbError();
        // An open frmCloseDayEdit holds a reference to this window, so closing waits until
        // runCloseDayDialog has the dialog behind it.
        if (m_inDialog)
            m_closeAfterDialog = true;
        else
            close();
        return false;
    }
    m_closeDayRows = rows;
    const QList<int> keyColumns { 1, 2 }; // a period is told by its first and last day
    // Taken before the rows are replaced, and by the two days of the period: after a write the
    // same period may stand in another row.
    const ListHighlight before = HighlightBeforeReload(*spdCloseDay, keyColumns);
    spdCloseDay->setRedraw(false);
    spdCloseDay->setMaxRows(int(rows.size()));
    for (int record = 0; record < rows.size(); ++record) {
        const ClosingPeriod& period = rows[record];
        const QString cells[] = { period.beginDay, period.endDay, period.extDays, period.remark };
        for (int col = 1; col <= 4; ++col)
            spdCloseDay->setText(record + 1, col, cells[col - 1]);
    }
    spdCloseDay->setRedraw(true);
    // As in every list: the first period of a list just read, the period highlighted before a write.
    HighlightAfterReload(*spdCloseDay, before, keyColumns);
    setCloseDayButtons();
    return true;
}

void frmOpenClose::setCloseDayButtons()
{
    // The list and the grid also signal while the other tab is in front, as during Form_Load, and
    // "Modify" and "Delete" have to stay off there.
    if (sstOpenClose->currentIndex() != 1)
        return;
    // A delete can take every period of several locations, while a modification needs one period
    // of one location.
    if (selectedLocationEntries().size() > 1) {
        setModifyAndDelete(false, true);
        return;
    }
    setModifyAndDelete(spdCloseDay->highlightedRow() > 0, !spdCloseDay->selectedRows().isEmpty());
}

void frmOpenClose::chkAllLoca2_Click()
{
    spdCloseDay->setMaxRows(0);
    if (chkAllLoca2->isChecked()) {
        // Each newly selected row runs lstLocation_Click, so from the second selected location on
        // the grid is kept empty.
        for (int i = 0; i < lstLocation->count(); ++i)
            lstLocation->item(i)->setSelected(true);
        // While the box is ticked the list takes no clicks, so the selection keeps matching "all".
        lstLocation->setEnabled(false);
        ModuleWindow::SetButtonEnabled(kModify, false);
        return;
    }
    lstLocation->clearSelection();
    lstLocation->setEnabled(true);
    if (lstLocation->count() > 0)
        lstLocation->setCurrentRow(0);
}

// What a delete takes, as its question names it: the period highlighted, the number of periods, or every
// period of the locations chosen.
QString frmOpenClose::closeDaysToDelete(const QList<int>& entries) const
{
    if (entries.size() != 1)
        return QStringLiteral("所选%1个馆藏地的全部闭馆日").arg(entries.size());
    const QList<int> rows = spdCloseDay->selectedRows();
    // Three highlighted rows read "3个闭馆日"; a single one is named by its first and last day.
    if (rows.size() != 1)
        return QStringLiteral("%1个闭馆日").arg(rows.size());
    return spdCloseDay->text(rows[0], 1) + QStringLiteral("～") + spdCloseDay->text(rows[0], 2);
}

ClosingPeriod frmOpenClose::periodAsShown(int gridRow) const
{
    // Grid row 3 is element 2 of the rows as read. The stored period is returned and not the text
    // of the cells, since DeleteShownPeriods compares it with what is stored now.
    return ClosingPeriodAt(m_closeDayRows, gridRow - 1);
}

void frmOpenClose::DeleteCloseDay()
{
    // One location: the periods highlighted, and nothing while none is.
    const QList<int> entries = selectedLocationEntries();
    if (entries.size() == 1 && spdCloseDay->selectedRows().isEmpty())
        return;
    if (!AskToDelete(closeDaysToDelete(entries)))
        return;
    const bool everywhere = MsgBox(QStringLiteral("是否删除其他馆藏地相同的闭馆日？"), PromptButtons::YesNo,
                                PromptIcon::Question, kCaption, PromptAnswer::No)
        == PromptAnswer::Yes;
    CloseDayDeleteResult deleted;
    {
        BusyPointer busy;
        if (entries.size() == 1) {
            // The periods the grid shows are deleted as they were read: one another workstation changed
            // or deleted meanwhile is not deleted over that, and the grid is read again.
            QList<ClosingPeriod> shown;
            for (int row : spdCloseDay->selectedRows())
                shown << periodAsShown(row);
            deleted = DeleteShownPeriods(shown, everywhere);
        } else {
            QStringList locations;
            for (int entry : entries)
                locations << m_closeDayLocations.codes[entry];
            deleted = DeleteEveryPeriodOf(locations);
        }
    }
    if (deleted == CloseDayDeleteResult::Failed)
        return;
    // A single location is read again after a refusal as well as after a success. With several
    // chosen the grid is already empty, so there is nothing to read.
    if (entries.size() == 1 && !ShowSpread2())
        return;
    setCloseDayButtons();
}

// Runs prepare on the dialog before it is shown, so mode and locations are set when it opens.
// m_inDialog covers just the modal run: a failed ShowSpread2 in that time sets m_closeAfterDialog,
// and the window closes here once ShowModal has returned.
template <class Prepare> void frmOpenClose::runCloseDayDialog(Prepare prepare)
{
    frmCloseDayEdit dialog(*this);
    prepare(dialog);
    m_inDialog = true;
    dialog.ShowModal();
    m_inDialog = false;
    if (m_closeAfterDialog) {
        // Reset before closing, so that the next dialog does not close the window again without
        // cause.
        m_closeAfterDialog = false;
        close();
    }
}

void frmOpenClose::spdCloseDay_DblClick(int col, int row)
{
    Q_UNUSED(col);
    // The highlighted period only (Modify passes row -1): the focus frame alone marks none.
    const int highlighted = spdCloseDay->highlightedRow();
    // With row 4 highlighted, a double click on row 4 or the -1 of "Modify" opens the dialog, and
    // one on row 2 does nothing. Without a highlighted row neither does.
    if (row == 0 || highlighted < 1 || (row > 0 && row != highlighted))
        return;
    runCloseDayDialog([this](frmCloseDayEdit& dialog) {
        dialog.m_intMode = CloseDayMode::Modify;
        dialog.m_varloca2 = m_closeDayLocations;
    });
}

void frmOpenClose::NewCloseDay()
{
    runCloseDayDialog([this](frmCloseDayEdit& dialog) {
        dialog.m_intMode = CloseDayMode::New;
        dialog.m_varloca2 = m_closeDayLocations;
    });
    // The run above may have closed the window after a failed read, and then there is no grid to
    // search.
    if (!isOpen())
        return;
    // Highlights the first period that begins on m_strBeginDay. If several begin that day the
    // topmost is taken, and if none does the highlight stays where it was.
    for (int row = 1; row <= spdCloseDay->maxRows(); ++row)
        if (spdCloseDay->text(row, 1) == m_strBeginDay) {
            spdCloseDay->selectRow(row);
            break;
        }
}
