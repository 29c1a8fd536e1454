#pragma once

#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QString>

#include <functional>

class frmExport06;

// The export wizard's runs as the tests make them in a child workstation (ChildWorkstation.h).

// The child's operator at the export while it lives: every question answered Yes (or OK), and the save box
// answered with the file given.
struct ExportChildOperator
{
    explicit ExportChildOperator(const QString& file);

    ScriptedMessages messages;
    ScriptedFileDialogs dialogs;
};

// Step 6 of the export wizard run to its end with the choices MarcExchangeParam holds, the real writers
// writing: shown, active, its Export clicked; beforeClick, when given, runs once the step is shown.
void RunExportStep6(const std::function<void(frmExport06& step)>& beforeClick = {});
