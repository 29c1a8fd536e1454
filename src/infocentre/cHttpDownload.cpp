#include "infocentre/cHttpDownload.h"

#include "core/ErrorReporter.h"
#include "infocentre/InetTransfer.h"

#include <QThread>
#include <QTimer>

namespace {

// The pause between two items, so that the control has let go of the last connection.
constexpr int kPauseBetweenItemsMs = 100;

} // namespace

cHttpDownload::cHttpDownload(QObject* parent)
    : QObject(parent)
{
}

cHttpDownload::~cHttpDownload()
{
    StopDownload();
}

void cHttpDownload::Clear()
{
    m_items.clear();
}

int cHttpDownload::FindDownloadKey(const QString& key) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key == key)
            return int(i) + 1;
    }
    return 0;
}

bool cHttpDownload::AddHttpDownload(
    const QString& sKey, const QString& sSrcUrl, const QString& sDesUrl, int lPort, bool Async, int lTimeout)
{
    if (FindDownloadKey(sKey) != 0) {
        SetRuntimeError(kDuplicateKeyError, QStringLiteral("关键值重复"), QStringLiteral("cHttpDownload"));
        return false;
    }
    Item item;
    item.key = sKey;
    item.sourceUrl = QString(sSrcUrl).replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.targetFile = QString(sDesUrl).replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.port = lPort;
    item.async = Async;
    item.timeLimit = lTimeout;
    m_items.append(item);
    return true;
}

void cHttpDownload::Init(cInetTransfer* inet, QTimer* timeoutTimer, QTimer* retryTimer)
{
    if (m_inet)
        disconnect(m_inet, nullptr, this, nullptr);
    if (m_timeoutTimer)
        disconnect(m_timeoutTimer, nullptr, this, nullptr);
    if (m_retryTimer)
        disconnect(m_retryTimer, nullptr, this, nullptr);
    m_inet = inet;
    m_timeoutTimer = timeoutTimer;
    m_retryTimer = retryTimer;
    if (m_inet)
        connect(m_inet, &cInetTransfer::stateChanged, this, &cHttpDownload::onInetState);
    if (m_timeoutTimer) {
        m_timeoutTimer->stop();
        connect(m_timeoutTimer, &QTimer::timeout, this, &cHttpDownload::onTimeoutTick);
    }
    if (m_retryTimer) {
        m_retryTimer->stop();
        connect(m_retryTimer, &QTimer::timeout, this, &cHttpDownload::onRetryTick);
    }
}

void cHttpDownload::StopDownload()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_run;
    if (m_inet)
        m_inet->Cancel();
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    closeFile();
}

void cHttpDownload::StartDownload()
{
    if (m_items.isEmpty())
        return;
    closeFile();
    m_completed = 1;
    m_running = true;
    const int run = ++m_run;
    raise(0);
    if (run != m_run)
        return;
    DownloadItem(1);
}

cHttpDownload::Item* cHttpDownload::current()
{
    if (m_completed < 1 || m_completed > m_items.size())
        return nullptr;
    return &m_items[m_completed - 1];
}

void cHttpDownload::raise(int state, int fileLength, int downloadLength)
{
    const bool withKey = state != 0 && state != 8;
    const Item* item = current();
    emit StateChanged(withKey && item ? item->key : QString(), state, fileLength, downloadLength);
}

void cHttpDownload::DownloadItem(int n)
{
    if (!m_inet || n < 1 || n > m_items.size())
        return;
    while (m_inet->StillExecuting())
        m_inet->Cancel();
    closeFile();
    m_contentLength = 0;
    m_written = 0;
    m_receiving = false;
    m_retryTicks = 0;
    Item& item = m_items[n - 1];
    item.length = -1;
    item.retries = 0;
    if (item.timeLimit < 1) {
        m_inet->RequestTimeout = 0;
        if (m_timeoutTimer)
            m_timeoutTimer->stop();
    } else {
        m_timeoutTicks = 0;
        if (m_timeoutTimer) {
            m_timeoutTimer->setInterval(kTickMs);
            m_timeoutTimer->start();
        }
        m_inet->RequestTimeout = item.timeLimit;
    }
    if (m_retryTimer)
        m_retryTimer->setInterval(kTickMs);
    m_inet->Protocol = cInetTransfer::kProtocolHttp;
    m_inet->RemotePort = item.port;
    const int run = m_run;
    raise(1);
    if (run != m_run || !m_inet)
        return;
    if (item.async) {
        AsyncHttpDownload(n);
        return;
    }
    m_inet->Execute(m_items[n - 1].sourceUrl, QStringLiteral("GET"));
    if (m_retryTimer)
        m_retryTimer->start();
}

void cHttpDownload::onInetState(int state)
{
    // Another queue may share the control: an idle queue, or one fetching a whole reply itself,
    // leaves its events alone.
    const Item* item = current();
    if (!m_running || !item || item->async)
        return;
    switch (state) {
    case cInetTransfer::ResponseCompleted:
        readCompletedResponse();
        break;
    case cInetTransfer::ResponseReceived:
        if (m_contentLength == 0) {
            const QString header = m_inet->GetHeader(QStringLiteral("Content-Length"));
            if (!header.isEmpty()) {
                m_contentLength = header.trimmed().toInt();
                m_items[m_completed - 1].length = m_contentLength;
            }
        }
        break;
    case cInetTransfer::Error: {
        const int run = m_run;
        closeFile();
        raise(7);
        if (run == m_run && m_running)
            nextItem();
        break;
    }
    default:
        break;
    }
}

void cHttpDownload::readCompletedResponse()
{
    const int run = m_run;
    const QString target = current()->targetFile;
    bool failed = false;
    m_receiving = true;
    for (;;) {
        const QByteArray chunk = m_inet ? m_inet->GetChunk(kChunkSize) : QByteArray();
        if (!m_fileOpened && !chunk.isEmpty()) {
            // The file is written from its first byte: an older, longer file leaves no tail behind.
            m_file.setFileName(target);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                failed = true;
                break;
            }
            m_fileOpened = true;
            raise(2, m_contentLength, 0);
            if (run != m_run)
                return;
            if (m_timeoutTimer)
                m_timeoutTimer->stop();
        }
        if (m_fileOpened) {
            if (!chunk.isEmpty() && m_file.write(chunk) != chunk.size()) {
                failed = true;
                break;
            }
            m_written += chunk.size();
            raise(3, m_contentLength, int(m_written));
            if (run != m_run)
                return;
        }
        if (chunk.isEmpty())
            break;
    }
    m_receiving = false;
    if (m_fileOpened && !m_file.flush())
        failed = true;
    closeFile();
    if (failed) {
        if (m_fileOpened)
            QFile::remove(target);
        raise(7);
    } else {
        const int length = m_contentLength > 0 ? m_contentLength : int(m_written);
        raise(4, length, length);
    }
    if (run == m_run && m_running)
        nextItem();
}

void cHttpDownload::closeFile()
{
    if (m_file.isOpen())
        m_file.close();
    m_fileOpened = false;
}

void cHttpDownload::nextItem()
{
    if (m_completed < m_items.size()) {
        ++m_completed;
        QThread::msleep(kPauseBetweenItemsMs);
        DownloadItem(m_completed);
        return;
    }
    m_running = false;
    if (m_retryTimer)
        m_retryTimer->stop();
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    // The control lets go of the last request before the end is reported: whoever hears the end may
    // start the next queue on the same control at once.
    if (m_inet)
        m_inet->Cancel();
    raise(8);
}

void cHttpDownload::onTimeoutTick()
{
    Item* item = current();
    if (!m_running || !item || item->async)
        return;
    ++m_timeoutTicks;
    if (m_timeoutTicks <= item->timeLimit)
        return;
    const int run = m_run;
    m_timeoutTicks = 0;
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    closeFile();
    raise(item->length == 0 ? 5 : 6);
    if (run == m_run && m_running)
        nextItem();
}

void cHttpDownload::onRetryTick()
{
    Item* item = current();
    if (!m_inet || m_inet->StillExecuting() || !m_running || m_receiving || !item || item->async)
        return;
    if (m_contentLength > 0) {
        ++m_retryTicks;
        if (m_retryTicks <= kMaxRetries)
            return;
        m_retryTicks = 0;
        m_contentLength = 0;
    } else {
        m_retryTicks = 0;
    }
    if (item->retries >= kMaxRetries) {
        // A request that keeps stalling is given up instead of being asked for without end.
        const int run = m_run;
        raise(7);
        if (run == m_run && m_running)
            nextItem();
        return;
    }
    ++item->retries;
    m_inet->Cancel();
    item->length = 0;
    m_inet->Execute(item->sourceUrl, QStringLiteral("GET"));
}

void cHttpDownload::AsyncHttpDownload(int n)
{
    if (!m_inet || n < 1 || n > m_items.size())
        return;
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    if (m_retryTimer)
        m_retryTimer->stop();
    const int run = m_run;
    const QByteArray reply = m_inet->OpenURL(m_items[n - 1].sourceUrl);
    if (run != m_run)
        return;
    const QString key = m_items[n - 1].key;
    const auto report = [this, &key](int state, int length) { emit StateChanged(key, state, length, length); };
    bool written = false;
    if (reply.contains("<items>")) {
        QFile file(m_items[n - 1].targetFile);
        written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(reply) == reply.size()
            && file.flush();
        file.close();
        if (!written)
            file.remove();
    }
    report(written ? 4 : 7, written ? int(reply.size()) : 0);
    // Like after any other item, the queue goes on (or finishes).
    if (run == m_run && m_running && m_completed == n)
        nextItem();
}

bool cHttpDownload::ParseHttpUrl(const QString& url, QString& host, QString& path, int& port)
{
    host.clear();
    path.clear();
    port = 0;
    const QString text = url.trimmed();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    if (text.left(scheme + 3).compare(QLatin1String("http://"), Qt::CaseInsensitive) != 0)
        return false;
    const QString rest = text.mid(scheme + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    path = rest.mid(slash + 1);
    const QString hostPart = rest.left(slash);
    const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = hostPart.left(colon);
        port = hostPart.mid(colon + 1).toInt();
    } else {
        host = hostPart;
        port = 80;
    }
    return true;
}
