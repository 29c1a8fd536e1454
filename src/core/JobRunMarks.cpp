#include "core/JobRunMarks.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteConnection.h"
#include "server/WorkstationRights.h"

QString RunMarkRightsRefusal()
{
    if (!gOraDatabase)
        return QString();
    db::Connection& conn = gOraDatabase->connection();
    QStringList missing;
    db::RowSet role;
    if (!server::MissingWorkstationRights(conn, { QStringLiteral("job_run_mark") }, &missing) || missing.isEmpty()
        || !conn.query(QStringLiteral("SELECT current_user"), role))
        return QString();
    return server::MissingRightsText(role.rows.value(0).value(0).toString(), missing,
        QStringLiteral("这个作业要在表 job_run_mark 中记下它存入的每一条记录，所以没有开始，没有改动任何记录"));
}

short WriteRunMark(const QString& run, const QString& key)
{
    // One statement that always writes: the first record of a run makes its row, the others move it on.
    return LIB_DB_ExecuteArgs(QStringLiteral("INSERT INTO job_run_mark (run_id, last_key) VALUES (?, ?) "
                                             "ON CONFLICT (run_id) DO UPDATE SET last_key = excluded.last_key"),
        { run, key });
}

std::optional<QString> LastRunMark(const QString& run)
{
    ResultShape rs;
    if (LIB_DB_SelectAsStored(
            QStringLiteral("SELECT last_key FROM job_run_mark WHERE run_id = %1").arg(QuoteSqlText(run)), rs)
        < 0)
        return std::nullopt;
    return rs.recordCount() == 0 ? QString() : rs.text(0, 0);
}

short RemoveRunMark(const QString& run)
{
    if (run.isEmpty())
        return 0;
    const ErrorRecord before = CurrentErrorRecord();
    const short status
        = LIB_DB_ExecuteAlone(QStringLiteral("DELETE FROM job_run_mark WHERE run_id = %1").arg(QuoteSqlText(run)));
    RestoreErrorRecord(before);
    return status;
}

bool CommitAnswerLost()
{
    return gOraDatabase && gOraDatabase->connection().commitOutcomeUnknown();
}

QString DatabaseDiskFault()
{
    const auto* sqlite = gOraDatabase ? dynamic_cast<const db::SqliteConnection*>(&gOraDatabase->connection()) : nullptr;
    return sqlite ? sqlite->diskFault() : QString();
}

QString CommitAnswerLostWords()
{
    const QString disk = DatabaseDiskFault();
    if (disk.isEmpty())
        return QStringLiteral("提交后没有收到数据库的回答（连接中断）");
    return QStringLiteral("已提交，数据库没能写到磁盘上（%1）").arg(disk);
}
