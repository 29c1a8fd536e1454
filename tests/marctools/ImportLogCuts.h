#pragma once

#include "support/LogStepCuts.h"

// The import's log under the power-cut model, at each step recorded (LogStepCuts) and each cut there: the
// log as synced names every record the cut database holds, says finished (its mark gone) only when that
// database holds every record it names, and, not finished, settled by the run's mark in that database as
// the next run settles it, names just what that database holds (never a record named ahead whose commit the
// cut kept from it) and calls a file read whole only when that database holds every record the log names of
// the file. Some step must say finished.
void CheckImportLogAtEveryCut(const QList<LogStepCuts::Step>& steps);
