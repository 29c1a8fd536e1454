#pragma once

#include "core/JobPages.h"
#include "core/StoppedJob.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QWidget;

// The run of a bulk MARC job (the rebuild and field tools, the file tools, the wizards' export and
// import runs): one record at a time inside the click that starts it, on the user-interface thread.
//
// While it runs the window's buttons are off, the busy pointer shows and the window's close box and
// Escape key are refused (a run that stops on close, as the export run, ends after the record in hand
// instead). Pending window events are processed once per record; the progress bar and the window's
// counter labels repaint at most every few tenths of a second and at the end. The engine's reports
// (ReportMarcError) go to the run instead of one box per record: a record that fails is written to
// the day's log with every reason reported for it, counted, and the run goes on. The end message
// never reports success when records failed or were left undone. A record that fails because the
// connection to the database was lost ends the run instead: every record after it would fail the
// same way. The operator is asked at once whether to reconnect, and the records not reached count
// as undone. A record that fails on the database's storage (a full disk, a file that cannot be
// written) ends the run the same way, with a box that says what happened instead of the question.
// A run that stopped before its end (so, or closed, or stopped by its job) ends with the box that
// says it stopped, why, at which record, and how many records were done, failed and never tried
// (StoppedJobText), also in the day's log.
//
//   MarcJobRun run(this, { cmdStart, cmdExit }, prbProcess);
//   run.begin();                       // before the selection
//   const int count = run.countRecords(selection);  // 0 or -1: the window is idle again
//   run.startRecords(count, showCounters);
//   run.walkRecords([&](const QString& recno, const ResultShape&, int) {
//       return run.runRecord(recno, [&] { return EditStoredRecord(recno, ...); });
//   });
//   run.finish();
class MarcJobRun : public QObject
{
    Q_OBJECT

public:
    enum class OnClose
    {
        Refused, // the close box and Escape do nothing while the run goes on
        StopsRun // the run ends after the record in hand, then the window closes
    };
    // done records of total; recno the record last worked on.
    using CounterDisplay = std::function<void(int done, int total, const QString& recno)>;

    MarcJobRun(QWidget* window, QList<QWidget*> buttons, QProgressBar* progress, OnClose onClose = OnClose::Refused);
    ~MarcJobRun() override;

    // Buttons off, busy pointer, the window kept open.
    void begin();
    // Back to idle without a record run (the selection failed or found nothing).
    void abandon();
    // Counts the records of the selection: -1 when the count failed (reported) and 0 when it found
    // nothing (with emptyBox, the box "所选择记录数为零。" titled with the window's caption), both
    // leaving the window idle; otherwise the number of records. The walk goes up to the last record
    // counted here: a record added past it during the run is left for the next run.
    int countRecords(const KeySelection& selection, bool emptyBox = true);
    // The selection countRecords counted, bounded by its last record.
    const KeySelection& selection() const { return m_selection; }
    // Walks the counted selection a page of record numbers at a time (JobPages.h), in their order: visit
    // gets each number as a select gives it, with its page (column 0, as stored) and its row there, and
    // returns false to stop. Each record is read when its page is:
    // one deleted meanwhile is not met, one added among them ahead of the walk is. A walk that reaches
    // its end makes the total the records met, so a record deleted meanwhile is no record left undone; one
    // that stops counts the rows still in the selection past its last record, which alone were never
    // tried (a close asked for at the last of them stopped nothing).
    // A page that cannot be read stops the run (a lost connection is offered a reconnect).
    using RecordVisit = std::function<bool(const QString& recno, const ResultShape& page, int row)>;
    void walkRecords(const RecordVisit& visit);
    // The walk of the selection met its last row: the rows counted and not met left the selection
    // meanwhile (deleted, or done by another workstation), and are no rows left undone; the total becomes
    // the rows met. walkRecords calls it; a job that walks its rows itself calls it (JobRows::walkedAll).
    void selectionWalked();
    // The records begin: the progress bar's maximum, the engine's reports routed to the run.
    void startRecords(int total, CounterDisplay display = {});
    // Works on one record. work returns 0 when the record was done, 1 when there was nothing to do for
    // it, -1 when it failed (its reasons reported). Returns false once the run is to stop (asked to, or
    // a record lost the connection); work that must still be tried after that (a counter to raise
    // once reconnected) may still be given. work may also return kLeftSelection or kOutcomeUnknown.
    bool runRecord(const QString& recno, const std::function<short()>& work);
    // Works, as runRecord does, on what comes before the first record of the file at path (its open, its
    // check, the register raised past its numbers): a failure there is logged as the file's, none of whose
    // records was tried, never as a record's.
    bool runBeforeFile(const QString& path, const std::function<short()>& work);
    // What work returns when the record's commit was sent and its answer lost (the connection cut after
    // the server may have committed): the record is neither done nor failed, its outcome unknown until the
    // run's mark in the database settles it (JobRunMarks.h). The run stops as on a lost connection.
    static constexpr short kOutcomeUnknown = -2;
    // What work returns for a row that was no longer in the selection at its turn (deleted, or done by
    // another workstation meanwhile): neither done nor failed, counted among the rows that left.
    static constexpr short kLeftSelection = kRowLeftSelection;
    // The job commits nothing to the database (an export): the run never waits for the database's disk,
    // and no record of it is ever left unsure by such a wait. Before begin.
    void setCommitsNothing() { m_commitsNothing = true; }
    // While held, a record's end processes no window events: a job that keeps a transaction open across
    // records (a batch, RecordBatches.h) lets nothing else of the program run inside it, and sees a stop
    // asked for once the batch is committed.
    void holdEvents(bool held) { m_eventsHeld = held; }
    // How the end of a stopped run names what the job does ("导出"); "处理" by default.
    void setWords(const JobWords& words) { m_words = words; }
    // Records counted done whose output was lost afterwards (their lines in a write that failed): they
    // count as failed.
    void loseDoneRecords(int count);
    // The job stops the run for a reason of its own (an output file the disk does not take): the
    // record in hand was the last, and the end says why.
    void stop(const QString& why);
    // Back to idle. A run that stopped before its end says so (stoppedText), unless the job says it
    // itself (showStopped false: the job's own end box says the log's fault too, ShowJobEnd); a run that
    // ended with failed records shows the failure message (a code taking the count and the numbers, EBM010
    // by default; none when it is empty, for jobs whose failures go to the log only), else cleanMessage
    // when one is given; before them, a whole run whose rows left the selection meanwhile says how many
    // (leftSelectionText). When today's log did not take the run's lines, the failure message says so in
    // place of sending its user to the log, or a box of its own says it. Returns the failed count.
    int finish(const QString& cleanMessage = QString(), const QString& failureMessage = QStringLiteral("EBM010"),
        bool showStopped = true);
    // Waits until the records done so far are on the disk: a job's log says its run finished only after
    // it. False when the sync failed: the run has stopped, and its records since the last sync that
    // came are unsure (unsure()).
    bool syncDone() { return syncRecords(false); }

    bool isRunning() const { return m_running; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    int failed() const { return int(m_failedRecords.size()) + m_lostDone; }
    // Records whose work gave kOutcomeUnknown.
    int unknown() const { return int(m_unknownRecords.size()); }
    // Of them, those whose commits failed at the embedded database's wait for the disk (no answer was
    // lost): an end counts them with the unsure records, which names the disk's failure.
    int unknownOnDisk() const { return m_unknownOnDisk; }
    // Records whose commits came back and which a failed wait for the disk left unsure afterwards: the
    // system may have dropped their pages. Neither done nor failed (each was its own record's success,
    // and is never read as the failure of the record in hand): the run's mark settles them. The end
    // counts them with the records whose outcome is unknown.
    int unsure() const { return m_unsureDone; }
    // Records that were looked at with nothing to do for them (work gave 1).
    int nothingToDo() const { return m_nothingToDo; }
    // Rows counted that left the selection before their turn, met (kLeftSelection) or never met.
    int leftSelection() const { return m_left; }
    // What the end of a whole run says of them.
    QString leftSelectionText() const;
    // Whether finish says it in a box of its own (true by default): false for a job whose own end box says
    // it.
    void setSaysLeft(bool says) { m_sayLeft = says; }
    // The run ended before its end: the connection was lost, the database's storage failed, the
    // window was closed or the job stopped it.
    bool stopped() const { return !m_stopWhy.isEmpty(); }
    // It stopped for a fault (the connection, the database's storage, the job's own reason), not because
    // the operator closed the window.
    bool stoppedByFault() const { return stopped() && !m_stoppedByClose; }
    // Why, in the operator's words.
    const QString& stopReason() const { return m_stopWhy; }
    // The record last worked on: where a stopped run stopped.
    const QString& lastRecord() const { return m_lastRecno; }
    // What the end of a run that stopped says: why, where, and the records done, failed and never
    // tried out of the total (StoppedJobText).
    QString stoppedText() const;
    const QStringList& failedRecords() const { return m_failedRecords; }
    bool stopRequested() const { return m_stopRequested; }
    // A record failed on a lost connection: the run has ended.
    bool connectionLost() const { return m_connectionLost; }
    // A record failed on the database's storage (a full disk, a file gone): the run has ended, and every
    // write after it would fail the same way.
    bool storageFailed() const { return m_storageCode != 0; }
    // What was reported for the record last worked on.
    const QStringList& recordReports() const { return m_reports; }
    // The run's caption in the log and its boxes: the one the job gave (setCaption), else the window's title.
    QString caption() const;
    // A job that runs outside a window of its own names itself: every line it writes to the day's log begins
    // with its caption, never with a bare "：".
    void setCaption(const QString& caption) { m_caption = caption; }
    // The file a job reads could not be read past a point (FileNotReadWholeReason says which file, where and
    // why): the day's log says so as the file's, never as a record's, and no record past that point is
    // counted, done, failed or untried, as their number is not known.
    void fileNotReadWhole(const QString& reason);
    // The files the run could not read to their ends.
    int filesNotReadWhole() const { return m_filesNotReadWhole; }
    // Why the day's log did not take a line the run wrote, or did not wait for them on the disk at the end
    // ("": it took them all). Never a reason to stop the run, or to drop what it wrote: the end says it.
    const QString& logFault() const { return m_logFault; }
    // The lines the run wrote to the day's log go to the disk (LIB_SyncLogFile) unless one failed already;
    // false when they did not, logFault() saying why. finish() settles them before its end says anything; a
    // job that ends with a box of its own settles them first.
    bool settleLog();

    // For the tests: the counters repaint, and the commits held since are synced, every `records` records
    // instead of every few tenths of a second (0: by the clock again), so that which wait for the disk comes
    // after which record does not depend on the machine's speed.
    static void SetRepaintRecords(int records);

    // The insertion of the failure message: "2条记录（0000000003、0000000007）", at most ten numbers.
    static QString FailureSummary(const QStringList& records);

signals:
    // The window's close box or Escape asked a run that stops on close to stop (once per run).
    void stopAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes a line of the run to the day's log; the first that failed is kept for the end (logFault).
    void logLine(const QString& text);
    void collectReport();
    void logFailure(const QString& recno);
    bool syncRecords(bool release);
    void releaseSyncs();
    void showCounters(bool force);
    void setTotal(int total);
    void pageFailed();
    void walkStoppedAt(const QString& lastKey, bool lastRun);
    // Rows counted that the walk will never meet, having left the selection: out of the total, said in the log.
    void leftBeforeTheirTurn(int rows);
    void setIdle();

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_buttons;
    QPointer<QProgressBar> m_progress;
    OnClose m_onClose;
    CounterDisplay m_display;
    std::function<void()> m_previousReporter;
    bool m_reporterRouted = false;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_connectionLost = false;
    bool m_lostInRecord = false; // the record in hand reported a lost connection
    QString m_storageFault; // the box for a failure of the database's storage the record in hand met
    int m_storageCode = 0;
    QString m_stopWhy; // why the run stopped before its end; empty while it goes on
    int m_total = 0;
    int m_done = 0;
    int m_nothingToDo = 0;
    int m_left = 0; // rows that left the selection before their turn
    int m_leftUnmet = 0; // of them, those the walk never met (out of the total)
    int m_counted = 0; // the rows the selection counted at the start
    bool m_sayLeft = true;
    bool m_eventsHeld = false;
    bool m_beforeFile = false; // the work in hand comes before a file's first record (runBeforeFile)
    int m_filesNotReadWhole = 0;
    QString m_caption; // setCaption
    int m_lostDone = 0; // records counted done and lost afterwards
    int m_unsureDone = 0; // records counted done that a failed wait for the disk left unsure
    int m_unknownOnDisk = 0; // unknownOnDisk
    bool m_commitsNothing = false; // setCommitsNothing
    bool m_stoppedByClose = false; // the run stopped because the window was closed
    bool m_syncsHeld = false; // the records' commits are synced together (Connection::holdCommitSyncs)
    bool m_syncFailed = false; // a sync of the run failed: the records since are unsure, said once
    int m_committed = 0; // records done with a commit (work gave 0)
    int m_syncedCommitted = 0; // of them, those on the disk when the commits were last synced
    JobWords m_words;
    QString m_lastRecno;
    int m_logLines = 0; // lines written to the day's log since they were last settled
    QString m_logFault; // logFault
    QStringList m_reports; // what was reported for the record in hand
    QStringList m_unknownRecords; // records whose commits' answers were lost
    QStringList m_failedRecords;
    QElapsedTimer m_sinceRepaint;
    KeySelection m_selection;
};
