#pragma once

#include "catalogaids/WordRecord.h"
#include "core/GuardedWrite.h"

#include <QDialog>

class frmWord;
class LibText;
class QPushButton;

// The word dialog: one phrase of the pinyin word list added (mode 0, the dialog stays open for the
// next phrase and counts the serial number up) or changed (mode 1, it closes after the save and the
// list repeats its last search). Phrase and pinyin are stored in lower case; the serial number is
// never typed. The database's constraints decide what is refused.
class frmWordEdit : public QDialog
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kChange = 1;

    // The mode and the row to change are the word list's intMode and strSerial.
    explicit frmWordEdit(frmWord& word, QWidget* parent = nullptr);

    // Loads the dialog and shows it modally; a dialog whose load failed is not shown.
    void ShowModal();
    // The load: caption, and the row to change or the serial number of a new phrase; false after a
    // failed select (reported), when the dialog would have nothing to save under.
    bool Form_Load();

    QList<LibText*> txtWordEdit; // 0 serial number, 1 phrase, 2 pinyin
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void createControls();
    bool proposeSerial();
    // Whether a save writes the box: every box of a new phrase, the boxes the operator changed of
    // another.
    bool changed(int box) const;
    bool entriesStorable();
    void cmdOk_Click();
    PhraseSaveResult save();

    frmWord& m_word;
    short m_mode = kNew;
    LoadedRow m_loaded; // the phrase being changed, as the dialog read it
    QStringList m_shown; // its boxes as the dialog showed them
};
