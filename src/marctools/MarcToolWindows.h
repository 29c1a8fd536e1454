#pragma once

// Registers the windows of the MARC maintenance tools with the main window (src/app calls it once,
// before the main window opens). Each window of the folder adds its registration here.
void RegisterMarcToolWindows();
