#include "infocentre/cHttpDownload.h"

#include "core/ErrorReporter.h"
#include "core/LogFile.h"
#include "infocentre/InetTransfer.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/files/WholeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <limits>

namespace {

// The pause between two items, so that the control has let go of the last connection.
constexpr int kPauseBetweenItemsMs = 100;

// A length as the event reports it.
int clampedLength(qint64 length)
{
    return int(qBound(qint64(0), length, qint64(std::numeric_limits<int>::max())));
}

const QString kLogCaption = QStringLiteral("下载");

} // namespace

cHttpDownload::cHttpDownload(QObject* parent)
    : QObject(parent)
    , m_sizeLimit(kMaxWebPageBytes)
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
    // The retry clock of a stopped queue would tick for as long as the window stays open.
    if (m_retryTimer)
        m_retryTimer->stop();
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
    raise(QueueStarted);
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

void cHttpDownload::raise(int state, qint64 fileLength, qint64 downloadLength)
{
    const bool withKey = state != QueueStarted && state != QueueFinished;
    const Item* item = current();
    emit StateChanged(
        withKey && item ? item->key : QString(), state, clampedLength(fileLength), clampedLength(downloadLength));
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
    m_asyncTimedOut = false;
    // The time limit runs over the whole download, body included.
    m_timeoutTicks = 0;
    if (m_timeoutTimer) {
        m_timeoutTimer->setInterval(m_tickMs);
        m_timeoutTimer->start();
    }
    m_inet->RequestTimeout = TimeLimitOf(item);
    m_inet->MaxBytes = m_sizeLimit;
    if (m_retryTimer)
        m_retryTimer->setInterval(m_tickMs);
    m_inet->Protocol = cInetTransfer::kProtocolHttp;
    m_inet->RemotePort = item.port;
    const int run = m_run;
    raise(RequestIssued);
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
    case cInetTransfer::ReceivingResponse:
        if (writeArrivedBody(false) == BodyStep::Failed)
            failItem(ItemFailed);
        break;
    case cInetTransfer::ResponseCompleted:
        readCompletedResponse();
        break;
    case cInetTransfer::ResponseReceived:
        if (m_contentLength == 0) {
            m_contentLength = ContentLengthOf(m_inet->GetHeader(QStringLiteral("Content-Length")));
            m_items[m_completed - 1].length = clampedLength(m_contentLength);
        }
        break;
    case cInetTransfer::Error:
        failItem(m_inet && m_inet->LastStop() == cInetTransfer::Stop::TooLarge ? TooLarge : ItemFailed);
        break;
    default:
        break;
    }
}

cHttpDownload::BodyStep cHttpDownload::openTargetFile()
{
    const int run = m_run;
    // The page is written beside its name and put in place whole at its end (WholeFileWriter): a program
    // killed while the page comes in leaves the page as it was, never a page cut short under its name.
    m_targetFile = current()->targetFile;
    m_fileLock = std::make_unique<SharedFileLock>(m_targetFile);
    if (!m_fileLock->held()) {
        m_fileLock.reset();
        return BodyStep::Failed;
    }
    // Never through a link someone planted at the download's name: the writer refuses it.
    QString why;
    if (!m_file.open(m_targetFile, &why, WholeFileAccess::Usual, WholeFileLinks::Refuse)) {
        LIB_WriteLogFile(kLogCaption, why == PlantedLinkRefusal(m_targetFile)
                ? why
                : QDir::toNativeSeparators(m_targetFile) + QStringLiteral("：") + why);
        m_fileLock.reset();
        return BodyStep::Failed;
    }
    m_fileOpened = true;
    raise(FileOpened, m_contentLength, 0);
    return run == m_run ? BodyStep::Written : BodyStep::Ended;
}

cHttpDownload::BodyStep cHttpDownload::writeArrivedBody(bool complete)
{
    const int run = m_run;
    for (;;) {
        // While the response comes in, only whole chunks are taken; the rest waits for more.
        if (!complete && (!m_inet || m_inet->BytesWaiting() < kChunkSize))
            return BodyStep::Written;
        const QByteArray chunk = m_inet ? m_inet->GetChunk(kChunkSize) : QByteArray();
        if (chunk.isEmpty())
            return BodyStep::Written;
        if (!m_fileOpened) {
            const BodyStep opened = openTargetFile();
            if (opened != BodyStep::Written)
                return opened;
        }
        if (!m_file.write(chunk))
            return BodyStep::Failed;
        m_written += chunk.size();
        raise(ChunkWritten, m_contentLength, m_written);
        if (run != m_run)
            return BodyStep::Ended;
    }
}

void cHttpDownload::readCompletedResponse()
{
    const int run = m_run;
    // Only what is already here remains to be written.
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    m_receiving = true;
    BodyStep step = writeArrivedBody(true);
    // An empty body is a page too: its file is made empty, never left as an earlier download wrote it.
    if (step == BodyStep::Written && !m_fileOpened)
        step = openTargetFile();
    if (step == BodyStep::Ended)
        return;
    if (step == BodyStep::Written && m_fileOpened) {
        raise(ChunkWritten, m_contentLength, m_written); // the empty chunk that ends the body
        if (run != m_run)
            return;
    }
    m_receiving = false;
    // The page is on the disk and in place before its end is told.
    if (step == BodyStep::Written && m_fileOpened && !m_file.commit())
        step = BodyStep::Failed;
    if (step == BodyStep::Failed) {
        failItem(ItemFailed);
        return;
    }
    closeFile();
    const qint64 length = m_contentLength > 0 ? m_contentLength : m_written;
    raise(ItemEnded, length, length);
    if (run == m_run && m_running)
        nextItem();
}

void cHttpDownload::failItem(int state)
{
    const int run = m_run;
    if (m_inet)
        m_inet->Cancel();
    m_receiving = false;
    const bool wrote = m_fileOpened;
    closeFile();
    const Item* item = current();
    if (item && wrote)
        QFile::remove(item->targetFile);
    if (item)
        logLimit(*item, state);
    raise(state);
    if (run == m_run && m_running)
        nextItem();
}

void cHttpDownload::closeFile()
{
    m_file.discard();
    m_fileOpened = false;
    m_fileLock.reset();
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
    raise(QueueFinished);
}

void cHttpDownload::logLimit(const Item& item, int state) const
{
    if (state == TimedOutBeforeLength || state == TimedOutAfterLength)
        LIB_WriteLogFile(kLogCaption,
            QStringLiteral("下载 %1 超过时限 %2 秒，已停止。").arg(item.sourceUrl, QString::number(TimeLimitOf(item))));
    else if (state == TooLarge)
        LIB_WriteLogFile(kLogCaption,
            QStringLiteral("下载 %1 超过 %2 字节，已停止。").arg(item.sourceUrl, QString::number(m_sizeLimit)));
}

void cHttpDownload::onTimeoutTick()
{
    Item* item = current();
    if (!m_running || !item)
        return;
    ++m_timeoutTicks;
    if (m_timeoutTicks <= TimeLimitOf(*item))
        return;
    m_timeoutTicks = 0;
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    if (item->async) {
        // The whole-reply fetch returns empty, and ends the item as timed out.
        m_asyncTimedOut = true;
        if (m_inet)
            m_inet->Cancel();
        return;
    }
    failItem(item->length == 0 ? TimedOutBeforeLength : TimedOutAfterLength);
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
        failItem(ItemFailed);
        return;
    }
    ++item->retries;
    m_inet->Cancel();
    item->length = 0;
    // The body comes again from its first byte: what was written of it goes.
    if (m_fileOpened) {
        closeFile();
        QFile::remove(item->targetFile);
    }
    m_written = 0;
    m_inet->Execute(item->sourceUrl, QStringLiteral("GET"));
}

void cHttpDownload::AsyncHttpDownload(int n)
{
    if (!m_inet || n < 1 || n > m_items.size())
        return;
    // The timeout timer goes on: it bounds the whole fetch.
    if (m_retryTimer)
        m_retryTimer->stop();
    const int run = m_run;
    m_asyncTimedOut = false;
    const QByteArray reply = m_inet->OpenURL(m_items[n - 1].sourceUrl);
    if (run != m_run)
        return;
    if (m_timeoutTimer)
        m_timeoutTimer->stop();
    const Item item = m_items[n - 1]; // a copy: a handler of the event may empty the queue
    int state = ItemFailed;
    if (m_asyncTimedOut) {
        state = item.length == 0 ? TimedOutBeforeLength : TimedOutAfterLength;
    } else if (m_inet->LastStop() == cInetTransfer::Stop::TooLarge) {
        state = TooLarge;
    } else if (reply.contains("<items>")) {
        // Written whole: a kill leaves the earlier reply or this one, never one cut short.
        const SharedFileLock lock(item.targetFile);
        QString why;
        const bool written = lock.held() && WriteWholeFile(item.targetFile, reply, &why);
        if (lock.held() && !written) {
            if (!why.isEmpty())
                LIB_WriteLogFile(kLogCaption, why == PlantedLinkRefusal(item.targetFile)
                        ? why
                        : QDir::toNativeSeparators(item.targetFile) + QStringLiteral("：") + why);
            if (!QFileInfo(item.targetFile).isSymLink())
                QFile::remove(item.targetFile);
        }
        state = written ? ItemEnded : ItemFailed;
    }
    logLimit(item, state);
    const int length = state == ItemEnded ? clampedLength(reply.size()) : 0;
    emit StateChanged(item.key, state, length, length);
    // Like after any other item, the queue goes on (or finishes).
    if (run == m_run && m_running && m_completed == n)
        nextItem();
}

qint64 cHttpDownload::ContentLengthOf(const QString& header)
{
    // Digits alone: a value that goes on after its number (a NUL, another number) gives none.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]{1,18}$"));
    const QString text = header.trimmed();
    return digits.match(text).hasMatch() ? text.toLongLong() : 0;
}

int cHttpDownload::TimeLimitOf(const Item& item)
{
    return item.timeLimit < 1 ? kDefaultTimeLimit : item.timeLimit;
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
