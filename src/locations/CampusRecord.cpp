/*
 * Reads and writes the campus table and keeps the campus code and name that locations carry in
 * step with it. Saving a campus and moving a location go through WriteChecked(), which takes a
 * check, which locks and compares rows and may fill a refusal, and the writes themselves. A step
 * that returns below zero reports a database failure, whereas a check that returns 0 with a
 * refusal filled means that nothing may be written. Rows travel as LoadedRow, so a change can be
 * compared with what the operator saw.
 */
#include "locations/CampusRecord.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "locations/LocationDetails.h"

QString GiftCampusCode()
{
    return QStringLiteral("04");
}

// LoadCampus() reads these columns by position, 0 to 3, so a change of order here has to be made
// there too.
QString CampusColumns()
{
    return QStringLiteral("campus_code,campus_name,campus_remark,take_location");
}

QString CampusCondition(const QString& code)
{
    return QStringLiteral("campus_code=") + QuoteSqlText(code);
}

// A code that no campus holds is not a failure: the result is 0 with found false. The campus is
// emptied first, so a failed read leaves no values of an earlier one.
short LoadCampus(const QString& code, StoredCampus& campus)
{
    campus = StoredCampus {};
    if (LoadRowAsStored(QStringLiteral("campus"), CampusColumns(), CampusCondition(code), campus.row) < 0)
        return -1;
    campus.found = campus.row.found;
    campus.code = campus.row.value(0).toString();
    campus.name = campus.row.value(1).toString();
    campus.remark = campus.row.value(2).toString();
    campus.takeLocation = campus.row.value(3);
    return 0;
}

CampusSaveResult SaveCampus(const CampusEntry& entry)
{
    const bool isNew = entry.mode == CampusMode::New;
    // The check can only say that it refuses; this variable carries the reason out to the switch
    // at the end. It stays Refused for a code or name already taken.
    CampusSaveResult refused = CampusSaveResult::Refused;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0 || LockTableForCheck(QStringLiteral("campus")) < 0)
            return -1;
        if (isNew) {
            ResultShape found;
            if (LIB_DB_SelectAsStored(
                    QStringLiteral(" SELECT campus_code FROM campus WHERE ") + CampusCondition(entry.code), found)
                < 0)
                return -1;
            if (found.recordCount() > 0) {
                refusal = RefuseWith(QStringLiteral("E校区代码已经存在！"));
                return 0;
            }
        } else {
            if (RequireRowAsLoaded(entry.loaded, QStringLiteral("校区“%1”").arg(entry.code), refusal) < 0)
                return -1;
            if (refusal) {
                refused = CampusSaveResult::Vanished;
                return 0;
            }
        }
        // The campus's own code is left out of the search, since a campus must not collide with
        // itself: renaming 02 to the name of 03 finds 03 and is refused.
        if (entry.nameChanged) {
            ResultShape found;
            const QString sql = QStringLiteral(" SELECT campus_code FROM campus WHERE campus_name=")
                + QuoteSqlText(entry.name) + QStringLiteral(" AND campus_code<>") + QuoteSqlText(entry.code);
            if (LIB_DB_Select(sql, found) < 0)
                return -1;
            if (found.recordCount() > 0) {
                refusal = RefuseWith(QStringLiteral("E校区名称已经存在！"));
                return 0;
            }
        }
        // Only a newly chosen location is looked up; NULL clears the choice and needs no row.
        if (entry.takeChanged && !entry.takeLocation.isNull()) {
            if (RequireRowStored(QStringLiteral("location_lst"), LocationCondition(entry.takeLocation.toString()),
                    QStringLiteral("馆藏地“%1”").arg(entry.takeLocationName), refusal)
                < 0)
                return -1;
            if (refusal)
                refused = CampusSaveResult::LocationGone;
        }
        return 0;
    };
    const auto writes = [&]() -> short {
        if (isNew)
            return LIB_DB_ExecuteArgs(
                QStringLiteral(
                    "INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES (?, ?, ?, ?)"),
                { entry.code, entry.name, entry.remark, entry.takeLocation });
        QStringList columns;
        QVariantList values;
        if (entry.nameChanged) {
            columns << QStringLiteral("campus_name");
            values << entry.name;
        }
        if (entry.remarkChanged) {
            columns << QStringLiteral("campus_remark");
            values << entry.remark;
        }
        if (entry.takeChanged) {
            columns << QStringLiteral("take_location");
            values << entry.takeLocation;
        }
        if (WriteChangedColumns(entry.loaded, columns, values) < 0)
            return -1;
        // Locations hold the campus code in location_property and its name in location_dept, so a
        // rename has to reach them in the same write. With 02 renamed, every location whose
        // location_property is 02 gets the new name.
        if (!entry.nameChanged)
            return 0;
        return LIB_DB_Execute(QStringLiteral(" UPDATE location_lst SET location_dept=") + QuoteSqlText(entry.name)
                + QStringLiteral(" WHERE location_property=") + QuoteSqlText(entry.code),
            0);
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return CampusSaveResult::Saved;
    case GuardedWrite::Refused:
        return refused;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return CampusSaveResult::Failed;
}

short LoadCampusList(QList<CodeAndName>& campuses)
{
    campuses.clear();
    const QString sql = QStringLiteral(" SELECT campus_code,campus_name FROM campus WHERE campus_code<>")
        + QuoteSqlText(GiftCampusCode()) + QStringLiteral(" ORDER BY campus_code ");
    return SelectCodesAndNames(sql, true, campuses) < 0 ? -1 : 0;
}

GuardedWrite DeleteCampusAsShown(
    const QString& code, const LoadedRow& shown, const QString& what, const WriteRefusal& inUse, bool* gone)
{
    LoadedRow row = shown;
    // The condition text tells which campus a row was read for. A row of another campus is
    // replaced by one marked not found for this code, so it cannot pass for the row shown.
    if (row.condition != CampusCondition(code))
        row = LoadedRow { QStringLiteral("campus"), CampusColumns(), CampusCondition(code), false, {} };
    return DeleteUnlessLocationsIn(QStringLiteral("location_property"), code, row, what,
        { QStringLiteral("DELETE FROM campus WHERE campus_code=") + QuoteSqlText(code) }, inUse, gone);
}

GuardedWrite MoveLocationIntoCampus(
    const LoadedRow& location, const QString& locationName, const QString& campusCode, const QString& campusName)
{
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
            return -1;
        if (campusCode != GiftCampusCode()
            && RequireRowStored(QStringLiteral("campus"), CampusCondition(campusCode),
                   QStringLiteral("校区“%1”").arg(campusName), refusal)
                < 0)
            return -1;
        // Leaves here so that the location check cannot replace the refusal about the campus.
        if (refusal)
            return 0;
        return RequireRowAsLoaded(location, QStringLiteral("馆藏地“%1”").arg(locationName), refusal);
    };
    // The location takes the campus's code and, as every location of a campus does, its name.
    return WriteChecked(check, [&] {
        return WriteChangedColumns(location, { QStringLiteral("location_property"), QStringLiteral("location_dept") },
            { campusCode, campusName });
    });
}
