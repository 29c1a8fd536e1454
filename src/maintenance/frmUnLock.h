#pragma once

#include "maintenance/SessionTools.h"
#include "maintenance/ToolDialog.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The lock breaker: lists the sessions that hold a lock another session waits for, one item per
// held lock, and ends the session of the item the operator picks. Each item keeps the session's
// id and serial as numbers; its text only shows the statement that ends it.
class frmUnLock : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmUnLock(QWidget* parent = nullptr);

    void cmdSearch_Click();
    void cmdUnLock_Click();

    // The session an item names.
    static SessionId SessionOfItem(const QTreeWidgetItem* item);

    QTreeWidget* lvUnLock;
    QPushButton* cmdSearch;
    QPushButton* cmdUnLock;
    // Under the list: the holders the program's role may not end because the server hides them from it.
    QLabel* lblHidden;
};
