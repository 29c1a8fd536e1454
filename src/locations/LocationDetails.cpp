/*
 * Reads the location rows into a shared cache and turns them into what the editors need: names for
 * codes and back, the save call, the row to compare under a lock, and the statements of a delete.
 * The conversions take the details as an argument instead of reading the global, so they work on
 * whichever result the caller passes. Columns are addressed by position throughout, which ties
 * both selects, the LocationColumn numbers and kDetailColumns to one order. Lists are split and
 * joined at a comma and their parts are compared untrimmed, because codes are kept with their
 * blanks.
 */
#include "locations/LocationDetails.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "platform/text/Gbk.h"

#include <QSet>

#include <algorithm>

// A row number found here holds only until the next load: the reload statement has no ORDER BY, so
// the same location may come back at another position.
ResultShape gLocationDetails;

namespace {

// LocationNameEditAllowed keeps this character out of edited names; a name containing it would
// fall into two parts when a list of names is converted back.
const QString kListSeparator = QStringLiteral(",");

// An argument of the save call: the trimmed text quoted, a single blank where it is empty, so the
// column never becomes NULL.
QString fieldArgument(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("' '") : QuoteSqlText(trimmed);
}

} // namespace

QString LocationTreeDetailsSql()
{
    return QStringLiteral(" SELECT location,location_name,short_loca_name,location_address,location_tele,")
        + QStringLiteral(" location_fax,location_email,contact,location_dept,lend_location,ret_location,")
        + QStringLiteral(" fine_location,location_property,circ_type,group_id FROM location_lst ORDER BY location ");
}

QString LocationDetailsSql()
{
    // With the branch as well: a move or a change compares the whole row the window showed.
    return QStringLiteral("SELECT location,location_name,short_loca_name,location_address,location_tele,"
                          "location_fax,location_email,contact,location_dept, lend_location, ret_location,"
                          "fine_location,location_property,circ_type,group_id FROM location_lst");
}

short LoadLocationDetails(bool withGroups)
{
    // Codes address rows and lists name them exactly as stored; a save compares the row it showed.
    return LIB_DB_SelectAsStored(withGroups ? LocationTreeDetailsSql() : LocationDetailsSql(), gLocationDetails);
}

short ReloadLocationCaches()
{
    if (ReloadCodeTable(CodeTable::Locations) < 0 || LoadLocationDetails(false) < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}

int LocationDetailRow(const ResultShape& details, const QString& code)
{
    return details.findRow(LocationColumn::Code, code);
}

// With "A,X,B" and no row for X, the result is the names of A and B, *vanished grows by 1 and
// *shown gains A and B. Both outputs are added to, not reset, so the caller must start them at
// zero and empty. An empty text still splits into one empty part, which counts as vanished when no
// row has an empty code.
QString LocationCodesToNames(const ResultShape& details, const QString& codes, int* vanished, QStringList* shown)
{
    QStringList names;
    for (const QString& part : codes.split(kListSeparator)) {
        const int row = details.findRow(LocationColumn::Code, part);
        if (row >= 0) {
            names.append(details.text(LocationColumn::Name, row));
            if (shown)
                shown->append(part);
        } else if (vanished) {
            ++*vanished;
        }
    }
    return names.join(kListSeparator);
}

// If codes A and B both bear the name "Hall" and held is B, A, the names "Hall,Hall" give "B,A".
// With nothing held and another own name, "Hall" gives no code, as two rows bear it.
QString LocationNamesToCodes(const ResultShape& details, const QString& names, short mode, const QString& codeBox,
    const QString& nameBox, const QString& storedName, const QStringList& held)
{
    QString ownName;
    if (mode == LocationMode::New)
        ownName = nameBox.trimmed();
    else if (mode == LocationMode::Modify)
        ownName = storedName.trimmed();
    // Runs parallel to held and marks the codes already used, so a repeated name moves on to the
    // next held code instead of yielding the first one twice.
    QList<bool> taken(held.size(), false);
    const auto heldCodeNamed = [&](const QString& name) {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (taken[i])
                continue;
            const int row = details.findRow(LocationColumn::Code, held[i]);
            if (row >= 0 && details.text(LocationColumn::Name, row) == name) {
                taken[i] = true;
                return held[i];
            }
        }
        return QString();
    };
    const auto onlyCodeNamed = [&](const QString& name) {
        QString code;
        for (int row = 0; row < details.recordCount(); ++row) {
            if (details.text(LocationColumn::Name, row) != name)
                continue;
            // A second row of that name makes it ambiguous; the null text returned is the same
            // answer as for no row at all.
            if (!code.isNull())
                return QString();
            code = details.text(LocationColumn::Code, row);
        }
        return code;
    };
    QStringList codes;
    for (const QString& part : names.split(kListSeparator)) {
        QString code = heldCodeNamed(part);
        // Tried before the search of the rows: a new location may have no row yet, and another
        // location of the same name must not win over the one being edited.
        if (code.isNull() && !ownName.isEmpty() && part == ownName)
            code = codeBox.trimmed();
        if (code.isNull())
            code = onlyCodeNamed(part);
        if (!code.isNull())
            codes.append(code);
    }
    return codes.join(kListSeparator);
}

bool LocationSaveAllowed(const QString& code, const QString& name)
{
    return !code.trimmed().isEmpty() && !name.trimmed().isEmpty();
}

bool LocationNameEditAllowed(const QString& before, const QString& after)
{
    if (after.contains(kListSeparator))
        return false;
    // A Chinese character takes two bytes in GBK, so 25 of them fill the limit. A stored name of
    // 56 bytes may be edited to 54 or stay at 56, but not become 57.
    const qsizetype bytes = gbk::byteLength(after);
    return bytes <= kLocationNameBytes || bytes <= gbk::byteLength(before);
}

QString LocationSaveCall(const LocationSaveArgs& args)
{
    // The arguments are positional, so their order and number must stay: eight boxes, the campus
    // name, three lists, two fixed values, three NULLs in a single entry, and the operator make
    // eighteen. Box 8 is not read; the campus name comes from campusName, and only for a new
    // location.
    const bool isNew = args.mode == LocationMode::New;
    QStringList arguments;
    for (int box = 0; box <= 7; ++box)
        arguments.append(fieldArgument(args.boxes.value(box)));
    arguments.append(isNew ? QuoteSqlText(args.campusName) : QStringLiteral("''"));
    for (int list = 0; list < 3; ++list) {
        // The box decides whether a list is blank, so codes left in listCodes are not sent for an
        // emptied box. Unlike the other boxes, the codes are not trimmed, as their blanks belong
        // to them.
        const bool blank = args.boxes.value(9 + list).trimmed().isEmpty();
        arguments.append(blank ? QStringLiteral("' '") : QuoteSqlText(args.listCodes.value(list)));
    }
    arguments.append(isNew ? QStringLiteral("'00'") : QStringLiteral("''"));
    arguments.append(QStringLiteral("'0'"));
    arguments.append(QStringLiteral("NULL,NULL,NULL"));
    arguments.append(QuoteSqlText(args.operatorId));
    return QStringLiteral(" XT_location_lst ") + arguments.join(QLatin1Char(','));
}

namespace {

// The tables whose rows hang on a location's code, by their location column.
const char* const kLocationDependents[] = { "user_location", "location_sort", "open_time", "close_day" };

} // namespace

QStringList DeleteLocationDependentsSql(const QString& code)
{
    const QString quoted = QuoteSqlText(code);
    // The order matters: the first statement finds the workstations through loca_comp_lst, which
    // the second empties. Swapped, the rows of user_comp_lst would stay behind.
    QStringList statements {
        QStringLiteral("DELETE FROM user_comp_lst WHERE comp_name IN (SELECT comp_name FROM loca_comp_lst WHERE "
                       "location=")
            + quoted + QStringLiteral(")"),
        QStringLiteral("DELETE FROM loca_comp_lst WHERE location=") + quoted,
    };
    // The quoted code is appended after arg has run, so a percent sign in it is left alone.
    for (const char* table : kLocationDependents)
        statements << QStringLiteral("DELETE FROM %1 WHERE location=").arg(QLatin1String(table)) + quoted;
    return statements;
}

namespace {

// Must keep the column order of the two selects: LocationRowAsShown pairs these names with cached
// values by position, and LocationBoxColumn takes the box number as the index.
const char* const kDetailColumns[] = { "location", "location_name", "short_loca_name", "location_address",
    "location_tele", "location_fax", "location_email", "contact", "location_dept", "lend_location", "ret_location",
    "fine_location", "location_property", "circ_type", "group_id" };

} // namespace

QString LocationDetailColumns()
{
    QStringList columns;
    for (const char* column : kDetailColumns)
        columns << QLatin1String(column);
    return columns.join(QLatin1Char(','));
}

QString LocationBoxColumn(int box)
{
    return box >= 0 && box <= LocationColumn::FineList ? QLatin1String(kDetailColumns[box]) : QString();
}

QString LocationCondition(const QString& code)
{
    return QStringLiteral("location=") + QuoteSqlText(code);
}

LoadedRow LocationRowAsShown(const ResultShape& details, int row, const QString& code)
{
    LoadedRow shown;
    shown.table = QStringLiteral("location_lst");
    shown.columns = LocationDetailColumns();
    shown.condition = LocationCondition(code);
    // When the row is out of range, table, columns and condition are still filled but values stays
    // empty, so found has to be consulted before the values.
    shown.found = row >= 0 && row < details.recordCount();
    for (int col = 0; shown.found && col < int(std::size(kDetailColumns)); ++col)
        shown.values.append(details.value(col, row));
    return shown;
}

QString RemoveLocationFromList(const QString& codes, const QString& code)
{
    QStringList parts = codes.split(kListSeparator);
    // Removes each part equal to the code, repeats included: "A,B,A" without "A" gives "B". A part
    // that differs only by a blank stays.
    parts.removeAll(code);
    const QString rest = parts.join(kListSeparator);
    return rest.isEmpty() ? QStringLiteral(" ") : rest;
}

short MissingLocations(const QStringList& lists, QStringList& missing)
{
    missing.clear();
    QStringList codes;
    for (const QString& list : lists) {
        for (const QString& part : list.split(kListSeparator)) {
            // The trim only decides whether a part is blank; the code itself is kept with its
            // blanks, once however many lists name it.
            if (!part.trimmed().isEmpty() && !codes.contains(part))
                codes << part;
        }
    }
    // Without this return the IN list below would have no entries.
    if (codes.isEmpty())
        return 0;
    QStringList quoted;
    for (const QString& code : codes)
        quoted << QuoteSqlText(code);
    ResultShape stored;
    const QString sql = QStringLiteral(" SELECT location FROM location_lst WHERE location IN (")
        + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    if (LIB_DB_SelectAsStored(sql, stored) < 0)
        return -1;
    for (const QString& code : codes) {
        if (stored.findRow(0, code) < 0)
            missing << code;
    }
    return 0;
}

QList<QStringList> RowsAsStored(const ResultShape& rows)
{
    QList<QStringList> stored;
    for (int i = 0; i < rows.recordCount(); ++i) {
        QStringList row;
        for (int col = 0; col < rows.fieldCount(); ++col) {
            const QVariant value = rows.value(col, i);
            // The leading apostrophe keeps texts apart from the marker: a stored text "<NULL>"
            // becomes "'<NULL>", and an empty one becomes "'".
            row << (value.isNull() ? QStringLiteral("<NULL>") : QLatin1Char('\'') + value.toString());
        }
        stored << row;
    }
    return stored;
}

// Ids 0001, 0002, 0005 give 0003 from the gap; 0001, 0002 give 0003 from the count; 0002, 0003
// have no gap and 3 is held, so the result is 0001. No ids at all give 0001.
QString ProposeLocationGroupId(const QStringList& ids)
{
    QList<int> numbers;
    for (const QString& id : ids) {
        bool ok = false;
        const int n = id.trimmed().toInt(&ok);
        // An id that is no number takes no part in the gap search but still counts in ids.size():
        // 0001 and "AB" lead to 0003.
        if (ok)
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    const QSet<int> held(numbers.cbegin(), numbers.cend());
    // Zero stands for no gap found yet, and the loop stops at the first other value. Sorting comes
    // first because only neighbours are compared; duplicates do no harm, as they open no gap.
    int proposal = 0;
    for (int i = 0; i + 1 < numbers.size() && proposal == 0; ++i)
        if (numbers[i + 1] > numbers[i] + 1)
            proposal = numbers[i] + 1;
    if (proposal == 0) {
        proposal = int(ids.size()) + 1;
        if (held.contains(proposal))
            for (proposal = 1; held.contains(proposal); ++proposal) { }
    }
    // The column holds four characters: past 9999 the smallest free id is taken, or none is left.
    if (proposal < 1 || proposal > kLastLocationGroupId)
        for (proposal = 1; proposal <= kLastLocationGroupId && held.contains(proposal); ++proposal) { }
    if (proposal > kLastLocationGroupId)
        return QString();
    return QStringLiteral("%1").arg(proposal, 4, 10, QLatin1Char('0'));
}

GuardedWrite DeleteUnlessLocationsIn(const QString& column, const QString& value, const LoadedRow& row,
    const QString& what, const QStringList& deletes, const WriteRefusal& inUse, bool* gone)
{
    *gone = false;
    // The test for locations comes before the test of the row, so a campus or branch in use is
    // refused with inUse even if its row has changed too. *gone stays false then, because only the
    // row test sets it.
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (RequireNoRow(
                QStringLiteral("location_lst"), column + QLatin1Char('=') + QuoteSqlText(value), inUse, refusal)
            < 0)
            return -1;
        if (refusal)
            return 0;
        const short status = RequireRowAsLoaded(row, what, refusal);
        *gone = bool(refusal);
        return status;
    };
    return WriteChecked(check, [&] { return ExecuteEach(deletes); });
}
