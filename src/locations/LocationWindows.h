#pragma once

// Registers the windows of the holding locations with the main window: the location editor
// (module key "Location"), the campus editor ("Campus"), the business location order
// ("LocationSort") and the opening times and closing days ("OpenClose").
void RegisterLocationWindows();
