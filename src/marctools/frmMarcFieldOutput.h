#pragma once

#include "marctools/MarcFilterWindow.h"

class QLineEdit;
class QPushButton;

// "MARC子字段导出" (tool "frmMarcFieldOutput", no right): chosen subfields of the bibliographic records
// of a number range that match a MARC type, a document type and a language, into a "|"-separated text
// file, one line per record. Exit during a run stops it after the record in hand.
class frmMarcFieldOutput : public MarcFilterWindow
{
    Q_OBJECT

public:
    explicit frmMarcFieldOutput(QWidget* parent = nullptr);
    ~frmMarcFieldOutput() override;

    void cmdOK_Click();

    QLineEdit* txtField;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void Form_Load();
    QString m_outputFile; // the save box offers it again
};
