/*
 * Finds the listed columns that a database still declares narrower than BIGINT and widens them.
 * Both the check and the upgrade start from the same search, one variant per backend, which
 * collects the columns by table. The widening then handles each table once, by ALTER TABLE on
 * PostgreSQL or by rewriting the table's definition on the embedded database. A listed column the
 * database lacks is passed over.
 */
#include "server/WholeRangeColumns.h"

#include "server/SqliteTableRemake.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace server {
namespace {

// The columns of each table that are to be BIGINT and are declared narrower.
using NarrowColumns = QHash<QString, QStringList>;

bool narrowColumnsPg(db::Connection& conn, NarrowColumns* narrow)
{
    // One query fetches the integer and smallint columns of the current schema and the list is
    // matched against them below; a column already bigint is not among the rows.
    db::RowSet rs;
    if (!conn.query(QStringLiteral("SELECT lower(table_name), lower(column_name) FROM information_schema.columns "
                                   "WHERE table_schema = current_schema() AND data_type IN ('integer', 'smallint')"),
            rs))
        return false;
    for (const QVariantList& row : std::as_const(rs.rows)) {
        const QString table = row.value(0).toString();
        const QString column = row.value(1).toString();
        for (const WholeRangeColumn& c : WholeRangeColumns()) {
            if (table == QLatin1String(c.table) && column == QLatin1String(c.column))
                (*narrow)[table] << column;
        }
    }
    return true;
}

bool narrowColumnsSqlite(db::Connection& conn, NarrowColumns* narrow)
{
    for (const WholeRangeColumn& c : WholeRangeColumns()) {
        db::RowSet rs;
        if (!conn.query(QStringLiteral("SELECT upper(type) FROM pragma_table_info(?) WHERE lower(name) = ?"), rs,
                { QString::fromLatin1(c.table), QString::fromLatin1(c.column) }))
            return false;
        // No row means the table or the column is absent. The query puts the type in upper case,
        // so a declaration written as bigint counts as BIGINT.
        if (!rs.rows.isEmpty() && rs.rows[0].value(0).toString() != QLatin1String("BIGINT"))
            (*narrow)[QString::fromLatin1(c.table)] << QString::fromLatin1(c.column);
    }
    return true;
}

bool widenPg(db::Connection& conn, const QString& table, const QStringList& columns)
{
    // All columns go into one statement, so PostgreSQL rewrites the table once however many of
    // them change.
    QStringList changes;
    for (const QString& column : columns)
        changes << QStringLiteral("ALTER COLUMN %1 TYPE BIGINT").arg(column);
    return conn.exec(QStringLiteral("ALTER TABLE %1 %2").arg(table, changes.join(QStringLiteral(", "))));
}

// The embedded database keeps a column's declared type only in its table's definition.
bool widenSqlite(db::Connection& conn, const QString& table, const QStringList& columns)
{
    return RemakeSqliteTable(conn, table, [&columns](QString& definition) {
        for (const QString& column : columns) {
            // The character before the name must be white space, a comma or a parenthesis;
            // otherwise circ_times would also match inside year_circ_times. The captured part
            // keeps name and spacing, so "circ_times INTEGER" becomes "circ_times BIGINT".
            const QRegularExpression declared(
                QStringLiteral("([\\s,(]%1\\s+)(?:INTEGER|INT|SMALLINT)\\b").arg(QRegularExpression::escape(column)),
                QRegularExpression::CaseInsensitiveOption);
            definition.replace(declared, QStringLiteral("\\1BIGINT"));
        }
    });
}

} // namespace

const QVector<WholeRangeColumn>& WholeRangeColumns()
{
    // Names are in lower case because both searches compare the column names with lowered catalog
    // names.
    static const QVector<WholeRangeColumn> columns {
        { "marc_number", "marc_number" },
        { "asord_marc_number", "marc_number" },
        { "au_marc_number", "marc_number" },
        { "call_no_lst", "year_circ_times" },
        { "call_no_lst", "year_read_times" },
        { "call_no_lst", "year_preg_times" },
        { "call_no_lst", "circ_times" },
        { "call_no_lst", "read_times" },
        { "call_no_lst", "preg_times" },
        { "item", "year_circ_times" },
        { "item", "circ_times" },
        { "reader", "year_lend_qty" },
        { "transfer_doc", "copys" },
    };
    return columns;
}

bool HasNarrowWholeRangeColumns(db::Connection& conn, bool* narrow)
{
    NarrowColumns columns;
    // When the search fails, *narrow reflects only what was found before the failure.
    const bool ok = conn.backend() == db::Backend::Postgres ? narrowColumnsPg(conn, &columns)
                                                            : narrowColumnsSqlite(conn, &columns);
    *narrow = !columns.isEmpty();
    return ok;
}

bool WidenWholeRangeColumns(db::Connection& conn)
{
    const bool pg = conn.backend() == db::Backend::Postgres;
    NarrowColumns narrow;
    if (!(pg ? narrowColumnsPg(conn, &narrow) : narrowColumnsSqlite(conn, &narrow)))
        return false;
    for (auto it = narrow.cbegin(); it != narrow.cend(); ++it) {
        if (!(pg ? widenPg(conn, it.key(), it.value()) : widenSqlite(conn, it.key(), it.value())))
            return false;
    }
    return true;
}

} // namespace server
