#pragma once

#include "core/GuardedWrite.h"

#include <QDialog>

class frmCampus;
class LibText;
class QComboBox;
class QPushButton;

// The campus dialog of the campus editor: a new campus (mode 0, the code proposed by the editor) or
// the change of one (mode 1). The code is never edited; the name takes at most 20 characters, the
// remark 100, and the pick-up location is one of the cached locations or "<不使用>" (stored as
// NULL; a stored one the list lacks is shown by its code and kept). OK writes the campus, and on a
// change what the operator changed, giving every location of the campus its new name, in one
// transaction, then has the editor reload its tree and closes.
//
//   frmCampusEdit dialog(campus);
//   dialog.m_intMode = 1;
//   dialog.m_strCampusCode = "01";
//   if (dialog.Form_Load())
//       dialog.ShowModal();
class frmCampusEdit : public QDialog
{
    Q_OBJECT

public:
    explicit frmCampusEdit(frmCampus& campus, QWidget* parent = nullptr);

    short m_intMode = 0; // 0 new, 1 change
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
    // What OK writes: a new campus everything, a change what the operator changed.
    struct CampusChange
    {
        bool name = false;
        bool remark = false;
        bool take = false;
    };
    enum class CampusRefusal
    {
        None,
        Reload, // the campus is gone or changed: the dialog closes and the editor reads its tree again
        LocationGone, // the pick-up location is gone: the list is read again
    };
    void cmdOK_Click();
    void fillTakeLocations();
    void showTakeLocation(const QVariant& stored);
    // The code of the pick-up location chosen; NULL for none.
    QVariant takeLocationCode() const;
    bool writeCampus(const QString& code, const CampusChange& change, CampusRefusal* refused);
    void campusVanished();

    frmCampus& m_campus;
    LoadedRow m_loaded; // a change: the campus as read
    QString m_shownName;
    QString m_shownRemark;
    int m_shownTake = -1;
};
