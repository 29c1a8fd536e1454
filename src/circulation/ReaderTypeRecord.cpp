/*
 * Reads reader types and guards their saving and deleting against changes made since they were
 * read. Both writes go through WriteChecked: a check compares the stored row with the loaded one,
 * or requires that a new code is free, and then the procedure call or DELETE runs.
 */
#include "circulation/ReaderTypeRecord.h"

#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/StoredNumbers.h"
#include "core/TextHelpers.h"

namespace {

// The code must stay first: SaveReaderType and DeleteReaderType take it from column 0.
const QString kReaderTypeColumns
    = QStringLiteral("redr_type_code,redr_type_name,max_lend_qty,max_debt_amt,max_preg_qty,max_preg_days,remark,"
                     "code_use_flag,chk_validity_period,redr_attr_1,redr_attr_2,redr_attr_3");

QString readerTypeWhat(const QString& code)
{
    return QStringLiteral("读者类型“%1”").arg(code);
}

} // namespace

short LoadReaderTypes(ResultShape& types)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT ") + kReaderTypeColumns + QStringLiteral(" FROM reader_type ORDER BY redr_type_code"),
        types);
}

short LoadReaderType(const QString& code, LoadedRow& type)
{
    return LoadRowAsStored(QStringLiteral("reader_type"), kReaderTypeColumns,
        QStringLiteral("redr_type_code= ") + QuoteSqlText(code), type);
}

// gone must point to a valid flag that the caller has set to false, since it is only ever set to
// true here.
GuardedWrite SaveReaderType(const ReaderTypeSave& save, bool* gone)
{
    const LoadedRow& loaded = save.loaded;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (save.isNew)
            return RequireNoRow(QStringLiteral("reader_type"),
                QStringLiteral("redr_type_code=") + QuoteSqlText(save.code), save.duplicate, refusal);
        const QString code = loaded.value(0).toString();
        // A count of 0 locked rows means the type was deleted; handling it before the comparison
        // lets the caller tell a deletion from a change.
        if (LockRowsForCheck(loaded.table, loaded.condition) == 0) {
            *gone = true;
            refusal = RefuseWith(DeletedElsewhereMessage(readerTypeWhat(code)));
            return 0;
        }
        return RequireRowAsLoaded(loaded, readerTypeWhat(code), refusal);
    };
    return WriteChecked(check, [&] { return LIB_DB_CallProc(save.call, 0); });
}

// Builds the loaded row from row i of the list instead of reading it again, so the check compares
// against what the list held. The index must be a valid row.
GuardedWrite DeleteReaderType(const ResultShape& types, int i)
{
    LoadedRow loaded;
    loaded.table = QStringLiteral("reader_type");
    loaded.columns = kReaderTypeColumns;
    const QVariant code = types.value(0, i);
    loaded.condition = QStringLiteral("redr_type_code= ") + StoredValueSql(code);
    loaded.found = true;
    // Copies the fields in select order, so that values line up with the names in columns.
    for (int c = 0; c < types.fieldCount(); ++c)
        loaded.values.append(types.value(c, i));
    const auto check
        = [&](WriteRefusal& refusal) { return RequireRowAsLoaded(loaded, readerTypeWhat(code.toString()), refusal); };
    return WriteChecked(
        check, [&] { return LIB_DB_Execute(QStringLiteral("DELETE FROM reader_type WHERE ") + loaded.condition, 0); });
}
