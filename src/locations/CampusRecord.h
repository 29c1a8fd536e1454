#pragma once

#include "core/CodeAndName.h"
#include "core/GuardedWrite.h"

#include <QList>
#include <QString>
#include <QVariant>

// A campus as its dialog loads and saves it: a record, its load, its save and a named result; the
// campus list of the campus window, and its delete of a campus and move of a location to a campus.

// The campus dialog's modes.
namespace CampusMode {
constexpr short New = 0;
constexpr short Modify = 1;
} // namespace CampusMode

// The code of gifts and exchange, a fixed pseudo-campus that is never stored.
QString GiftCampusCode();

// The columns of a campus row as its panel and its dialog read it, and how a campus is addressed: by
// its code exactly as stored.
QString CampusColumns();
QString CampusCondition(const QString& code);

// A campus as stored, each column by its name, and the row itself exactly as stored, which a change
// compares and addresses. found is false when no campus holds the code.
struct StoredCampus
{
    bool found = false;
    QString code;
    QString name;
    QString remark;
    QVariant takeLocation; // a location's code; NULL for none
    LoadedRow row;
};
// 0, or -1 with the error record filled.
short LoadCampus(const QString& code, StoredCampus& campus);

// What the dialog saves: a new campus everything, a change what the operator changed.
struct CampusEntry
{
    short mode = CampusMode::New;
    QString code; // New: the code proposed; Modify: the code as stored
    QString name; // trimmed
    QVariant remark; // trimmed, NULL when nothing is left
    QVariant takeLocation; // a location's code; NULL for none
    QString takeLocationName; // as the list shows it, for the refusal when it is gone
    bool nameChanged = true;
    bool remarkChanged = true;
    bool takeChanged = true;
    LoadedRow loaded; // Modify: the campus as read
};

enum class CampusSaveResult
{
    Saved,
    Refused, // the code or the name is taken: said so, nothing written
    Vanished, // Modify of a campus another workstation deleted or changed: said so, nothing written
    LocationGone, // the pick-up location was deleted by another workstation: said so, nothing written
    Failed, // the database failed; rolled back and reported
};

// Saves the campus in one transaction. The lock of location_lst comes first, as in every write of
// locations and campuses, then the campus table's, so that no other workstation takes the code or the
// name, deletes or changes the campus, or deletes its pick-up location before the commit: locations
// name their campus by its name, and two campuses of one name would leave them ambiguous. A change
// writes only what the operator changed: the name goes to the campus's locations too.
CampusSaveResult SaveCampus(const CampusEntry& entry);

// The stored campuses by code, a row of the gift code passed over (it would take the key of the fixed
// node). 0, or -1 with the error record filled.
short LoadCampusList(QList<CodeAndName>& campuses);

// Deletes the campus (code as stored) its panel showed (shown: its row as read; a row read for another
// campus counts as none shown), unless a location is in it (refused with inUse) or it is gone or changed
// meanwhile (*gone set: the window reads its campuses again). what names it in the refusal.
GuardedWrite DeleteCampusAsShown(
    const QString& code, const LoadedRow& shown, const QString& what, const WriteRefusal& inUse, bool* gone);

// Moves the location (its row as shown) into the campus, storing the campus's code and name in the
// location. A campus another workstation deleted meanwhile takes no location (the gift pseudo-campus is
// never stored); the campus row stays locked against a delete until the move is committed. The lock of
// location_lst comes first, as in every write of locations and campuses: a delete of the campus and
// this move then never wait for each other. The location must still be as shown. Refused: said so,
// and the window reads its rows again.
GuardedWrite MoveLocationIntoCampus(
    const LoadedRow& location, const QString& locationName, const QString& campusCode, const QString& campusName);
