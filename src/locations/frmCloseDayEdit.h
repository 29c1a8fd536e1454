#pragma once

#include "locations/CloseDayRecord.h"
#include "locations/frmOpenClose.h"

#include <QDialog>
#include <QList>

class LibText;
class QPushButton;

// The closing-period dialog of the closing-day tab: a new period for every selected location
// (CloseDayMode::New), or the period of the grid's active row changed (Modify). It writes at once; after a new
// period it offers the temporary extension of the loans falling due in it.
namespace CloseDayMode {
constexpr short New = 0;
constexpr short Modify = 1;
} // namespace CloseDayMode

class frmCloseDayEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmCloseDayEdit(frmOpenClose& window);

    short m_intMode = CloseDayMode::New;
    CloseDayLocations m_varloca2; // a copy of the window's list

    // Loads the dialog and shows it modally.
    void ShowModal();
    void Form_Load();

    QList<LibText*> txtCloseDayEdit; // begin day, end day, extension days, remark
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void cmdOk_Click();
    // Extends the loans of the selected locations falling due in the period to its end day plus the
    // extension days, for an operator with right 4017 who agrees; all or none.
    void ExtendLoansTemporarily(const QString& beginDay, const QString& endDay, int days);
    QStringList selectedCodes() const;
    bool addPeriods(const CloseDayInput& input, int days);
    bool modifyPeriod(const CloseDayInput& input, const CloseDayEdits& edits, int days);

    frmOpenClose& m_window;
    ClosingPeriod m_loaded; // a change: the period as the grid read it
    QStringList m_shown; // a change: the four boxes as shown
    QList<ClosingPeriod> m_added; // a new period: each location's period as written, for the extension
};
