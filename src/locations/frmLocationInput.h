#pragma once

#include "locations/LocationLists.h"

#include <QDialog>

class frmLocation;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TwoListPicker;

// The location picker: composes the lending (box 9), return (10) or fine (11) list of the location
// being entered or modified in the location editor. The names the list holds stand on the left, the
// other locations on the right, both in the order of their codes; a new location's own name, not yet
// stored, stands last on the left. "所有馆藏地" takes every stored location. OK writes the names,
// joined by ",", into the editor's box and sets its "Save"; Cancel leaves the box alone.
//
//   frmLocationInput input(*location);
//   input.intIndex = 9;
//   input.ShowModal();
class frmLocationInput : public QDialog
{
    Q_OBJECT

public:
    explicit frmLocationInput(frmLocation& location, QWidget* parent = nullptr);

    // The box of the editor to fill: 9, 10 or 11.
    short intIndex = 9;

    void ShowModal();
    // Fills both lists from location_lst and the box; a failed read is reported and leaves them
    // empty.
    void LoadLocationChoices();

    TwoListPicker* picker;
    QLabel* lblUse;
    QListWidget* lstUse;
    QPushButton* cmdUse;
    QPushButton* cmdUnuse;
    QLabel* lblUnuse;
    QListWidget* lstUnuse;
    QCheckBox* chkAllLocation;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void cmdOk_Click();

    frmLocation& m_location;
    QList<NamedLocation> m_varLocaNames; // every location, by code
    bool m_loaded = false;
};
