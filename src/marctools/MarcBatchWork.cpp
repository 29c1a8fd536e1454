/*
 * Builds the key selections for batch runs over stored MARC records and does the work on one
 * record at a time: re-indexing, field edits and field conversion. A selection gives the table,
 * key column and condition of a run; the per-record functions then load, change and save the
 * record inside a callback run under its lock. They return -1 for a failure already reported, 0
 * for work done, and in the edit and conversion 1 when there was nothing to do. Failures pass
 * through the shared error state, and field walks use a shared cursor, so both must be cleared or
 * reset at the right moment.
 */
#include "marctools/MarcBatchWork.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/StoppedJob.h"
#include "marc/FieldCursor.h"
#include "marc/FieldEditing.h"
#include "marc/IndexParams.h"
#include "marc/IndexWriting.h"
#include "marc/LockedRecordJob.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordInBatch.h"
#include "marc/RecordLoading.h"

#include <QCryptographicHash>
#include <QHash>

namespace {

// Also sizes the run name: two such numbers and a hyphen make 21 characters.
constexpr int kRecnoDigits = 10;

// Passes on a failure the engine recorded but did not report, so the run names it.
void reportPending()
{
    if (MarcFailurePending())
        ReportMarcError();
}

// What the engine recorded is reported first, then the message naming the record and the step, so
// the log holds cause and place. The -1 lets a callback return the call directly.
short editFailed(const QString& recno, const QString& what)
{
    reportPending();
    RaiseMarcError(QStringLiteral("MARC字段编辑"), QStringLiteral("记录%1%2失败，没有保存。").arg(recno, what));
    ReportMarcError();
    return -1;
}

// Both bounds are inclusive and are quoted exactly as given; padding them is left to the caller
// (PadRecordNumber). Without a range the selection has no condition and takes the whole table.
KeySelection rangeSelection(const MarcFamily& f, bool range, const QString& start, const QString& end)
{
    const QString& no = f.recNoColumn;
    if (!range)
        return { f.headerTable, no };
    return { f.headerTable, no,
        no + QStringLiteral(">=") + QuoteSqlText(start) + QStringLiteral(" AND ") + no + QStringLiteral("<=")
            + QuoteSqlText(end) };
}

} // namespace

namespace {

// Whether the record was read, told in the job's log when it was not.
bool loadedForJob(const QString& recno, const MarcRecord& record)
{
    if (!record.recno.isEmpty() && !record.data.isEmpty())
        return true;
    reportPending();
    RaiseMarcError(QStringLiteral("MARC记录读取"),
        QStringLiteral("记录%1没有读出（没有MARC数据，或数据无法解析），未作处理。").arg(recno));
    ReportMarcError();
    return false;
}

// A re-index's failure passed on to the job's log.
short rebuilt(short status)
{
    // Narrows the status to -1 or 0, so a positive status from the index code is never taken for
    // the 1 that means nothing to do.
    if (status < 0)
        reportPending();
    return status < 0 ? -1 : 0;
}

// The re-index of a record read under its lock.
short rebuildLocked(short kind, const QString& recno)
{
    MarcRecord record;
    if (!LoadRecordForJob(kind, recno, record))
        return -1;
    return rebuilt(RebuildMarcIndexInTransaction(record));
}

} // namespace

// "123" becomes "0000000123". Text that is no number, or is too big for 64 bits, comes back
// untouched, blanks included. Ten is a minimum width: a larger number keeps all its digits.
QString PadRecordNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qulonglong n = t.toULongLong(&ok);
    // The conversion accepts a leading plus, so without this test "+12" would be turned into a
    // record number.
    if (t.isEmpty() || !ok || t.startsWith(u'+'))
        return text;
    return QStringLiteral("%1").arg(n, kRecnoDigits, 10, QLatin1Char('0'));
}

// Options 1 and 2 cross over: option 1 is kind 2 and option 2 is kind 1. Any other option is kind
// 0.
short RebuildOptionKind(int option)
{
    switch (option) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

KeySelection RebuildSelection(short kind, bool range, const QString& start, const QString& end)
{
    return rangeSelection(GetMarcFamily(kind), range, start, end);
}

// The same kind and bounds give the same name in every run. Kind 0 from 0000000001 to 0000000500
// gives "MARCIDX0 0000000001-0000000500", 30 characters.
QString RebuildRunName(short kind, const QString& from, const QString& to)
{
    const QString name = QStringLiteral("MARCIDX%1").arg(kind);
    if (from.isEmpty() && to.isEmpty())
        return name;
    const QString bounds = from + u'-' + to;
    if (bounds.size() <= kRecnoDigits * 2 + 1)
        return name + u' ' + bounds;
    // Bounds that are no record numbers: their digest keeps the name within the mark's 36 characters.
    const QByteArray digest = QCryptographicHash::hash(bounds.toUtf8(), QCryptographicHash::Sha256).toHex();
    return name + u' ' + QString::fromLatin1(digest.left(kRecnoDigits * 2 + 1));
}

KeySelection BatchSelection(bool range, const QString& start, const QString& end)
{
    return rangeSelection(GetMarcFamily(0), range, start, end);
}

// The range and the MARC type always apply; an empty document type or language leaves that
// condition out rather than matching empty values.
KeySelection ConversionSelection(
    const QString& start, const QString& end, const QString& marcType, const QString& docType, const QString& lang)
{
    QString condition = QStringLiteral("marc_rec_no>=") + QuoteSqlText(start) + QStringLiteral(" AND marc_rec_no<=")
        + QuoteSqlText(end) + QStringLiteral(" AND marc_type=") + QuoteSqlText(marcType);
    if (!docType.isEmpty())
        condition += QStringLiteral(" AND doc_type_code=") + QuoteSqlText(docType);
    if (!lang.isEmpty())
        condition += QStringLiteral(" AND lang_code=") + QuoteSqlText(lang);
    return { QStringLiteral("marc"), QStringLiteral("marc_rec_no"), condition };
}

// "2001 $aABC" splits into tag 200, indicators "1 " and content with the mark before "aABC". Every
// $ becomes a subfield mark, so content cannot carry a literal dollar. For a control field the two
// characters after the tag land in the indicators, so its text is the two parts joined.
MarcField SplitAddEntry(const QString& entry)
{
    QString content = entry.mid(5);
    content.replace(u'$', QChar(Iso::SubfieldMark));
    return MarcField { FixedText<3>(entry.left(3)), entry.mid(3, 2), content };
}

// Source and destination codes pair by position: with "ab" and "xy", a field holding a=Foo, b=Bar
// yields x=Foo, y=Bar. The result follows the order of srcCodes, not of the field, and subfields
// whose codes are not listed are dropped. The indicators are kept either way.
MarcField ConvertMarcField(const QString& fieldText, const FieldConversion& c)
{
    const QString rest = fieldText.mid(2);
    MarcField field { FixedText<3>(c.destTag), fieldText.left(2), QString() };
    if (c.whole) {
        field.data = rest;
        return field;
    }
    for (qsizetype j = 0; j < c.srcCodes.size(); ++j) {
        const QStringView code = QStringView(c.srcCodes).mid(j, 1);
        // The subfield position is global and moves with each find; each code must search from the
        // start again, or subfields ahead of the previous code's last hit would be missed.
        gSubfieldPos = 1;
        for (QString v = NextSubfield(rest, code); !v.isEmpty(); v = NextSubfield(rest, code))
            field.data += QChar(Iso::SubfieldMark) + c.destCodes.mid(j, 1) + v;
    }
    return field;
}

// Tags are compared in the three-character form a field stores. Equal tags must be refused because
// the conversion ends by deleting the source tag, which would take the new fields with it.
bool IsSelfConversion(const FieldConversion& c)
{
    return FixedText<3>(c.srcTag) == FixedText<3>(c.destTag);
}

bool LoadRecordForJob(short kind, const QString& recno, MarcRecord& record)
{
    switch (kind) {
    case 1:
        record = LoadAsordMarc(recno);
        break;
    case 2:
        record = LoadAuMarc(recno);
        break;
    default:
        record = LoadMarc(recno);
    }
    return loadedForJob(recno, record);
}

short RebuildStoredRecord(short kind, const QString& recno)
{
    return WorkOnLockedRecord(kind, recno, [&] { return rebuildLocked(kind, recno); });
}

// The callback uses the rows the two selects delivered, in the same order as the sinks, and
// compares the new index with the stored rows without reading them again.
short RebuildRecordInBatch(short kind, const QString& recno)
{
    // The record and its stored index rows are read with its lock: on the shared server the three are one
    // round trip, where each on its own cost a record of the batch a round trip of its own.
    StoredRecordSink loaded;
    db::RowSetSink stored;
    return WorkOnRecordInBatch(kind, recno,
        { { StoredRecordSelect(kind), { recno, recno } }, { StoredIndexRowsSelect(kind), { recno } } },
        { &loaded, &stored }, [&]() -> short {
            const MarcRecord record = loaded.take(kind, recno);
            if (!loadedForJob(recno, record))
                return -1;
            return rebuilt(RebuildMarcIndexFromStored(record, stored.take()));
        });
}

// Tells whether a record already looks as the edit would leave it. With 606 deleted and one 606
// added, a record holding just that 606 passes, while one still holding another 606 does not.
bool HoldsFieldEdit(const MarcRecord& record, const QStringList& deleteTags, const QStringList& addEntries)
{
    // Each added field as its text reads back: indicators and content (a control field's all content).
    QHash<QString, QStringList> added; // tag → texts, as often as added
    for (const QString& entry : addEntries) {
        const MarcField f = SplitAddEntry(entry);
        added[f.tag.text()] << f.ind + f.data;
    }
    // A deleted tag may still be present only through fields the edit itself adds, since deletion
    // comes before adding.
    for (const QString& tag : deleteTags) {
        ResetMarcCursor();
        for (QString f = NextMarcField(record, tag); !f.isEmpty(); f = NextMarcField(record, tag))
            if (!added.value(tag).contains(f))
                return false;
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        QStringList held;
        ResetMarcCursor();
        for (QString f = NextMarcField(record, it.key()); !f.isEmpty(); f = NextMarcField(record, it.key()))
            held << f;
        // Each match is used up, so an entry added twice must be held twice.
        for (const QString& text : it.value())
            if (!held.removeOne(text))
                return false;
    }
    return true;
}

QString FieldEditText(const QStringList& deleteTags, const QStringList& addEntries)
{
    // Both texts go in with one arg call, so a "%1" inside an entry is not taken for a
    // placeholder.
    return QStringLiteral("删除字段[%1] 增加字段[%2]")
        .arg(deleteTags.join(QStringLiteral("][")), addEntries.join(QStringLiteral("][")));
}

short EditStoredRecord(
    const QString& recno, const QStringList& deleteTags, const QStringList& addEntries, const RecordTurn& turn)
{
    return WorkOnLockedRecord(0, recno, [&]() -> short {
        MarcRecord record;
        if (!LoadRecordForJob(0, recno, record))
            return -1;
        // The earlier run's commit came when the record shows its edit: doing it again would add twice.
        const bool heldBefore = (turn.unsettled || turn.beforeCommit) && HoldsFieldEdit(record, deleteTags, addEntries);
        // The check was made before the edit, as afterwards the record would show it in any case.
        // Returning 1 here leaves the record unsaved.
        if (turn.unsettled && heldBefore)
            return 1;
        // Deleting first lets an entry replace a field of the same tag; the other order would
        // remove what was just added.
        for (const QString& tag : deleteTags)
            if (DeleteMarcField(record, tag) < 0)
                return editFailed(recno, QStringLiteral("删除字段") + tag);
        for (const QString& entry : addEntries)
            if (AddMarcField(record, SplitAddEntry(entry)) < 0)
                return editFailed(recno, QStringLiteral("增加字段") + entry);
        if (SaveLockedRecord(record) < 0) {
            reportPending();
            return -1;
        }
        // Called after the save has succeeded but before the commit, so that the log can name the
        // record ahead of it; a refusal fails the record.
        if (turn.beforeCommit && !turn.beforeCommit(heldBefore))
            return FailRecord(
                QStringLiteral("EditStoredRecord"), QStringLiteral("记录%1的处理没能记入日志，没有改动").arg(recno));
        return 0;
    });
}

short ConvertStoredRecord(const QString& recno, const FieldConversion& c)
{
    if (IsSelfConversion(c)) {
        RaiseMarcError(QStringLiteral("MARC字段转换"), QStringLiteral("原字段与新字段相同，记录%1未转换。").arg(recno));
        ReportMarcError();
        return -1;
    }
    return WorkOnLockedRecord(0, recno, [&]() -> short {
        MarcRecord record;
        if (!LoadRecordForJob(0, recno, record))
            return -1;
        ResetMarcCursor();
        bool found = false;
        // The new fields carry another tag, so this walk does not meet them. The source fields are
        // deleted only after all have been read.
        for (QString f = NextMarcField(record, c.srcTag); !f.isEmpty(); f = NextMarcField(record, c.srcTag)) {
            found = true;
            if (AddMarcField(record, ConvertMarcField(f, c)) < 0)
                return editFailed(recno, QStringLiteral("增加字段") + c.destTag);
        }
        // Nothing is saved here, so a repeated run passes over records whose source tag is already
        // gone.
        if (!found)
            return 1;
        if (DeleteMarcField(record, c.srcTag) < 0)
            return editFailed(recno, QStringLiteral("删除字段") + c.srcTag);
        if (SortMarcFields(record) < 0)
            return editFailed(recno, QStringLiteral("字段排序"));
        if (SaveLockedRecord(record) < 0) {
            reportPending();
            return -1;
        }
        return 0;
    });
}

bool MarcFailurePending()
{
    return gErrKind != ErrKind::None || !gErrDesc.isEmpty() || CurrentRuntimeError().number != 0;
}

// A failure already recorded is kept as the real cause; why is used only when there is none.
short FailRecord(const QString& source, const QString& why)
{
    if (!MarcFailurePending())
        RaiseMarcError(source, why);
    ReportMarcError();
    return -1;
}

// Decides whether a record without a recorded failure has simply been deleted. Only a count of
// zero in the kind 0 header table gives kRowLeftSelection; a failed count is a failure of the
// record.
short GoneOrFailRecord(const QString& recno, const QString& source, const QString& why)
{
    if (MarcFailurePending())
        return FailRecord(source, why);
    QVector<ResultShape> stored;
    if (LIB_DB_SelectEach(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                              .arg(GetMarcFamily(0).headerTable, GetMarcFamily(0).recNoColumn),
            { { recno } }, stored)
        < 0)
        return FailRecord(source, why);
    return stored[0].number(0, 0) == 0 ? kRowLeftSelection : FailRecord(source, why);
}

bool LoadIndexParamsForTool()
{
    if (LoadMarcIndexParams() >= 0)
        return true;
    if (MarcFailurePending()) {
        // The texts are copied before the clearing that would empty them. The state is cleared
        // again after the log is written, since anything left pending would be reported against a
        // later record.
        const QString why = gErrDesc.isEmpty() ? CurrentRuntimeError().description : gErrDesc;
        const QString source = gErrSource.isEmpty() ? QStringLiteral("LoadMarcIndexParams") : gErrSource;
        ClearRuntimeError();
        ClearErrorRecord();
        LIB_WriteLogFile(QString(), source + QStringLiteral(": ") + why, 0);
        ClearErrorRecord();
    }
    return false;
}
