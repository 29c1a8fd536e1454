#pragma once

// Installs the windows of the information centre: the release-notes viewer that the login window's
// link and the help menu open, and the message manager of the tool menu.
void RegisterInfoCentreWindows();
