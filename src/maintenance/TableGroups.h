#pragma once

#include "core/TableGroupFile.h"

#include <QString>

// The statistics tool's side of the table-group file (its format: core/TableGroupFile.h): where the
// program's copy lies, and the statistics of one table gathered.

QString TableGroupFilePath();

// Has the server gather the table's statistics, in a transaction of its own. A name that is not a
// plain identifier is refused without a statement. 0, or -1 after a rollback (error record filled
// by the failed statement).
short AnalyzeTable(const QString& name);
