#pragma once

#include "maintenance/JobRows.h"
#include "marc/MarcRecord.h"

#include <QString>
#include <QStringList>

// The five data repair jobs, without the window. Each selects its rows (a failed selection is
// reported and gives -1), then works on one row at a time through the walk, each row in a
// transaction of its own.

// The jobs in the order of the window's list, by caption.
const QStringList& RepairJobCaptions();

// A key change (jobs 0 and 4) addresses the key as stored (trailing blanks and all), moves every row
// that holds it in one transaction per key, and fails the key, with its reason for the walk to log,
// when its new form is taken already or its statements did not change the rows they should.

// Job 0: every reader whose certificate id is not in upper case gets it in upper case, through
// LT_UPD_reader_key_only (which moves the reader, the loans, the items lent or reserved and the
// fines); a key that fails is rolled back and the job goes on.
short UpperCaseReaderIds(const JobRows& rows);

// Job 1: the call-number field of every bibliographic record that has call numbers is written anew
// from call_no_lst (the tag and subfield of system parameter 18 for CNMARC, 19 for USMARC), one field
// per call number. A record that cannot be read or is of another MARC type is never saved: it fails
// with its reason for the walk to log. A failed call-number selection is reported and ends the job.
short RebuildCallNoFields(const JobRows& rows);
// The field job 1 writes for one call number, from the parameter's field ("905d": tag and subfield).
MarcField CallNoField(bool cnmarc, const QString& spec, const QString& classPrefix, const QString& callNo);

// Job 2: every copy on loan is marked so in item.
short SyncItemLendFlags(const JobRows& rows);

// Job 3: every reader with unsettled fines gets their sum as debt flag.
short SyncReaderDebtFlags(const JobRows& rows);

// Job 4: every copy whose property number is not in upper case is moved to the upper-case number
// (copy row, items, loans, fines, then the old row), logging each in "success.txt" or "fail.txt" in
// folder.
struct PropNoConversion
{
    short status = 0; // -1 when the selection failed or a log file could not be written
    int succeeded = 0;
    int failed = 0;
};
PropNoConversion UpperCasePropNos(const JobRows& rows, const QString& folder);
// The summary box's text.
QString PropNoSummary(const PropNoConversion& outcome);
