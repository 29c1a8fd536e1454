#pragma once

#include "core/ResultShape.h"
#include "shell/ModuleWindow.h"

class DataGrid;
class HeaderContainer;
class HelpPanel;
class ListWindowFrame;

// The reader types (module key "ReaderType", right 6001): every row of reader_type in a read-only
// list, the dialog frmReaderTypeEdit to add or change one, the delete of the active row's reader type
// and the printed list. Every change is written at once, so the window always consents to close.
//
// The dialog and the list meet through m_intMode and m_strCode: the list sets both before it opens
// the dialog; the dialog reloads the list (intReaderType) and hands the saved code back in
// m_strCode after every save, and the list selects that code's row when a new-mode dialog closes.
class frmReaderType : public ModuleWindow
{
    Q_OBJECT

public:
    static constexpr short kNew = 0;
    static constexpr short kModify = 1;

    explicit frmReaderType(QWidget* parent = nullptr);

    // "New", "Modify", "Delete" and "Print"; other keys do nothing.
    void subOperate(const QString& key, short index = 0) override;

    // Fills the list and sets the row commands: 0 when done or when the select failed (reported, the
    // list as it was), -1 when the list could not be filled.
    short intReaderType();
    // The code "New" proposes, into m_strCode; a text of more than two characters when no two-digit
    // code is left.
    void GetNextReaderTypeCode();
    // Deletes the active row's reader type after QCM003.
    void DeleteReaderType();

    short m_intMode = kNew;
    QString m_strCode;

    HeaderContainer* hcReaderType;
    DataGrid* spdReaderType;
    HelpPanel* picHelp;

protected:
    void Form_Load() override;

private:
    void NewReaderType();
    void ModifyReaderType(int row);
    void PrintReaderTypes();

    ListWindowFrame* m_frame;
    ResultShape m_readerTypes;
};
