#pragma once

// Registers the windows of the cataloguing aids with the main window: the publisher register
// ("Press") and the pinyin word list ("Word"). Every window of this folder is added here.
void RegisterCatalogAidWindows();
