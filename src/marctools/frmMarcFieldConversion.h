#pragma once

#include "core/ResultShape.h"
#include "marctools/MarcBatchWork.h"

#include <QDialog>
#include <QList>

class MarcJobRun;
class MarcRecordFilter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "MARC字段转换" (tool "frmMarcFieldConversion", no right): in the bibliographic records of a
// record-number range that match a MARC type, a document type and a language, every field with the
// source tag becomes a field with the destination tag (the whole content, or listed subfields under
// new codes); the source fields go, the fields are sorted by tag and the record is saved.
class frmMarcFieldConversion : public QDialog
{
    Q_OBJECT

public:
    explicit frmMarcFieldConversion(QWidget* parent = nullptr);
    ~frmMarcFieldConversion() override;

    void chkConAll_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // What the boxes ask for.
    FieldConversion conversion() const;

    MarcRecordFilter* filter; // made first: the boxes below are its own

    QLineEdit* txtBeginMarcNo;
    QLineEdit* txtEndMarcNo;
    QList<QRadioButton*> optMarcType;
    QComboBox* cboDocType;
    QComboBox* cboLangCode;
    QCheckBox* chkConAll;
    QLineEdit* txtSrcField;
    QLineEdit* txtSrcSubField;
    QLineEdit* txtDestField;
    QLineEdit* txtDestSubField;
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
};
