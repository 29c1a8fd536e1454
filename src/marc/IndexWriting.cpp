#include "marc/IndexWriting.h"

#include "core/LibDb.h"
#include "marc/ByteCuts.h"
#include "marc/IndexTerms.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/MarcSummary.h"
#include "marc/OwnTransaction.h"
#include "marc/WideStorage.h"

namespace {

short writeRow(const MarcFamily& family, const QString& recno, const MarcIndexEntry& entry, const QString& term)
{
    gResult = LIB_DB_CallProcArgs(family.indexRowInsert, { recno, entry.grp, entry.field, term });
    return gResult;
}

// The entry's row, and in wide mode a further row for the term with its variant characters folded.
short writeEntry(const MarcFamily& family, const QString& recno, const MarcIndexEntry& entry)
{
    if (writeRow(family, recno, entry, entry.term) < 0)
        return -1;
    bool folded = false;
    const QString term = FoldCharVariants(entry.term, &folded);
    if (!folded)
        return 0;
    return writeRow(family, recno, entry, term.left(FitCharsToBytes(term, gIdxContLen)));
}

short writeEntries(const MarcRecord& record, StopwordScope scope)
{
    const MarcFamily& family = GetMarcFamily(record.kind);
    for (const MarcIndexEntry& entry : DeriveIndexTerms(record, scope)) {
        if (writeEntry(family, record.recno, entry) < 0)
            return -1;
    }
    return 0;
}

// The delete of a record's index rows, its number bound.
const QString& indexDelete(short kind)
{
    static const auto make = [](short k) {
        const MarcFamily& f = GetMarcFamily(k);
        return QStringLiteral("DELETE FROM ") + f.indexTable + QStringLiteral(" WHERE ") + f.recNoColumn
            + QStringLiteral("=?");
    };
    static const QString statements[] = { make(0), make(1), make(2) };
    return statements[kind];
}

// A loader gives back a record without a number or without its data part when it could not load it.
bool wasLoaded(const MarcRecord& record)
{
    return !record.recno.isEmpty() && !record.data.isEmpty();
}

} // namespace

// The rows of a record go to the server as one batch: a record has tens of them, and each on its
// own would wait for its answer.
short InsertMarcIndex(const MarcRecord& record)
{
    return LIB_DB_Batch([&] { return writeEntries(record, StopwordScope::EveryType); });
}

short RebuildMarcIndex(const MarcRecord& record)
{
    if (!wasLoaded(record)) {
        RaiseMarcError(QStringLiteral("RebuildMarcIndex"),
            QStringLiteral("记录%1没有读出，索引未重组。")
                .arg(record.recno.isEmpty() ? QStringLiteral("(无记录号)") : record.recno));
        ReportMarcError();
        return -1;
    }
    OwnTransaction transaction(true);
    // The old rows' delete, the new rows, the summary and the commit go to the server as one batch,
    // as a save's do; any failure among them rolls the whole record back.
    gResult = LIB_DB_BatchCommit([&]() -> short {
        gSql = indexDelete(record.kind);
        if (LIB_DB_ExecuteArgs(gSql, { record.recno }) < 0)
            return -1;
        if (writeEntries(record, StopwordScope::BibliographicTypes) < 0)
            return -1;
        return WriteMarcSummary(record);
    });
    if (gResult < 0) {
        transaction.rollback();
        if (gSql == MarcSummaryStatement(record.kind))
            ReportMarcError(); // the summary's failure is shown, as the summary shows it on its own
        return -1;
    }
    return transaction.commit();
}
