/*
 * Finds the step before or after a given one by its place in the visiting order, which is worked
 * out at each call from the export type then recorded.
 */
#include "marcexchange/ExportSteps.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marcexchange/WizardNavigation.h"

namespace {

WizardStep* exportStepBeside(const WizardStep* step, int direction)
{
    if (!step || !step->navigation())
        return nullptr;
    const QList<WizardStep*> steps = step->navigation()->steps();
    const QList<int> order = ExportStepOrder(MarcExchangeParam.ExportType == ExportKind::InternalMarc);
    // Step numbers start at 1, list positions at 0. In the standard format step 3 is at position
    // 2, and Next reads position 3, which holds step 5. A step outside the order gives -1 and so
    // has no neighbour.
    const qsizetype here = order.indexOf(int(steps.indexOf(step)) + 1);
    const qsizetype there = here + direction;
    return here >= 0 && there >= 0 && there < order.size() ? steps.value(order[there] - 1) : nullptr;
}

} // namespace

QList<int> ExportStepOrder(bool internalFormat)
{
    if (internalFormat)
        return { 1, 2, 3, 4, 5, 6 };
    return { 1, 2, 3, 5, 6 };
}

WizardStep* NextExportStep(const WizardStep* step)
{
    return exportStepBeside(step, 1);
}

WizardStep* PreviousExportStep(const WizardStep* step)
{
    return exportStepBeside(step, -1);
}
