#pragma once

// Registers the windows of the holding locations with the main window: the location editor
// (module key "Location"), the campus editor ("Campus") and the business location order
// ("LocationSort").
void RegisterLocationWindows();
