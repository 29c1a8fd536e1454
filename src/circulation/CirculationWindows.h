#pragma once

// Registers the windows of circulation with the main window: the circulation code editor
// ("CircBase").
void RegisterCirculationWindows();
