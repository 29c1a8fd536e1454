#pragma once

#include "catalogaids/frmPress.h"
#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QDialog>

class LibText;
class QComboBox;
class QGroupBox;
class QPushButton;

// The publisher dialog: one publisher of the register added (mode 0, the dialog stays open for the
// next one) or changed (mode 2, it closes after the save). It checks the required code, name and
// country, refuses a new publisher whose code and name are registered together (ESC110), adds through
// insert_press, changes the values the operator changed and no other, reloads the register's list
// after every save and hands the saved code back to it. Values are stored as typed, blanks included.
class frmPressEdit : public QDialog
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kChange = 2;

    explicit frmPressEdit(frmPress& press, QWidget* parent = nullptr);

    // Set by the register before the dialog is shown: the mode and, for a change, the grid row of the
    // publisher, a copy of the register's list, the publisher's key as stored, which the change
    // addresses, and its row as the list read it, which the change compares under its lock.
    short s_Code_DealType = kNew;
    int s_PressIndex = 0;
    ResultShape s_varPress;
    PressKey s_storedKey;
    LoadedRow s_loaded;

    // Loads the dialog and shows it modally; a dialog whose countries cannot be read closes at once.
    void ShowModal();
    // The load: countries, fields and caption; false when the dialog must close.
    bool Form_Load();

    QGroupBox* fraPress;
    QList<LibText*> txtPress; // 0 to 12, as the table of columns numbers them (the country aside)
    QComboBox* cmbCountry;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The fourteen values in the table's column order, as typed (the country as its code).
    QStringList values() const;

private:
    void createControls();
    void fillFromList();
    void cmdOK_Click();
    // The values a save writes: every one of a new publisher, those the operator changed of another.
    QList<int> changedValues() const;
    bool requiredValuesGiven();
    PublisherSaveResult save();
    bool loadCountries();
    void emptyFields();

    frmPress& m_press;
    QString m_modeWord;
    QStringList m_shown; // the values as the dialog showed them when it opened (or was emptied)
};
