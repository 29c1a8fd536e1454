#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>
#include <QStringList>

#include <array>

// The rules of the operator editor that need no widget: the business-type code, the right sheets,
// the locks on the rights, workstations and locations, and the save of one operator with every
// grant in one transaction.

// The editor's modes, as the operator list sets them.
namespace OperatorMode {
constexpr short New = 0;
constexpr short Modify = 1;
constexpr short Copy = 2;
} // namespace OperatorMode

// A stored workstation or location grant that stands for all of its kind.
inline const QString kAllGranted = QStringLiteral("A");

// The five business types (acquisition, cataloguing, holdings, circulation, serials) and the
// system-operator flag that code1 holds.
struct BusinessTypes
{
    std::array<bool, 5> types {};
    bool systemOperator = false;
};

// The captions of the five business types, in the order of their digits 1 to 5.
QString BusinessTypeCaption(int index);
// The digits of the ticked types in ascending order, then "6" for a system operator; " " when
// nothing is ticked.
QString EncodeBusinessTypes(const BusinessTypes& types);
// Digits 1 to 5 tick their types, "6" the system operator; any other character is passed over.
BusinessTypes DecodeBusinessTypes(const QString& code1);
// The captions of the ticked types joined by ",".
QString BusinessTypeNames(const BusinessTypes& types);

// The rights tab a right code belongs to (0 to 6 by its first digit 1 to 7); -1 when it has none.
int RightSheetOf(const QString& moduCode);

// A workstation list entry: the computer name padded to 16 characters (a longer host name whole),
// three blanks and the location's name.
QString WorkstationEntryText(const QString& compName, const QString& locationName);

// Which grant controls are locked: a locked control writes every right, workstation or location it
// lists.
struct AccessLocks
{
    bool rights = false;
    bool workstations = false;
    bool locations = false;
};
// At the end of loading: a system operator and "ROOT" lock all three; a stored "A" locks its list.
AccessLocks LocksAfterLoad(bool systemOperator, bool root, bool allWorkstations, bool allLocations);
// A click of the system-operator box locks all three, or frees all three.
AccessLocks LocksOfSystemOperatorBox(bool ticked);

// One kind of grant: what the editor lists, what is ticked and whether the control is locked.
struct OperatorGrants
{
    QStringList listed;
    QStringList ticked;
    bool locked = false;
    // The rows the operator grants: every listed one when locked, else the ticked ones.
    QStringList written() const { return locked ? listed : ticked; }
    // What a Modify changes of the rows as read (stored): the granted rows not stored yet, and the
    // stored rows the editor lists but no longer grants (and a stored "A", all of its kind, once its
    // list is freed). Rows the editor does not list (a right no tab shows, a location deleted
    // meanwhile) are another client's, and stay.
    QStringList added(const QStringList& stored) const;
    QStringList removed(const QStringList& stored) const;
};

// Modify: the rows of one kind of grant as the editor read them, exactly as stored, and whether the
// operator changed the ticks or the lock since; only then are they written.
struct GrantsAsRead
{
    QStringList stored;
    bool edited = true;
};

// What the editor saves: the boxes as the operator left them.
struct OperatorEntry
{
    short mode = OperatorMode::New;
    QString id;
    QString storedId; // Modify: the id of the row the editor read, exactly as stored
    QString password;
    QString confirmation;
    QString idCard;
    QString name;
    bool male = false;
    QString dept;
    QString title;
    QString duty;
    QString address;
    QString tele;
    QString post;
    QString email;
    QString code1 = QStringLiteral(" ");
    bool privileged = false;
    bool valid = false;
    QString remark;
    OperatorGrants rights;
    OperatorGrants workstations;
    OperatorGrants locations;
    GrantsAsRead rightsRead;
    GrantsAsRead workstationsRead;
    GrantsAsRead locationsRead;
    // Modify: the record as the editor read it (every column but the password), and the columns the
    // operator changed since (ChangedOperatorColumns); only those are written.
    LoadedRow loaded;
    QStringList changedColumns;
};

// The record's columns as the editor reads it, in order, and how an operator's row is addressed: by
// its id exactly as stored.
QString OperatorRecordColumns();
QString OperatorCondition(const QString& id);
// The columns of lib_worker whose value differs between two readings of the editor's boxes (the
// password apart), and the value the save stores in one of them.
QStringList ChangedOperatorColumns(const OperatorEntry& shown, const OperatorEntry& now);
QVariant OperatorColumnValue(const OperatorEntry& entry, const QString& column);

enum class OperatorSaveResult
{
    Saved,
    Refused, // a check refused it; the message is shown and nothing written
    Vanished, // Modify of an operator another workstation deleted or changed: said so, nothing written
    GrantGone, // a location or workstation granted was deleted by another workstation: said so, nothing written
    Failed, // the database failed; rolled back and reported
    FailedClose, // as Failed, and the report asks the editor to close
};

// ---- loading: what the editor reads before it shows anything

// An operator's record as stored, each column by its name, and the row itself exactly as stored, which a
// Modify's save compares and addresses. found is false when no operator holds the id.
struct StoredOperator
{
    bool found = false;
    QString id;
    QString idCard;
    QString name;
    QString sex; // "M" or "F"
    QString dept;
    QString title;
    QString duty;
    QString address;
    QString tele;
    QString post;
    QString email;
    QString code1; // the business types (DecodeBusinessTypes)
    QString code2; // "1": the operator may change the system's parameters
    QString flag; // "1" valid, "0" not; anything else as the editor's default
    QString remark;
    LoadedRow row;
};
// 0, or -1 with the error record filled.
short LoadOperator(const QString& id, StoredOperator& record);

// The grant tables of an operator.
enum class OperatorGrantTable
{
    Rights, // user_auth_lst: right codes
    Workstations, // user_comp_lst: computer names
    Locations, // user_location: location codes
};
// The operator's grants of one table exactly as stored, sorted. 0, or -1 with the error record filled.
short LoadOperatorGrants(OperatorGrantTable table, const QString& id, QStringList& rows);

// What the editor offers, each as stored and in its order: every right (code, name, remark) and every
// workstation (location, computer name, IP, its location's name); every location (code, name) comes
// from LoadEveryLocation (core/LocationNames.h). 0, or -1 with the error record filled.
short LoadRightChoices(ResultShape& rights);
short LoadWorkstationChoices(ResultShape& workstations);
// The work groups the operators are in, in order, each once; the first one even when it is empty.
short LoadOperatorWorkGroups(QStringList& groups);

// ---- the list

// The operator list: every operator by id, each value as stored and never the password: an id
// addresses its operator exactly, and a delete compares the row the list showed. Its columns:
namespace ListedOperator {
constexpr int Id = 0;
constexpr int Name = 1;
constexpr int Remark = 2;
constexpr int Flag = 3; // "0": not valid
} // namespace ListedOperator
// 0, or -1 with the error record filled.
short LoadOperatorList(ResultShape& operators);
// The operator's row of that list as a delete compares it; found is false when the list holds no such id.
LoadedRow OperatorAsListed(const ResultShape& operators, const QString& id);

enum class OperatorDeleteResult
{
    Deleted,
    Vanished, // another workstation deleted or changed the operator meanwhile: said so, nothing deleted
    Failed, // rolled back; the error record is cleared and *failure holds the cause for the log
};
// Deletes the operator as the list showed it (its row as shown) with its rights, workstations and
// locations in one transaction. The operator's row is locked before the grants are deleted, as the
// editor's save locks it before it rewrites them: a save still open is waited for and its new grants go
// with the operator, where they would otherwise outlive it and pass to the next operator given the same
// id. A failure is not reported here: the list says ECM003 and logs *failure (the database's description
// and, when a statement failed, that statement).
OperatorDeleteResult DeleteOperatorAsShown(const LoadedRow& shown, const QString& id, QString* failure);

// Checks and saves the operator with its rights, workstations and locations in one transaction.
// New and Copy save the id trimmed and in upper case, and only when no operator holds it; Modify
// addresses the row it read by its stored id, never creates one, and writes only while the record and
// its grants are still as read: the columns the operator changed, and the grants added or removed of
// the kinds the operator edited. The checks run under the lock of the write, and so does the check
// that every location and workstation granted is still stored. The password goes as the hash of its
// canonical form, or, on Modify with both boxes empty, not at all (the stored value stays).
OperatorSaveResult SaveOperator(const OperatorEntry& entry);
