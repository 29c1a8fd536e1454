#pragma once

// Registers the windows of the base codes with the main window: the base code editor ("BaseCode"),
// the system parameters ("BaseParam") and the code completeness check (tool "frmCheckCode").
void RegisterBaseCodeWindows();
