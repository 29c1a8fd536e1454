#pragma once

#include "maintenance/JobRows.h"

#include <QString>

// The circulation-type and loan-grade rebuild of the call numbers, without the window.

struct CallNoRebuild
{
    bool circType = false; // derive each call number's circulation type again from its class
    bool lendGrade = false; // give every selected call number this grade
    QString grade;
    bool byCondition = false; // false: every call number
    QString start; // the prefix, or the range's first call number
    QString end; // the range's last call number
    QString scheme; // system parameter 13: "02" makes the condition a range, anything else a prefix
};

// The selection of (call_no, cls_id) in call-number order.
QString CallNoRebuildSelectSql(const CallNoRebuild& options);
// The update of one row, addressed by its call number and scheme; circType is the derived type.
QString CallNoRebuildUpdateSql(
    const CallNoRebuild& options, const QString& callNo, const QString& clsId, const QString& circType);

// Selects the call numbers and updates each in a transaction of its own, the circulation type from
// gCircTypeSorts as it stands (its rules read once for the run). A row that fails is rolled back and
// left to the walk (its error stays in the error record); the job goes on. -1 when the selection
// failed (reported), else 0.
short RebuildCallNos(const CallNoRebuild& options, const JobRows& rows);
