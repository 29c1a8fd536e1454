#pragma once

// Registers the export wizard with the main window (src/app calls it once, before the main window
// opens).
void RegisterMarcExchangeWindows();
