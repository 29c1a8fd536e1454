#pragma once

#include "core/GuardedWrite.h"
#include "core/StoredNumbers.h"

#include <QHash>

#include <QDialog>

class frmReaderType;
class LibText;
class QCheckBox;
class QPushButton;

// The reader-type dialog: one reader type added (the list's m_intMode kNew; the dialog stays open for
// the next code after each save) or changed (kModify; it closes after the save). It writes through
// insert_reader_type or XT_reader_type, each call its own transaction, reloads the list after every
// save and hands the saved code back in the list's m_strCode. Entries are sent trimmed, an empty one
// as ''; an empty code, text the columns cannot hold and numbers outside their columns' ranges are
// refused here, everything else is the database's to refuse.
//
// A change sends back, as stored, every value the operator left as it showed (a limit another client
// set to 2147483647, a NULL, a flag other than "1"), and is refused when the row was changed or
// deleted by another workstation since the dialog read it.
class frmReaderTypeEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmReaderTypeEdit(frmReaderType& list, QWidget* parent = nullptr);

    // Loads the dialog for the list's mode and code and shows it modally. A change whose reader type
    // cannot be read is reported and never shown: boxes it could not fill are never saved.
    void ShowModal();
    // The load; false when the dialog must not open.
    bool Form_Load();

    // 0 code, 1 name, 2 most loans, 3 most debt, 4 most reservations, 5 days a reservation is kept,
    // 6 remark.
    QList<LibText*> txtReaderType;
    QCheckBox* chkValidate; // code_use_flag, "使用标志"
    QCheckBox* chkCheck; // chk_validity_period, "检查证件有效期"
    QCheckBox* chkPreg; // redr_attr_1, "允许强制预约"
    QCheckBox* chkSuggest; // redr_attr_2, "允许荐购"
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void createControls();
    bool readNumberColumns();
    void fillFromRow();
    void cmdOk_Click();
    bool entriesStorable();
    QString procedureCall() const;
    QString boxArgument(int box) const;
    QString flagArgument(const QCheckBox* box, int column) const;
    GuardedWrite callProcedure(bool* gone);
    void readyForNext();

    frmReaderType& m_list;
    LoadedRow m_loaded; // the row a change opened, as stored
    QStringList m_shown; // the boxes' texts as the load filled them
    QHash<int, QString> m_numbers; // the numbers the checks read, by box
    QHash<QString, NumberColumn> m_numberColumns;
};
