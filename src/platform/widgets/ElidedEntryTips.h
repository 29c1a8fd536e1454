#pragma once

class QAbstractItemView;
class QListView;

// Lists and grids whose entries may be wider than their cells.

// The pointer resting on an entry the cell shows elided brings up the whole text as its tool tip.
// An entry's own tool tip, where the model gives one, is shown as before.
void ShowElidedEntriesAsTips(QAbstractItemView* view);

// A list keeps to its width: an entry wider than the list is elided, with its whole text as tool
// tip, rather than pushed out of view to be scrolled to.
void ElideEntriesToListWidth(QListView* list);

// The list asks for the room of its widest entry, up to mostWidth pixels: its entries show whole where
// the window has that room, and a longer one is elided (with its tip) only beyond it. Called again
// when the entries change.
void WidenListToEntries(QListView* list, int mostWidth);
