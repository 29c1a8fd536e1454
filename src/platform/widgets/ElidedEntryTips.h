#pragma once

class QAbstractItemView;

// A list or grid whose entries may be wider than their cells: the pointer resting on an entry the
// cell shows elided brings up the whole text as its tool tip. An entry's own tool tip, where the
// model gives one, is shown as before.
void ShowElidedEntriesAsTips(QAbstractItemView* view);
