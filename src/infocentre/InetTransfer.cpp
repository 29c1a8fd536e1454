#include "infocentre/InetTransfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// A whole-reply fetch never waits longer than this when no request time limit is set: the loop
// that waits for it keeps the operator's input out.
constexpr int kOpenUrlCeilingMs = 60 * 1000;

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
    ++m_generation;
    m_executing = false;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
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
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_executing = false;
        emit stateChanged(Error);
    });
}

void cInetTransfer::Execute(const QString& url, const QString& operation)
{
    Cancel();
    m_executing = true;
    const QUrl address = requestUrl(url);
    if (Protocol != kProtocolHttp || operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0
        || !IsWebAddress(address)) {
        failLater();
        return;
    }
    QNetworkReply* reply = m_manager->get(QNetworkRequest(address));
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { emit stateChanged(ResponseReceived); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        m_executing = false;
        // An answer with an error status is no page: it is reported like a lost connection.
        emit stateChanged(reply->error() == QNetworkReply::NoError ? ResponseCompleted : Error);
    });
}

QByteArray cInetTransfer::OpenURL(const QString& url)
{
    const QUrl address = requestUrl(url);
    if (!IsWebAddress(address))
        return {};
    QNetworkRequest request(address);
    request.setTransferTimeout(RequestTimeout > 0 ? RequestTimeout * 1000 : kOpenUrlCeilingMs);
    QNetworkReply* reply = m_manager->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

QString cInetTransfer::GetHeader(const QString& name) const
{
    if (!m_reply)
        return {};
    return QString::fromLatin1(m_reply->rawHeader(name.toLatin1()));
}

QByteArray cInetTransfer::GetChunk(int size)
{
    if (!m_reply || size <= 0)
        return {};
    return m_reply->read(size);
}
