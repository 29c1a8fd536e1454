#pragma once

#include <QString>

class QStatusBar;

// The word a window shows while the program waits for another workstation (a save waiting for the
// records an index rebuild's batch holds, for the embedded database's write lock): the program's thread
// waits and the window cannot repaint by itself, so once a wait has lasted a moment the word is drawn on
// the status bar at once, and taken away as soon as the program takes events again, the wait over.

const QString& LockWaitWord();
// The bar shows the word for every wait of the program's own thread from now on; none stops it.
void ShowLockWaitsOn(QStatusBar* bar);
