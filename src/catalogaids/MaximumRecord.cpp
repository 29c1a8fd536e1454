/*
 * Finds, adds, changes and deletes rows of max_class_serial, which are identified by document
 * type, scheme and class number. Both kinds of write hand WriteChecked a check and a write: the
 * check compares the stored data with what the window loaded, and the write then runs the
 * statements. Column positions are shared by the select, the saved values and the list of changed
 * fields, so they must stay in step.
 */
#include "catalogaids/MaximumRecord.h"

#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"
#include "core/TextHelpers.h"
#include "core/TypedTextSql.h"

namespace {

const QString kMaximaTable = QStringLiteral("max_class_serial");

// Returns -1 when a check itself fails, and 0 both when the save may go on and when it is refused;
// only refusal tells those two apart. *reread is set for a modify only, and an add leaves it as
// the caller had it.
short checkMaximumSave(const MaximumSave& save, const LoadedRow& row, WriteRefusal& refusal, bool* reread)
{
    using namespace MaximumValue;
    const QStringList& now = save.values;
    const QString what = QStringLiteral("分类号“%1”的最大号");
    if (save.modify) {
        if (RequireRowAsLoaded(row, what.arg(row.value(Class).toString()), refusal) < 0)
            return -1;
        *reread = bool(refusal);
        if (refusal)
            return 0;
    }
    const struct
    {
        int value;
        const char* table;
        const char* column;
        QString named;
    } references[] = {
        { DocType, "doc_type_code", "doc_type_code", QStringLiteral("文献类型“%1”").arg(save.docTypeName) },
        { Scheme, "classifica_code", "cls_id", QStringLiteral("分类法“%1”").arg(save.schemeName) },
    };
    // Only changed codes are looked up, so a modify that leaves the scheme alone does not need it
    // to be still stored. An add goes by save.changed as well, and must list its key fields there
    // to have them checked.
    for (const auto& r : references) {
        if (!save.changed.contains(r.value))
            continue;
        const QString condition = QString::fromLatin1(r.column) + QLatin1Char('=') + QuoteSqlText(now[r.value]);
        if (RequireRowStored(QString::fromLatin1(r.table), condition, r.named, refusal) < 0)
            return -1;
        if (refusal)
            return 0;
    }
    const bool keyChanged
        = save.changed.contains(DocType) || save.changed.contains(Scheme) || save.changed.contains(Class);
    // With the key unchanged, the search for a duplicate would find the very row being saved and
    // refuse it.
    if (!keyChanged)
        return 0;
    return RequireNoRow(kMaximaTable, MaximumKeyCondition(now),
        RefuseWith(QStringLiteral("E") + what.arg(now[Class]) + QStringLiteral("已经存在。")), refusal);
}

short writeMaximumSave(const MaximumSave& save, LoadedRow& row)
{
    const QStringList& now = save.values;
    if (!save.modify) {
        if (LIB_DB_CallProc(AddMaximumCall(now), 0) < 0)
            return -1;
    } else {
        QStringList columns;
        QVariantList values;
        // Each entry of save.changed is a position valid in both the column list and the values,
        // which keeps the two lists built here paired.
        for (const int i : save.changed) {
            columns << MaximumColumns()[i];
            values << now[i];
        }
        if (WriteChangedColumns(row, columns, values) < 0)
            return -1;
    }
    // The row is read back under the new key, because after a key change the old condition would
    // no longer find it.
    return LoadRowAsStored(kMaximaTable, MaximumColumns().join(QLatin1Char(',')), MaximumKeyCondition(now), row);
}

} // namespace

// The order is a contract: DocType, Scheme and Class index these columns in a found row as well as
// the values of a save.
const QStringList& MaximumColumns()
{
    static const QStringList columns { "doc_type_code", "cls_id", "cls_no", "class_prefix", "max_serial" };
    return columns;
}

// The key is read with value(), so a list that is too short gives empty literals instead of an
// access out of range.
QString MaximumKeyCondition(const QStringList& key)
{
    using namespace MaximumValue;
    return QStringLiteral("doc_type_code=") + QuoteSqlText(key.value(DocType)) + QStringLiteral(" AND cls_id=")
        + QuoteSqlText(key.value(Scheme)) + QStringLiteral(" AND cls_no=") + QuoteSqlText(key.value(Class));
}

short FindMaxima(const QString& classPrefix, ResultShape& found)
{
    const QString sql = QStringLiteral(" SELECT ") + MaximumColumns().join(QLatin1Char(','))
        + QStringLiteral(" FROM max_class_serial ") + QStringLiteral(" WHERE cls_no LIKE ")
        + LikePrefixWildcardPattern(classPrefix) + QStringLiteral(" ORDER BY doc_type_code,cls_id,cls_no,max_serial");
    return LIB_DB_SelectAsStored(sql, found);
}

// The condition comes from the found row's own key, so a later check looks for the same record the
// user saw.
LoadedRow MaximumRowOf(const ResultShape& found, int i)
{
    using namespace MaximumValue;
    const QString condition
        = MaximumKeyCondition({ found.text(DocType, i), found.text(Scheme, i), found.text(Class, i) });
    return LoadedRowOf(kMaximaTable, MaximumColumns().join(QLatin1Char(',')), condition, found, i);
}

// The call passes the key in the order document type, scheme, class. The row must still be as it
// was found, or the delete is refused.
GuardedWrite DeleteMaximum(const ResultShape& found, int i)
{
    using namespace MaximumValue;
    const LoadedRow loaded = MaximumRowOf(found, i);
    const QString call = QStringLiteral("DELETE01_max_class_serial ") + QuoteSqlText(found.text(DocType, i))
        + QLatin1Char(',') + QuoteSqlText(found.text(Scheme, i)) + QLatin1Char(',')
        + QuoteSqlText(found.text(Class, i));
    const QString what = QStringLiteral("分类号“%1”的最大号").arg(found.text(Class, i));
    return WriteChecked([&](WriteRefusal& refusal) { return RequireRowAsLoaded(loaded, what, refusal); },
        [&] { return LIB_DB_CallProc(call, 0); });
}

QString AddMaximumCall(const QStringList& values)
{
    QStringList literals;
    for (const QString& value : values)
        literals.append(QuoteSqlText(value));
    return QStringLiteral("INSERT_max_class_serial ") + literals.join(QLatin1Char(','));
}

// The row is taken by reference: the check compares against its loaded state, and a completed
// write refreshes it for the next save.
GuardedWrite SaveMaximum(const MaximumSave& save, LoadedRow& row, bool* reread)
{
    return WriteChecked([&](WriteRefusal& refusal) { return checkMaximumSave(save, row, refusal, reread); },
        [&] { return writeMaximumSave(save, row); });
}
