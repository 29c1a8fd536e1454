#include "maintenance/CallNoRebuild.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/TypedTextSql.h"

QString CallNoRebuildSelectSql(const CallNoRebuild& options)
{
    QString sql = QStringLiteral("SELECT call_no,cls_id FROM call_no_lst");
    if (options.byCondition) {
        if (options.scheme == QStringLiteral("02"))
            sql += QStringLiteral(" WHERE call_no>=") + QuoteSqlText(options.start) + QStringLiteral(" AND ")
                + QStringLiteral("call_no<=") + QuoteSqlText(options.end);
        else
            sql += QStringLiteral(" WHERE call_no LIKE ") + LikePrefixPattern(options.start);
    }
    return sql + QStringLiteral(" ORDER BY call_no");
}

QString CallNoRebuildUpdateSql(
    const CallNoRebuild& options, const QString& callNo, const QString& clsId, const QString& circType)
{
    QString sql = QStringLiteral("UPDATE call_no_lst ");
    if (options.circType && options.lendGrade)
        sql += QStringLiteral(" SET circ_type_code=") + QuoteSqlText(circType) + QStringLiteral(",lend_grd=")
            + QuoteSqlText(options.grade);
    else if (options.circType)
        sql += QStringLiteral(" SET circ_type_code=") + QuoteSqlText(circType);
    else
        sql += QStringLiteral(" SET lend_grd=") + QuoteSqlText(options.grade);
    // Rows that share a call number under different schemes each keep the type of their own scheme.
    const QString scheme = clsId.isEmpty() ? QStringLiteral("(cls_id IS NULL OR cls_id='')")
                                           : QStringLiteral("cls_id=") + QuoteSqlText(clsId);
    return sql + QStringLiteral(" WHERE call_no=") + QuoteSqlText(callNo) + QStringLiteral(" AND ") + scheme;
}

short RebuildCallNos(const CallNoRebuild& options, const JobRows& rows)
{
    ResultShape selected;
    if (SelectOrReport(CallNoRebuildSelectSql(options), selected) < 0)
        return -1;
    const CircTypeRules rules(gCircTypeSorts);
    rows.start(selected.recordCount());
    for (int i = 0; i < selected.recordCount(); ++i) {
        const QString callNo = selected.text(0, i);
        const QString clsId = selected.text(1, i);
        const bool goOn = rows.run(callNo, [&] {
            const QString circType = options.circType ? rules.circTypeOf(clsId, callNo) : QString();
            return LIB_DB_ExecuteAlone(CallNoRebuildUpdateSql(options, callNo, clsId, circType));
        });
        if (!goOn)
            break;
    }
    return 0;
}
