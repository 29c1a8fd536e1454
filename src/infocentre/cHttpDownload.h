#pragma once

#include "platform/files/WholeFiles.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class SharedFileLock;
class cInetTransfer;

// A queue of HTTP downloads, each fetching one address into one file, worked strictly one after
// another on a transfer control and two timers that the owner attaches (Init). Every step is
// reported through StateChanged with one of the states of DownloadState.
// An item is synchronous (the body is written in chunks of at most 1024 bytes as it arrives) or
// asynchronous (the whole reply is fetched at once and accepted only when it holds "<items>").
// Every item has a time limit for the whole download (its own, or kDefaultTimeLimit when it has
// none) and the queue's size limit; an item stopped by either leaves no file, and the log says which
// limit stopped it.
class cHttpDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChunkSize = 1024;
    static constexpr int kTickMs = 1000;
    // Re-issues of one stalled request before the item fails.
    static constexpr int kMaxRetries = 10;
    static constexpr int kDuplicateKeyError = 11000;
    // Ticks (seconds) an item without a time limit of its own may take.
    static constexpr int kDefaultTimeLimit = 60;

    // The states StateChanged reports; the numbers are those the event has always carried.
    enum DownloadState : int
    {
        QueueStarted = 0,
        RequestIssued = 1, // an item's request is issued
        FileOpened = 2, // its file was opened, before the first chunk
        ChunkWritten = 3, // after each chunk written, and once more at the end of the body
        ItemEnded = 4, // the item ended; the lengths are the bytes written
        TimedOutBeforeLength = 5, // the item's time limit ran out before its length was known
        TimedOutAfterLength = 6, // ... after its length was known
        ItemFailed = 7,
        QueueFinished = 8,
        TooLarge = 9, // the item's body passed the size limit
    };
    static constexpr int kTooLargeState = TooLarge;

    // An item as stored: the source with "/" for "\", the target with the local separator.
    struct Item
    {
        QString key;
        QString sourceUrl;
        QString targetFile;
        int port = 80;
        int timeLimit = 0;
        int length = 0;
        bool async = false;
        int retries = 0;
    };

    explicit cHttpDownload(QObject* parent = nullptr);
    ~cHttpDownload() override;

    short CompletedCount() const { return m_completed; }
    short DownloadListCount() const { return short(m_items.size()); }
    bool StillExecuting() const { return m_running; }

    // Removes every item; stops nothing.
    void Clear();
    // Appends an item. A key already queued (compared exactly) sets run-time error 11000
    // "关键值重复", adds nothing and returns false.
    bool AddHttpDownload(
        const QString& sKey, const QString& sSrcUrl, const QString& sDesUrl, int lPort, bool Async, int lTimeout);
    // Attaches the transfer control and the two timers and switches both timers off.
    void Init(cInetTransfer* inet, QTimer* timeoutTimer, QTimer* retryTimer);
    void StopDownload();
    void StartDownload();
    // Fetches item n (from 1) in the asynchronous mode.
    void AsyncHttpDownload(int n);

    // The most a body may hold (kMaxWebPageBytes unless set).
    qint64 sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // The timers' tick, kTickMs unless a test makes it shorter; time limits count ticks.
    void setTickMs(int ms) { m_tickMs = ms; }

    // Splits an "http://host[:port]/path" address; false when it is none.
    static bool ParseHttpUrl(const QString& url, QString& host, QString& path, int& port);
    // The length a Content-Length header gives: its digits (after blanks, a "+" allowed); 0 when it
    // gives no whole number or one of more than 18 digits.
    static qint64 ContentLengthOf(const QString& header);
    // The ticks an item may take: its own time limit, or kDefaultTimeLimit when that is below 1.
    static int TimeLimitOf(const Item& item);

    const Item& item(int n) const { return m_items.at(n - 1); }
    // True while a response is being written to its target file.
    bool isWritingFile() const { return m_file.isOpen(); }

signals:
    void StateChanged(const QString& Key, int State, int FileLength, int DownloadLength);

private:
    int FindDownloadKey(const QString& key) const;
    void DownloadItem(int n);
    void onInetState(int state);
    enum class BodyStep
    {
        Written,
        Ended, // an event handler stopped or restarted the queue
        Failed,
    };
    // Opens the item's file for its body (FileOpened); Ended when a handler of the event stopped or
    // restarted the queue.
    BodyStep openTargetFile();
    // Writes what arrived of the body to the target file (opened at the first byte): whole chunks
    // while the response comes in, everything once it is complete.
    BodyStep writeArrivedBody(bool complete);
    void readCompletedResponse();
    // Ends the current item with a failure state (the time limits, ItemFailed or TooLarge): the request is let go of,
    // what was written of its file is removed, a limit that stopped it is logged, and the queue goes on.
    void failItem(int state);
    // Writes to the log which limit stopped an item (the time limits and TooLarge; nothing for the others).
    void logLimit(const Item& item, int state) const;
    void nextItem();
    void onTimeoutTick();
    void onRetryTick();
    void closeFile();
    Item* current();
    void raise(int state, qint64 fileLength = 0, qint64 downloadLength = 0);

    QList<Item> m_items;
    short m_completed = 0;
    bool m_running = false;
    QPointer<cInetTransfer> m_inet;
    QPointer<QTimer> m_timeoutTimer;
    QPointer<QTimer> m_retryTimer;
    qint64 m_contentLength = 0;
    qint64 m_sizeLimit;
    int m_tickMs = kTickMs;
    bool m_asyncTimedOut = false;
    WholeFileWriter m_file; // the page being written, beside its name until it is whole
    QString m_targetFile;
    // The target file's lock, held while it is written: the manager of another workstation working in
    // the same program folder may fetch the same page into the same file.
    std::unique_ptr<SharedFileLock> m_fileLock;
    bool m_fileOpened = false;
    qint64 m_written = 0;
    bool m_receiving = false;
    int m_timeoutTicks = 0;
    int m_retryTicks = 0;
    // Counts starts and stops, so that a step resumed after an event handler can tell that the
    // handler stopped or restarted the queue.
    int m_run = 0;
};
