#pragma once

#include "maintenance/ToolDialog.h"

class DataGrid;
class QLabel;

// The session list: every session of the database server, read when the window opens and on each
// refresh. It only reads. When the sessions cannot be read the failure is reported and the window
// closes; at opening it does not appear.
class frmUserStatus : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmUserStatus(QWidget* parent = nullptr);

    // Loads the list first and shows the window only when that succeeded.
    int exec() override;

    void cmdRefresh_Click();
    // Fills the grid; false after a failure, which is reported and closes the window.
    bool LoadSessions();

    DataGrid* spdUserStatus;
    QPushButton* cmdRefresh;
    // Under the list: what the program's role may not see of other roles' sessions; hidden when it sees all.
    QLabel* lblHidden;
};
