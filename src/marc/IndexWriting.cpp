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
    const MarcFamily& family = GetMarcFamily(record.kind);
    OwnTransaction transaction(true);
    gResult = LIB_DB_Batch([&]() -> short {
        gSql = QStringLiteral("DELETE FROM ") + family.indexTable + QStringLiteral(" WHERE ") + family.recNoColumn
            + u'=' + QuoteSqlText(record.recno);
        if (LIB_DB_Execute(gSql, 0) < 0)
            return -1;
        return writeEntries(record, StopwordScope::BibliographicTypes);
    });
    if (gResult < 0 || UpdateMarcSummary(record) < 0)
        return -1;
    return transaction.commit();
}
