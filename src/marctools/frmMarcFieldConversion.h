#pragma once

#include "marctools/MarcBatchWork.h"
#include "marctools/MarcFilterWindow.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// "MARC字段转换" (tool "frmMarcFieldConversion", no right): in the bibliographic records of a
// record-number range that match a MARC type, a document type and a language, every field with the
// source tag becomes a field with the destination tag (the whole content, or listed subfields under
// new codes); the source fields go, the fields are sorted by tag and the record is saved.
class frmMarcFieldConversion : public MarcFilterWindow
{
    Q_OBJECT

public:
    explicit frmMarcFieldConversion(QWidget* parent = nullptr);
    ~frmMarcFieldConversion() override;

    void chkConAll_Click();
    void cmdOK_Click();

    // What the boxes ask for.
    FieldConversion conversion() const;

    QCheckBox* chkConAll;
    QLineEdit* txtSrcField;
    QLineEdit* txtSrcSubField;
    QLineEdit* txtDestField;
    QLineEdit* txtDestSubField;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void Form_Load();
};
