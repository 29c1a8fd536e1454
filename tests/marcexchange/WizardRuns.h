#pragma once

#include "marcexchange/ImportLoader.h"

#include <QString>

// The import wizard's runs as the tests make them, in the test program or in a child workstation.

// The wizard's choices the tests import with (CN MARC, document type 06, Chinese, China, use flag 3), and
// no file chosen yet.
void ChooseTestWizardStamps();

// Imports the file, or the folder when file is empty, as the wizard's Import button does, with the
// choices made before.
ImportProgress RunWizardImport(const QString& file, const QString& folder = QString());
