#pragma once

#include "core/JobPages.h"

#include "marc/MarcRecord.h"
#include "marctools/RecordJobAccount.h"

#include <QString>
#include <QStringList>

// The work of the MARC batch tools on one stored record, and the texts they build, without windows.
// Every change goes the engine's way, each record in a transaction of its own that locks it first
// (WorkOnLockedRecord; the index rebuild many records a transaction, WorkOnRecordInBatch): loaded under that lock by the family's loader, edited by the field editors,
// stored by SaveLockedRecord or re-indexed by RebuildMarcIndexInTransaction. A record deleted since
// the run selected it is skipped. Failures are reported through ReportMarcError, so a run collects them.

// A record-number bound as ten digits with leading zeros ("123" gives "0000000123"); a text that is
// empty or no whole number stays as it is.
QString PadRecordNumber(const QString& text);

// The family of the rebuild tool's type option: 0 bibliographic, 1 authority, 2 copy-cataloguing;
// the record kind of the engine (0, 2, 1).
short RebuildOptionKind(int option);

// The record numbers to re-index, of the family of a record kind, all or in a range (bounds compared
// as text, both included); walked in ascending order.
KeySelection RebuildSelection(short kind, bool range, const QString& start, const QString& end);
// The name of a rebuild's run in the marks (JobRunMarks.h): the family and the padded bounds, "" for all;
// the run of the same selection goes on after it.
QString RebuildRunName(short kind, const QString& from, const QString& to);
// The bibliographic record numbers of the field add and delete tool.
KeySelection BatchSelection(bool range, const QString& start, const QString& end);
// The bibliographic record numbers of the conversion and field output tools: a range, a MARC type ("C"
// or "U"), and a document type and a language when they are not empty.
KeySelection ConversionSelection(
    const QString& start, const QString& end, const QString& marcType, const QString& docType, const QString& lang);

// An entry of the add list as typed: tag characters 1-3, indicators 4-5, content from 6 with every "$"
// a subfield mark.
MarcField SplitAddEntry(const QString& entry);

// A conversion of fields: each source field becomes a destination field with its indicators, carrying
// its whole content or the listed subfields under their new codes (code j of srcCodes becomes code j
// of destCodes, grouped in the order of srcCodes).
struct FieldConversion
{
    FieldConversion(QString src, QString dest, bool wholeField = true, QString srcSubfields = QString(),
        QString destSubfields = QString())
        : srcTag(std::move(src))
        , destTag(std::move(dest))
        , whole(wholeField)
        , srcCodes(std::move(srcSubfields))
        , destCodes(std::move(destSubfields))
    {
    }

    QString srcTag;
    QString destTag;
    bool whole = true;
    QString srcCodes;
    QString destCodes;
};
// The destination field of one source field text (indicators first, as NextMarcField gives it).
MarcField ConvertMarcField(const QString& fieldText, const FieldConversion& conversion);
// Equal source and destination tags would convert the new fields again without end.
bool IsSelfConversion(const FieldConversion& conversion);

// Loads a stored record of a kind. False, reported, when it did not load (no stored text, a text that
// does not parse, a failed read): such a record is neither saved nor re-indexed.
bool LoadRecordForJob(short kind, const QString& recno, MarcRecord& record);

// The record's index rows and summary written afresh, in a transaction of its own. 0 done; -1 failed or
// no longer stored, rolled back (reported).
short RebuildStoredRecord(short kind, const QString& recno);
// The same inside the open batch of a run (WorkOnRecordInBatch, marc/RecordInBatch.h): kRecordHeldElsewhere, nothing done, for a
// record another workstation holds locked.
short RebuildRecordInBatch(short kind, const QString& recno);
// Deletes the tags, adds the entries (SplitAddEntry) in list order and saves. 0 saved; -1 failed or no
// longer stored, nothing of the record written (reported). With the turn of a run that keeps an account:
// its line is on the disk and the run's mark written before the commit, told whether the record showed the
// edit before it (HoldsFieldEdit), and a record an earlier run left unsettled that holds the edit already
// gives 1, unchanged.
short EditStoredRecord(
    const QString& recno, const QStringList& deleteTags, const QStringList& addEntries, const RecordTurn& turn = {});
// Whether the record shows the edit: none of its fields under a deleted tag but those the edit adds, and
// every added field (tag, indicators and content) at least as often as the list adds it. What else the
// record holds, a cataloguer's change since among it, does not count.
bool HoldsFieldEdit(const MarcRecord& record, const QStringList& deleteTags, const QStringList& addEntries);
// The text of an edit as the run's account names it: the same lists give the same text.
QString FieldEditText(const QStringList& deleteTags, const QStringList& addEntries);
// Converts the fields of one bibliographic record, sorts the fields by tag and saves. 0 saved; 1 the
// record has no source field and is left alone; -1 failed or no longer stored, nothing written (reported).
short ConvertStoredRecord(const QString& recno, const FieldConversion& conversion);

// Whether the error record or the run-time error holds a failure that nobody has reported yet.
bool MarcFailurePending();
// Fails the record in hand of a run for why, unless a failure is pending already (it says more, a lost
// connection among others): -1, reported for the run to collect.
short FailRecord(const QString& source, const QString& why);
// A catalogue record of a run's selection that came back without fields: deleted since its page was read,
// it has left the selection (kRowLeftSelection), nothing reported; still stored (its text unreadable), or
// not read for a failure, it fails for why (FailRecord).
short GoneOrFailRecord(const QString& recno, const QString& source, const QString& why);

// Loads the index parameters as the rebuild and field tools open. False when they did not load: the
// reason is written to the log and the error record cleared; the tool then shows EBM012.
bool LoadIndexParamsForTool();
