#pragma once

// The opening-times and closing-days window as the operator drives it: opened by the main window on
// a fresh database with three circulation locations (in the circulation order 阅览室, 总馆书库,
// 期刊室) and one that is not, its grids typed into, its list clicked.
#include "LocationWindowFixture.h"
#include "locations/frmCloseDayEdit.h"
#include "locations/frmOpenClose.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "support/DialogPlayer.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTabBar>

class OpenCloseWindowTest : public LocationWindowTest
{
protected:
    explicit OpenCloseWindowTest(TestBackend backend = TestBackend::Sqlite)
        : LocationWindowTest(backend)
    {
    }
    void SetUp() override
    {
        LocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('02', '3', '000')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('03', '3', '002')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('01', '3', '001')");
        execute("INSERT INTO location_sort (location, oper_type, sequence) VALUES ('04', '2', '000')");
    }

    frmOpenClose& openTimes()
    {
        win = openModule<frmOpenClose>(QStringLiteral("OpenClose"));
        EXPECT_NE(win, nullptr);
        return *win;
    }
    DataGrid& times() { return *win->spdOpenTime; }
    DataGrid& periods() { return *win->spdCloseDay; }
    // A click on the tab's caption.
    void clickTab(int tab)
    {
        QTabBar* bar = win->sstOpenClose->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    // Chooses the combo's entry as the operator does, through its list.
    void chooseLocation(int index)
    {
        win->cboLoca1->setFocus();
        QTest::keyClick(win->cboLoca1, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(win->cboLoca1, Qt::Key_Down);
    }
    // Types a time into a cell and ends the edit with Enter.
    void typeTime(int row, int col, const QString& time)
    {
        TypeIntoGridCell(times(), row, col, time);
        PressKeyInGrid(Qt::Key_Return);
    }
    // Opens the cell's editor with F2 and deletes its text.
    void emptyTime(int row, int col)
    {
        times().setActiveCell(row, col);
        times().view()->setFocus();
        QTest::keyClick(times().view(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        PressKeyInGrid(Qt::Key_Return);
    }
    // A click on the closed box toggles it.
    void tickClosed(int row) { ClickGridCell(times(), row, 10); }
    // The six times of a weekday as the grid shows them, and the closed box.
    QString dayInGrid(int row)
    {
        QStringList cells;
        for (int col : { 2, 3, 5, 6, 8, 9 })
            cells << times().text(row, col);
        return cells.join(' ') + (times().isChecked(row, 10) ? " closed" : "");
    }
    QString storedDay(const QString& location, const QString& week)
    {
        const QStringList cells = column(QStringLiteral("SELECT morn_open_time||' '||morn_close_time||' '||"
                                                        "aftn_open_time||' '||aftn_close_time||' '||"
                                                        "even_open_time||' '||even_close_time FROM open_time "
                                                        "WHERE location='%1' AND week='%2'")
                                             .arg(location, week));
        return cells.value(0);
    }
    void storeDay(const char* location, const char* week, const char* times)
    {
        const QStringList t = QString::fromLatin1(times).split(' ');
        execute(QStringLiteral("INSERT INTO open_time VALUES ('%1','%2','%3','%4','%5','%6','%7','%8')")
                    .arg(QString::fromLatin1(location), QString::fromLatin1(week), t[0], t[1], t[2], t[3], t[4], t[5]));
    }
    void storePeriod(const char* location, const char* begin, const char* end, int days = 2)
    {
        execute(QStringLiteral("INSERT INTO close_day VALUES ('%1','%2','%3',%4,NULL)")
                    .arg(QString::fromLatin1(location), QString::fromLatin1(begin), QString::fromLatin1(end))
                    .arg(days));
    }
    QStringList periodsStored()
    {
        return column("SELECT location||' '||close_bgn_day||' '||close_end_day||' '||ext_days||' '||"
                      "COALESCE(remark,'') FROM close_day ORDER BY location, close_bgn_day");
    }
    // Fills the dialog's four boxes as the operator types them (the digits of a day only: the mask
    // puts in the dashes) and presses OK.
    static void enterPeriod(frmCloseDayEdit& dialog, const QStringList& texts)
    {
        for (int i = 0; i < 4; ++i) {
            LibText* box = dialog.txtCloseDayEdit[i];
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            TypeText(box, i < 2 ? QString(texts.value(i)).remove('-') : texts.value(i));
        }
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
    }

    frmOpenClose* win = nullptr;
};
