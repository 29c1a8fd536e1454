#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>
#include <QStringList>

// The location cache of the two location trees (the holding-location editor and the campus editor)
// and the rules over it that need no widget: the conversions between the stored lists of location
// codes and the lists of names the operator sees, the rule of "Save", the byte limit of a name, the
// statement that writes a location, and the proposal of a virtual branch's id.

// One row per holding location; the columns by position:
//   0 location, 1 location_name, 2 short_loca_name, 3 location_address, 4 location_tele,
//   5 location_fax, 6 location_email, 7 contact, 8 location_dept (the campus name),
//   9 lend_location, 10 ret_location, 11 fine_location (codes joined by ","),
//   12 location_property (the campus code), 13 circ_type, 14 group_id. Read as stored: codes with
//   their blanks, NULL apart from an empty text.
extern ResultShape gLocationDetails;

namespace LocationColumn {
constexpr int Code = 0;
constexpr int Name = 1;
constexpr int Campus = 8;
constexpr int LendList = 9;
constexpr int ReturnList = 10;
constexpr int FineList = 11;
constexpr int CampusCode = 12;
constexpr int GroupId = 14;
} // namespace LocationColumn

// The statement of a tree load: all fifteen columns, by code.
QString LocationTreeDetailsSql();
// The statement of a reload after a change: the same columns, in the database's order.
QString LocationDetailsSql();
// Reads gLocationDetails with the statement of a tree load (withGroups) or of a reload; a failure
// is left in the error record, the cache keeps its rows. Returns the status.
short LoadLocationDetails(bool withGroups);
// Reloads gLocations and then gLocationDetails after a change of location_lst; the first failure
// is reported and ends it. Returns the status.
short ReloadLocationCaches();

// The row of the location with this code, -1 when none.
int LocationDetailRow(const ResultShape& details, const QString& code);

// A stored list of codes as names, in the list's order: each part exactly as written gives the name
// of the first row with that code. A part no row has (an empty part included) gives nothing and is
// counted in *vanished when given; the codes that gave a name go into *shown, in the same order.
QString LocationCodesToNames(
    const ResultShape& details, const QString& codes, int* vanished = nullptr, QStringList* shown = nullptr);

// A list of names as the stored list of codes it stands for (codes joined by ",", empty when no
// part converts). Locations may share a name, so a list keeps the codes
// it was shown or chosen with (held): each part, exactly as written, takes the first held code not
// yet taken whose location bears that name; else the location's own code when it is the location's
// own name (LocationMode::New: the trimmed name box; Modify: the location's stored name as the tree
// shows it; Repair: no own name); else the code of the one
// location of that name. A part that no location names, or that several locations name and no held
// code settles, gives nothing: a name is never turned into a code by guessing.
QString LocationNamesToCodes(const ResultShape& details, const QString& names, short mode, const QString& codeBox,
    const QString& nameBox, const QString& storedName, const QStringList& held = {});

// "Save" may be on: the trimmed code and the trimmed name are both filled.
bool LocationSaveAllowed(const QString& code, const QString& name);

// The limit of a location name in GBK bytes.
constexpr int kLocationNameBytes = 50;
// Whether an edit that turns `before` into `after` is taken by the name box: the name stays within
// the byte limit (or, for a longer stored name, does not grow) and holds no "," (the separator of
// the lists that name locations).
bool LocationNameEditAllowed(const QString& before, const QString& after);

// The location editor's modes.
namespace LocationMode {
constexpr short New = 0;
constexpr short Modify = 1;
constexpr short Repair = -1; // the lists of a location named one no longer stored: the save writes them cleaned
} // namespace LocationMode

// What a save of the detail boxes sends, as the stored procedure's call text:
// " XT_location_lst " and its eighteen arguments. boxes are the twelve box texts; listCodes the
// converted lists of boxes 9 to 11 (used where the box is not blank).
struct LocationSaveArgs
{
    QStringList boxes; // twelve texts
    QStringList listCodes; // three stored lists
    short mode = LocationMode::New;
    QString campusName; // the name of campus "00" (only a new location sends it)
    QString operatorId;
};
QString LocationSaveCall(const LocationSaveArgs& args);

// What hangs on a location's code and goes with it: the grants of it to operators, the workstations
// it has (and their grants), its place in the business orders, its opening times and closing days.
// The statements that delete them, run in the transaction that deletes the location.
QStringList DeleteLocationDependentsSql(const QString& code);

// The columns of a location row as the caches hold them (gLocationDetails'), and the column each
// detail box shows (boxes 0 to 11).
QString LocationDetailColumns();
QString LocationBoxColumn(int box);
// How a location row is addressed: by its code exactly as stored.
QString LocationCondition(const QString& code);
// The location of row `row` of the details as the window read it (the details are read as stored):
// what a Modify, a move or a delete compares under its lock with the row as stored now. A row the
// details do not hold (-1) is one not found.
LoadedRow LocationRowAsShown(const ResultShape& details, int row, const QString& code);

// A stored list of codes without the parts that are the code; a list left empty is the blank list
// " " that the editor stores for no location.
QString RemoveLocationFromList(const QString& codes, const QString& code);
// The codes the lists name (codes joined by ",", blank parts passed over) that location_lst lacks,
// read in the transaction under the lock its caller took. -1 when the read failed.
short MissingLocations(const QStringList& lists, QStringList& missing);

// The rows of a select read as stored, each value as a text that tells NULL apart from an empty or
// blank text: for a window that compares a set of rows as it read them with the rows stored under the
// lock of its save.
QList<QStringList> RowsAsStored(const ResultShape& rows);

// The id of a new virtual branch from the ids there are, in ascending order: the first number inside
// a gap between neighbours; else their count plus one when no branch has it; else the smallest
// positive number no branch has. Four digits with leading zeros, as the column holds them: a proposal
// past 9999 gives way to the smallest free id; an empty text when 0001 to 9999 are all taken.
constexpr int kLastLocationGroupId = 9999;
QString ProposeLocationGroupId(const QStringList& ids);

// Deletes a campus or a virtual branch (the statements, what hangs on it first) unless a location is in
// it (column of location_lst equal to value), refused then with inUse. Every write of locations,
// campuses and branches locks location_lst before their own rows: so a location another workstation
// places there meanwhile counts too, and no two of them wait for each other. The row must still be
// as the window loaded it (gone or changed: refused, *gone set, the window reads its rows again).
GuardedWrite DeleteUnlessLocationsIn(const QString& column, const QString& value, const LoadedRow& row,
    const QString& what, const QStringList& deletes, const WriteRefusal& inUse, bool* gone);
