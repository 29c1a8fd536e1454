#pragma once

// Registers the windows of the operators and their workstations with the main window: the
// workstation registry ("Computer") and the operator list ("User"). Every window of this folder is added here.
void RegisterOperatorWindows();
