/*
 * Builds the selects that walk a selection in key order and runs the loop over them. ForEachKey
 * hands KeyPageSql to ForEachPageRow, which passes each page back to it so that the next select
 * starts above its last key. The LIMIT and the loop's test for the last page use the same page
 * size, so it must not change during a walk.
 */
#include "core/JobPages.h"

#include "core/LibDb.h"

namespace {

constexpr int kDefaultPageRows = 1000;
int gPageRows = kDefaultPageRows;

} // namespace

int JobPageRows()
{
    return gPageRows;
}

void SetJobPageRows(int rows)
{
    gPageRows = rows > 0 ? rows : kDefaultPageRows;
}

QString JobPageLimit()
{
    return QStringLiteral(" LIMIT ") + QString::number(gPageRows);
}

short ForEachPageRow(const std::function<QString(const ResultShape* previous)>& pageSql,
    const std::function<bool(const ResultShape& page, int row)>& visit)
{
    ResultShape page;
    bool first = true;
    for (;;) {
        ResultShape next;
        if (LIB_DB_SelectAsStored(pageSql(first ? nullptr : &page), next) < 0)
            return -1;
        first = false;
        page = std::move(next);
        // A stop asked for by visit returns 0, just as the end does. With pages of 1000, 2000 rows
        // take three selects, the third empty.
        for (int i = 0; i < page.recordCount(); ++i)
            if (!visit(page, i))
                return 0;
        // A page short of the size was the last; a full one may have rows after it.
        if (page.recordCount() < gPageRows)
            return 0;
    }
}

KeySelection KeySelection::narrowed(const QString& also) const
{
    KeySelection s = *this;
    // The brackets hold an OR together: "a=1 OR a=2" becomes "(a=1 OR a=2) AND ...". The added
    // condition goes in bare.
    s.condition = condition.isEmpty() ? also : QStringLiteral("(") + condition + QStringLiteral(") AND ") + also;
    return s;
}

KeySelection KeySelection::upTo(const QString& last) const
{
    return narrowed(column + QStringLiteral("<=") + QuoteSqlText(last));
}

QString KeyPageSql(const KeySelection& selection, const ResultShape* previous, const QString& tail)
{
    // The bound is strict and read from column 0, so further rows of a key cut off by the LIMIT
    // would be skipped.
    const KeySelection s = previous && previous->recordCount() > 0
        ? selection.narrowed(selection.column + u'>' + QuoteSqlText(previous->text(0, previous->recordCount() - 1)))
        : selection;
    // With a tail, GROUP BY already gives one row per key.
    QString sql = QStringLiteral("SELECT ") + (s.distinct && tail.isEmpty() ? QStringLiteral("DISTINCT ") : QString())
        + s.column + tail + QStringLiteral(" FROM ") + s.table;
    if (!s.condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + s.condition;
    return sql + (tail.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + s.column) + QStringLiteral(" ORDER BY ")
        + s.column + JobPageLimit();
}

QString KeyCountSql(const KeySelection& s)
{
    QString sql = QStringLiteral("SELECT count(")
        + (s.distinct ? QStringLiteral("DISTINCT ") + s.column : QStringLiteral("*")) + QStringLiteral("), max(")
        + s.column + QStringLiteral(") FROM ") + s.table;
    if (!s.condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + s.condition;
    return sql;
}

short ForEachKey(const KeySelection& selection, const std::function<bool(const ResultShape& page, int row)>& visit)
{
    return ForEachPageRow([&](const ResultShape* previous) { return KeyPageSql(selection, previous); }, visit);
}
