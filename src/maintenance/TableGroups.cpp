#include "maintenance/TableGroups.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"

QString TableGroupFilePath()
{
    return gPaths.value(PathIndex::Cfg) + QStringLiteral("sys/TableOptimize.txt");
}

// On the shared server only a table's owner gathers its statistics: for any other role the server skips
// the table with a warning alone, and the run would seem to have done it. "" when the role may; else
// what it lacks, in the program's words.
QString AnalyzeRefusal(const QString& name)
{
    if (!gOraDatabase || gOraDatabase->connection().backend() != db::Backend::Postgres)
        return QString();
    db::RowSet rs;
    if (!gOraDatabase->connection().query(
            QStringLiteral("SELECT pg_catalog.pg_get_userbyid(relowner), current_user FROM pg_catalog.pg_class "
                           "WHERE oid = pg_catalog.to_regclass(?) AND NOT pg_catalog.pg_has_role(relowner, 'USAGE')"),
            rs, { name }))
        return QString(); // the ANALYZE itself reports what is wrong
    if (rs.rows.isEmpty())
        return QString();
    return QStringLiteral("数据库用户 %1 不是表 %2 的所有者（%3），没有收集它的统计信息的权限：服务器只让表的所有者"
                          "收集统计信息。请用建立数据库的用户（运行 ostrel-initdb 的用户）做物理表优化，"
                          "或者让服务器的 autovacuum 去收集。")
        .arg(rs.rows[0].value(1).toString(), name, rs.rows[0].value(0).toString());
}

short AnalyzeTable(const QString& name)
{
    if (!IsPlainIdentifier(name))
        return -1;
    if (const QString refusal = AnalyzeRefusal(name); !refusal.isEmpty()) {
        FillErrorRecord(
            ErrKind::Execute, 1031, refusal, QStringLiteral("AnalyzeTable"), QStringLiteral("ANALYZE ") + name);
        return -1;
    }
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    if (LIB_DB_Execute(QStringLiteral("ANALYZE ") + name) != 0) {
        LIB_DB_Rollback();
        return -1;
    }
    return LIB_DB_CommitTrans();
}
