#pragma once

#include "marc/MarcRecord.h"
#include "marcexchange/HoldingsWidths.h"
#include "marcexchange/ImportHoldings.h"
#include "marctools/MarcImportLog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MarcImportLog;
class MarcJobRun;

// The import wizard's loader without its window: the records of the file or folder chosen on step 2,
// one transaction each, saved when the catalogue does not hold them yet, with the call numbers and
// copies of their fields 905 and 906 (the layout the internal-format export writes) added to new and
// stored records alike. Failures are counted, written to the day's log "Import<date>.txt" in the TMP
// folder, and the run goes on; a log the device does not take stops the run after the record in hand.
// Every record is logged as stored before its commit, so that the log of a run that was killed names
// every record it stored; the next run of the same files says so and offers to go on after them.

// What the step-4 labels show.
struct ImportProgress
{
    QString startTime; // lblStartTime
    QString curTime; // lblCurTime: when shown after a record was counted
    int num = 0; // lblNum: records committed, new or already present
    int errNum = 0; // lblErrNum: records, lines and files that failed
    int unknownRecords = 0; // records whose commits' answers were lost: stored or not, as the run's mark tells
    // Files that could not be read to their ends: their records after the failure, never read, are
    // counted nowhere, as their number is not known.
    int filesNotReadWhole = 0;
    QString speed; // lblSpeed: seconds per record over the last 100, "00.00"; empty until then
    int speedMarks = 0; // how often the speed was set
    int newRecords = 0; // records saved by the run
    int presentRecords = 0; // records the catalogue held already: only their holdings went in
    int addedCallNumbers = 0; // holdings added to the records already present
    int addedCopies = 0;
    // Holdings of records already present that the catalogue holds as the file gives them (a file read
    // again after a run was cut): counted as present, not written again.
    int presentCallNumbers = 0;
    int presentCopies = 0;
    // Holdings refused while their records went through, counted apart from failed records: call
    // numbers the server refused, and 906 fields that are no copy (kept in the stored record's text).
    int refusedCallNumbers = 0;
    int refusedCopies = 0;
    // Records of the file another workstation stored while this run stored them (a wizard on the same
    // file): counted apart from those present before, never as failures.
    int storedMeanwhile = 0;
    // Records whose number another record held: stored under a number of their own.
    int renumberedRecords = 0;
    QString logPath;
};
using ImportDisplay = std::function<void(const ImportProgress&)>;

// The outcome of a run in one line, as the step and the end of the log give it: new records, records
// already present with the holdings added to them and those found stored already, failed records,
// refused holdings, and the files not read to their ends.
QString ImportOutcome(const ImportProgress& progress);

// The log of a run: "Import" + the server date + ".txt" in the TMP folder; empty when the server's
// date could not be read (reported).
QString ImportLogPath();

// The number a record's 001 holds, read from its directory alone, when it is ten ASCII digits; empty
// otherwise. Only a guess at what the record will read as (a record is read whole only when its turn
// comes): the loader asks for the guessed numbers of the records ahead together with the one in hand,
// and a wrong guess costs that record a select of its own, never a wrong answer.
QString ImportNumberGuess(const QByteArray& bytes);

// What the wizard's runs that did not end (the logs "Import<date>.txt" in folder still marked as running,
// of any day) stored, for the next run to go on after, into *earlier. The last record each of them logged
// is settled by the run's mark (SettleLastStored): left out when its commit did not come, and read again
// then; a log of before the marks leaves it out always (the wizard reads it again without storing
// anything twice). 0, or -1 when the database could not be read (the error record says why).
short ReadEarlierWizardImports(const QString& folder, EarlierImport* earlier);

// One whole import with the current MarcExchangeParam, inside the click of run's window; display
// shows the counters as they change. The files are listed before the log is opened: a log of this run
// inside the chosen folder is passed over, and a chosen file that is one refuses the run. A new record
// is stored without the 905 and 906 fields that went into its holdings. Ends with ICM300, or ICM301
// when a record, line or file failed; a run with neither a file nor a folder reads nothing and says
// so; a log that could not be written is reported instead of promised. Returns the counters.
ImportProgress ImportMarcFiles(MarcJobRun& run, const ImportDisplay& display = {});
