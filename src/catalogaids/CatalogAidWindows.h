#pragma once

// Registers the windows of the cataloguing aids with the main window: the publisher register
// ("Press"), the pinyin word list ("Word") and the book-number maxima generator (tool
// "frmCallNoMaxNo"). Every window of this folder is added here.
void RegisterCatalogAidWindows();
