#pragma once

#include "marc/IsoFile.h"
#include "marc/MarcRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/db/ServerClock.h"

// The import wizard's numbers. A file's records keep their own numbers (001): before any record of a file
// is stored the catalogue's register stands past the highest of them, so that no workstation numbering
// meanwhile (an import, a cataloguer's save) is given one; a number found stored is the file's record only
// when the record stored under it came from the file's record (or, stored before that was kept, holds its
// content); the file's record whose number another
// record holds takes a number of its own.

// Which records of a file the catalogue holds, and the server's date ("yyyy-mm-dd") for a new one's
// header, asked for the record in hand and the records read after it in one select: one round trip
// for a hundred records instead of one each. What the select found holds for those records as a
// check made just before each would: the records this run stores meanwhile are added to it, a record
// deleted since is found gone under its lock (RequirePresent), and one another workstation stores
// meanwhile fails at its insert, after which the record is asked for again.
class StoredFileNumbers
{
public:
    static constexpr int kNumbers = 100;

    // Whether the catalogue holds recno, and the server's date; ahead gives the numbers guessed for
    // the records read after it. -1 when the select failed (the error record says why).
    short lookUp(const QString& recno, const std::function<QStringList()>& ahead, bool* exists, QString* date);
    // A record the run has stored: present from now on.
    void stored(const QString& recno) { m_present.insert(recno); }
    // A record whose store failed: what was found of it no longer holds.
    void forget(const QString& recno) { m_asked.remove(recno); }

private:
    short read(const QString& recno, const QStringList& ahead);

    QSet<QString> m_asked; // the numbers the last select asked for
    QSet<QString> m_present; // those of them the catalogue held, and the numbers stored since
    db::HeldServerDate m_date; // read with the numbers
};

// How far the pass that raised the register read a file. The records past a read that failed there were
// never numbered: a disk that reads them on the next try would hand the import records whose numbers the
// register does not stand past, and another workstation could be given one of them meanwhile. So the
// import stores none of them, and says where the file could not be read and why.
struct FileReadLimit
{
    int pieces = -1; // the pieces read before the read that failed; -1: the file was read to its end
    QString reason; // why not: FileNotReadWholeReason, or the file's own failure when none of it was read
    bool whole() const { return pieces < 0; }
};

// Raises the catalogue's register, in a transaction of its own, to the highest number the records of the
// file carry (their 001), before any of them is stored. 0, or -1 when the raise failed (rolled back, the
// error record says why). On 0, *limit says how far the file was read (a file that could not be read to its
// end raises the register past the records read before the failure), and *registerPast (when given) holds a
// number the register stands at or past, committed (0 when none is known): a register is only ever raised,
// so a record numbered up to it needs no raise of its own.
short RaiseRegisterPastFile(const QString& path, FileReadLimit* limit, qint64* registerPast = nullptr);

// What a record of a file is known by (marc_origin): the digest of storedForm, the record as the import
// stores it, without its number.
QString FileRecordOrigin(const MarcRecord& storedForm);
// Writes, in the transaction that stores storedForm as a new record under its number, where it came from.
// 0, or -1 (the error record says why).
short WriteFileRecordOrigin(const MarcRecord& storedForm);

// Whether the record stored under storedForm's number is the file's record: stored there from this file's
// record (its origin), whatever was changed in it since, or else (a record stored otherwise, or before
// origins were kept) holding the same fields as the import would store them (storedForm). 1 yes, 0 another
// record holds the number, -1 when the read failed (the error record says why).
short HoldsFileRecord(const MarcRecord& storedForm);

// The number under which the catalogue holds the file's record (storedForm: the record as the import
// would store it under its own number) with another number than its own: a run before gave it one
// because another record held its own, and a run that reads the file whole again, or another wizard on
// the same file, finds it there. Looked for first by its origin (marc_origin), then, for a record stored
// before origins were kept, among the records that share its first index term, each compared by its whole
// content but for its number; a record without index terms among the records that have none either. 0 with *found empty
// when none holds it; -1 when a read failed (the error record says why).
short FindFileRecordElsewhere(const MarcRecord& storedForm, QString* found);

// The number a run before stored the file's record under as a number of its own (its origin's row) that
// holds no record now: deleted since by a cataloguer or another program, the number taken for it then is
// the file's record's again, and no new one is taken. Empty when there is none; 0, or -1 when the read
// failed (the error record says why).
short FreedFileRecordNumber(const MarcRecord& storedForm, QString* number);

// FindFileRecordElsewhere as the first step of the transaction that stores the file's record under a number
// of its own: it first takes the lock under which every workstation looks for and stores a record of that
// content, held to the commit, so that another workstation storing the same record (a wizard on the same
// file) either has committed it and it is found here, or waits for this one's commit and finds it there.
// On the shared server an advisory lock of the transaction keyed by the record's content without its
// number (a right every role holds), on the embedded database the write lock. It is the only lock these
// stores take before the register and the records: no workstation holds one of them while it waits for
// it. 0 (*found empty when none holds the record), or -1 (the error record says why).
short FindFileRecordUnderLock(const MarcRecord& storedForm, QString* found);

// Where a test holds a workstation: called with the number the file's record is to be stored under before
// the lock of FindFileRecordUnderLock is asked for (ClaimStage::Asking), and after the look-up under it
// found nothing (ClaimStage::NoneFound); with a present record's number once TakeOutStoredHoldings has read
// the holdings it holds, before the ones it lacks are written (ClaimStage::HoldingsRead). Never set by the
// program.
enum class ClaimStage
{
    Asking,
    NoneFound,
    HoldingsRead,
};
void SetFileRecordClaimProbe(std::function<void(ClaimStage stage, const QString& recno)> probe);
// Calls the probe, when a test set one, at a stage of the store.
void ReachClaimStage(ClaimStage stage, const QString& recno);

// Gives a record of the file whose number another record holds the register's next number (or number,
// when given: the one taken for it before), in its recno and its 001, taken in a transaction of its own.
// 0, or -1 (reported).
short RenumberFileRecord(MarcRecord& record, const QString& number = QString());

// A record found present keeps its header row locked until the holdings added to it are committed:
// another workstation's delete of it waits for them, and a record deleted since the check gets none.
// -1, with the reason raised for source, when it is gone; -1 as well when the lock failed.
short RequirePresent(const QString& source, const QString& recno);

// The numbers of one run's records: the look-ups of StoredFileNumbers, and what was found of the records
// stored under them.
class FileRecordNumbers
{
public:
    static constexpr int kNumbers = StoredFileNumbers::kNumbers;
    // The record as the run stores it (without its holdings' fields); -1 when that failed.
    using StoredForm = std::function<short(const MarcRecord& record, MarcRecord* form)>;

    // ahead: the numbers guessed for the records read after the one in hand.
    FileRecordNumbers(StoredForm storedForm, std::function<QStringList()> ahead)
        : m_storedForm(std::move(storedForm))
        , m_ahead(std::move(ahead))
    {
    }

    // Whether a record stored under the number the piece carries is another record than the piece's;
    // what was found is kept for the piece's turn. False as well when the check failed: the record's turn
    // checks again and says why.
    bool heldByAnother(const IsoFilePiece& piece, const QString& recno);
    // The number the record is stored under: its own, found stored as the file's record (*exists) or
    // free; when another record holds it, the number the file's record is stored under already
    // (FindFileRecordElsewhere, *exists), else the one a run before stored it under and which holds
    // nothing now (FreedFileRecordNumber), else one of its own (RenumberFileRecord), which the file's
    // later records of the same number take as well. date: the server's date for a new record's header. -1 when
    // that failed (reported).
    short take(MarcRecord& record, bool* exists, QString* date);
    void stored(const QString& recno) { m_stored.stored(recno); }
    void forget(const QString& recno) { m_stored.forget(recno); }
    // The file's record of fileNumber was found stored under number after all (FindFileRecordUnderLock):
    // the file's later records of that number take it as well.
    void foundUnder(const QString& fileNumber, const QString& number) { m_renumbered.insert(fileNumber, number); }

private:
    StoredForm m_storedForm;
    std::function<QStringList()> m_ahead;
    StoredFileNumbers m_stored;
    QHash<QString, bool> m_fileRecords; // for numbers found stored: whether the record there is the file's
    QHash<QString, QString> m_renumbered; // the file's numbers another record held, and the numbers taken
};
