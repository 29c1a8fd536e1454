#pragma once

// Registers the windows of the holding locations with the main window: the location editor
// (module key "Location") and the opening times and closing days ("OpenClose").
void RegisterLocationWindows();
