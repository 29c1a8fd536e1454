#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The two small dialogs that ask for one MARC field: the field to add of the batch tool, and the tag
// that the batch tool's delete list and the wizards' discard and keep lists take. Each hands its
// result back only through its global; an empty text means nothing was entered or the dialog was
// left by Cancel, Escape or its frame.
extern QString gFieldAddInput; // tag box + indicator box + content box
extern QString gFieldTagInput;

// "MARC字段增删": tag (3), indicators (2) and content. OK refuses, with a word under the box, a tag that
// is not three digits or letters, indicators other than digits, letters and blanks (a control field takes
// none) and a data field's content that does not begin with a subfield; indicators left empty are blanks.
class frmRebuiltMarcAddField : public QDialog
{
    Q_OBJECT

public:
    explicit frmRebuiltMarcAddField(QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;

    QList<QLineEdit*> txtField;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// "MARC字段": one tag of at most four characters; OK needs three or more, the first three digits or letters.
class frmUnuseMarcField : public QDialog
{
    Q_OBJECT

public:
    explicit frmUnuseMarcField(QWidget* parent = nullptr);

    void txtField_Change();
    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;

    QLineEdit* txtField;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the dialog modally and returns its global afterwards.
QString AskFieldToAdd(QWidget* parent = nullptr);
QString AskFieldTag(QWidget* parent = nullptr);
