#include "marctools/MarcJobRun.h"

#include "core/ErrorReporter.h"
#include "core/JobRunMarks.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/LogFile.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/StoppedJob.h"
#include "core/WindowHelpers.h"
#include "marc/MarcErrors.h"
#include "marctools/MarcBatchWork.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QWidget>

#include <exception>

namespace {

// The labels and the bar repaint at most this often: a repaint per record would cost more than the
// record on a fast database.
constexpr qint64 kRepaintMs = 200;
constexpr int kNamedRecords = 10;
int gRepaintRecords = 0; // MarcJobRun::SetRepaintRecords; 0: by the clock

// Why a row counted at the start was not met: the run cannot tell a row deleted from one changed so that
// it no longer matches, or one another workstation's run has done.
QString LeftSelectionWords()
{
    return QStringLiteral("在运行中已不在所选范围（被删除或被修改，或已由另一工作站处理）");
}

} // namespace

MarcJobRun::MarcJobRun(QWidget* window, QList<QWidget*> buttons, QProgressBar* progress, OnClose onClose)
    : QObject(window)
    , m_window(window)
    , m_progress(progress)
    , m_onClose(onClose)
{
    for (QWidget* b : buttons)
        m_buttons.append(b);
    if (m_window)
        m_window->installEventFilter(this);
}

MarcJobRun::~MarcJobRun()
{
    if (m_running)
        setIdle();
    if (m_window)
        m_window->removeEventFilter(this);
}

QString MarcJobRun::caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    return m_window ? m_window->windowTitle() : QString();
}

void MarcJobRun::SetRepaintRecords(int records)
{
    gRepaintRecords = records;
}

void MarcJobRun::logLine(const QString& text)
{
    const ErrorRecord before = CurrentErrorRecord();
    ++m_logLines;
    if (LIB_WriteLogFile(QString(), text) < 0 && m_logFault.isEmpty())
        m_logFault = CurrentErrorRecord().description;
    RestoreErrorRecord(before);
}

bool MarcJobRun::settleLog()
{
    if (m_logLines > 0 && m_logFault.isEmpty()) {
        const ErrorRecord before = CurrentErrorRecord();
        if (LIB_SyncLogFile() < 0)
            m_logFault = CurrentErrorRecord().description;
        RestoreErrorRecord(before);
    }
    m_logLines = 0;
    return m_logFault.isEmpty();
}

void MarcJobRun::fileNotReadWhole(const QString& reason)
{
    ++m_filesNotReadWhole;
    logLine(caption() + QStringLiteral("：") + reason);
    ClearErrorRecord(); // a failed log write leaves nothing for the next record
}

void MarcJobRun::begin()
{
    m_running = true;
    m_stopRequested = false;
    m_connectionLost = false;
    m_stopWhy.clear();
    m_stoppedByClose = false;
    m_storageCode = 0;
    m_filesNotReadWhole = 0;
    m_logLines = 0;
    m_logFault.clear();
    m_total = m_done = m_nothingToDo = m_lostDone = m_unsureDone = m_unknownOnDisk = m_left = m_leftUnmet = m_counted
        = 0;
    m_committed = m_syncedCommitted = 0;
    m_syncFailed = false;
    m_eventsHeld = false;
    m_failedRecords.clear();
    m_unknownRecords.clear();
    m_lastRecno.clear();
    m_selection = KeySelection();
    for (const QPointer<QWidget>& b : m_buttons)
        if (b)
            b->setEnabled(false);
    SetWaitCursor();
}

void MarcJobRun::abandon()
{
    setIdle();
}

int MarcJobRun::countRecords(const KeySelection& selection, bool emptyBox)
{
    ResultShape counted;
    if (SelectAsStoredOrReport(KeyCountSql(selection), counted) < 0) {
        abandon();
        return -1;
    }
    const int count = int(counted.number(0, 0));
    if (count <= 0) {
        if (emptyBox)
            MsgBox(QStringLiteral("所选择记录数为零。"), PromptButtons::Ok, PromptIcon::Information, caption());
        abandon();
        return 0;
    }
    m_selection = selection.upTo(counted.text(1, 0));
    return count;
}

void MarcJobRun::walkRecords(const RecordVisit& visit)
{
    bool toTheEnd = true;
    QString lastKey; // the key of the row visited last, as stored
    bool lastRun = false; // whether that row's record was run
    const short read = ForEachKey(m_selection, [&](const ResultShape& page, int row) {
        lastKey = page.text(0, row);
        const int doneBefore = m_done;
        toTheEnd = visit(SelectedCellText(page.value(0, row)), page, row);
        lastRun = m_done > doneBefore;
        return toTheEnd;
    });
    if (read < 0) {
        pageFailed();
        return;
    }
    if (toTheEnd)
        selectionWalked();
    else
        walkStoppedAt(lastKey, lastRun);
}

void MarcJobRun::selectionWalked()
{
    if (stopped() || m_done >= m_total)
        return;
    leftBeforeTheirTurn(m_total - m_done);
}

// The walk stopped at lastKey (after its record, when it was run) with rows counted and not met: only those
// still in the selection from there on were never tried; the others left it meanwhile. A stop the operator
// asked for during the last row still there ended nothing early: the run is whole.
void MarcJobRun::walkStoppedAt(const QString& lastKey, bool lastRun)
{
    if (m_done >= m_total || m_connectionLost || lastKey.isEmpty())
        return;
    const QString past
        = m_selection.column + (lastRun ? QStringLiteral(">") : QStringLiteral(">=")) + QuoteSqlText(lastKey);
    ResultShape rest;
    if (LIB_DB_SelectAsStored(KeyCountSql(m_selection.narrowed(past)), rest) < 0) {
        ClearErrorRecord(); // the counted rows then stand as never tried
        return;
    }
    const int remaining = int(rest.number(0, 0));
    if (remaining >= m_total - m_done)
        return;
    if (remaining == 0 && m_stoppedByClose) {
        m_stopWhy.clear();
        m_stoppedByClose = false;
    }
    leftBeforeTheirTurn(m_total - m_done - remaining);
}

void MarcJobRun::leftBeforeTheirTurn(int rows)
{
    m_left += rows;
    m_leftUnmet += rows;
    logLine(caption()
            + (QStringLiteral("：开始时统计%1%2，其中%3%2") + LeftSelectionWords() + QStringLiteral("，实际处理%4%2"))
                  .arg(m_counted)
                  .arg(m_words.unit)
                  .arg(rows)
                  .arg(m_done));
    ClearErrorRecord();
    setTotal(m_total - rows);
    showCounters(true);
}

QString MarcJobRun::leftSelectionText() const
{
    return (QStringLiteral("%1已做完。开始时统计%2%3%4，其中%5%3") + LeftSelectionWords()
        + QStringLiteral("，不算没有%6。"))
        .arg(caption())
        .arg(m_counted)
        .arg(m_words.unit, m_words.noun)
        .arg(m_left)
        .arg(m_words.verb);
}

// The next page of the selection could not be read: the records after it are never tried.
void MarcJobRun::pageFailed()
{
    const bool lost = IsLostConnection(gOraCode) || (gOraDatabase && gOraDatabase->connection().isBroken());
    const QString why = gErrDesc;
    logLine(caption() + QStringLiteral("：记录不能读取：") + why);
    ClearErrorRecord();
    if (lost) {
        m_connectionLost = true;
        stop(QStringLiteral("与数据库的连接中断"));
        RestoreDefaultCursor();
        ReconnectDialogue();
        SetWaitCursor();
        return;
    }
    stop(QStringLiteral("记录不能读取：") + why);
}

void MarcJobRun::setTotal(int total)
{
    m_total = total;
    if (m_progress)
        m_progress->setMaximum(qMax(total, 1));
}

void MarcJobRun::startRecords(int total, CounterDisplay display)
{
    m_display = std::move(display);
    m_counted = total;
    if (m_progress) {
        m_progress->setMinimum(0);
        m_progress->setValue(0);
    }
    setTotal(total);
    // A failure left from before the run belongs to no record of it.
    ClearRuntimeError();
    ClearErrorRecord();
    m_previousReporter = SetMarcErrorReporter([this] { collectReport(); });
    m_reporterRouted = true;
    // The records' commits reach the disk together, each time the counters show them and at the end,
    // instead of one wait for the disk per record.
    m_syncedCommitted = m_committed;
    m_syncsHeld = !m_commitsNothing && gOraDatabase && gOraDatabase->connection().holdCommitSyncs(true);
    showCounters(true);
}

bool MarcJobRun::runRecord(const QString& recno, const std::function<short()>& work)
{
    // A record added to the selection ahead of its walk after the count: one more in the total.
    if (m_done >= m_total && !m_selection.table.isEmpty())
        setTotal(m_done + 1);
    m_reports.clear();
    m_lostInRecord = false;
    m_storageFault.clear();
    m_lastRecno = recno;
    short status = -1;
    try {
        status = work();
    } catch (const std::exception& e) {
        // The engine's own transactions end when they unwind; one of the caller's would stay open.
        if (gOraDatabase && gOraDatabase->connection().inTransaction())
            LIB_DB_Rollback();
        m_reports << QStringLiteral("运行错误: ") + QString::fromLocal8Bit(e.what());
    }
    // A failure the engine recorded without reporting it (a statement it passes over) is the record's too.
    if (MarcFailurePending())
        collectReport();
    const bool lostHere = status < 0 && (m_lostInRecord || (gOraDatabase && gOraDatabase->connection().isBroken()));
    m_connectionLost = m_connectionLost || lostHere;
    if (status == kLeftSelection) {
        ++m_left;
        logLine(caption() + QStringLiteral("：记录") + recno + LeftSelectionWords() + QStringLiteral("，没有")
                + m_words.verb);
        ClearErrorRecord();
    } else if (status > 0) {
        ++m_nothingToDo;
    }
    if (status == kOutcomeUnknown) {
        m_unknownRecords << recno;
        if (!lostHere && !DatabaseDiskFault().isEmpty())
            ++m_unknownOnDisk;
        logLine(caption() + QStringLiteral("：记录") + recno + CommitAnswerLostWords() + QStringLiteral("，是否处理不明"));
        ClearErrorRecord();
    } else if (status < 0)
        logFailure(recno);
    else
        for (const QString& r : std::as_const(m_reports)) // reported, yet the record went through
            logLine(caption() + QStringLiteral("：记录") + recno + QStringLiteral("：") + r);
    if (status == 0)
        ++m_committed;
    ++m_done;
    showCounters(m_done == m_total);
    if (lostHere) {
        if (m_stopWhy.isEmpty())
            m_stopWhy = QStringLiteral("与数据库的连接中断");
        RestoreDefaultCursor();
        ReconnectDialogue();
        SetWaitCursor();
    }
    if (m_connectionLost)
        return false;
    if (status < 0 && !m_storageFault.isEmpty()) { // every record after it would fail the same way
        if (m_stopWhy.isEmpty())
            m_stopWhy = DatabaseFaultText(m_storageCode);
        RestoreDefaultCursor();
        ShowMessage(m_storageFault);
        SetWaitCursor();
        return false;
    }
    if (!m_stopWhy.isEmpty())
        return false;
    if (m_eventsHeld)
        return true;
    QCoreApplication::processEvents();
    // Asked to stop with records left: a stop asked for during the last record ended nothing early.
    if (m_stopRequested && m_stopWhy.isEmpty() && (m_total == 0 || m_done < m_total)) {
        m_stopWhy = QStringLiteral("窗口已关闭");
        m_stoppedByClose = true;
    }
    return !m_stopRequested;
}

bool MarcJobRun::runBeforeFile(const QString& path, const std::function<short()>& work)
{
    m_beforeFile = true;
    const bool goesOn = runRecord(path, work);
    m_beforeFile = false;
    return goesOn;
}

void MarcJobRun::loseDoneRecords(int count)
{
    if (count <= 0)
        return;
    m_lostDone += count;
    logLine(caption() + QStringLiteral("：已计为完成的最后%1条记录没有写进文件").arg(count));
    ClearErrorRecord();
}

void MarcJobRun::stop(const QString& why)
{
    if (m_stopWhy.isEmpty())
        m_stopWhy = why;
}

QString MarcJobRun::stoppedText() const
{
    JobTally tally;
    tally.failed = failed();
    tally.nothingToDo = m_nothingToDo + m_left - m_leftUnmet; // those never met are in no tally
    tally.unknown = unknown() - m_unknownOnDisk;
    tally.unsure = unsure() + m_unknownOnDisk;
    tally.done = qMax(0, qMin(m_done, m_total) - tally.failed - tally.nothingToDo - tally.unknown - tally.unsure);
    tally.untried = qMax(0, m_total - m_done);
    return StoppedJobText(
        caption(), m_stopWhy, m_lastRecno.isEmpty() ? QString() : QStringLiteral("记录") + m_lastRecno, tally, m_words);
}

int MarcJobRun::finish(const QString& cleanMessage, const QString& failureMessage, bool showStopped)
{
    releaseSyncs();
    showCounters(true);
    const bool undone = m_done < m_total;
    setIdle();
    const bool incomplete = failed() > 0 || unknown() > 0 || unsure() > 0 || undone;
    if (stopped() || undone) {
        if (showStopped)
            ReportStoppedJob(stoppedText(), m_logFault); // its line waits for the disk, with the run's lines
        else
            settleLog();
        if (m_stopRequested && m_onClose == OnClose::StopsRun && m_window)
            m_window->close();
        return failed();
    }
    // A whole run says how many of the rows it counted left the selection before their turn.
    if (m_left > 0 && m_sayLeft)
        MsgBox(leftSelectionText(), PromptButtons::Ok, PromptIcon::Information, ApplicationTitle());
    // The end sends its user to the log for what the run met: the lines are on the disk first, or it says
    // they may not be, in place of sending the user there. A job that shows its own end box says it there.
    const bool logTook = settleLog();
    if (incomplete && !failureMessage.isEmpty()) {
        ShowJobEnd(failureMessage + FailureSummary(m_failedRecords), m_logFault);
    } else {
        if (!logTook && showStopped)
            ShowMessage(QStringLiteral("E") + caption() + QStringLiteral("：") + LogNotWrittenWords(m_logFault));
        if (!incomplete && !cleanMessage.isEmpty())
            ShowMessage(cleanMessage);
    }
    if (m_stopRequested && m_onClose == OnClose::StopsRun && m_window)
        m_window->close();
    return failed();
}

QString MarcJobRun::FailureSummary(const QStringList& records)
{
    QStringList named = records.mid(0, kNamedRecords);
    QString text = QStringLiteral("%1条记录").arg(records.size());
    if (!named.isEmpty())
        text += QStringLiteral("（") + named.join(QStringLiteral("、"))
            + (records.size() > kNamedRecords ? QStringLiteral("等") : QString()) + QStringLiteral("）");
    return text;
}

bool MarcJobRun::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_running || watched != m_window)
        return QObject::eventFilter(watched, event);
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() == QEvent::Close || escape) {
        if (m_onClose == OnClose::StopsRun && !m_stopRequested) {
            m_stopRequested = true;
            emit stopAsked();
        }
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MarcJobRun::collectReport()
{
    if (gErrKind != ErrKind::None && IsLostConnection(gOraCode))
        m_lostInRecord = true;
    if (gErrKind != ErrKind::None && db::isStorageError(gOraCode) && m_storageFault.isEmpty()) {
        m_storageFault = StorageFaultMessage(gOraCode, gErrDesc, gErrKind == ErrKind::Execute);
        m_storageCode = gOraCode;
    }
    QString reason = gErrDesc;
    if (reason.isEmpty())
        reason = CurrentRuntimeError().description;
    QString source = gErrSource.isEmpty() ? CurrentRuntimeError().source : gErrSource;
    m_reports << (source.isEmpty() ? reason : source + QStringLiteral(": ") + reason);
    ClearRuntimeError();
    ClearErrorRecord();
}

void MarcJobRun::logFailure(const QString& recno)
{
    m_failedRecords << recno;
    const QString head = caption()
        + (m_beforeFile ? QStringLiteral("：文件") + recno + QStringLiteral("的记录都没有处理")
                        : QStringLiteral("：记录") + recno + QStringLiteral("没有处理"));
    if (m_reports.isEmpty())
        logLine(head);
    for (const QString& r : std::as_const(m_reports))
        logLine(head + QStringLiteral("：") + r);
    ClearErrorRecord(); // a failed log write leaves nothing for the next record
}

// What the counters or the end are about to say done must be on the disk first. A sync that fails ends
// the run: the records done since the last one that succeeded are unsure, never failed (their commits
// came back, and the system may have kept their pages or not). The connection takes no wait for the
// disk as a success after a failed one, so every later sync fails too, and nothing is counted twice.
bool MarcJobRun::syncRecords(bool release)
{
    if (!m_syncsHeld)
        return !m_syncFailed;
    db::Connection* conn = gOraDatabase ? &gOraDatabase->connection() : nullptr;
    const bool synced = !conn || (release ? conn->holdCommitSyncs(false) : conn->syncCommitted());
    if (release)
        m_syncsHeld = false;
    if (m_syncFailed)
        return false; // said once
    if (synced) {
        m_syncedCommitted = m_committed;
        return true;
    }
    m_syncFailed = true;
    // The records whose commits came back since the last sync that came: a record that failed or had
    // nothing to do committed nothing.
    const int unsure = m_committed - m_syncedCommitted;
    m_syncedCommitted = m_committed;
    const int code = db::oraCodeOf(conn->lastError());
    if (m_stopWhy.isEmpty())
        m_stopWhy = DatabaseFaultText(code);
    // Every write after it is refused the same way; the box names the disk's reason, once.
    if (m_storageCode == 0 && db::isStorageError(code)) {
        m_storageCode = code;
        const bool busy = m_running;
        if (busy)
            RestoreDefaultCursor();
        ShowMessage(StorageFaultMessage(code, conn->lastError(), false));
        if (busy)
            SetWaitCursor();
    }
    m_unsureDone += unsure;
    logLine(caption()
            + (unsure > 0 ? QStringLiteral("：最后%1条记录已提交，数据库没能把它们写到磁盘上，是否处理不明（%2）")
                                .arg(unsure)
                                .arg(conn->lastError())
                          : QStringLiteral("：数据库没能写到磁盘上（%1）").arg(conn->lastError())));
    ClearErrorRecord();
    return false;
}

void MarcJobRun::releaseSyncs()
{
    syncRecords(true);
}

void MarcJobRun::showCounters(bool force)
{
    if (!force) {
        if (gRepaintRecords > 0 ? m_done % gRepaintRecords != 0
                                : m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < kRepaintMs)
            return;
    }
    m_sinceRepaint.start();
    syncRecords(false);
    if (m_progress)
        m_progress->setValue(qMin(m_done, m_progress->maximum()));
    if (m_display)
        m_display(m_done, m_total, m_lastRecno);
}

void MarcJobRun::setIdle()
{
    releaseSyncs();
    if (m_reporterRouted) {
        SetMarcErrorReporter(std::move(m_previousReporter));
        m_previousReporter = nullptr;
        m_reporterRouted = false;
    }
    RestoreDefaultCursor();
    for (const QPointer<QWidget>& b : m_buttons)
        if (b)
            b->setEnabled(true);
    m_running = false;
}
