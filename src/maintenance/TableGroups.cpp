#include "maintenance/TableGroups.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QRegularExpression>

namespace {

bool IsHeader(const QString& line)
{
    return line.startsWith(u'[');
}

QString HeaderName(const QString& line)
{
    return line.size() < 2 ? QString() : line.mid(1, line.size() - 2);
}

} // namespace

QString TableGroupFilePath()
{
    return gPaths.value(PathIndex::Cfg) + QStringLiteral("sys/TableOptimize.txt");
}

bool ReadTableGroupFile(const QString& path, QStringList* lines)
{
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    *lines = gbk::decode(bytes).split(lineBreak);
    // A line break ends the last line; it does not begin another.
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return true;
}

QStringList TableGroupNames(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines)
        if (IsHeader(line))
            names.append(HeaderName(line));
    if (!names.isEmpty())
        names.removeFirst();
    return names;
}

QStringList TablesOfRange(const QStringList& lines, TableRange range, const QStringList& chosenGroups)
{
    QStringList tables;
    bool inGroup = false;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            inGroup = false;
        } else if (IsHeader(line)) {
            const QString name = HeaderName(line);
            if (range == TableRange::Default ? name == QStringLiteral("缺省") : chosenGroups.contains(name))
                inGroup = true;
        } else if (range == TableRange::All || inGroup) {
            tables.append(line);
        }
    }
    return tables;
}

bool IsPlainIdentifier(const QString& name)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return plain.match(name).hasMatch();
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
