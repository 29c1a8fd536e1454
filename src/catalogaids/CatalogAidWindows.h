#pragma once

// Registers the windows of the cataloguing aids with the main window: the publisher register
// ("Press"), the pinyin word list ("Word"), the new-book classification template
// ("NewBook", with its sub-class dialog), the book-number maxima window (tool "frmClsMan") and
// its generator (tool "frmCallNoMaxNo"). Every window of this folder is added here.
void RegisterCatalogAidWindows();
