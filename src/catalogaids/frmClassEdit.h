#pragma once

#include <QDialog>

class LibText;
class QComboBox;
class QLabel;
class QPushButton;

// The mode of the book-number row dialog: 0 add, 1 modify. The maxima window sets it before it
// opens the dialog; a successful add switches it to 1.
extern short gClassEditMode;

// The book-number row dialog: adds a maximum (document type, scheme, class number, maximum) or
// changes the maximum of a row. It stays open after a save; after an add it is in modify mode for
// the row just written. OK stays disabled while the class number or the maximum is blank or either
// list has no choice.
class frmClassEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmClassEdit(QWidget* parent = nullptr);

    // The load: the lists from the code caches, the last choices for an add, the keys locked for a
    // change.
    void Form_Load();
    // The maximum the row had when the dialog was opened for a change; the old maximum of an update.
    QString m_strOldMaxNo;

    QComboBox* cboCls;
    QComboBox* cboDocType;
    LibText* txtClass;
    LibText* txtMax;
    LibText* txtPre;
    QLabel* lblPre;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The call the OK button sends now.
    QString SaveCall() const;
    void updateOkButton();

protected:
    void done(int result) override;

private:
    void createControls();
    void cmdOK_Click();
};
