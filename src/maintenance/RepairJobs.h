#pragma once

#include "maintenance/JobRows.h"
#include "marc/MarcRecord.h"

#include <QString>
#include <QStringList>

// The five data repair jobs, without the window. Each selects its rows (a failed selection is
// reported and gives -1), then works on one row at a time through the walk, each row in a
// transaction of its own.

// The jobs, by name. The window lists them in this order; a job is chosen by its name, never by its place
// in the list.
enum class RepairJob
{
    UpperCaseReaderIds,
    RebuildCallNoFields,
    SyncItemLendFlags,
    SyncReaderDebtFlags,
    UpperCasePropNos,
};
struct RepairJobEntry
{
    RepairJob job;
    QString caption;
};
// The jobs in the order of the window's list, each with its caption.
const QList<RepairJobEntry>& RepairJobList();

// Every job addresses the rows it selected by their keys as stored (trailing blanks and all), and
// reads what it writes from under the locks it writes under, so that a row another workstation
// changed or deleted since the selection is worked on as stored now, or is refused with its reason for
// the walk to log, never counted as done.

// A key change (the reader-id and the property-number jobs) moves every row that holds the key in one transaction per
// key, and fails the key, with its reason for the walk to log, when its upper-case form cannot be stored in the key's
// column (a character GBK lacks, too many bytes), is taken already, or its statements did not change
// the rows they should. Before it reads anything of a key, the key's transaction locks every table that
// holds keys of its kind (KeyHolders): until the commit no other workstation stores a row under the old
// key (a loan, a fine) that the move would leave behind, nor the new key.
enum class KeyKind
{
    ReaderId, // reader.cert_id: readers, their items, loans and fines
    PropertyNumber, // indi_acct.prop_no: copies, their items, loans and fines
};
// The tables that hold keys of the kind, in the one order every job locks them in.
QStringList KeyHolders(KeyKind kind);

// The reader-id job: every reader whose certificate id is not in upper case gets it in upper case, through
// LT_UPD_reader_key_only (which moves the reader, the loans, the items lent or reserved and the
// fines); a key that fails is rolled back and the job goes on.
short UpperCaseReaderIds(const JobRows& rows);

// The call-number field job: the call-number field of every bibliographic record that has call numbers is written anew
// from call_no_lst (the tag and subfield of system parameter 18 for CNMARC, 19 for USMARC), one field
// per call number, the record and its call numbers read under their locks (WorkOnLockedRecord). A
// record that cannot be read, is of another MARC type or was deleted since the selection is never
// saved: it fails with its reason for the walk to log. A failed call-number selection is reported and
// ends the job.
short RebuildCallNoFields(const JobRows& rows);
// The field the call-number field job writes for one call number, from the parameter's field ("905d": tag and
// subfield).
MarcField CallNoField(bool cnmarc, const QString& spec, const QString& classPrefix, const QString& callNo);

// The lend-flag job: every copy on loan is marked so in item. A loan returned since the selection, or a copy item
// does not hold, fails with its reason.
short SyncItemLendFlags(const JobRows& rows);

// The debt-flag job: every reader with unsettled fines gets their sum as debt flag, summed under the locks of the
// reader and the fines. A reader deleted (or given another id) since the page was read, and one whose
// fines were settled meanwhile, have left the selection and are left alone; fines whose reader was
// missing already when the page was read fail with their reason.
short SyncReaderDebtFlags(const JobRows& rows);

// What a job ended with: its status, and the figures of a job that keeps logs (the others leave them at
// zero).
struct RepairJobOutcome
{
    short status = 0; // -1 when the selection failed or a log file could not be opened or written
    int succeeded = 0;
    int failed = 0;
    int unknown = 0; // committed or not, the answer to the commit lost with the connection
    int left = 0; // copies converted by another workstation or deleted before their turn (the window's run counts them)
    QString logFault; // what a log could not take, and where the job stopped; empty when every line was written
};

// The property-number job: every copy whose property number is not in upper case is moved to the
// upper-case number (copy row, items, loans, fines, then the old row), logging each in "success.txt" or
// "fail.txt" in folder. A line a log cannot take stops the job after the copy it names.
RepairJobOutcome UpperCasePropNos(const JobRows& rows, const QString& folder);
// The property-number job's summary box's text: the counts, and what a log could not take.
QString PropNoSummary(const RepairJobOutcome& outcome);

// Runs the job; the property-number job writes its logs in logFolder.
RepairJobOutcome RunRepairJob(RepairJob job, const JobRows& rows, const QString& logFolder);
