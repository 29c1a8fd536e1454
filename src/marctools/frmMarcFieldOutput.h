#pragma once

#include "core/ResultShape.h"

#include <QDialog>
#include <QList>

class MarcJobRun;
class MarcRecordFilter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "MARC子字段导出" (tool "frmMarcFieldOutput", no right): chosen subfields of the bibliographic records
// of a number range that match a MARC type, a document type and a language, into a "|"-separated text
// file, one line per record. Exit during a run stops it after the record in hand.
class frmMarcFieldOutput : public QDialog
{
    Q_OBJECT

public:
    explicit frmMarcFieldOutput(QWidget* parent = nullptr);
    ~frmMarcFieldOutput() override;

    void cmdOK_Click();
    void cmdCancel_Click();

    MarcRecordFilter* filter; // made first: the boxes below are its own

    QLineEdit* txtBeginMarcNo;
    QLineEdit* txtEndMarcNo;
    QList<QRadioButton*> optMarcType;
    QComboBox* cboDocType;
    QComboBox* cboLangCode;
    QLineEdit* txtField;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblTotal;
    QLabel* lblCount;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    MarcJobRun* m_run;
    ResultShape m_records;
    QString m_outputFile; // the save box offers it again
};
