#pragma once

#include "maintenance/ToolDialog.h"

class QLineEdit;

// The password tool: a plain text to its scrambled form and back, with the scrambling that keeps
// the database password of ostrel.ini. It touches neither the database nor a file.
class frmPwdMan : public ToolDialog
{
    Q_OBJECT

public:
    explicit frmPwdMan(QWidget* parent = nullptr);

    void cmdOk_Click();

    QLineEdit* txtSrc;
    QLineEdit* txtObj;
    QPushButton* cmdOK;
};
