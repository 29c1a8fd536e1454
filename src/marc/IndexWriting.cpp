#include "marc/IndexWriting.h"

#include "core/LibDb.h"
#include "marc/ByteCuts.h"
#include "marc/IndexTerms.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/MarcSummary.h"
#include "marc/OwnTransaction.h"
#include "marc/WideStorage.h"

#include <QHash>

#include <vector>

namespace {

// Calls write(entry, term) for every row the record's terms give, in the order they are written: the
// entry's row, and in wide mode a further row for the term with its variant characters folded.
template <typename Write> short forEachRow(const MarcRecord& record, StopwordScope scope, Write&& write)
{
    for (const MarcIndexEntry& entry : DeriveIndexTerms(record, scope)) {
        if (write(entry, entry.term) < 0)
            return -1;
        bool folded = false;
        const QString term = FoldCharVariants(entry.term, &folded);
        if (folded && write(entry, term.left(FitCharsToBytes(term, gIdxContLen))) < 0)
            return -1;
    }
    return 0;
}

// An index row's group, field and term as the table holds them: each a text or NULL. The row procedure
// stores an empty value as NULL, so a term written anew compares with the stored rows in that form.
struct RowCells
{
    QString grp;
    QString field;
    QString term;
    quint8 nulls = 0; // bit 0 group, bit 1 field, bit 2 term

    bool operator==(const RowCells&) const = default;

    static RowCells written(const QString& grp, const QString& field, const QString& term)
    {
        return { grp, field, term,
            quint8((grp.isEmpty() ? 1 : 0) | (field.isEmpty() ? 2 : 0) | (term.isEmpty() ? 4 : 0)) };
    }
    static RowCells stored(const QVector<QVariant>& row)
    {
        return { row[1].toString(), row[2].toString(), row[3].toString(),
            quint8((row[1].isNull() ? 1 : 0) | (row[2].isNull() ? 2 : 0) | (row[3].isNull() ? 4 : 0)) };
    }
};

size_t qHash(const RowCells& cells, size_t seed = 0)
{
    return qHashMulti(seed, cells.grp, cells.field, cells.term, cells.nulls);
}

// A record's stored rows, and the statements that read and delete them one by one: by rowid on the
// embedded database, by ctid on the shared server, the record number checked as well.
struct StoredRowStatements
{
    QString claim; // embedded database: a write that changes nothing, run before the read
    QString read;
    QString deleteOne;
};

const StoredRowStatements& storedRowStatements(short kind)
{
    static const auto make = [](short k, bool embedded) {
        const MarcFamily& f = GetMarcFamily(k);
        const QString rowId = embedded ? QStringLiteral("rowid") : QStringLiteral("ctid");
        const QString where = QStringLiteral(" WHERE ") + f.recNoColumn + QStringLiteral("=?");
        StoredRowStatements s;
        if (embedded)
            s.claim = QStringLiteral("DELETE FROM ") + f.indexTable + where + QStringLiteral(" AND rowid IS NULL");
        s.read = QStringLiteral("SELECT ") + rowId
            + QStringLiteral(", marc_idx_grp, marc_idx_field, marc_idx_cont FROM ") + f.indexTable + where;
        s.deleteOne = QStringLiteral("DELETE FROM ") + f.indexTable + where + QStringLiteral(" AND ") + rowId
            + QStringLiteral("=?");
        return s;
    };
    static const StoredRowStatements embedded[] = { make(0, true), make(1, true), make(2, true) };
    static const StoredRowStatements shared[] = { make(0, false), make(1, false), make(2, false) };
    const bool onServer = gOraDatabase->connection().backend() == db::Backend::Postgres;
    return (onServer ? shared : embedded)[kind >= 0 && kind < 3 ? kind : 0];
}

// What a re-index changes in a record's index rows: the stored rows its terms no longer give and the
// rows they give that are not stored, both counted as multisets (a record may hold a term twice).
// Rows that stay are not touched: a rebuild after a parameter change touches a few groups, and every
// row rewritten costs a write of the term index.
struct IndexDifference
{
    std::vector<QVariant> surplus; // the row ids of the stored rows to delete
    std::vector<RowCells> missing; // the rows to write
};

// Sets the record's stored rows (the read statement's answer, inside the open transaction) against its
// terms.
void diffStoredRows(const MarcRecord& record, StopwordScope scope, const db::RowSet& rs, IndexDifference& diff)
{
    QHash<RowCells, std::vector<QVariant>> stored;
    stored.reserve(rs.rows.size());
    for (const QVector<QVariant>& row : rs.rows)
        stored[RowCells::stored(row)].push_back(row[0]);
    forEachRow(record, scope, [&](const MarcIndexEntry& entry, const QString& term) -> short {
        RowCells cells = RowCells::written(entry.grp, entry.field, term);
        const auto kept = stored.find(cells);
        if (kept != stored.end() && !kept->empty())
            kept->pop_back();
        else
            diff.missing.push_back(std::move(cells));
        return 0;
    });
    for (const std::vector<QVariant>& ids : std::as_const(stored))
        diff.surplus.insert(diff.surplus.end(), ids.begin(), ids.end());
}

// Reads the record's stored rows inside the open transaction and sets them against its terms. -1 when
// the read failed: the error record is filled as a failed statement fills it.
short diffIndexRows(const MarcRecord& record, StopwordScope scope, IndexDifference& diff)
{
    const StoredRowStatements& statements = storedRowStatements(record.kind);
    // On the embedded database a transaction that reads first holds a snapshot, and its first write
    // fails at once when another workstation has committed since, instead of waiting for its turn as
    // a first write does. The claim takes the write lock, waiting as long as a write waits.
    if (!statements.claim.isEmpty()) {
        if (LIB_DB_ExecuteArgs(statements.claim, { record.recno }) < 0)
            return -1;
    }
    db::RowSet rs;
    gOraDatabase->LastServerErrReset();
    if (!gOraDatabase->connection().query(statements.read, rs, { record.recno })) {
        FillErrorRecord(ErrKind::Execute, GetOraErrorCode(), gOraDatabase->LastServerErrText(),
            QStringLiteral("LIB_DB_Execute"), statements.read);
        return -1;
    }
    diffStoredRows(record, scope, rs, diff);
    return 0;
}

// A loader gives back a record without a number or without its data part when it could not load it.
bool wasLoaded(const MarcRecord& record)
{
    return !record.recno.isEmpty() && !record.data.isEmpty();
}

} // namespace

QVector<QVariantList> MarcIndexRows(const MarcRecord& record, StopwordScope scope)
{
    QVector<QVariantList> rows;
    forEachRow(record, scope, [&](const MarcIndexEntry& entry, const QString& term) -> short {
        rows.push_back({ record.recno, entry.grp, entry.field, term });
        return 0;
    });
    return rows;
}

short InsertMarcIndexRows(const MarcRecord& record, QVector<QVariantList> rows)
{
    for (QVariantList& row : rows)
        row[0] = record.recno;
    gResult = LIB_DB_CallProcRows(GetMarcFamily(record.kind).indexRowInsert, rows);
    return gResult;
}

// The rows of a record go to the server as one batch: a record has tens of them, and each on its
// own would wait for its answer.
short InsertMarcIndex(const MarcRecord& record)
{
    return LIB_DB_Batch([&] { return InsertMarcIndexRows(record, MarcIndexRows(record, StopwordScope::EveryType)); });
}

namespace {

// The writes of a re-index inside the open transaction, the commit sent with them when the re-index owns
// the transaction. -1 failed (the caller rolls back).
short writeIndexDifference(const MarcRecord& record, const IndexDifference& diff, bool commit)
{
    // The surplus rows' deletes, the missing rows and the summary go to the server as one batch, as a
    // save's do; any failure among them fails the whole record.
    const auto writes = [&]() -> short {
        const QString& deleteOne = storedRowStatements(record.kind).deleteOne;
        for (const QVariant& id : diff.surplus) {
            if (LIB_DB_ExecuteArgs(deleteOne, { record.recno, id }) < 0)
                return -1;
        }
        QVector<QVariantList> rows;
        rows.reserve(qsizetype(diff.missing.size()));
        for (const RowCells& row : diff.missing)
            rows.push_back({ record.recno, row.grp, row.field, row.term });
        if (InsertMarcIndexRows(record, std::move(rows)) < 0)
            return -1;
        return WriteMarcSummary(record);
    };
    gResult = commit ? LIB_DB_BatchCommit(writes) : LIB_DB_Batch(writes);
    return gResult;
}

// The re-index of a loaded record inside the open transaction. The stored rows are read inside the
// transaction, so the difference is that of the rows it changes. Afterwards the record holds exactly the
// rows its terms give, as if all had been deleted and written again.
short rebuildIndexRows(const MarcRecord& record, bool commit)
{
    IndexDifference diff;
    if (diffIndexRows(record, StopwordScope::BibliographicTypes, diff) < 0)
        return gResult = -1;
    return writeIndexDifference(record, diff, commit);
}

bool refuseUnloaded(const MarcRecord& record)
{
    if (wasLoaded(record))
        return false;
    RaiseMarcError(QStringLiteral("RebuildMarcIndex"),
        QStringLiteral("记录%1没有读出，索引未重组。")
            .arg(record.recno.isEmpty() ? QStringLiteral("(无记录号)") : record.recno));
    ReportMarcError();
    return true;
}

} // namespace

short RebuildMarcIndex(const MarcRecord& record)
{
    if (refuseUnloaded(record))
        return -1;
    OwnTransaction transaction(true);
    if (rebuildIndexRows(record, true) < 0) {
        transaction.rollback();
        if (gErrSql == MarcSummaryStatement(record.kind))
            ReportMarcError(); // the summary's failure is shown, as the summary shows it on its own
        return -1;
    }
    return transaction.commit();
}

short RebuildMarcIndexInTransaction(const MarcRecord& record)
{
    if (refuseUnloaded(record))
        return -1;
    return rebuildIndexRows(record, false) < 0 ? -1 : 0;
}

const QString& StoredIndexRowsSelect(short kind)
{
    return storedRowStatements(kind).read;
}

short RebuildMarcIndexFromStored(const MarcRecord& record, const db::RowSet& stored)
{
    if (refuseUnloaded(record))
        return -1;
    IndexDifference diff;
    diffStoredRows(record, StopwordScope::BibliographicTypes, stored, diff);
    return writeIndexDifference(record, diff, false) < 0 ? -1 : 0;
}
