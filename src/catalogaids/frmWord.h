#pragma once

#include "catalogaids/WordRecord.h"
#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The pinyin word list (module key "Word", right 6001): the phrases of word_lst that begin with the
// search text of the main window's box, shortest first, never the whole list. The dialog
// frmWordEdit adds or changes a phrase; Delete removes the active row's phrase and repeats the last
// search. Every change is written at once, so the window always consents to close.
class frmWord : public ModuleWindow
{
    Q_OBJECT

public:
    explicit frmWord(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" and "Search"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;
    // Lists the phrases that begin with the text as it is (wildcards "%" and "_" act as such); a
    // blank text shows ESC901 and keeps the rows.
    void SearchWord(const QString& text);

    short intMode = 0; // the dialog's mode: frmWordEdit::kNew or frmWordEdit::kChange
    QString strSerial; // the id of the row changed or deleted, as stored
    QString strInputWord; // the lower-cased text of the last search that was run

    HeaderContainer* hcWord;
    DataGrid* spdWord;
    HelpPanel* picHelp;

protected:
    void Form_Load() override;

private:
    void NewWord();
    void ModifyWord(int row);
    void DeleteWord();
    void focusSearchText();
    QString storedSerial(int row) const;

    ListWindowFrame* m_frame;
    ResultShape m_found; // the rows of the last search, as stored
};
