/*
 * Reads the workstation registry and writes its changes, each write as a check followed by the
 * statements, both handed to WriteChecked. The checks fill a refusal and note its cause in local
 * flags, which resultOf turns into the dialog's answer. A change or delete starts from a LoadedRow
 * taken out of the list by WorkstationAsListed, and is refused when the stored row no longer
 * matches it. Both saves lock location_lst before they look at anything else.
 */
#include "operators/WorkstationRecord.h"

#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "operators/SystemOperatorGrants.h"

namespace {

// The location chosen must still be stored, under the lock of location_lst.
short requireWorkstationLocation(const WorkstationEntry& entry, WriteRefusal& refusal, bool* gone)
{
    // Both callers run this before any other check that could fill the refusal, so a refusal found
    // afterwards means the location. A database failure returns early and leaves the flag as it
    // was.
    if (RequireRowStored(QStringLiteral("location_lst"), QStringLiteral("location=") + QuoteSqlText(entry.location),
            QStringLiteral("馆藏地“%1”").arg(entry.locationName), refusal)
        < 0)
        return -1;
    *gone = bool(refusal);
    return 0;
}

WorkstationSaveResult resultOf(GuardedWrite written, bool locationGone, bool vanished)
{
    switch (written) {
    case GuardedWrite::Written:
        return WorkstationSaveResult::Saved;
    case GuardedWrite::Refused:
        // The flags count only for a refusal. With neither set, what remains is the name already
        // registered, since only a new workstation is checked for that.
        return locationGone ? WorkstationSaveResult::LocationGone
            : vanished      ? WorkstationSaveResult::Vanished
                            : WorkstationSaveResult::Refused;
    case GuardedWrite::FailedClose:
        return WorkstationSaveResult::FailedClose;
    case GuardedWrite::Failed:
        break;
    }
    return WorkstationSaveResult::Failed;
}

} // namespace

short LoadWorkstationList(ResultShape& workstations)
{
    return LIB_DB_SelectAsStored(QStringLiteral(" SELECT location,comp_name,comp_ip FROM loca_comp_lst"
                                                " ORDER BY comp_name"),
        workstations);
}

LoadedRow WorkstationAsListed(const ResultShape& workstations, int i)
{
    // The columns must stay in the order LoadWorkstationList selects them: index 1 is the computer
    // name here and wherever the row's value(1) is read later.
    return LoadedRowOf(QStringLiteral("loca_comp_lst"), QStringLiteral("location,comp_name,comp_ip"),
        QStringLiteral("comp_name=") + QuoteSqlText(workstations.value(1, i)), workstations, i);
}

WorkstationSaveResult SaveNewWorkstation(const WorkstationEntry& entry)
{
    const QString quotedName = QuoteSqlText(entry.name);
    bool locationGone = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0
            || requireWorkstationLocation(entry, refusal, &locationGone) < 0)
            return -1;
        if (refusal)
            return 0;
        // Only the stored side is raised to upper case, so the entry's name must arrive in upper
        // case: a stored "pc1" then blocks a new "PC1".
        return RequireNoRow(QStringLiteral("loca_comp_lst"), QStringLiteral("upper(comp_name)=") + quotedName,
            RefuseWith(QStringLiteral("EXT101")), refusal);
    };
    const auto writes = [&]() -> short {
        if (LIB_DB_CallProc(QStringLiteral("XT_loca_comp_lst ") + QuoteSqlText(entry.location) + QLatin1Char(',')
                    + quotedName + QLatin1Char(',') + QuoteSqlText(entry.ip) + QStringLiteral(",'1'"),
                0)
            < 0)
            return -1;
        return GrantToSystemOperators(SystemOperatorGrant::Workstation, entry.name);
    };
    const GuardedWrite written = WriteChecked(check, writes);
    return resultOf(written, locationGone, false);
}

WorkstationSaveResult SaveWorkstationChange(const WorkstationEntry& entry)
{
    bool locationGone = false;
    bool vanished = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        // A location left alone is not looked up, so a change of the IP address alone is not
        // refused on its account.
        if (entry.locationChanged && requireWorkstationLocation(entry, refusal, &locationGone) < 0)
            return -1;
        if (refusal)
            return 0;
        const short status = RequireRowAsLoaded(
            entry.loaded, QStringLiteral("计算机“%1”").arg(entry.loaded.value(1).toString()), refusal);
        // An earlier refusal has already returned, so one present here comes from the row
        // comparison.
        vanished = bool(refusal);
        return status;
    };
    // The two lists run in parallel, value by column. If only the address was changed, and
    // emptied, they hold comp_ip and a null.
    QStringList columns;
    QVariantList values;
    if (entry.locationChanged) {
        columns << QStringLiteral("location");
        values << entry.location;
    }
    if (entry.ipChanged) {
        columns << QStringLiteral("comp_ip");
        values << (entry.ip.isEmpty() ? QVariant() : QVariant(entry.ip));
    }
    const GuardedWrite written
        = WriteChecked(check, [&] { return WriteChangedColumns(entry.loaded, columns, values); });
    return resultOf(written, locationGone, vanished);
}

GuardedWrite DeleteWorkstationAsShown(const LoadedRow& shown)
{
    const QString name = QuoteSqlText(shown.value(1));
    const auto check = [&](WriteRefusal& refusal) {
        return RequireRowAsLoaded(shown, QStringLiteral("计算机“%1”").arg(shown.value(1).toString()), refusal);
    };
    // The grants are matched by the name from the row as shown, the same text that addresses the
    // registry row.
    return WriteChecked(check, [&] {
        return ExecuteEach({ QStringLiteral(" DELETE FROM user_comp_lst WHERE comp_name=") + name,
            QStringLiteral("DELETE FROM loca_comp_lst WHERE comp_name=") + name });
    });
}
