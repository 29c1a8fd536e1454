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

// Every job addresses the rows it selected by their keys as stored (trailing blanks and all), and
// reads what it writes from under the locks it writes under, so that a row another workstation
// changed or deleted since the selection is worked on as stored now, or is refused with its reason for
// the walk to log, never counted as done.

// A key change (jobs 0 and 4) moves every row that holds the key in one transaction per key, and fails
// the key, with its reason for the walk to log, when its upper-case form cannot be stored in the key's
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

// Job 0: every reader whose certificate id is not in upper case gets it in upper case, through
// LT_UPD_reader_key_only (which moves the reader, the loans, the items lent or reserved and the
// fines); a key that fails is rolled back and the job goes on.
short UpperCaseReaderIds(const JobRows& rows);

// Job 1: the call-number field of every bibliographic record that has call numbers is written anew
// from call_no_lst (the tag and subfield of system parameter 18 for CNMARC, 19 for USMARC), one field
// per call number, the record and its call numbers read under their locks (WorkOnLockedRecord). A
// record that cannot be read, is of another MARC type or was deleted since the selection is never
// saved: it fails with its reason for the walk to log. A failed call-number selection is reported and
// ends the job.
short RebuildCallNoFields(const JobRows& rows);
// The field job 1 writes for one call number, from the parameter's field ("905d": tag and subfield).
MarcField CallNoField(bool cnmarc, const QString& spec, const QString& classPrefix, const QString& callNo);

// Job 2: every copy on loan is marked so in item. A loan returned since the selection, or a copy item
// does not hold, fails with its reason.
short SyncItemLendFlags(const JobRows& rows);

// Job 3: every reader with unsettled fines gets their sum as debt flag, summed under the locks of the
// reader and the fines. A reader deleted since the selection fails with its reason; one whose fines
// were settled meanwhile is left alone.
short SyncReaderDebtFlags(const JobRows& rows);

// Job 4: every copy whose property number is not in upper case is moved to the upper-case number
// (copy row, items, loans, fines, then the old row), logging each in "success.txt" or "fail.txt" in
// folder. A line a log cannot take stops the job after the copy it names.
struct PropNoConversion
{
    short status = 0; // -1 when the selection failed or a log file could not be opened or written
    int succeeded = 0;
    int failed = 0;
    int unknown = 0; // committed or not: the answer to the commit lost with the connection, or the disk failed
    QString unknownWhy; // how (CommitAnswerLostWords), for the summary
    int left = 0; // copies converted by another workstation or deleted before their turn (the window's run counts them)
    QString logFault; // what a log could not take, and where the job stopped; empty when every line was written
};
PropNoConversion UpperCasePropNos(const JobRows& rows, const QString& folder);
// The summary box's text: the counts, and what a log could not take.
QString PropNoSummary(const PropNoConversion& outcome);

// Runs the job at index job of the window's list (0 to 4); job 4 writes its logs in logFolder. The
// job's status, with job 4's figures beside it (the other jobs leave them at zero); an index outside
// the list runs nothing.
PropNoConversion RunRepairJob(int job, const JobRows& rows, const QString& logFolder);
