/*
 * Turns a database answer into a list of codes with their names; a failed select returns its
 * negative status before the caller's list is touched, so the old entries stay.
 */
#include "core/CodeAndName.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"

QList<CodeAndName> CodesAndNamesOf(const ResultShape& rows)
{
    QList<CodeAndName> list;
    list.reserve(rows.recordCount());
    for (int i = 0; i < rows.recordCount(); ++i)
        list.append({ rows.text(0, i), rows.text(1, i) });
    return list;
}

short SelectCodesAndNames(const QString& sql, bool asStored, QList<CodeAndName>& list)
{
    ResultShape rows;
    const short status = asStored ? LIB_DB_SelectAsStored(sql, rows) : LIB_DB_Select(sql, rows);
    if (status < 0)
        return status;
    list = CodesAndNamesOf(rows);
    return status;
}
