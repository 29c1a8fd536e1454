#include "marctools/RecordJobAccount.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "jobjournal/JobJournal.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/SysEnvironment.h"
#include "marctools/MarcJobRun.h"
#include "platform/files/SharedFileLock.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The heads of the log's lines. "处理" is on the disk before the record's commit; "已处理" and "没有改动"
// come after its commit or its rollback; "上次…" are what a run took over from earlier runs. "提交标记"
// gives the number of the run's mark in the database: a log without it was written before runs kept one.
const QString kChangeHead = QStringLiteral("改动：");
const QString kMarksHead = QStringLiteral("提交标记：");
const QString kHeldAlready = QStringLiteral("（记录中已有这次的改动）");
const QString kWorkingHead = QStringLiteral("处理 记录号");
// After a record named alone before the run's mark is known to be in the database: what it holds tells
// nothing of whether its commit came.
const QString kHeldBefore = QStringLiteral("（改动前记录中已有这次的改动）");
const QString kDoneHead = QStringLiteral("已处理 记录号");
const QString kRolledBackHead = QStringLiteral("没有改动 记录号");
const QString kEarlierDoneHead = QStringLiteral("上次已处理 记录号");
const QString kEarlierUnsettledHead = QStringLiteral("上次未定 记录号");
const QString kGoneOnHead = QStringLiteral("接着上次：");
const QString kRedoneHead = QStringLiteral("不接着上次，全部重新处理：");

// The record number after head at the start of line; "" when the line does not begin with head.
QString numberAfter(const QByteArray& line, const QString& head)
{
    const QByteArray h = gbk::encode(head);
    if (!line.startsWith(h))
        return QString();
    qsizetype end = h.size();
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    return QString::fromLatin1(line.mid(h.size(), end - h.size()));
}

QString nativeList(const QStringList& paths)
{
    QStringList n;
    for (const QString& p : paths)
        n << QDir::toNativeSeparators(p);
    return n.join(QStringLiteral("、"));
}

} // namespace

EarlierRecordJob ParseRecordJobLog(const QByteArray& bytes, QByteArray* change, QString* run, const QString* mark)
{
    EarlierRecordJob job;
    if (change)
        change->clear();
    if (run)
        run->clear();
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // what follows the last line break: empty, or a line a kill cut short
    const QByteArray changeHead = gbk::encode(kChangeHead);
    const QByteArray marksHead = gbk::encode(kMarksHead);
    const QByteArray heldAlready = gbk::encode(kHeldAlready);
    const QByteArray heldBefore = gbk::encode(kHeldBefore);
    // The run commits its records in the order the log names them, and its mark names the last it
    // committed: those named up to it were committed unless rolled back, those after it were not.
    const int markedLine = mark ? JobJournal::MarkedItem(*mark) : 0;
    int named = 0;
    QStringList notCommitted; // named after the marked record, and not ended without a commit

    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (JobLog::IsCutShort(line))
            continue; // a line a kill cut short, ended by a later run: not one the run wrote whole
        if (line.startsWith(changeHead)) {
            if (change && change->isEmpty())
                *change = line.mid(changeHead.size());
            continue;
        }
        if (line.startsWith(marksHead)) {
            if (run && run->isEmpty())
                *run = QString::fromLatin1(line.mid(marksHead.size()));
            continue;
        }
        if (const QString n = numberAfter(line, kWorkingHead); !n.isEmpty()) {
            ++named;
            job.done.remove(n);
            job.unsettled.remove(n);
            notCommitted.removeAll(n);
            if (!mark) {
                // One that showed the change before its edit is done only by its end's line.
                if (!line.endsWith(heldBefore))
                    job.unsettled.insert(n);
            } else if (named <= markedLine)
                job.done.insert(n);
            else
                notCommitted << n;
        } else if (const QString n = numberAfter(line, kDoneHead); !n.isEmpty()) {
            // With a mark a commit is told by the mark alone: an end logged after a commit the database
            // then lost to a power cut says nothing. A record that held the change already had no commit.
            if (mark && !line.endsWith(heldAlready))
                continue;
            notCommitted.removeAll(n);
            job.unsettled.remove(n);
            job.done.insert(n);
        } else if (const QString n = numberAfter(line, kRolledBackHead); !n.isEmpty()) {
            notCommitted.removeAll(n);
            job.unsettled.remove(n);
            job.done.remove(n);
        } else if (const QString n = numberAfter(line, kEarlierDoneHead); !n.isEmpty()) {
            job.done.insert(n);
        } else if (const QString n = numberAfter(line, kEarlierUnsettledHead); !n.isEmpty()) {
            job.unsettled.insert(n);
        }
    }
    QStringList settling;
    for (const QString& n : std::as_const(notCommitted))
        settling << kRolledBackHead + n + QStringLiteral("（预先记下，没有提交）");
    job.settling << settling;
    return job;
}

RecordJobAccount::RecordJobAccount(QString logStem, QString job, QString change)
    : m_stem(std::move(logStem))
    , m_job(std::move(job))
    , m_change(std::move(change))
{
}

QString RecordJobAccount::FolderPath()
{
    const QString tmp = gPaths.value(PathIndex::Tmp);
    return tmp.isEmpty() ? QDir::tempPath() + u'/' : tmp;
}

QString RecordJobAccount::path() const
{
    return FolderPath() + m_stem + QStringLiteral(".txt");
}

EarlierRecordJob RecordJobAccount::readEarlier() const
{
    EarlierRecordJob earlier;
    const QByteArray change = JobLog::LineBytes(m_change);
    const QStringList names { m_stem + QStringLiteral(".txt"), m_stem + QStringLiteral(".unfinished-*.txt") };
    for (const QString& log : JobLog::Unfinished(FolderPath(), names)) {
        // A log another program holds open is its run, going on.
        const SharedFileLock lock(log, 0);
        const QFileInfo info(log);
        QFile file(log);
        if (!lock.held() || info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QByteArray logged;
        QString run;
        EarlierRecordJob one = ParseRecordJobLog(bytes, &logged, &run);
        if (logged != change)
            continue; // another change: what that run did is no account of this one
        if (!run.isEmpty()) {
            // A mark that could not be read leaves the log settled as one written without; so does one
            // that is gone while the log names records, and every record it names is then looked at.
            if (const std::optional<QString> mark = LastRunMark(run); mark && !mark->isEmpty())
                one = ParseRecordJobLog(bytes, nullptr, nullptr, &*mark);
            else if (mark && one.any()) {
                earlier.markless << log;
                one.unsettled.unite(one.done);
                one.done.clear();
            }
        }
        earlier.logs << log;
        earlier.runs << run;
        earlier.done.unite(one.done);
        earlier.unsettled.unite(one.unsettled);
        earlier.settling << one.settling.value(0);
    }
    earlier.unsettled.subtract(earlier.done);
    return earlier;
}

short RecordJobAccount::ask(const EarlierRecordJob& earlier) const
{
    if (!earlier.any())
        return PromptAnswer::Yes;
    QString text = QStringLiteral("上次%1没有做完（它的日志保留在 %2）：已处理%3条记录")
                       .arg(m_job, nativeList(earlier.logs))
                       .arg(earlier.done.size());
    if (!earlier.unsettled.isEmpty())
        text += QStringLiteral("，另有%1条在中断时正在处理（本次查看记录是否已改动）").arg(earlier.unsettled.size());
    if (!earlier.markless.isEmpty())
        text += QStringLiteral(
            "；%1 的运行在数据库中的提交标记不见了，它记下的记录都要查看是否已改动（记录中原本就有这次改动的，"
            "不再改动；日志说改动前已有这次改动的，再改动一次）")
                    .arg(nativeList(earlier.markless));
    text += QStringLiteral("。\r\r是：跳过上次已处理的记录，接着处理其余的；\r"
                           "否：全部重新处理（上次已处理的记录会再改动一次）；\r"
                           "取消：不处理。");
    return MsgBox(text, PromptButtons::YesNoCancel, PromptIcon::Question, m_job, PromptAnswer::Yes);
}

bool RecordJobAccount::open(const EarlierRecordJob& earlier, bool goOn, QString* why)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        m_journal.close();
        return false;
    };
    if (const QString refusal = RunMarkRightsRefusal(); !refusal.isEmpty())
        return fail(refusal);
    QString reason;
    if (!m_journal.open(path(), &reason))
        return fail(reason);
    // The earlier logs as they are named now: the open kept the one under this run's name beside.
    QStringList logs;
    for (const QString& log : earlier.logs)
        logs << (log == path() && !m_journal.keptEarlier().isEmpty() ? m_journal.keptEarlier() : log);
    m_ahead.restart();
    m_markKept = false;
    m_diskFault.clear();
    m_journal.line(m_job);
    m_journal.line(kChangeHead + m_change);
    m_journal.line(kMarksHead + m_journal.runId());
    if (!logs.isEmpty()) {
        if (goOn) {
            m_journal.line(kGoneOnHead + nativeList(logs));
            for (const QString& recno : earlier.done)
                m_journal.line(kEarlierDoneHead + recno);
            for (const QString& recno : earlier.unsettled)
                m_journal.line(kEarlierUnsettledHead + recno);
        } else {
            m_journal.line(kRedoneHead + nativeList(logs));
        }
    }
    // What the earlier runs did is on the disk in this log before their marks go.
    if (!m_journal.sync())
        return fail(m_journal.fault());
    for (qsizetype i = 0; i < logs.size(); ++i) {
        // What its settle found untrue in it is said in it, on the disk, before its mark goes.
        QString reason;
        if (!JobJournal::Settle(logs[i], earlier.settling.value(i), &reason))
            return fail(reason);
        if (!JobJournal::TakeUp(logs[i], earlier.runs.value(i)))
            return fail(QStringLiteral("%1 是上次没有做完的运行留下的记录，不能把它标为已接手。")
                            .arg(QDir::toNativeSeparators(logs[i])));
    }
    // The run's mark is made with its first record's commit: a commit of its own before it would make the
    // run wait for another workstation's lock before its first record. Until it has come back, records are
    // named alone (nameAhead, working).
    return true;
}

bool RecordJobAccount::nameAhead(const QStringList& records, qsizetype from)
{
    // Named ahead before the run's mark is in the database, a record that showed the change before would
    // read as changed after a cut that lost the first commit: each is named alone, once read.
    if (from < 0 || from >= records.size() || !m_markKept)
        return written();
    // Named before and passed over without a commit (nothing to do, a failure): their keys stay unused.
    while (!m_ahead.empty() && m_ahead.next() != records[from])
        m_ahead.dropNext();
    if (!m_ahead.empty())
        return written();
    for (qsizetype i = from; i < records.size() && i < from + kSliceRecords; ++i) {
        m_journal.line(kWorkingHead + records[i]);
        m_ahead.name(records[i], records[i]);
    }
    // On the disk before the first of their commits.
    if (!m_journal.sync())
        m_ahead.clear();
    return written();
}

bool RecordJobAccount::working(const QString& recno, bool heldBefore)
{
    QString key;
    if (!m_ahead.empty() && m_ahead.next() == recno) {
        key = m_ahead.takeNext();
    } else {
        // Not the record named next: it is named alone, and the records still named ahead are named again
        // when they come, so that the keys of the commits keep the order of their lines.
        m_ahead.clear();
        m_journal.line(kWorkingHead + recno + (heldBefore ? kHeldBefore : QString()), true);
        key = m_ahead.nameAlone(recno);
    }
    if (!written())
        return false;
    // In the record's transaction: committed with it, rolled back with it.
    if (m_journal.mark(key) < 0)
        return false;
    m_working = recno;
    return true;
}

short RecordJobAccount::ended(const QString& recno, short status)
{
    const bool marked = recno == std::exchange(m_working, QString());
    if (status < 0 && JobJournal::OutcomeUnknown(marked)) {
        m_journal.line(JobJournal::UnknownOutcomeLine(
            QStringLiteral("记录号") + recno, QStringLiteral("改动"), QStringLiteral("：下次运行时按提交标记核对")));
        return MarcJobRun::kOutcomeUnknown;
    }
    // The run's mark came back committed with the record; a bulk job's commits reach the disk later (their
    // syncs held), so the database waits for the disk once before the log names a slice, or this record
    // done, on the strength of that mark.
    if (status == 0 && marked && !m_markKept) {
        m_markKept = !gOraDatabase || gOraDatabase->connection().syncCommitted();
        // The system may have dropped the pages of the commits so far, mark included, and the connection
        // takes no later wait for the disk as kept: the run stops (diskFailed), its account and mark
        // stay, and the mark tells the next run which of the records named were changed.
        if (!m_markKept) {
            m_diskFault = gOraDatabase->connection().lastError();
            m_journal.line(
                QStringLiteral("记录号%1已提交，数据库没能写到磁盘上，是否改动不明：下次运行时按提交标记核对").arg(recno));
            return status;
        }
    }
    if (status == 0)
        m_journal.line(kDoneHead + recno);
    else if (status == MarcJobRun::kLeftSelection)
        m_journal.line(kRolledBackHead + recno + QStringLiteral("（已被删除）"), true);
    else if (status > 0)
        m_journal.line(kDoneHead + recno + kHeldAlready);
    else // a record named before the mark is done unless this line says otherwise, whatever power cut comes
        m_journal.line(kRolledBackHead + recno + QStringLiteral("（出错，已回滚）"), true);
    return status;
}

bool RecordJobAccount::finish()
{
    if (!written() || !m_diskFault.isEmpty()) {
        m_journal.close();
        return false;
    }
    return m_journal.finish();
}

void RecordJobAccount::close()
{
    m_journal.close();
}
