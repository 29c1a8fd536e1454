#include "core/JobRunMarks.h"

#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "platform/db/Connection.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/db/SqliteConnection.h"
#include "server/WorkstationRights.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>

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

namespace {

bool onServer()
{
    return gOraDatabase && gOraDatabase->connection().backend() == db::Backend::Postgres;
}

QVariantList runLockKey(const QString& run)
{
    const auto [kind, number] = RunLockKey(run);
    return { kind, number };
}

std::function<void(const QString&)>& runAtWorkProbe()
{
    static std::function<void(const QString&)> probe;
    return probe;
}

// Whether a session other than this one holds the run's lock and is at work; -1 when the server could not
// be asked. A session whose work this program's role may not see (another role's) is taken as at rest:
// what it does is not for this program to wait on for ever.
short runAtWorkElsewhere(const QString& run)
{
    QVector<ResultShape> holders;
    if (LIB_DB_SelectEach(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                         "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                                         "AND l.classid = CAST(CAST(? AS INTEGER) AS OID) "
                                         "AND l.objid = CAST(CAST(? AS INTEGER) AS OID) "
                                         "AND l.pid <> pg_backend_pid() AND a.state NOT LIKE 'idle%'"),
            { runLockKey(run) }, holders)
        < 0)
        return -1;
    return holders[0].text(0, 0).toLongLong() > 0 ? short(1) : short(0);
}

std::chrono::milliseconds& runAtRestLimit()
{
    // A dead program's statement waits for a lock at most the session's lock wait (15 s unless the
    // settings say otherwise), and its transaction stops at its first failure: a session still at work
    // after this long is no killed run's last transaction, and the settle waits for it no longer.
    static std::chrono::milliseconds limit { 120000 };
    return limit;
}

// Waits until no session that holds the run's lock is at work. A dead program's session is at work only
// while its last statements wait for another workstation's locks, and ends as soon as they are done.
// The window says why nothing moves meanwhile (the lock-wait notice); a session still at work at the limit
// fails the settle, saying so, rather than keep the window waiting: the next run settles again.
short awaitRunAtRest(const QString& run)
{
    constexpr unsigned long kLookAgainMs = 20;
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    for (;;) {
        const short atWork = runAtWorkElsewhere(run);
        if (atWork <= 0)
            return atWork;
        if (runAtWorkProbe())
            runAtWorkProbe()(run);
        if (!told && waited.elapsed() >= db::kLockWaitNoticeMs) {
            told = true;
            db::NoticeLockWait();
        }
        if (waited.elapsed() >= runAtRestLimit().count()) {
            FillErrorRecord(ErrKind::Select, -1,
                QStringLiteral("上次运行（%1）在数据库里的会话还在等待其他工作站的锁，它的最后一条记录是否存入"
                               "还不能确定：请等其他工作站的工作结束后再运行。")
                    .arg(run),
                QStringLiteral("LastRunMark"));
            return -1;
        }
        QThread::msleep(kLookAgainMs);
    }
}

// The server's advisory-lock function given, on the run's lock: a lock of the session, no row written.
void takeRunLock(const QString& function, const QString& run)
{
    QVector<ResultShape> answer;
    LIB_DB_SelectEach(
        QStringLiteral("SELECT %1(CAST(? AS INTEGER), CAST(? AS INTEGER))").arg(function), { runLockKey(run) }, answer);
}

} // namespace

std::pair<qint32, qint32> RunLockKey(const QString& run)
{
    constexpr qint32 kRunMarkClass = 0x4f4a5252;
    const QByteArray digest = QCryptographicHash::hash(run.toUtf8(), QCryptographicHash::Sha256);
    qint32 number = 0;
    std::memcpy(&number, digest.constData(), sizeof number);
    return { kRunMarkClass, number };
}

void SetRunAtWorkProbe(std::function<void(const QString& run)> probe)
{
    runAtWorkProbe() = std::move(probe);
}

void SetRunAtRestLimit(std::chrono::milliseconds limit)
{
    runAtRestLimit() = limit;
}

void HoldRunLock(const QString& run)
{
    if (!run.isEmpty() && onServer()) {
        const ErrorRecord before = CurrentErrorRecord();
        takeRunLock(QStringLiteral("pg_advisory_lock"), run);
        RestoreErrorRecord(before);
    }
}

void ReleaseRunLock(const QString& run)
{
    if (!run.isEmpty() && onServer()) {
        const ErrorRecord before = CurrentErrorRecord();
        takeRunLock(QStringLiteral("pg_advisory_unlock"), run);
        RestoreErrorRecord(before);
    }
}

std::optional<QString> LastRunMark(const QString& run)
{
    if (onServer() && awaitRunAtRest(run) < 0)
        return std::nullopt;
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
    const auto* sqlite
        = gOraDatabase ? dynamic_cast<const db::SqliteConnection*>(&gOraDatabase->connection()) : nullptr;
    return sqlite ? sqlite->diskFault() : QString();
}

QString CommitAnswerLostWords()
{
    const QString disk = DatabaseDiskFault();
    if (disk.isEmpty())
        return QStringLiteral("提交后没有收到数据库的回答（连接中断）");
    return QStringLiteral("已提交，数据库没能写到磁盘上（%1）").arg(disk);
}
