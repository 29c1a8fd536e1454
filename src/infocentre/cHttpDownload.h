#pragma once

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class cInetTransfer;

// A queue of HTTP downloads, each fetching one address into one file, worked strictly one after
// another on a transfer control and two timers that the owner attaches (Init). Every step is
// reported through StateChanged:
//   0 the queue starts; 1 an item's request is issued; 2 its file was opened (before the first
//   chunk); 3 after each chunk written and once more at the end of the body; 4 the item ended
//   (lengths: bytes written); 5/6 the item's time limit ran out before/after its length was known;
//   7 the item failed; 8 the queue finished.
// An item is synchronous (the body is read in 1024-byte chunks once the response is complete) or
// asynchronous (the whole reply is fetched at once and accepted only when it holds "<items>").
class cHttpDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChunkSize = 1024;
    static constexpr int kTickMs = 1000;
    // Re-issues of one stalled request before the item fails.
    static constexpr int kMaxRetries = 10;
    static constexpr int kDuplicateKeyError = 11000;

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

    // Splits an "http://host[:port]/path" address; false when it is none.
    static bool ParseHttpUrl(const QString& url, QString& host, QString& path, int& port);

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
    const Item& item(int n) const { return m_items.at(n - 1); }
    // True while a response is being written to its target file.
    bool isWritingFile() const { return m_file.isOpen(); }

signals:
    void StateChanged(const QString& Key, int State, int FileLength, int DownloadLength);

private:
    int FindDownloadKey(const QString& key) const;
    void DownloadItem(int n);
    void onInetState(int state);
    void readCompletedResponse();
    void nextItem();
    void onTimeoutTick();
    void onRetryTick();
    void closeFile();
    Item* current();
    void raise(int state, int fileLength = 0, int downloadLength = 0);

    QList<Item> m_items;
    short m_completed = 0;
    bool m_running = false;
    QPointer<cInetTransfer> m_inet;
    QPointer<QTimer> m_timeoutTimer;
    QPointer<QTimer> m_retryTimer;
    int m_contentLength = 0;
    QFile m_file;
    bool m_fileOpened = false;
    qint64 m_written = 0;
    bool m_receiving = false;
    int m_timeoutTicks = 0;
    int m_retryTicks = 0;
    // Counts starts and stops, so that a step resumed after an event handler can tell that the
    // handler stopped or restarted the queue.
    int m_run = 0;
};
