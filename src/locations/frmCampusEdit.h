#pragma once

#include "core/GuardedWrite.h"
#include "locations/CampusRecord.h"

#include <QDialog>

class frmCampus;
class LibText;
class QComboBox;
class QPushButton;

// The campus dialog of the campus editor: a new campus (CampusMode::New, the code proposed by the editor) or
// the change of one (Modify). The code is never edited; the name takes at most 20 characters, the
// remark 100, and the pick-up location is one of the cached locations or "<不使用>" (stored as
// NULL; a stored one the list lacks is shown by its code and kept). OK writes the campus, and on a
// change what the operator changed, giving every location of the campus its new name, in one
// transaction, then has the editor reload its tree and closes.
//
//   frmCampusEdit dialog(campus);
//   dialog.m_intMode = CampusMode::Modify;
//   dialog.m_strCampusCode = "01";
//   if (dialog.Form_Load())
//       dialog.ShowModal();
class frmCampusEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmCampusEdit(frmCampus& campus, QWidget* parent = nullptr);

    short m_intMode = CampusMode::New;
    QString m_strCampusCode; // the campus to change

    LibText* txtCampusCode;
    LibText* txtCampusName;
    LibText* txtCampusRemark;
    QComboBox* cmbTakeLocation;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Fills the pick-up list and, for a change, the boxes from the stored campus. False when the
    // dialog must not open: the read failed (reported), or the campus is gone, in which case the
    // editor has reloaded its tree.
    bool Form_Load();
    void ShowModal();

private:
    void cmdOK_Click();
    void fillTakeLocations();
    void showTakeLocation(const QVariant& stored);
    // The code of the pick-up location chosen; NULL for none.
    QVariant takeLocationCode() const;
    void campusVanished();

    frmCampus& m_campus;
    StoredCampus m_loaded; // a change: the campus as read
    QString m_shownName;
    QString m_shownRemark;
    int m_shownTake = -1;
};
