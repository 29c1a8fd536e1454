#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The yearly circulation counter reset: sets the ticked this-year counters of copies, titles and
// readers back to zero, all in one transaction (CounterReset.h).
class frmynumini : public QDialog
{
    Q_OBJECT

public:
    explicit frmynumini(QWidget* parent = nullptr);

    void cmdOk_Click();
    void cmdExit_Click();

    QGroupBox* fraType;
    QList<QCheckBox*> chkType;
    QGroupBox* fraNote;
    QLabel* lblNote;
    QPushButton* cmdOk;
    QPushButton* cmdExit;

protected:
    void showEvent(QShowEvent* event) override;
};
