/*
 * Splits and edits comma-joined code lists and keeps those stored in tables in step with the codes
 * they name. For a deleted code, ReadListsNaming collects the rows that name it and
 * TakeCodeOutOfLists rewrites them, with ListRows carrying the old values between the two.
 * RequireCodesStored guards the other direction, before a list is saved. The calls belong inside
 * the caller's transaction, since their locks and partial updates rely on its commit or rollback.
 */
#include "core/CodeListColumns.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "core/StoredNumbers.h"

namespace {

const QString kAll = QStringLiteral("*");

} // namespace

QStringList CodeListCodes(const QString& list)
{
    // Splitting an empty text would give one empty entry, and "*" would pass for a code.
    if (list.isEmpty() || list == kAll)
        return {};
    return list.split(u',');
}

bool CodeListNames(const QString& list, const QString& code)
{
    return CodeListCodes(list).contains(code);
}

QString CodeListWithout(const QString& list, const QString& code)
{
    // Needed for "*", which has no entries and would come back from the join as an empty list.
    // Otherwise "01,03,01" without "01" gives "03", and "01" alone gives an empty text.
    if (!CodeListNames(list, code))
        return list;
    QStringList codes = CodeListCodes(list);
    codes.removeAll(code);
    return codes.join(u',');
}

QString StoredRowCondition(const QStringList& columns, const QVector<QVariant>& values)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant value = values.value(i);
        // In SQL "= NULL" is never true, so a NULL column needs its own test or the row would not
        // be found.
        parts << columns[i]
                + (value.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ") + StoredValueSql(value));
    }
    return parts.join(QStringLiteral(" AND "));
}

int ListRows::onlyNaming(const QString& code) const
{
    int count = 0;
    for (const QVector<QVariant>& row : rows) {
        const QString list = row.value(listColumn).toString();
        // The first test keeps out lists that were empty already, which would also be empty
        // afterwards. "01,01" counts for "01", as both entries go.
        if (CodeListNames(list, code) && CodeListWithout(list, code).isEmpty())
            ++count;
    }
    return count;
}

short ReadListsNaming(const QString& table, const QString& listColumn, const QString& code, ListRows& found)
{
    found = ListRows();
    // The pattern only narrows the rows read ("_" and "%" in a code match more, never less); the
    // entries are compared exactly below. A backslash is an escape to one backend's LIKE: such a code
    // reads every row.
    const QString narrowing = code.contains(u'\\')
        ? QString()
        : QStringLiteral(" WHERE ") + listColumn + QStringLiteral(" LIKE ") + QuoteSqlText(u'%' + code + u'%');
    ResultShape answer;
    if (LIB_DB_SelectAsStored(QStringLiteral("SELECT * FROM ") + table + narrowing, answer) < 0)
        return -1;
    for (int c = 0; c < answer.fieldCount(); ++c) {
        found.columns << answer.fieldName(c).toLower();
        if (found.columns.last() == listColumn.toLower())
            found.listColumn = c;
    }
    // Without the list column, rows stays empty and the status is still 0. TakeCodeOutOfLists then
    // has nothing to loop over and never uses the index -1.
    if (found.listColumn < 0)
        return 0;
    for (int i = 0; i < answer.recordCount(); ++i) {
        QVector<QVariant> row;
        for (int c = 0; c < answer.fieldCount(); ++c)
            row << answer.value(c, i);
        // For code "1" the pattern also reads "01,11"; the exact comparison drops it.
        if (CodeListNames(row[found.listColumn].toString(), code))
            found.rows << row;
    }
    return 0;
}

short TakeCodeOutOfLists(const QString& table, const ListRows& found, const QString& code)
{
    // Each row is found by its old values, so one that has changed since it was read is not
    // matched. A failure returns at once with earlier rows already updated, which leaves the
    // rollback to the caller.
    for (const QVector<QVariant>& row : found.rows) {
        const QString list = CodeListWithout(row[found.listColumn].toString(), code);
        const QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
            + found.columns[found.listColumn] + QStringLiteral(" = ")
            + (list.isEmpty() ? QStringLiteral("NULL") : QuoteSqlText(list)) + QStringLiteral(" WHERE ")
            + StoredRowCondition(found.columns, row);
        if (LIB_DB_Execute(sql, 0) < 0)
            return -1;
    }
    return 0;
}

short RequireCodesStored(
    const QString& table, const QString& column, const QStringList& codes, const QString& what, WriteRefusal& refusal)
{
    // A "*" or empty list gives no codes, and "IN ()" is not valid SQL.
    if (codes.isEmpty())
        return 0;
    QStringList quoted;
    for (const QString& code : codes)
        quoted << QuoteSqlText(code);
    const QString condition = column + QStringLiteral(" IN (") + quoted.join(u',') + QLatin1Char(')');
    // Locked before reading, so that a code found here cannot be deleted before the commit.
    if (LockRowsForCheck(table, condition) < 0)
        return -1;
    ResultShape found;
    const QString sql
        = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + condition;
    if (LIB_DB_SelectAsStored(sql, found) < 0)
        return -1;
    QStringList stored;
    for (int i = 0; i < found.recordCount(); ++i)
        stored << found.value(0, i).toString();
    // Compared again exactly, as a database may treat texts differing in case or trailing blanks
    // as equal. A missing code still returns 0, so callers must look at refusal as well as the
    // status; the first one missing is the one named.
    for (const QString& code : codes) {
        if (!stored.contains(code)) {
            refusal = RefuseWith(DeletedElsewhereMessage(QStringLiteral("%1“%2”").arg(what, code)));
            return 0;
        }
    }
    return 0;
}
