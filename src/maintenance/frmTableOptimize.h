#pragma once

#include "maintenance/TableGroups.h"
#include "maintenance/ToolDialog.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QRadioButton;

// The table statistics tool: has the server gather the statistics of the tables of the default
// group, of all groups or of chosen groups of the table-group file (TableGroups.h), one table at a
// time, each in a transaction of its own. A table that fails is skipped without a word; Stop ends
// the run before the next table.
class frmTableOptimize : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmTableOptimize(QWidget* parent = nullptr);

    void optRange_Click(int index);
    void lstRange_Click();
    void cmdBegin_Click();
    void cmdStop_Click();
    void LoadTableGroups();
    // The tables of the chosen range; false when the file cannot be read.
    bool BuildTableList(QStringList* tables) const;
    bool isRunning() const { return m_running; }

    QGroupBox* fraRange;
    QList<QRadioButton*> optRange; // 0 缺省, 1 全部, 2 自定义
    QListWidget* lstRange;
    QList<QLabel*> lblOptimize; // 0 "总计：", 1 "剩余：", 2 the tables of the run, 3 those still to do
    QProgressBar* pbOptimize;
    QLabel* picOptimize;
    QPushButton* cmdBegin;
    QPushButton* cmdStop;

signals:
    // A table's statement has run (or was refused); ok tells which.
    void tableAnalysed(const QString& table, bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // A way of closing the window during a run: the stop button's question, then the window closes.
    void stopToClose();
    TableRange chosenRange() const;
    void setIdle();

    bool m_stopRequested = false;
    bool m_running = false;
    bool m_closeAfterStop = false; // the stop came from a way of closing the window
};
