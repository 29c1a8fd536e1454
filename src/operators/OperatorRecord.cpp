/*
 * Loads, saves and deletes operator records together with their three kinds of grants: rights,
 * workstations and locations. A save first validates the entry, then runs a check and the writes
 * through WriteChecked; a new operator is written whole, while a changed one gets only its changed
 * columns and grant rows. Loading supplies the reading that a later save or delete compares with
 * the database, so both can refuse when the stored rows have moved on. Small converters between
 * stored codes and what a window shows complete it.
 */
#include "operators/OperatorRecord.h"

#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "shell/OperatorLogin.h"

#include <QHash>

#include <functional>
#include <iterator>

namespace {

constexpr int kWorkstationNameWidth = 16;

// Quotes each value and joins them with commas, ready to stand as arguments of a procedure call.
QString listOf(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted << QuoteSqlText(value);
    return quoted.join(u',');
}

// The call that writes the operator record. The password goes as its hash, or as NULL to keep the
// stored one; the plain password never enters a statement.
QString workerCall(const OperatorEntry& entry, const QString& id, const QString& passwordValue)
{
    // The arguments go by position: the id, the password, then fourteen values in the order of
    // kRecordColumns after wkr_no. passwordValue is already SQL text, a quoted hash or NULL, and
    // must not be quoted again.
    return QStringLiteral("XT_lib_worker ")
        + QStringList { QuoteSqlText(id), passwordValue,
              listOf({ entry.idCard, entry.name, entry.male ? QStringLiteral("M") : QStringLiteral("F"), entry.dept,
                  entry.title, entry.duty, entry.address, entry.tele, entry.post, entry.email, entry.code1,
                  entry.privileged ? QStringLiteral("1") : QStringLiteral("0"),
                  entry.valid ? QStringLiteral("1") : QStringLiteral("0"), entry.remark }),
              QStringLiteral("'0001'") }
              .join(u',');
}

short run(const QString& sql)
{
    return LIB_DB_Execute(sql, 0);
}

short call(const QString& text)
{
    return LIB_DB_CallProc(text, 0);
}

// Replaces the operator's rows of one grant table by the rows given.
short writeGrants(
    const QString& table, const QString& id, const QStringList& rows, const std::function<short(const QString&)>& write)
{
    // The old rows go first, so an empty list leaves the operator without grants of this kind. A
    // failure at a later row leaves the set incomplete, so the caller needs a transaction around
    // this.
    if (run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE wkr_no = ") + QuoteSqlText(id)) < 0)
        return -1;
    for (const QString& row : rows) {
        if (write(row) < 0)
            return -1;
    }
    return 0;
}

// Inside the save's check: every location and workstation the save grants is still stored, and stays
// until the commit. The table lock is the one a location delete takes before it deletes the grants of
// the location and of its workstations, and a workstation delete locks its row first: either that
// delete waits and then takes this operator's grant with the others, or this save waits and then finds
// the row gone. It follows the operator's own row, as no location or workstation write locks that.
short requireGrantedRowsStored(const QStringList& locations, const QStringList& workstations, WriteRefusal& refusal)
{
    struct Granted
    {
        QStringList keys;
        QString table;
        QString column;
        QString what;
    };
    const Granted granted[] = {
        { locations, QStringLiteral("location_lst"), QStringLiteral("location"), QStringLiteral("馆藏地“%1”") },
        { workstations, QStringLiteral("loca_comp_lst"), QStringLiteral("comp_name"), QStringLiteral("计算机“%1”") },
    };
    // A save that grants neither a location nor a workstation skips the table lock.
    if (granted[0].keys.isEmpty() && granted[1].keys.isEmpty())
        return 0;
    if (LockTableForCheck(QStringLiteral("location_lst")) < 0)
        return -1;
    for (const Granted& kind : granted) {
        for (const QString& key : kind.keys) {
            if (RequireRowStored(
                    kind.table, kind.column + QLatin1Char('=') + QuoteSqlText(key), kind.what.arg(key), refusal)
                < 0)
                return -1;
            // A refusal returns 0, because the query itself worked. Callers therefore have to look
            // at both the status and the refusal; the first missing row ends the search and is the
            // one named in the message.
            if (refusal)
                return 0;
        }
    }
    return 0;
}

OperatorSaveResult refuse(const QString& message)
{
    ShowMessage(message);
    return OperatorSaveResult::Refused;
}

// One kind of grant: its table, the column that names what is granted, and the write of one row.
struct GrantKind
{
    // Both pointers lead into the OperatorEntry given to grantKinds, so a GrantKind must not
    // outlive that entry. The reading matters only when an existing operator is modified.
    const OperatorGrants* grants;
    const GrantsAsRead* read;
    QString table;
    QString column;
    QString procedure; // empty: a plain insert
};

QList<GrantKind> grantKinds(const OperatorEntry& entry)
{
    return {
        { &entry.rights, &entry.rightsRead, QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QString() },
        { &entry.workstations, &entry.workstationsRead, QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"),
            QStringLiteral("XT_user_comp_lst") },
        { &entry.locations, &entry.locationsRead, QStringLiteral("user_location"), QStringLiteral("location"),
            QStringLiteral("XT_user_location") },
    };
}

// quotedId comes already quoted, while value is raw and is quoted here.
short grantRow(const GrantKind& kind, const QString& quotedId, const QString& value)
{
    if (kind.procedure.isEmpty())
        return run(QStringLiteral("INSERT INTO ") + kind.table + QStringLiteral(" (") + kind.column
            + QStringLiteral(",wkr_no) VALUES( ") + QuoteSqlText(value) + QStringLiteral(",") + quotedId
            + QStringLiteral(")"));
    return call(kind.procedure + QLatin1Char(' ') + QuoteSqlText(value) + QStringLiteral(",") + quotedId);
}

// The operator's rows of a grant table as stored, sorted.
short readGrants(const QString& table, const QString& column, const QString& quotedId, QStringList& rows)
{
    ResultShape stored;
    if (LIB_DB_SelectAsStored(QStringLiteral(" SELECT ") + column + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE wkr_no = ") + quotedId,
            stored)
        < 0)
        return -1;
    rows.clear();
    for (int i = 0; i < stored.recordCount(); ++i)
        rows << stored.value(0, i).toString();
    // Sorting here rather than in SQL gives both sides of the save's comparison the same order,
    // whatever the collation of the database.
    rows.sort();
    return 0;
}

// LoadOperator fills its fields by position from this list, so a new column needs its place in
// both. wkr_no must stay first, since ChangedOperatorColumns skips the first entry. The password
// is not among the columns, so its hash is not read with the record.
const QStringList kRecordColumns { QStringLiteral("wkr_no"), QStringLiteral("wkr_idcard"), QStringLiteral("wkr_name"),
    QStringLiteral("wkr_sex"), QStringLiteral("wkr_dept"), QStringLiteral("wkr_title"), QStringLiteral("wkr_duty"),
    QStringLiteral("wkr_addr"), QStringLiteral("wkr_tele"), QStringLiteral("wkr_post"), QStringLiteral("wkr_email"),
    QStringLiteral("code1"), QStringLiteral("code2"), QStringLiteral("wkr_flag"), QStringLiteral("remark") };

// A text box's value as stored: NULL for an empty box, as the save of a new operator stores it.
QVariant boxValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant flagValue(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The grants to insert: those to be written that are not stored yet, each once. With A and B
// stored and B and C to be written, the result is C.
QStringList OperatorGrants::added(const QStringList& stored) const
{
    QStringList rows;
    for (const QString& row : written()) {
        if (!stored.contains(row) && !rows.contains(row))
            rows << row;
    }
    return rows;
}

// The grants to delete. A stored row goes only if it was listed for choice and is no longer
// granted: with A, B and X stored, A, B and C listed, and B and C granted, only A is removed. X
// stays, because the operator was never offered it and so cannot have cleared it.
QStringList OperatorGrants::removed(const QStringList& stored) const
{
    const QStringList granted = written();
    QStringList rows;
    for (const QString& row : stored) {
        // The row that grants everything is removed as soon as the lock is off, whether or not it
        // was listed.
        const bool freedAll = row == kAllGranted && !locked;
        if ((freedAll || (listed.contains(row) && !granted.contains(row))) && !rows.contains(row))
            rows << row;
    }
    return rows;
}

QString OperatorRecordColumns()
{
    return kRecordColumns.join(QStringLiteral(", "));
}

QString OperatorCondition(const QString& id)
{
    return QStringLiteral("wkr_no = ") + QuoteSqlText(id);
}

// Translates a column name into the value the entry would store there. Text columns are found
// through a table of member pointers; the sex and the two flags are converted separately.
QVariant OperatorColumnValue(const OperatorEntry& entry, const QString& column)
{
    static const QHash<QString, QString OperatorEntry::*> texts {
        { QStringLiteral("wkr_idcard"), &OperatorEntry::idCard },
        { QStringLiteral("wkr_name"), &OperatorEntry::name },
        { QStringLiteral("wkr_dept"), &OperatorEntry::dept },
        { QStringLiteral("wkr_title"), &OperatorEntry::title },
        { QStringLiteral("wkr_duty"), &OperatorEntry::duty },
        { QStringLiteral("wkr_addr"), &OperatorEntry::address },
        { QStringLiteral("wkr_tele"), &OperatorEntry::tele },
        { QStringLiteral("wkr_post"), &OperatorEntry::post },
        { QStringLiteral("wkr_email"), &OperatorEntry::email },
        { QStringLiteral("code1"), &OperatorEntry::code1 },
        { QStringLiteral("remark"), &OperatorEntry::remark },
    };
    if (const auto it = texts.constFind(column); it != texts.cend())
        return boxValue(entry.*(*it));
    if (column == QLatin1String("wkr_sex"))
        return entry.male ? QStringLiteral("M") : QStringLiteral("F");
    if (column == QLatin1String("code2"))
        return flagValue(entry.privileged);
    if (column == QLatin1String("wkr_flag"))
        return flagValue(entry.valid);
    // wkr_no and unknown names give a null value. A column added to kRecordColumns but not handled
    // above would thus compare as equal on both sides, and a change to it would not be saved.
    return QVariant();
}

// Names the columns in which two states of an entry differ, leaving out the id. Both sides pass
// through OperatorColumnValue, where an empty text becomes null, so a box that was empty and still
// is does not count as changed.
QStringList ChangedOperatorColumns(const OperatorEntry& shown, const OperatorEntry& now)
{
    QStringList changed;
    for (const QString& column : kRecordColumns.mid(1)) {
        const QVariant before = OperatorColumnValue(shown, column);
        const QVariant after = OperatorColumnValue(now, column);
        if (before.isNull() != after.isNull() || before.toString() != after.toString())
            changed << column;
    }
    return changed;
}

QString BusinessTypeCaption(int index)
{
    static const QStringList captions { QStringLiteral("采访"), QStringLiteral("编目"), QStringLiteral("典藏"),
        QStringLiteral("流通"), QStringLiteral("期刊") };
    // An index outside the list gives an empty string.
    return captions.value(index);
}

// Writes one digit for each ticked type, '1' for the first, and '6' for the system operator. The
// first and fourth types with the system operator give "146"; nothing ticked gives a single space.
// There can be five types at most, as a sixth would share its digit with the system operator.
QString EncodeBusinessTypes(const BusinessTypes& types)
{
    QString code;
    for (int i = 0; i < int(types.types.size()); ++i) {
        if (types.types[i])
            code += QChar(u'1' + i);
    }
    if (types.systemOperator)
        code += u'6';
    return code.isEmpty() ? QStringLiteral(" ") : code;
}

// Reverses EncodeBusinessTypes. Characters outside '1' to '6' are skipped, so the single space for
// "none" decodes to nothing ticked, and the order of the digits does not matter.
BusinessTypes DecodeBusinessTypes(const QString& code1)
{
    BusinessTypes types;
    for (const QChar ch : code1) {
        if (ch >= u'1' && ch <= u'5')
            types.types[ch.unicode() - u'1'] = true;
        else if (ch == u'6')
            types.systemOperator = true;
    }
    return types;
}

// Gives the captions of the ticked types, separated by commas. The system operator flag has no
// caption and does not appear.
QString BusinessTypeNames(const BusinessTypes& types)
{
    QStringList names;
    for (int i = 0; i < int(types.types.size()); ++i) {
        if (types.types[i])
            names << BusinessTypeCaption(i);
    }
    return names.join(u',');
}

// The first digit of a right's code picks its sheet, counted from 0: "6003" gives 5. An empty code
// or one that starts with anything but '1' to '7' gives -1, which callers must test before using
// it as an index.
int RightSheetOf(const QString& moduCode)
{
    if (moduCode.isEmpty() || moduCode[0] < u'1' || moduCode[0] > u'7')
        return -1;
    return moduCode[0].unicode() - u'1';
}

// Names shorter than 16 characters are padded so that the locations line up; a longer name is kept
// whole and pushes its location to the right.
QString WorkstationEntryText(const QString& compName, const QString& locationName)
{
    return compName.leftJustified(kWorkstationNameWidth, u' ') + QStringLiteral("   ") + locationName;
}

// A system operator or ROOT locks all three kinds. Otherwise the first stays open, and the second
// and third are locked only by their own "all" grant: with allWorkstations alone the result is
// false, true, false.
AccessLocks LocksAfterLoad(bool systemOperator, bool root, bool allWorkstations, bool allLocations)
{
    const bool all = systemOperator || root;
    return AccessLocks { all, all || allWorkstations, all || allLocations };
}

// The box sets all three locks alike, so clearing it also opens a kind that LocksAfterLoad had
// locked for its own "all" grant.
AccessLocks LocksOfSystemOperatorBox(bool ticked)
{
    return AccessLocks { ticked, ticked, ticked };
}

// Validates the entry, then lets WriteChecked run the check and the writes. Refusals before that
// point show their message through refuse and touch no data. The caller learns from the result
// whether the operator's data changed elsewhere, a granted location or workstation is gone, or the
// database failed.
OperatorSaveResult SaveOperator(const OperatorEntry& entry)
{
    const bool modify = entry.mode == OperatorMode::Modify;
    const QString typedId = OperatorIdOf(entry.id);
    if (typedId.isEmpty())
        return refuse(QStringLiteral("E工号不能为空！"));
    // Both boxes are brought to the same canonical form first, so only differences that survive it
    // count as a mismatch.
    const QString password = CanonicalPassword(entry.password);
    if (password != CanonicalPassword(entry.confirmation))
        return refuse(QStringLiteral("E两次输入密码不相同！"));
    // A name another client left empty stays so while this save does not write it.
    if (entry.name.isEmpty() && (!modify || entry.changedColumns.contains(QStringLiteral("wkr_name"))))
        return refuse(QStringLiteral("E姓名不能为空！"));
    // New and Copy create an operator: never ROOT.
    if (!modify && typedId == kRootOperator)
        return refuse(QStringLiteral("E工号不能为ROOT！"));

    // A Modify writes the row it read, by its id as stored (another client may have stored it in
    // lower case); New and Copy the id typed.
    const QString id = modify ? entry.storedId : typedId;
    const QString quotedId = QuoteSqlText(id);
    const QList<GrantKind> kinds = grantKinds(entry);
    bool vanished = false;
    bool grantGone = false;
    // A negative status means the database failed; a set refusal means the data forbids the save.
    // vanished and grantGone record which step refused, because WriteChecked itself only reports
    // that something did.
    const auto check = [&](WriteRefusal& refusal) -> short {
        short status = 0;
        if (!modify) {
            status = RequireNoRow(
                QStringLiteral("lib_worker"), OperatorCondition(id), RefuseWith(QStringLiteral("EXT103")), refusal);
        } else {
            status = RequireRowAsLoaded(entry.loaded, QStringLiteral("用户“%1”").arg(id), refusal);
            vanished = bool(refusal);
        }
        if (status < 0 || refusal)
            return status;
        // Only grants about to be inserted need a stored location or workstation. That is all of
        // them for a new operator, the additions for an edited kind, and none for a kind left
        // alone, so an old grant does not block an unrelated change.
        const auto granted = [modify](const OperatorGrants& grants, const GrantsAsRead& read) {
            return !modify ? grants.written() : read.edited ? grants.added(read.stored) : QStringList();
        };
        const QStringList locations = granted(entry.locations, entry.locationsRead);
        const QStringList workstations = granted(entry.workstations, entry.workstationsRead);
        status = requireGrantedRowsStored(locations, workstations, refusal);
        grantGone = bool(refusal);
        // A new operator needs no comparison of grants, since writeNew replaces whatever rows are
        // stored under the id.
        if (!modify || status < 0 || refusal)
            return status;
        // The grants must be as read too: the save adds and removes rows against that reading. Each table
        // is locked before it is read, so that a grant another program stores meanwhile is waited for and
        // seen (a row lock would not stop an insert); after the locations and workstations granted, in the
        // order of their own deletes, which lock the row first and the grants after.
        for (const GrantKind& kind : kinds) {
            QStringList now;
            if (LockTableForCheck(kind.table) < 0 || readGrants(kind.table, kind.column, quotedId, now) < 0)
                return -1;
            // readGrants returns sorted rows, so a sorted copy of the earlier reading is compared
            // with them. Kinds that were not edited are compared too: a change elsewhere to any of
            // the three refuses the save.
            QStringList read = kind.read->stored;
            read.sort();
            if (now != read) {
                vanished = true;
                refusal = RefuseWith(ChangedElsewhereMessage(QStringLiteral("用户“%1”的权限").arg(id)));
                return 0;
            }
        }
        return 0;
    };
    // In a Modify an empty password means "leave it as it is", and writeChange then omits the
    // password column. For New and Copy the typed password is hashed and stored even if it is
    // empty.
    const bool keepPassword = modify && password.isEmpty();
    const QString passwordValue = keepPassword ? QStringLiteral("NULL") : QuoteSqlText(HashPassword(password));
    const auto writeNew = [&] {
        return LIB_DB_Batch([&]() -> short {
            if (LIB_DB_CallProc(workerCall(entry, id, passwordValue), 0) < 0)
                return -1;
            // The operator record is written before its grants, and the first failure ends the
            // batch with -1.
            for (const GrantKind& kind : kinds) {
                if (writeGrants(kind.table, id, kind.grants->written(),
                        [&](const QString& value) { return grantRow(kind, quotedId, value); })
                    < 0)
                    return -1;
            }
            return 0;
        });
    };
    // Writes the differences only: the changed columns, then the grant rows removed and added.
    // Columns and values are parallel lists, so whatever is appended to one must be appended to
    // the other.
    const auto writeChange = [&]() -> short {
        QStringList columns = entry.changedColumns;
        QVariantList values;
        for (const QString& column : columns)
            values << OperatorColumnValue(entry, column);
        if (!keepPassword) {
            columns << QStringLiteral("password");
            values << HashPassword(password);
        }
        if (WriteChangedColumns(entry.loaded, columns, values) < 0)
            return -1;
        for (const GrantKind& kind : kinds) {
            if (!kind.read->edited)
                continue;
            // Removals and additions are worked out from the same reading that the check has just
            // found unchanged, so an insert does not meet a row already stored and a delete takes
            // only rows the operator saw.
            for (const QString& value : kind.grants->removed(kind.read->stored)) {
                if (run(QStringLiteral("DELETE FROM ") + kind.table + QStringLiteral(" WHERE wkr_no = ") + quotedId
                        + QStringLiteral(" AND ") + kind.column + QStringLiteral(" = ") + QuoteSqlText(value))
                    < 0)
                    return -1;
            }
            for (const QString& value : kind.grants->added(kind.read->stored)) {
                if (grantRow(kind, quotedId, value) < 0)
                    return -1;
            }
        }
        return 0;
    };
    const auto writes = [&]() -> short { return modify ? writeChange() : writeNew(); };
    // At most one of the two flags is set, as the check returns at its first refusal. A refusal
    // with neither flag comes from a new operator whose id is already taken.
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return OperatorSaveResult::Saved;
    case GuardedWrite::Refused:
        if (vanished)
            return OperatorSaveResult::Vanished;
        return grantGone ? OperatorSaveResult::GrantGone : OperatorSaveResult::Refused;
    case GuardedWrite::Failed:
        return OperatorSaveResult::Failed;
    case GuardedWrite::FailedClose:
        break;
    }
    return OperatorSaveResult::FailedClose;
}

// Returns -1 only when the select fails. An id that is not stored gives 0 with found false, so
// callers must test both. The row as read stays in record.row beside the text fields.
short LoadOperator(const QString& id, StoredOperator& record)
{
    record = StoredOperator {};
    if (LoadRowAsStored(QStringLiteral("lib_worker"), OperatorRecordColumns(), OperatorCondition(id), record.row) < 0)
        return -1;
    record.found = record.row.found;
    // The order here must match kRecordColumns, because the loop pairs them by index. The
    // assertion fixes the number of fields but cannot notice two that are swapped.
    QString* const fields[] = { &record.id, &record.idCard, &record.name, &record.sex, &record.dept, &record.title,
        &record.duty, &record.address, &record.tele, &record.post, &record.email, &record.code1, &record.code2,
        &record.flag, &record.remark };
    static_assert(std::size(fields) == 15);
    for (int col = 0; col < kRecordColumns.size(); ++col)
        *fields[col] = record.row.value(col).toString();
    return 0;
}

// The rows come back sorted by readGrants, not in table order. Locations leave the switch and are
// read by the final return.
short LoadOperatorGrants(OperatorGrantTable table, const QString& id, QStringList& rows)
{
    switch (table) {
    case OperatorGrantTable::Rights:
        return readGrants(QStringLiteral("user_auth_lst"), QStringLiteral("modu_code"), QuoteSqlText(id), rows);
    case OperatorGrantTable::Workstations:
        return readGrants(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name"), QuoteSqlText(id), rows);
    case OperatorGrantTable::Locations:
        break;
    }
    return readGrants(QStringLiteral("user_location"), QStringLiteral("location"), QuoteSqlText(id), rows);
}

// Codes and names as stored: a grant names its right, workstation or location exactly.
short LoadRightChoices(ResultShape& rights)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT modu_code,modu_name,remark FROM modu_attr_lst ORDER BY modu_code"), rights);
}

short LoadWorkstationChoices(ResultShape& workstations)
{
    // The join drops a workstation whose location has no row in location_lst, so such a
    // workstation is not offered as a choice.
    return LIB_DB_SelectAsStored(QStringLiteral(" SELECT loca_comp_lst.location,"
                                                "        loca_comp_lst.comp_name,"
                                                "        loca_comp_lst.comp_ip,"
                                                "        location_lst.location_name"
                                                "   FROM loca_comp_lst,location_lst"
                                                "  WHERE location_lst.location = loca_comp_lst.location"
                                                "  ORDER BY loca_comp_lst.comp_name"),
        workstations);
}

// Lists the distinct work groups. The select sorts them, so equal names are neighbours and
// comparing each row with the one before is enough: A, A, B gives A, B.
short LoadOperatorWorkGroups(QStringList& groups)
{
    ResultShape rows;
    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT wkr_dept FROM lib_worker ORDER BY wkr_dept"), rows) < 0)
        return -1;
    groups.clear();
    // The first group is added without a comparison. With no operators stored an empty entry takes
    // its place, so the list has at least one entry after a successful load.
    groups << (rows.recordCount() > 0 ? rows.text(0, 0) : QString());
    for (int k = 1; k < rows.recordCount(); ++k) {
        if (rows.text(0, k) != rows.text(0, k - 1))
            groups << rows.text(0, k);
    }
    return 0;
}

namespace {
// Shared by the list's select and by OperatorAsListed, so that the columns named for a listed row
// match the ones that were read.
const QString kListColumns = QStringLiteral("wkr_no, wkr_name, remark, wkr_flag");
} // namespace

short LoadOperatorList(ResultShape& operators)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM lib_worker ORDER BY wkr_no"), operators);
}

// Builds the row to compare from the list already on screen, without a new select, so that a
// delete is checked against what the user saw and not against newer data.
LoadedRow OperatorAsListed(const ResultShape& operators, const QString& id)
{
    return LoadedRowOf(QStringLiteral("lib_worker"), kListColumns, OperatorCondition(id), operators,
        operators.findRow(ListedOperator::Id, id));
}

// Deletes the operator and all grants in one transaction, provided the row is still as shown.
// failure is filled only for the result Failed; a changed row gives Vanished and reports through
// the refusal.
OperatorDeleteResult DeleteOperatorAsShown(const LoadedRow& shown, const QString& id, QString* failure)
{
    // The list's report of a failure is its own (ECM003 and the log), so the transaction is written out
    // here rather than through WriteChecked, which reports through ShowDbError.
    LIB_DB_BeginTrans();
    WriteRefusal refusal;
    bool done = RequireRowAsLoaded(shown, QStringLiteral("用户“%1”").arg(id), refusal) >= 0;
    // The rollback comes before the refusal runs, so the transaction is not kept open while a
    // message is on screen.
    if (done && refusal) {
        LIB_DB_Rollback();
        refusal();
        return OperatorDeleteResult::Vanished;
    }
    const QString quoted = QuoteSqlText(id);
    // The grants go before the lib_worker row they belong to. After a failure the loop stops, so
    // the error kept for the report is that of the statement that failed.
    for (const char* table : { "user_auth_lst", "user_comp_lst", "user_location", "lib_worker" }) {
        if (!done)
            break;
        done = run(QStringLiteral("DELETE FROM %1 WHERE wkr_no=").arg(QLatin1String(table)) + quoted) == 0;
    }
    // The error text is copied before the rollback and before ClearErrorRecord, which would
    // otherwise lose it.
    if (!done) {
        *failure = gErrDesc + QStringLiteral("；") + gErrSql;
        LIB_DB_Rollback();
        ClearErrorRecord();
        return OperatorDeleteResult::Failed;
    }
    // A failed commit counts as a failed delete. The report then has the description alone,
    // without a statement.
    if (LIB_DB_CommitTrans() < 0) {
        *failure = gErrDesc;
        ClearErrorRecord();
        return OperatorDeleteResult::Failed;
    }
    return OperatorDeleteResult::Deleted;
}
