#pragma once

#include "core/ResultShape.h"
#include "maintenance/JobRows.h"

#include <QString>
#include <QVariantList>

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

// The rows the options select.
QString CallNoRebuildCondition(const CallNoRebuild& options);
// The page of the selection of (call_no, cls_id), in the order of the key, that follows the last row
// of previous (the first page when there is none).
QString CallNoRebuildSelectSql(const CallNoRebuild& options, const ResultShape* previous);

// The update of one row, addressed by its call number and scheme exactly as stored (a NULL scheme as
// NULL), with its values bound. It changes the row only while the circulation type and the grade it
// gives are stored, and holds them stored until the row's commit.
struct CallNoRowUpdate
{
    QString callNo;
    QString sql;
    QVariantList args;
};
CallNoRowUpdate CallNoRebuildUpdate(
    const CallNoRebuild& options, const QString& callNo, const QVariant& clsId, const QString& circType);

// Selects the call numbers (each as stored) and updates each in a transaction of its own, the
// circulation type from the class ranges as stored when the run starts (gCircTypeSorts read again,
// its rules once for the run). A row that
// fails, or that changes nothing because the call number or a code it was to be given was deleted
// since, is rolled back and left to the walk with its reason in the error record; the job goes on.
// -1 when the ranges or the selection could not be read (reported), else 0.
short RebuildCallNos(const CallNoRebuild& options, const JobRows& rows);
