/*
 * Saves locations and virtual branches as guarded writes: a check runs first, and the statements
 * follow only if it neither fails nor sets a refusal. SaveLocationEntry pairs checkLocation with
 * either the insert path or a write of the changed columns, and turns the outcome into the result
 * the window acts on. The branch functions use the same pattern with smaller checks. Rename,
 * delete and move compare a LoadedRow, the row as the operator saw it, with what is stored now.
 */
#include "locations/LocationRecord.h"

#include "core/LibDb.h"
#include "operators/SystemOperatorGrants.h"

namespace {

QString branchCondition(const QString& id)
{
    return QStringLiteral("group_id=") + QuoteSqlText(id);
}

// Inside a write that needs the branch: it is still stored, and its row stays locked until the commit.
short requireBranch(const QString& id, const QString& name, WriteRefusal& refusal)
{
    return RequireRowStored(
        QStringLiteral("loca_group"), branchCondition(id), QStringLiteral("虚拟分馆“%1”").arg(name), refusal);
}

// One statement under its check, in a transaction of its own.
GuardedWrite writeChecked(const std::function<short(WriteRefusal&)>& check, const QString& statement)
{
    return WriteChecked(check, [&] { return LIB_DB_Execute(statement, 0); });
}

// A negative return means a database error; a refusal comes back as 0 with refusal set. The two
// flags record why it was refused, which GuardedWrite::Refused alone does not tell.
short checkLocation(const LocationEntry& entry, WriteRefusal& refusal, bool* gone, bool* duplicate)
{
    // Locking before the reads below keeps their answers true until the write: two stations saving
    // the same new code cannot both find it free.
    if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
        return -1;
    const bool isNew = entry.mode == LocationMode::New;
    // A new location has no loaded row to compare, so its branch is what must still exist.
    const short status = isNew ? requireBranch(entry.branchId, entry.branchName, refusal)
                               : RequireRowAsLoaded(entry.shown, QStringLiteral("馆藏地“%1”").arg(entry.code), refusal);
    *gone = bool(refusal);
    // Stops at the first refusal, so a later check cannot replace its message.
    if (status < 0 || refusal)
        return status;
    // Stays empty for a change that leaves the name alone, and the duplicate search is then
    // skipped. A change excludes its own code, or the location would count as its own duplicate.
    QString sql;
    if (isNew)
        sql = QStringLiteral(" SELECT location FROM location_lst WHERE (location=") + QuoteSqlText(entry.code)
            + QStringLiteral(" OR location_name=") + QuoteSqlText(entry.name) + QStringLiteral(")");
    else if (entry.nameWritten)
        sql = QStringLiteral(" SELECT location FROM location_lst WHERE location_name=") + QuoteSqlText(entry.name)
            + QStringLiteral(" AND location<>") + QuoteSqlText(entry.code);
    if (!sql.isEmpty()) {
        ResultShape found;
        if (LIB_DB_Select(sql, found) < 0)
            return -1;
        if (found.recordCount() > 0) {
            *duplicate = true;
            // A callable that does nothing still counts as a refusal, so the write is stopped
            // without a message box.
            refusal = [] {};
            return 0;
        }
    }
    QStringList missing;
    if (MissingLocations(entry.lists, missing) < 0)
        return -1;
    if (!missing.isEmpty()) {
        *gone = true;
        // Only the first missing location is named, even when several are gone.
        refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("馆藏地“%1”").arg(missing.first())));
    }
    return 0;
}

// Runs as the write step of SaveLocationEntry, so a -1 from one of its steps fails the save as a
// whole.
short writeNewLocation(const LocationEntry& entry)
{
    ResultShape campus;
    if (LIB_DB_Select(QStringLiteral(" SELECT campus_name FROM campus WHERE campus_code='00' "), campus) < 0)
        return -1;
    LocationSaveArgs args = entry.args;
    args.mode = LocationMode::New;
    // The fallback name is used when the campus table has no row "00".
    args.campusName = campus.recordCount() > 0 ? campus.text(0, 0) : QStringLiteral("总馆");
    if (LIB_DB_CallProc(LocationSaveCall(args), 0) < 0)
        return -1;
    // The branch is set by an update of its own, which needs the row the procedure has just
    // stored.
    if (LIB_DB_Execute(QStringLiteral(" UPDATE location_lst SET group_id=") + QuoteSqlText(entry.branchId)
                + QStringLiteral(" WHERE location=") + QuoteSqlText(entry.code),
            0)
        < 0)
        return -1;
    return GrantToSystemOperators(SystemOperatorGrant::Location, entry.code);
}

} // namespace

LocationSaveResult SaveLocationEntry(const LocationEntry& entry)
{
    bool gone = false;
    bool duplicate = false;
    const auto check = [&](WriteRefusal& refusal) { return checkLocation(entry, refusal, &gone, &duplicate); };
    const auto writes = [&]() -> short {
        if (entry.mode == LocationMode::New)
            return writeNewLocation(entry);
        // With no changed box nothing is written, not even the operator, yet the check has already
        // run and the result is Saved.
        if (entry.columns.isEmpty())
            return 0;
        // Columns and values pair up by position, so the operator is appended to both.
        return WriteChangedColumns(entry.shown, entry.columns + QStringList { QStringLiteral("resp_wkr") },
            entry.values + QVariantList { entry.args.operatorId });
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return LocationSaveResult::Saved;
    case GuardedWrite::Refused:
        // Duplicate is asked first because its refusal shows nothing and the window must report
        // it.
        return duplicate ? LocationSaveResult::Duplicate : gone ? LocationSaveResult::Gone : LocationSaveResult::Failed;
    case GuardedWrite::FailedClose:
    case GuardedWrite::Failed:
        break;
    }
    return LocationSaveResult::Failed;
}

short LoadLocationBranches(ResultShape& branches)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral(" SELECT group_id,group_name FROM loca_group ORDER BY group_id "), branches);
}

// The values must stand in the order of the columns text; rename and delete take the old name for
// their messages from value 1. An id not found leaves the values unset and found false.
LoadedRow BranchRowAsShown(const ResultShape& branches, const QString& id)
{
    LoadedRow shown;
    shown.table = QStringLiteral("loca_group");
    shown.columns = QStringLiteral("group_id,group_name");
    shown.condition = QStringLiteral("group_id=") + QuoteSqlText(id);
    const int row = branches.findRow(0, id);
    shown.found = row >= 0;
    if (shown.found)
        shown.values = { branches.value(0, row), branches.value(1, row) };
    return shown;
}

GuardedWrite NewLocationBranch(const QString& id, const QString& name)
{
    const auto check = [&](WriteRefusal& refusal) {
        return RequireNoRow(QStringLiteral("loca_group"), branchCondition(id),
            RefuseWith(StoredElsewhereMessage(QStringLiteral("虚拟分馆代码“%1”").arg(id))), refusal);
    };
    return writeChecked(check,
        QStringLiteral(" INSERT INTO loca_group(group_id,group_name,use_flag) VALUES( ") + QuoteSqlText(id)
            + QLatin1Char(',') + QuoteSqlText(name) + QStringLiteral(",'1')"));
}

GuardedWrite RenameLocationBranch(const LoadedRow& shown, const QString& name)
{
    const QString what = QStringLiteral("虚拟分馆“%1”").arg(shown.value(1).toString());
    const auto check = [&](WriteRefusal& refusal) { return RequireRowAsLoaded(shown, what, refusal); };
    return WriteChecked(check, [&] { return WriteChangedColumns(shown, { QStringLiteral("group_name") }, { name }); });
}

GuardedWrite DeleteLocationBranch(const QString& id, const LoadedRow& shown, const WriteRefusal& inUse, bool* gone)
{
    // The branch's row is locked before its loan limits are deleted, as a rule save locks it before it
    // writes one, so a rule saved meanwhile is waited for and goes too.
    const QString quoted = QuoteSqlText(id);
    // The statements are handed over in order, loan limits before the branch itself.
    return DeleteUnlessLocationsIn(QStringLiteral("group_id"), id, shown,
        QStringLiteral("虚拟分馆“%1”").arg(shown.value(1).toString()),
        { QStringLiteral("DELETE FROM group_rule_comp WHERE r_group_id=") + quoted,
            QStringLiteral("DELETE FROM loca_group WHERE group_id=") + quoted },
        inUse, gone);
}

GuardedWrite MoveLocationToBranch(
    const LoadedRow& location, const QString& locationName, const QString& branchId, const QString& branchName)
{
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        // An empty branch id means removal from the branches, so there is no branch row to
        // require.
        if (!branchId.isEmpty() && requireBranch(branchId, branchName, refusal) < 0)
            return -1;
        // A vanished branch ends the check here with its own message, before the location is
        // compared.
        if (refusal)
            return 0;
        return RequireRowAsLoaded(location, QStringLiteral("馆藏地“%1”").arg(locationName), refusal);
    };
    // Taken out of every branch: no branch code at all.
    const QVariant branch = branchId.isEmpty() ? QVariant() : QVariant(branchId);
    // Only group_id is written; the location's other columns stay as stored.
    return WriteChecked(
        check, [&] { return WriteChangedColumns(location, { QStringLiteral("group_id") }, { branch }); });
}
