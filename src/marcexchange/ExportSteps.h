#pragma once

#include <QList>

class WizardStep;

// The export wizard's steps are numbered 1 to 6 in the order they are joined. A run visits step 4,
// the holding locations, only in the internal format: the standard format goes from step 3 to
// step 5 and back.
QList<int> ExportStepOrder(bool internalFormat);

// The step that Next leads to from the given step, and the one Back leads to, in the format step 1
// recorded; nullptr past either end.
WizardStep* NextExportStep(const WizardStep* step);
WizardStep* PreviousExportStep(const WizardStep* step);
