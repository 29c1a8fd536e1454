#pragma once

// Registers the export and import wizards with the main window (src/app calls it once, before the main window
// opens).
void RegisterMarcExchangeWindows();
