#pragma once

// Registers the windows of circulation with the main window: the circulation code editor
// ("CircBase"), the reader types ("ReaderType") and the union library card's parameters ("Current").
void RegisterCirculationWindows();
