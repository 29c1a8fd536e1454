#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The password tool: a plain text to its scrambled form and back, with the scrambling that keeps
// the database password of ostrel.ini. It touches neither the database nor a file.
class frmPwdMan : public QDialog
{
    Q_OBJECT

public:
    explicit frmPwdMan(QWidget* parent = nullptr);

    void cmdOk_Click();
    void cmdExit_Click();

    QLineEdit* txtSrc;
    QLineEdit* txtObj;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

protected:
    void showEvent(QShowEvent* event) override;
};
