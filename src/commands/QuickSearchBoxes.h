#pragma once

class frmMain;

// The quick-search boxes on the main window's Standard toolbar: the publisher module searches with
// cmbSearchPress (code or name) and txtInputPress, the word module with txtInputWord. The search
// itself is the module window's own ("Search" of its subOperate); the boxes only start it and keep
// the toolbar's "Search" button in step with what the operator types.

// The publisher window's side of its search. blnChanged true makes its next search start again at
// the first row: the boxes set it whenever the search text or field changes, and the window clears
// it when it loads and when its search finds a row. The publisher window derives from this class
// as well as from ModuleWindow.
class PublisherQuickSearch
{
public:
    virtual ~PublisherQuickSearch() = default;
    bool blnChanged = false;
};

// Connects the boxes' handlers:
// - a change of the publisher text or of the chosen field sets the publisher window's blnChanged;
// - Enter in a box runs "Search" of its module window, whatever the box holds (the window answers an
//   empty text itself); the key still reaches the box;
// - every key released in a box enables "Search" exactly while the box holds more than blanks.
// Text put in by other means (pasted with the mouse, emptied by the opener) leaves "Search" as it is.
void ConnectQuickSearchBoxes(frmMain& main);
