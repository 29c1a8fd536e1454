/*
 * Decides which number a record of an import file is stored under when the catalogue may already
 * hold that number for a different record. A batched select tells which numbers are stored; for a
 * stored one, the file's record is compared with the one there, by origin digest first and by full
 * content after that. If they differ, the same content is sought under other numbers, then under a
 * number it had before its record was deleted, and failing both a new number is taken. The digest
 * leaves the number out, so it also serves as the key for the lock and the search. A verdict
 * reached while looking ahead is kept for the record's own turn. Failed database reads come back
 * as -1.
 */
#include "marcexchange/ImportNumbering.h"

#include "core/ErrorRecord.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/IndexTerms.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/LockedRecordJob.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "marc/RecordNumbers.h"
#include "marc/RecordSaving.h"
#include "marcexchange/ImportLoader.h"
#include "marctools/ImportResume.h"
#include "platform/db/Connection.h"

#include <algorithm>

namespace {

// The number a record piece carries in its 001: guessed from its directory, or read from the record
// parsed whole when the directory does not give it. 0 when it holds none of ten digits.
qint64 carriedNumber(const IsoFilePiece& piece)
{
    QString recno = ImportNumberGuess(piece.bytes);
    if (recno.isEmpty()) {
        MarcRecord record;
        if (IsoBytesToMarc(piece.bytes, record) < 0)
            return 0;
        ResetMarcCursor();
        recno = NextMarcField(record, u"001");
    }
    // Compared as integers, so leading zeros drop out: "0000012345" gives 12345. A text that is no
    // record number gives 0, which cannot win the search for the highest.
    return IsRecordNumberText(recno) ? recno.toLongLong() : 0;
}

// The record in the form it has under number: its recno, and its first 001 field holding it.
short giveNumber(MarcRecord& record, const QString& number)
{
    const QString recno = RecordNumberText(number.toLongLong());
    int first001 = -1;
    for (int i = 0; i < UsedEntries(record) && first001 < 0; ++i)
        if (record.dir[size_t(i)].tag.view() == u"001")
            first001 = i;
    // A record without a 001 field is refused, not given one. The recno is set after the field has
    // been replaced, so the two do not part when the replacement fails.
    if (first001 < 0 || ReplaceMarcField(record, first001, MarcField { FixedText<3>(u"001"), QString(), recno }) < 0)
        return -1;
    record.recno = recno;
    return 0;
}

} // namespace

// The last batch answers as long as it covered this number and its date still holds; otherwise a
// new select is made. The numbers ahead are gathered at that point alone, and may be left out by
// passing no function. On -1 neither output is touched.
short StoredFileNumbers::lookUp(
    const QString& recno, const std::function<QStringList()>& ahead, bool* exists, QString* date)
{
    if (!m_asked.contains(recno) || !m_date.holds()) {
        if (read(recno, ahead ? ahead() : QStringList()) < 0)
            return -1;
    }
    *exists = m_present.contains(recno);
    *date = m_date.date();
    return 0;
}

// The wanted number goes first, so the cap cannot push it out; empty and repeated numbers ahead
// are passed over. The kept answers are replaced after the select has succeeded, so a failed read
// leaves the earlier batch in place.
short StoredFileNumbers::read(const QString& recno, const QStringList& ahead)
{
    QStringList numbers { recno };
    for (const QString& n : ahead) {
        if (numbers.size() >= kNumbers)
            break;
        if (!n.isEmpty() && !numbers.contains(n))
            numbers << n;
    }
    const db::ServerClockSql clock
        = db::serverClockSql(gOraDatabase ? gOraDatabase->connection().backend() : db::Backend::Sqlite);
    // As many marks every time, the first number repeated, so the select stays prepared.
    static const QString marks = [] {
        QString text = QStringLiteral("?");
        for (int i = 1; i < kNumbers; ++i)
            text += QStringLiteral(",?");
        return text;
    }();
    // The clock's format comes first because its mark stands in the inner select, ahead of those
    // in the IN list. With 3 numbers, the marks from the fourth on repeat recno, which changes
    // nothing in the result.
    QVariantList args { clock.format };
    args.reserve(kNumbers + 1);
    for (int i = 0; i < kNumbers; ++i)
        args << (i < numbers.size() ? numbers[i] : recno);
    QVector<ResultShape> found;
    // The one-row clock is the left side of the join, so a row with the date comes back even when
    // none of the numbers is stored. That row has an empty number, which the loop below skips.
    if (LIB_DB_SelectEach(QStringLiteral("SELECT c.now, m.marc_rec_no FROM (SELECT ") + clock.expression
                + QStringLiteral(" AS now) c LEFT JOIN marc m ON m.marc_rec_no IN (") + marks + u')',
            { args }, found)
        < 0)
        return -1;
    const ResultShape& rows = found[0];
    m_date.take(rows.text(0, 0));
    m_asked = QSet<QString>(numbers.begin(), numbers.end());
    m_present.clear();
    for (int r = 0; r < rows.recordCount(); ++r)
        if (const QString n = rows.text(1, r); !n.isEmpty())
            m_present.insert(n);
    return 0;
}

QString ImportNumberGuess(const QByteArray& bytes)
{
    // Gives -1 on any byte that is no digit. It does not check the range: the leader size test and
    // the loop's condition see to that before it is called.
    const auto digits = [&bytes](qsizetype at, int n) -> qsizetype {
        qsizetype value = 0;
        for (int i = 0; i < n; ++i) {
            const char c = bytes[at + i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    constexpr int kLeader = 24;
    constexpr int kEntry = 12;
    if (bytes.size() < kLeader)
        return QString();
    const qsizetype base = digits(12, 5);
    if (base < kLeader)
        return QString();
    // An entry is a tag of 3 bytes, a length of 4 and a start of 5. With base 49, the entry
    // "001001100000" means 11 bytes from offset 0, so the number is read from bytes 49 to 58. The
    // first 001 entry decides: if it does not fit, the guess is empty and no later one is tried.
    for (qsizetype at = kLeader; at + kEntry <= bytes.size() && bytes[at] != char(Iso::FieldEnd); at += kEntry) {
        if (bytes[at] != '0' || bytes[at + 1] != '0' || bytes[at + 2] != '1')
            continue;
        const qsizetype length = digits(at + 3, 4);
        const qsizetype start = digits(at + 7, 5);
        constexpr int kNumber = 10;
        if (length < kNumber || start < 0 || base + start + kNumber > bytes.size())
            return QString();
        const QByteArray number = bytes.mid(base + start, kNumber);
        // A length of 10 leaves no room for a terminator; a longer field must end right after the
        // tenth digit, so the start of a longer number is not taken for a whole one.
        const bool ended = length == kNumber || bytes[base + start + kNumber] == char(Iso::FieldEnd);
        if (!ended || std::any_of(number.begin(), number.end(), [](char c) { return c < '0' || c > '9'; }))
            return QString();
        return QString::fromLatin1(number);
    }
    return QString();
}

// Reads the whole file for the highest number its records carry, then raises the register to at
// least that in a transaction of its own. An unreadable file is no failure here: it is told
// through *limit with a return of 0, while -1 means that the database failed.
short RaiseRegisterPastFile(const QString& path, FileReadLimit* limit, qint64* registerPast)
{
    qint64 ignored = 0;
    qint64& past = registerPast ? *registerPast : ignored;
    past = 0;
    *limit = FileReadLimit();
    IsoFileReader reader(path);
    QString why;
    if (!reader.open(&why)) {
        *limit = FileReadLimit { 0, FileUnreadableReason(path, why) };
        return 0;
    }
    qint64 highest = 0;
    int pieces = 0;
    IsoFilePiece piece;
    while (reader.next(piece)) {
        ++pieces;
        if (piece.isRecord)
            highest = qMax(highest, carriedNumber(piece));
    }
    // A file that breaks off after 40 pieces gets a limit of 40, and the numbers found up to there
    // still raise the register. Pieces that are no records count towards the limit too.
    if (!reader.error().isEmpty())
        *limit = pieces == 0 ? FileReadLimit { 0, FileUnreadableReason(path, reader.error()) }
                             : FileReadLimit { pieces, FileNotReadWholeReason(path, piece.line, reader) };
    if (highest == 0)
        return 0;
    // Read first: a register already past them (a file run again) is never lowered, and needs no write.
    QVector<ResultShape> read;
    if (LIB_DB_SelectEach(QStringLiteral("SELECT marc_number FROM %1").arg(GetMarcFamily(0).numberTable), { {} }, read)
        < 0)
        return -1;
    // With the register at 5000 and a highest number of 4200, 5000 is returned and no transaction
    // is opened. A table without a row goes on to the raise.
    if (read[0].recordCount() > 0 && read[0].text(0, 0).toLongLong() >= highest) {
        past = read[0].text(0, 0).toLongLong();
        return 0;
    }
    if (LIB_DB_BeginTrans() < 0)
        return -1;
    if (RaiseMarcRegister(0, highest, RegisterRaise::AtLeast) < 0 || LIB_DB_CommitTrans() < 0) {
        // The error is kept across the rollback, which could otherwise replace the reason the
        // caller is to report.
        const ErrorRecord failure = CurrentErrorRecord();
        LIB_DB_Rollback();
        RestoreErrorRecord(failure);
        return -1;
    }
    past = highest;
    return 0;
}

// The digest is taken with the number set to 0, so one content has one origin whether it is stored
// as 0000000012 or 0000000345. A record whose 001 cannot be replaced is digested as it stands.
QString FileRecordOrigin(const MarcRecord& storedForm)
{
    MarcRecord unnumbered = storedForm;
    if (giveNumber(unnumbered, QStringLiteral("0")) < 0)
        unnumbered = storedForm;
    return StoredRecordDigest(unnumbered);
}

// The row is keyed by the recno in storedForm, so a renumbering has to come before this call.
short WriteFileRecordOrigin(const MarcRecord& storedForm)
{
    // A number a record of another file held before (deleted since) takes this record's origin.
    return LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO marc_origin (marc_rec_no, origin) VALUES (?, ?) "
                                             "ON CONFLICT (marc_rec_no) DO UPDATE SET origin = excluded.origin"),
               { storedForm.recno, FileRecordOrigin(storedForm) })
            < 0
        ? -1
        : 0;
}

// Returns 1 when the record under storedForm's number is the file's, 0 when it is another and -1
// when a read failed. The origin still matches after the stored record has been edited. An origin
// row can outlive its record, so ask this for a number known to hold one.
short HoldsFileRecord(const MarcRecord& storedForm)
{
    QVector<ResultShape> origin;
    if (LIB_DB_SelectEach(
            QStringLiteral("SELECT origin FROM marc_origin WHERE marc_rec_no = ?"), { { storedForm.recno } }, origin)
        < 0)
        return -1;
    if (origin[0].recordCount() > 0 && origin[0].text(0, 0) == FileRecordOrigin(storedForm))
        return 1;
    // Stored otherwise, or before origins were kept: the file's when it holds the file's fields.
    const std::optional<QString> text = ReadStoredMarcText(0, storedForm.recno);
    if (!text)
        return -1;
    MarcRecord stored;
    // An empty text or one that does not parse counts as another record, not as a failure.
    if (text->isEmpty() || StoredTextToMarc(*text, stored) < 0)
        return 0;
    return StoredRecordDigest(stored) == StoredRecordDigest(storedForm) ? 1 : 0;
}

namespace {

// The first number other than the record's own that a run stored the file's record under (its origin's
// row), among those that hold a record now (held) or among those that hold none (!held); empty when there
// is none. 0, or -1 when the read failed.
short originNumber(const MarcRecord& storedForm, bool held, QString* number)
{
    number->clear();
    const MarcFamily& family = GetMarcFamily(0);
    QVector<ResultShape> byOrigin;
    // The same select serves both questions: the NOT turns "a record is there" into "none is there
    // any more". The first number in order wins, so repeated calls on the same data agree.
    if (LIB_DB_SelectEach(QStringLiteral("SELECT o.marc_rec_no FROM marc_origin o WHERE o.origin = ? AND "
                                         "o.marc_rec_no <> ? AND %1 EXISTS (SELECT 1 FROM %2 h WHERE h.%3 = "
                                         "o.marc_rec_no) ORDER BY o.marc_rec_no")
                              .arg(held ? QString() : QStringLiteral("NOT"), family.headerTable, family.recNoColumn),
            { { FileRecordOrigin(storedForm), storedForm.recno } }, byOrigin)
        < 0)
        return -1;
    if (byOrigin[0].recordCount() > 0)
        *number = byOrigin[0].text(0, 0);
    return 0;
}

} // namespace

short FindFileRecordElsewhere(const MarcRecord& storedForm, QString* found)
{
    if (originNumber(storedForm, true, found) < 0)
        return -1;
    if (!found->isEmpty())
        return 0;
    const MarcFamily& family = GetMarcFamily(0);
    // One term is enough to narrow the search, since a record with the same fields yields the same
    // terms; the full comparison follows below.
    const std::vector<MarcIndexEntry> terms = DeriveIndexTerms(storedForm, StopwordScope::EveryType);
    QVector<ResultShape> read;
    // A record the index makes no term of is looked for among the records that have none either: few, for
    // the index makes terms of every title, so that such a record is found as surely as any other.
    const short status = terms.empty()
        ? LIB_DB_SelectEach(QStringLiteral("SELECT h.%1 FROM %2 h WHERE h.%1 <> ? AND NOT EXISTS "
                                           "(SELECT 1 FROM %3 i WHERE i.%1 = h.%1) ORDER BY h.%1")
                                .arg(family.recNoColumn, family.headerTable, family.indexTable),
            { { storedForm.recno } }, read)
        : LIB_DB_SelectEach(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE marc_idx_grp = ? AND marc_idx_cont = ? "
                                           "AND %1 <> ? ORDER BY %1")
                                .arg(family.recNoColumn, family.indexTable),
            { { terms.front().grp, terms.front().term, storedForm.recno } }, read);
    if (status < 0)
        return -1;
    const ResultShape& candidates = read[0];
    for (int r = 0; r < candidates.recordCount(); ++r) {
        // The file's record is given the candidate's number before the comparison, because the
        // content digests include the number and would differ by it alone.
        MarcRecord there = storedForm;
        if (giveNumber(there, candidates.text(0, r)) < 0)
            return -1;
        // A failed comparison ends the search instead of passing the candidate over, as a missed
        // match would let the record be stored twice.
        const short mine = HoldsFileRecord(there);
        if (mine < 0)
            return -1;
        if (mine == 1) {
            *found = there.recno;
            return 0;
        }
    }
    return 0;
}

short FreedFileRecordNumber(const MarcRecord& storedForm, QString* number)
{
    return originNumber(storedForm, false, number);
}

namespace {

std::function<void(ClaimStage, const QString&)>& claimProbe()
{
    static std::function<void(ClaimStage, const QString&)> probe;
    return probe;
}

// The key of the lock a record of this content is looked for and stored under: its content without its
// number, so that the same record under any number has one key.
qint64 contentKey(const MarcRecord& storedForm)
{
    // The first 16 hex digits fill 64 bits, and the cast carries the upper half of the range into
    // negative numbers, as BIGINT needs: ffffffffffffffff becomes -1. Two contents that share a
    // key merely wait for each other.
    return qint64(FileRecordOrigin(storedForm).left(16).toULongLong(nullptr, 16));
}

} // namespace

void SetFileRecordClaimProbe(std::function<void(ClaimStage stage, const QString& recno)> probe)
{
    claimProbe() = std::move(probe);
}

void ReachClaimStage(ClaimStage stage, const QString& recno)
{
    if (claimProbe())
        claimProbe()(stage, recno);
}

// Call it inside the transaction that stores the record: on Postgres the lock lasts until that
// transaction ends. A second workstation with the same content waits there, and its search then
// runs after the first has committed. Other backends lock the header table instead.
short FindFileRecordUnderLock(const MarcRecord& storedForm, QString* found)
{
    ReachClaimStage(ClaimStage::Asking, storedForm.recno);
    const bool server = gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
    if (server) {
        QVector<ResultShape> locked;
        if (LIB_DB_SelectEach(QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))) l"),
                { { contentKey(storedForm) } }, locked)
            < 0)
            return -1;
    } else if (LockTableForCheck(GetMarcFamily(0).headerTable) < 0) {
        return -1;
    }
    // The search must follow the lock; before it, two runs could both find nothing and both store
    // the record.
    if (FindFileRecordElsewhere(storedForm, found) < 0)
        return -1;
    if (found->isEmpty())
        ReachClaimStage(ClaimStage::NoneFound, storedForm.recno);
    return 0;
}

// An empty number means that a new one is taken from the catalogue.
short RenumberFileRecord(MarcRecord& record, const QString& number)
{
    const QString taken = number.isEmpty() ? GetNewMarcNo(0) : number;
    if (taken.isEmpty())
        return -1;
    return giveNumber(record, taken);
}

// Locks the record that holdings are about to be added to. A result of 0 means it has gone since
// it was checked, which is raised as an error here; a negative one is passed on as -1 without a
// message of its own.
short RequirePresent(const QString& source, const QString& recno)
{
    const int locked = LockStoredRecord(0, recno);
    if (locked == 0)
        RaiseMarcError(source, QStringLiteral("记录%1在检查之后已被删除，馆藏没有导入").arg(recno));
    return locked > 0 ? 0 : -1;
}

// Asked ahead of the record's turn. Anything undecided, whether a failed read or a piece that does
// not parse to 0, clears the error and answers false, since take asks again and reports what fails
// then.
bool FileRecordNumbers::heldByAnother(const IsoFilePiece& piece, const QString& recno)
{
    if (m_renumbered.contains(recno))
        return true;
    bool exists = false;
    QString date;
    MarcRecord record;
    MarcRecord form;
    short mine = m_stored.lookUp(recno, m_ahead, &exists, &date);
    if (mine == 0 && !exists)
        return false;
    if (mine == 0 && IsoBytesToMarc(piece.bytes, record) == 0) {
        record.recno = recno;
        mine = m_storedForm(record, &form) < 0 ? short(-1) : HoldsFileRecord(form);
    } else {
        mine = -1;
    }
    if (mine < 0) {
        ClearRuntimeError();
        ClearErrorRecord();
        return false;
    }
    m_fileRecords.insert(recno, mine == 1);
    return mine == 0;
}

// On return the record carries the number to use, and *exists tells whether a record is already
// stored there. If number 12 holds something else and the file's content is found under 345, the
// record becomes 345 with *exists true; if it is found nowhere, it gets a freed or new number with
// *exists false.
short FileRecordNumbers::take(MarcRecord& record, bool* exists, QString* date)
{
    const auto failed = [] {
        ReportMarcError();
        return short(-1);
    };
    // A number replaced earlier in the run leads straight to its replacement, and the lookup below
    // then asks about that one.
    if (const QString taken = m_renumbered.value(record.recno);
        !taken.isEmpty() && RenumberFileRecord(record, taken) < 0)
        return -1;
    if (m_stored.lookUp(record.recno, m_ahead, exists, date) < 0)
        return failed();
    if (!*exists)
        return 0;
    short mine = 0;
    MarcRecord form;
    if (const auto found = m_fileRecords.constFind(record.recno); found != m_fileRecords.cend()) {
        mine = *found ? 1 : 0;
        // The verdict is used once, so a second record with the same number is judged by its own
        // content.
        m_fileRecords.erase(found);
    } else {
        if (m_storedForm(record, &form) < 0)
            return -1;
        mine = HoldsFileRecord(form);
        if (mine < 0)
            return failed();
    }
    if (mine == 1)
        return 0;
    // The form is still empty when the verdict came from heldByAnother, and is built here because
    // the search needs it.
    if (form.recno.isEmpty() && m_storedForm(record, &form) < 0)
        return -1;
    QString elsewhere;
    if (FindFileRecordElsewhere(form, &elsewhere) < 0)
        return failed();
    const QString fileNumber = record.recno;
    *exists = !elsewhere.isEmpty();
    // Stored before under a number of its own and deleted there since: stored there again, no number taken.
    if (elsewhere.isEmpty() && FreedFileRecordNumber(form, &elsewhere) < 0)
        return failed();
    if (RenumberFileRecord(record, elsewhere) < 0)
        return -1;
    m_renumbered.insert(fileNumber, record.recno);
    return 0;
}
