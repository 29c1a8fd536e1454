/*
 * Deletes a location in two steps handed to WriteChecked: a check that locks and reads, then the
 * writes. The check compares the shown row with the stored one, then has readHolders lock and
 * count what still refers to the code; a count above zero becomes the refusal text. The writes
 * clear the dependents, the code lists and the campus references, and call the deleting procedure
 * last. Both steps use RemoveLocationFromList, so they agree on what a list is without the code.
 */
#include "locations/LocationDelete.h"

#include "core/LibDb.h"
#include "locations/LocationDetails.h"

namespace {

// The condition that a list column (codes joined by ",") names the code.
QString namesCode(const QString& column, const QString& code)
{
    // Commas are put around both sides so that only a whole part matches: code "A" is not found in
    // "A1,B", since ",A1,B," lacks ",A,", but it is found in "B,A". Both texts go into one arg
    // call, so a "%1" inside the code is not replaced in turn.
    return QStringLiteral("instr(',' || %1 || ',', ',' || %2 || ',') > 0").arg(column, QuoteSqlText(code));
}

// The number of rows of the table the condition selects; -1 when the read failed.
qint64 countRows(const QString& table, const QString& condition)
{
    ResultShape count;
    if (LIB_DB_SelectAsStored(
            QStringLiteral(" SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + condition, count)
        < 0)
        return -1;
    return count.value(0, 0).toLongLong();
}

// Reads what holds on to the code, each table locked against other workstations' writes first (after
// location_lst, which the caller locked). -1 when a statement failed.
short readHolders(const QString& code, LocationHolders& holders)
{
    const QString quoted = QuoteSqlText(code);
    struct Holder
    {
        const char* table;
        QString condition;
        qint64* count;
    };
    // An indi_acct row naming the code in both of its columns is counted once, because the OR
    // selects it once.
    const Holder kinds[] = {
        { "item", QStringLiteral("location=") + quoted, &holders.items },
        { "indi_acct", QStringLiteral("location=") + quoted + QStringLiteral(" OR dis_location=") + quoted,
            &holders.copies },
        { "lend_lst", QStringLiteral("lend_location=") + quoted, &holders.loans },
    };
    for (const Holder& kind : kinds) {
        const QString table = QLatin1String(kind.table);
        // The lock comes before the count; otherwise another workstation could add a row between
        // the count and the delete.
        if (LockTableForCheck(table) < 0)
            return -1;
        *kind.count = countRows(table, kind.condition);
        if (*kind.count < 0)
            return -1;
    }
    // A rule combination whose list would be left without a location.
    if (LockTableForCheck(QStringLiteral("rule_comp")) < 0)
        return -1;
    ResultShape lists;
    const QString sql
        = QStringLiteral(" SELECT loca_code_c FROM rule_comp WHERE ") + namesCode(QStringLiteral("loca_code_c"), code);
    if (LIB_DB_SelectAsStored(sql, lists) < 0)
        return -1;
    for (int i = 0; i < lists.recordCount(); ++i) {
        // A list left without parts comes back as " ", hence the trim: for code "A" the list "A"
        // is counted, while "A,B" leaves "B" and is not.
        if (RemoveLocationFromList(lists.value(0, i).toString(), code).trimmed().isEmpty())
            ++holders.onlyLocationOfRules;
    }
    return 0;
}

// Takes the code out of every list of the table that names it, each row addressed by its values as
// stored (its key column and the list itself).
short removeFromLists(const QString& table, const QString& keyColumn, const QString& listColumn, const QString& code)
{
    ResultShape rows;
    const QString sql = QStringLiteral(" SELECT ") + keyColumn + QLatin1Char(',') + listColumn
        + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + namesCode(listColumn, code);
    if (LIB_DB_SelectAsStored(sql, rows) < 0)
        return -1;
    // The old list is part of the condition, so the arguments run new list, key, old list, while
    // the select gives the key as column 0 and the list as column 1.
    const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + listColumn
        + QStringLiteral(" = ? WHERE ") + keyColumn + QStringLiteral(" = ? AND ") + listColumn + QStringLiteral(" = ?");
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QString list = rows.value(1, i).toString();
        if (LIB_DB_ExecuteArgs(update, { RemoveLocationFromList(list, code), rows.value(0, i), list }) < 0)
            return -1;
    }
    return 0;
}

} // namespace

QString LocationHoldersMessage(const QString& name, const LocationHolders& holders)
{
    // Kinds with a zero count are left out, so the text reads properly only when holders.any() is
    // true, which the caller tests first.
    QStringList parts;
    if (holders.items > 0)
        parts << QStringLiteral("%1条流通馆藏").arg(holders.items);
    if (holders.copies > 0)
        parts << QStringLiteral("%1条财产帐记录").arg(holders.copies);
    if (holders.loans > 0)
        parts << QStringLiteral("%1笔借阅").arg(holders.loans);
    if (holders.onlyLocationOfRules > 0)
        parts << QStringLiteral("%1条只用于它的借阅规则组合").arg(holders.onlyLocationOfRules);
    return QStringLiteral("E馆藏地“%1”还有%2，不能删除。").arg(name, parts.join(QStringLiteral("、")));
}

GuardedWrite DeleteHoldingLocation(const LoadedRow& shown, const QString& code, const QString& name, bool* reload)
{
    *reload = false;
    // *reload is set only by a missing or changed row. A refusal over holders leaves it false,
    // since the row shown is still the stored one.
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0
            || RequireRowAsLoaded(shown, QStringLiteral("馆藏地“%1”").arg(name), refusal) < 0)
            return -1;
        *reload = bool(refusal);
        if (refusal)
            return 0;
        LocationHolders holders;
        if (readHolders(code, holders) < 0)
            return -1;
        if (holders.any())
            refusal = RefuseWith(LocationHoldersMessage(name, holders));
        return 0;
    };
    const auto writes = [&]() -> short {
        if (ExecuteEach(DeleteLocationDependentsSql(code)) < 0)
            return -1;
        // Each pass reads and rewrites one column, so a row naming the code in all three lists is
        // updated three times. The row being deleted is not excepted.
        for (const char* list : { "lend_location", "ret_location", "fine_location" }) {
            if (removeFromLists(QStringLiteral("location_lst"), QStringLiteral("location"), QLatin1String(list), code)
                < 0)
                return -1;
        }
        if (removeFromLists(QStringLiteral("rule_comp"), QStringLiteral("no"), QStringLiteral("loca_code_c"), code) < 0)
            return -1;
        if (LIB_DB_Execute(
                QStringLiteral(" UPDATE campus SET take_location=NULL WHERE take_location=") + QuoteSqlText(code), 0)
            < 0)
            return -1;
        return LIB_DB_CallProc(QStringLiteral("LT_DEL01_location_lst ") + QuoteSqlText(code), 0);
    };
    return WriteChecked(check, writes);
}
