#pragma once

#include "catalogaids/MaximumRecord.h"
#include "core/GuardedWrite.h"

#include <QDialog>
#include <QStringList>

class LibText;
class QComboBox;
class QLabel;
class QPushButton;

// The mode of the book-number row dialog: kClassEditAdd or kClassEditModify. The maxima window sets it
// before it opens the dialog; a successful add switches it to kClassEditModify.
constexpr short kClassEditAdd = 0;
constexpr short kClassEditModify = 1;
extern short gClassEditMode;

// The book-number row dialog: adds a maximum (document type, scheme, class number, maximum) or
// changes the maximum of a row. It stays open after a save; after an add it is in modify mode for
// the row just written, its key locked. OK stays disabled while the class number or the maximum is blank or either
// list has no choice. A change writes what the operator changed into the row of the key as stored,
// after comparing the row, under its lock, with the row as it was read; every other value is kept.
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
    // For a change: the row as the maxima window read it. Its key (as stored) shows in the lists even
    // where they do not offer it, and addresses the change.
    void SetRowToChange(const LoadedRow& row);

    QComboBox* cboCls;
    QComboBox* cboDocType;
    LibText* txtClass;
    LibText* txtMax;
    LibText* txtPre;
    QLabel* lblPre;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void updateOkButton();

protected:
    void done(int result) override;

private:
    void createControls();
    void cmdOK_Click();
    // The document type, scheme, class number, prefix and maximum, as they stand now.
    QStringList values() const;
    // The values a save writes: all of an add, the ones the operator changed of a change.
    QList<int> changedValues() const;
    bool entriesStorable();

    LoadedRow m_loaded; // the row being changed, as read; after an add, as written
    QStringList m_shown; // values() when the row was read or written
};
