#pragma once

#include "locations/LocationSortRecord.h"
#include "shell/ModuleWindow.h"

#include <QStringList>

class HeaderContainer;
class HelpPanel;
class TwoListPicker;

// The text of a list entry: the code, blanks up to six characters, then the location's name.
QString LocationSortEntryText(const QString& code);

// The order of the locations of each business (module key "LocationSort", right 6001): one tab per
// business (acquisition, cataloguing, holdings, circulation, serials and the public catalogue, codes
// "0" to "5"), each a two-list picker with the business's locations in order on the left and the
// other cached locations on the right. The circulation list also decides which locations the
// opening-times and closing-days windows offer. "Save" rewrites the lists of the businesses the
// operator changed, in one transaction; "Cancel" reads them again.
//
// A save is refused after a load that failed on any business: its lists would be incomplete; and
// when another workstation changed the list of a business it writes since the load, or deleted a
// location it lists (the lists are read again).
class frmLocationSort : public ModuleWindow
{
    Q_OBJECT

public:
    static constexpr int kBusinesses = Business::Count;

    explicit frmLocationSort(QWidget* parent = nullptr);

    // "Save" and "Cancel".
    void subOperate(const QString& key, short index = 0) override;

    HeaderContainer* hcLocationSort;
    QTabWidget* sstLocationSort;
    TwoListPicker* picker[kBusinesses];
    HelpPanel* picHelp[kBusinesses];

    // The codes of a business's list, from the top.
    QStringList usedCodes(int business) const;

protected:
    void Form_Load() override;

private:
    void LoadLocationSort();
    void SaveLocationSort();
    void CancelLocationSort();
    void ShowLocationSortHelp();

    bool m_loadedAll = false;
    BusinessOrder m_loaded[kBusinesses]; // each business's list as read
};
