#pragma once

#include "MarcTestSupport.h"
#include "marcexchange/ImportLoader.h"

#include <QByteArray>
#include <QList>

#include <QString>

// The import wizard's runs as the tests make them, in the test program or in a child workstation.

// The wizard's choices the tests import with (CN MARC, document type 06, Chinese, China, use flag 3), and
// no file chosen yet.
void ChooseTestWizardStamps();

// Imports the file, or the folder when file is empty, as the wizard's Import button does, with the
// choices made before.
ImportProgress RunWizardImport(const QString& file, const QString& folder = QString());

// A call number (905) and a copy (906) as the export writes them, each holding the record's token.
QList<TestField> WizardHoldingsFields(const QString& token);

// One record as the export writes it: its number in 001, a title; with refused, a call number the store
// refuses (no class) beside one it takes, so that the record sent at once fails and is stored step by step.
QByteArray NumberedWizardRecord(int n, bool refused = false);
