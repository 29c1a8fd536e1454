#pragma once

#include "marc/MarcRecord.h"
#include "marcexchange/HoldingsWidths.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class MarcImportLog;

// The holdings of a record the import wizard reads from a file: its call numbers and copies, read from its
// fields 905 and 906 (the layout the internal-format export writes), and written beside the record.

// A price as it enters SQL: the number's decimal text, "NULL" for an empty text; false for any other
// text.
bool ImportPriceArgument(const QString& text, QString* argument);

// The holdings a record carries in its 905 and 906 fields (the layout the internal-format export
// writes), read before anything is written.
struct RecordHoldings
{
    QList<QStringList> callNumbers; // a 905 with a call number in $a: $a, $b, $c, $d
    QList<QStringList> copies; // a 906 that is a copy: its values by position (HoldingsFields::CopyValues)
    QStringList refusedCopies; // why, for each 906 that is no copy: no property number, a price that is no
                               // number, a value its column cannot hold
    QStringList refusedCallNumbers; // why, for each 905 with a value its column cannot hold
    std::vector<int> usedFields; // the directory entries read as call numbers and copies
};
// With widths, a call number or copy with a value its column cannot hold is refused on its own: its
// field stays in the record's text.
RecordHoldings ReadHoldings(const MarcRecord& record, const HoldingWidths* widths = nullptr);

// What writing one record's holdings did.
struct HoldingsCount
{
    int callNumbers = 0;
    int copies = 0;
    int refusedCallNumbers = 0;
    int presentCallNumbers = 0; // stored already as the file gives them, and left as they are
    int presentCopies = 0;
};

// Takes out of a present record's holdings the call numbers and copies the catalogue holds for it, by
// their keys (a call number and its scheme, a copy's property number), counting them in present: a file
// read again after a run was cut adds nothing twice and fails no record for what it stored the first
// time, and what the circulation side changed in them since (a call number's circulation type and loan
// grade, a copy's state or place) leaves them the record's. A key another record holds stays, for the
// server to refuse as before. Run under the record's header lock, inside the transaction that writes the rest: another
// workstation adding the same holdings to the record meanwhile (a wizard on the same file) has committed
// them by then. 0, or -1 when a select failed (the error record says why).
short TakeOutStoredHoldings(const QString& recno, RecordHoldings& holdings, HoldingsCount* present);

// Writes the call numbers and copies read from a record (its number in recno) inside the caller's
// transaction: 0, or -1 when a copy failed (its reason written to the log; the caller rolls back). A
// refused call number is logged and counted; it does not fail the record. A call number, property
// number or bar code another row holds (stored before the run, or by another workstation meanwhile) is
// refused in the program's words, naming the record that holds it, never with the server's text.
short ImportHoldings(const QString& recno, const RecordHoldings& holdings, MarcImportLog& log, HoldingsCount* count);

// The same rows as ImportHoldings writes, each table's rows of the record in one call: for the record sent
// at once, where any failure fails the whole record (it is then stored step by step, where ImportHoldings
// says why). -1 when a call failed.
short WriteHoldingsTogether(const QString& recno, const RecordHoldings& holdings);
