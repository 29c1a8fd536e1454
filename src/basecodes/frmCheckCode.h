#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The code completeness check (tool "frmCheckCode", no right): one box per code or setting table,
// ticked by "开始" when the table holds rows (CodeCheck.h). The boxes only show; nothing is written.
class frmCheckCode : public QDialog
{
    Q_OBJECT

public:
    explicit frmCheckCode(QWidget* parent = nullptr);

    void cmdCheck_Click();
    void cmdExit_Click();

    QGroupBox* fraCode;
    QList<QCheckBox*> chkCode;
    QPushButton* cmdCheck;
    QPushButton* cmdExit;

protected:
    void showEvent(QShowEvent* event) override;
};
