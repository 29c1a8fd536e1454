#include "maintenance/CallNoRebuild.h"

#include "core/CodeLookups.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/JobPages.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/StoppedJob.h"
#include "core/TypedTextSql.h"
#include "marc/MarcErrors.h"

namespace {

const QString kSource = QStringLiteral("RebuildCallNos");

bool onServer()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
}

// A code the row is given exists as long as the row's transaction: the shared server holds a key lock
// on it (so another workstation's delete of the code waits for the commit), the embedded database its
// write lock.
QString codeStillStored(const QString& table, const QString& column)
{
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 WHERE %2=?%3)")
        .arg(table, column, onServer() ? QStringLiteral(" FOR KEY SHARE") : QString());
}

// Whether a select finds a row: 1 it does, 0 it does not, -1 it failed.
short found(const QString& sql, const QVariantList& args)
{
    db::RowSet rs;
    gOraDatabase->LastServerErrReset();
    if (!gOraDatabase->connection().query(sql, rs, args)) {
        FillErrorRecord(ErrKind::Execute, GetOraErrorCode(), gOraDatabase->LastServerErrText(), kSource);
        return -1;
    }
    return rs.rows.isEmpty() ? 0 : 1;
}

// Why the update changed no row: the call number or one of the codes it was to be given is gone.
short refuseUnchanged(const CallNoRebuild& options, const CallNoRowUpdate& update, const QString& circType)
{
    QString why = QStringLiteral("索书号已被删除或改动");
    if (options.circType) {
        const short type = found(QStringLiteral("SELECT 1 FROM circ_type_code WHERE circ_type_code=?"), { circType });
        if (type < 0)
            return -1; // the select's error is the reason
        if (type == 0)
            why = QStringLiteral("流通类型“%1”已被删除").arg(circType);
    }
    if (options.lendGrade) {
        const short grade = found(QStringLiteral("SELECT 1 FROM lend_grd WHERE lend_grd=?"), { options.grade });
        if (grade < 0)
            return -1;
        if (grade == 0)
            why = QStringLiteral("借阅等级“%1”已被删除").arg(options.grade);
    }
    RaiseMarcError(kSource, QStringLiteral("索书号“%1”没有改动：%2").arg(update.callNo, why));
    return -1;
}

// The update changed no row: a call number deleted since the page was read has left the selection
// (kRowLeftSelection); one still there was refused (refuseUnchanged).
short goneOrRefused(
    const CallNoRebuild& options, const CallNoRowUpdate& update, const QVariant& clsId, const QString& circType)
{
    const short there = clsId.isNull()
        ? found(QStringLiteral("SELECT 1 FROM call_no_lst WHERE call_no=? AND cls_id IS NULL"), { update.callNo })
        : found(QStringLiteral("SELECT 1 FROM call_no_lst WHERE call_no=? AND cls_id=?"), { update.callNo, clsId });
    if (there < 0)
        return -1;
    return there == 0 ? kRowLeftSelection : refuseUnchanged(options, update, circType);
}

} // namespace

QString CallNoRebuildCondition(const CallNoRebuild& options)
{
    if (!options.byCondition)
        return QString();
    if (options.scheme == QStringLiteral("02"))
        return QStringLiteral("call_no>=") + QuoteSqlText(options.start) + QStringLiteral(" AND ")
            + QStringLiteral("call_no<=") + QuoteSqlText(options.end);
    return QStringLiteral("call_no LIKE ") + LikePrefixPattern(options.start);
}

QString CallNoRebuildSelectSql(const CallNoRebuild& options, const ResultShape* previous)
{
    QStringList where;
    if (const QString condition = CallNoRebuildCondition(options); !condition.isEmpty())
        where << condition;
    if (previous) {
        const int last = previous->recordCount() - 1;
        const QString callNo = QuoteSqlText(previous->text(0, last));
        where << QStringLiteral("(call_no>%1 OR (call_no=%1 AND cls_id>%2))")
                     .arg(callNo, QuoteSqlText(previous->text(1, last)));
    }
    QString sql = QStringLiteral("SELECT call_no,cls_id FROM call_no_lst");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY call_no,cls_id") + JobPageLimit();
}

CallNoRowUpdate CallNoRebuildUpdate(
    const CallNoRebuild& options, const QString& callNo, const QVariant& clsId, const QString& circType)
{
    CallNoRowUpdate update;
    update.callNo = callNo;
    QStringList sets;
    QString references;
    if (options.circType) {
        sets << QStringLiteral("circ_type_code=?");
        update.args << circType;
    }
    if (options.lendGrade) {
        sets << QStringLiteral("lend_grd=?");
        update.args << options.grade;
    }
    // Rows that share a call number under different schemes each keep the type of their own scheme.
    update.sql = QStringLiteral("UPDATE call_no_lst SET ") + sets.join(u',') + QStringLiteral(" WHERE call_no=?");
    update.args << callNo;
    if (clsId.isNull()) {
        update.sql += QStringLiteral(" AND cls_id IS NULL");
    } else {
        update.sql += QStringLiteral(" AND cls_id=?");
        update.args << clsId;
    }
    if (options.circType) {
        update.sql += codeStillStored(QStringLiteral("circ_type_code"), QStringLiteral("circ_type_code"));
        update.args << circType;
    }
    if (options.lendGrade) {
        update.sql += codeStillStored(QStringLiteral("lend_grd"), QStringLiteral("lend_grd"));
        update.args << options.grade;
    }
    return update;
}

short RebuildCallNos(const CallNoRebuild& options, const JobRows& rows)
{
    // The class ranges as they are when the run starts, not as the window found them when it opened:
    // another workstation may have moved a class to another type since.
    if (options.circType && ReloadCodeTable(CodeTable::CircTypeSorts) < 0) {
        ShowDbError();
        return -1;
    }
    QString countSql = QStringLiteral("SELECT count(*) FROM call_no_lst");
    if (const QString condition = CallNoRebuildCondition(options); !condition.isEmpty())
        countSql += QStringLiteral(" WHERE ") + condition;
    ResultShape counted;
    if (SelectOrReport(countSql, counted) < 0)
        return -1;
    const CircTypeRules rules(gCircTypeSorts);
    rows.start(int(counted.number(0, 0)));
    // The keys as stored: a call number with trailing blanks is its own row, not its trimmed twin's.
    const short read = rows.walk([&](const ResultShape* previous) { return CallNoRebuildSelectSql(options, previous); },
        [&](const ResultShape& page, int i) {
            const QString callNo = page.value(0, i).toString();
            const QVariant clsId = page.value(1, i);
            return rows.run(callNo, [&]() -> short {
                const QString circType = options.circType ? rules.circTypeOf(clsId.toString(), callNo) : QString();
                const CallNoRowUpdate update = CallNoRebuildUpdate(options, callNo, clsId, circType);
                if (LIB_DB_BeginTrans() != 0)
                    return -1;
                qint64 changed = 0;
                short status = LIB_DB_ExecuteArgs(update.sql, update.args, &changed) == 0 ? 0 : -1;
                if (status == 0 && changed == 0)
                    status = goneOrRefused(options, update, clsId, circType);
                if (status == 0)
                    return LIB_DB_CommitTrans() == 0 ? 0 : -1;
                const ErrorRecord failure = CurrentErrorRecord();
                LIB_DB_Rollback();
                RestoreErrorRecord(failure);
                return status == kRowLeftSelection ? status : short(-1);
            });
        });
    if (read < 0) {
        ShowDbError();
        return -1;
    }
    return 0;
}
