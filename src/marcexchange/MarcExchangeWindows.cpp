/*
 * Hands the shell one builder per wizard and the factory for export writers. A builder makes a
 * fresh set of step windows each time it runs, joins them in list order and returns them as plain
 * dialogs.
 */
#include "marcexchange/MarcExchangeWindows.h"

#include "marcexchange/ExportWriters.h"
#include "marcexchange/frmExport01.h"
#include "marcexchange/frmExport02.h"
#include "marcexchange/frmExport03.h"
#include "marcexchange/frmExport04.h"
#include "marcexchange/frmExport05.h"
#include "marcexchange/frmExport06.h"
#include "marcexchange/frmImport01.h"
#include "marcexchange/frmImport02.h"
#include "marcexchange/frmImport03.h"
#include "marcexchange/frmImport04.h"
#include "shell/WindowRegistry.h"

void RegisterMarcExchangeWindows()
{
    SetExportWriterFactory(MakeExportWriter);
    // The steps load in order, each running its load handling, and go together when the wizard ends.
    RegisterToolWizard(QStringLiteral("frmExport"), [] {
        const QList<WizardStep*> steps { new frmExport01, new frmExport02, new frmExport03, new frmExport04,
            new frmExport05, new frmExport06 };
        WizardNavigation::Join(steps);
        // A QList of WizardStep pointers does not convert to one of QDialog pointers, so the list
        // is rebuilt from its range; both hold the same windows.
        return QList<QDialog*>(steps.begin(), steps.end());
    });
    RegisterToolWizard(QStringLiteral("frmImport"), [] {
        const QList<WizardStep*> steps { new frmImport01, new frmImport02, new frmImport03, new frmImport04 };
        WizardNavigation::Join(steps);
        return QList<QDialog*>(steps.begin(), steps.end());
    });
}
