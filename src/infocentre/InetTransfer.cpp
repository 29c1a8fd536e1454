/*
 * Fetches http and https pages in two ways over one QNetworkAccessManager. Execute returns at once
 * and tells its progress through stateChanged while the caller drains the body with GetChunk;
 * OpenURL waits in a local event loop and returns the body in one piece. Each way has its own
 * reply pointer, and Cancel ends both. They share m_lastStop, which every new request overwrites,
 * so it has to be read before the next one starts. RemotePort goes into the address at the start,
 * so it must be set before the call.
 */
#include "infocentre/InetTransfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// A whole-reply fetch never takes longer than this when no request time limit is set: the loop
// that waits for it keeps the operator's input out.
constexpr int kOpenUrlCeilingMs = 60 * 1000;

// The body length a response announces; -1 when it announces none.
qint64 announcedLength(QNetworkReply* reply)
{
    // -1 lies below every positive limit, so a response without a length passes this check and is
    // stopped only by counting the bytes that arrive.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

} // namespace

bool cInetTransfer::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

cInetTransfer::cInetTransfer(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

cInetTransfer::~cInetTransfer()
{
    Cancel();
}

bool cInetTransfer::StillExecuting() const
{
    return m_executing;
}

void cInetTransfer::Cancel()
{
    // A failure report still queued by failLater carries the old number and so stays silent.
    ++m_generation;
    m_executing = false;
    // The abort finishes the reply, which ends the loop in OpenURL; that method still owns the
    // reply and deletes it.
    if (m_wholeReply)
        m_wholeReply->abort();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // abort() emits finished at once, so the handlers are cut off first; otherwise the
        // cancelled request would still report Error. deleteLater is used because Cancel may run
        // inside a signal of this very reply.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

QUrl cInetTransfer::requestUrl(const QString& url) const
{
    QUrl address(url.trimmed());
    if (address.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && address.port() == -1
        && RemotePort > 0 && RemotePort != 80 && RemotePort <= 65535)
        address.setPort(RemotePort);
    return address;
}

void cInetTransfer::failLater()
{
    // The report waits for the event loop, so Execute has returned before Error is heard. If a
    // second Execute raises the generation from 1 to 2 meanwhile, the first timer finds 1 and does
    // nothing.
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_executing = false;
        emit stateChanged(Error);
    });
}

bool cInetTransfer::stopWhenTooLarge(QNetworkReply* reply)
{
    // Bytes already taken by GetChunk and bytes still waiting make up the whole body so far: with
    // a limit of 1000, 700 read and 301 waiting stop the request.
    if (MaxBytes <= 0 || (announcedLength(reply) <= MaxBytes && m_bodyRead + reply->bytesAvailable() <= MaxBytes))
        return false;
    // Cancel goes first: it disconnects the finished handler, which would set Failed over
    // TooLarge, and it clears the executing flag before Error is heard.
    Cancel();
    m_lastStop = Stop::TooLarge;
    emit stateChanged(Error);
    return true;
}

void cInetTransfer::Execute(const QString& url, const QString& operation)
{
    // Cancel drops the previous reply and clears m_executing, so the flag can be set only after
    // it.
    Cancel();
    m_executing = true;
    m_lastStop = Stop::None;
    m_bodyRead = 0;
    const QUrl address = requestUrl(url);
    if (Protocol != kProtocolHttp || operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0
        || !IsWebAddress(address)) {
        m_lastStop = Stop::Failed;
        failLater();
        return;
    }
    QNetworkReply* reply = m_manager->get(QNetworkRequest(address));
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (!stopWhenTooLarge(reply))
            emit stateChanged(ResponseReceived);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // The body of an error answer is no page: it is never handed on, but counts all the same.
        if (!stopWhenTooLarge(reply) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() < 400)
            emit stateChanged(ReceivingResponse);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The flag falls before the signal, so a listener already sees the control idle. m_reply
        // stays set, which lets the rest of the body be read until the next Cancel or Execute.
        m_executing = false;
        // An answer with an error status is no page: it is reported like a lost connection.
        if (reply->error() != QNetworkReply::NoError)
            m_lastStop = Stop::Failed;
        emit stateChanged(reply->error() == QNetworkReply::NoError ? ResponseCompleted : Error);
    });
}

QByteArray cInetTransfer::OpenURL(const QString& url)
{
    // Set in advance, so that a refused address leaves a reason behind.
    m_lastStop = Stop::Failed;
    const QUrl address = requestUrl(url);
    if (!IsWebAddress(address))
        return {};
    m_lastStop = Stop::None;
    QNetworkReply* reply = m_manager->get(QNetworkRequest(address));
    m_wholeReply = reply;
    QByteArray body;
    QEventLoop loop;
    const auto stop = [this, reply](Stop why) {
        // The reason is stored before the abort; the check after the loop then finds it and does
        // not turn the abort's own error into Failed.
        m_lastStop = why;
        reply->abort();
    };
    // A deadline for the whole reply: a server that sends a byte now and then holds it no longer.
    QTimer deadline;
    deadline.setSingleShot(true);
    // The loop is the context of these connections, so they end with it and no handler outlives
    // the local variables it refers to.
    connect(&deadline, &QTimer::timeout, &loop, [&stop] { stop(Stop::TimedOut); });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [this, reply, &stop] {
        if (MaxBytes > 0 && announcedLength(reply) > MaxBytes)
            stop(Stop::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, &loop, [this, reply, &body, &stop] {
        body += reply->readAll();
        if (MaxBytes > 0 && body.size() > MaxBytes)
            stop(Stop::TooLarge);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(RequestTimeout > 0 ? RequestTimeout * 1000 : kOpenUrlCeilingMs);
    // A reply that is already finished would send no further quit, and the loop would never end.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_wholeReply = nullptr;
    // This also covers Cancel, which aborts the reply without giving a reason.
    if (reply->error() != QNetworkReply::NoError && m_lastStop == Stop::None)
        m_lastStop = Stop::Failed;
    if (m_lastStop == Stop::None)
        body += reply->readAll();
    // The tail read just above has not been through the readyRead check, so the limit is tested
    // once more.
    if (MaxBytes > 0 && body.size() > MaxBytes)
        m_lastStop = Stop::TooLarge;
    reply->deleteLater();
    return m_lastStop == Stop::None ? body : QByteArray();
}

QString cInetTransfer::GetHeader(const QString& name) const
{
    if (!m_reply)
        return {};
    return QString::fromLatin1(m_reply->rawHeader(name.toLatin1()));
}

qint64 cInetTransfer::BytesWaiting() const
{
    return m_reply ? m_reply->bytesAvailable() : 0;
}

QByteArray cInetTransfer::GetChunk(int size)
{
    if (!m_reply || size <= 0)
        return {};
    const QByteArray chunk = m_reply->read(size);
    // stopWhenTooLarge needs this count, since bytes read here no longer show in bytesAvailable().
    m_bodyRead += chunk.size();
    return chunk;
}
