/*
 * Runs a select whose condition no row meets and takes the widths from the column descriptions
 * that come with the empty result.
 */
#include "core/ColumnWidths.h"

#include "core/LibDb.h"

bool ReadDeclaredWidths(const QString& table, const QStringList& columns, QList<int>* widths)
{
    widths->clear();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns.join(u','), table);
    db::RowSet rs;
    gOraDatabase->LastServerErrReset();
    if (!gOraDatabase->connection().query(sql, rs)) {
        FillErrorRecord(ErrKind::Execute, GetOraErrorCode(), gOraDatabase->LastServerErrText(),
            QStringLiteral("ReadDeclaredWidths"), sql);
        return false;
    }
    // Columns of other types give 0 as well, which keeps widths and names aligned.
    for (const db::Column& c : rs.columns)
        widths->append(c.type == db::FieldType::Text ? c.size : 0);
    return true;
}
