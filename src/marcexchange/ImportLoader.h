#pragma once

#include "marc/MarcRecord.h"

#include <QString>
#include <QStringList>

#include <functional>

class MarcImportLog;
class MarcJobRun;

// The import wizard's loader without its window: the records of the file or folder chosen on step 2,
// one transaction each, saved when the catalogue does not hold them yet, with the call numbers and
// copies of their fields 905 and 906 (the layout the internal-format export writes) added to new and
// stored records alike. Failures are counted, written to the day's log "Import<date>.txt" in the TMP
// folder, and the run goes on.

// What the step-4 labels show.
struct ImportProgress
{
    QString startTime; // lblStartTime
    QString curTime; // lblCurTime: after the last record
    int num = 0; // lblNum: records committed
    int errNum = 0; // lblErrNum: records, lines and files that failed
    QString speed; // lblSpeed: seconds per record over the last 100, "00.00"; empty until then
    int speedMarks = 0; // how often the speed was set
    int refusedCallNumbers = 0; // call numbers the server refused (their records went through)
    QString logPath;
};
using ImportDisplay = std::function<void(const ImportProgress&)>;

// The log of a run: "Import" + the server date + ".txt" in the TMP folder.
QString ImportLogPath();

// A price as it enters SQL: the number's decimal text, "NULL" for an empty text; false for any other
// text.
bool ImportPriceArgument(const QString& text, QString* argument);

// Writes the call numbers and copies of a record (its number in recno) inside the caller's
// transaction: 0, or -1 when a copy failed (its reason written to the log; the caller rolls back). A
// refused call number is logged and counted in *refusedCallNumbers; it does not fail the record.
short ImportHoldings(const MarcRecord& record, MarcImportLog& log, int* refusedCallNumbers);

// One whole import with the current MarcExchangeParam, inside the click of run's window; display
// shows the counters as they change. Ends with ICM300, or ICM301 when anything failed; a run with
// neither a file nor a folder reads nothing and says so. Returns the counters.
ImportProgress ImportMarcFiles(MarcJobRun& run, const ImportDisplay& display = {});
