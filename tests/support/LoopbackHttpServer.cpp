/*
 * Answers HTTP requests from a table of canned replies, one request for each connection, on a
 * thread of its own. The constructor starts the thread and waits until the worker listens there.
 * The worker gathers the bytes of each socket until head and body are complete, records the
 * request, looks up the reply by path and writes it. Sockets and timers are used on the worker's
 * thread, while replies, requests and the closed count are shared with the test's thread under one
 * mutex. The destructor stops the worker before it ends the thread.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr int kCloseDelayMs = 100;

} // namespace

// Lives on the server's thread: owns the listening socket and the connections.
class LoopbackHttpWorker : public QObject
{
public:
    explicit LoopbackHttpWorker(LoopbackHttpServer& owner)
        : m_owner(owner)
    {
    }

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port. A listening socket never has port 0, so that
        // value can report failure.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                watch(socket);
        });
        return m_server->serverPort();
    }

    void stop()
    {
        delete m_server; // closes the listening socket and every connection it handed out
        m_server = nullptr;
    }

private:
    void watch(QTcpSocket* socket)
    {
        // The handler owns this state through shared pointers, so it lasts as long as the socket's
        // connection to it.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            // Whatever arrives after the first request is read but gets no answer.
            if (*answered)
                return;
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            LoopbackHttpServer::Request request = parse(buffer->left(end));
            // Without the header this is 0 and the head alone suffices. With the blank line found
            // at 80 and a length of 20, the buffer must reach 80 + 4 + 20 = 104 bytes.
            const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
            if (buffer->size() < end + 4 + bodyLength)
                return; // a request body still on its way
            *answered = true;
            // Recorded before the answer goes out, so a client that has its reply finds its
            // request in the list.
            m_owner.record(request);
            answer(socket, m_owner.replyFor(request.target));
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_owner.noteClosed();
            socket->deleteLater();
        });
    }

    static LoopbackHttpServer::Request parse(const QByteArray& head)
    {
        LoopbackHttpServer::Request request;
        const QList<QByteArray> lines = head.split('\n');
        // value() yields empty bytes for a missing field, so a short first line leaves method or
        // target empty.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Only the first colon divides: "X-Time: 10:30" is kept as "x-time" with "10:30". A
            // line without a name is dropped, and a repeated name keeps its last value.
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        return request;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    static void answer(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        using Behaviour = LoopbackHttpServer::Behaviour;
        if (reply.behaviour == Behaviour::Drop) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (reply.behaviour == Behaviour::Stall)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        // An announced length wins over the other settings, even where no Content-Length was
        // wanted.
        if (reply.announcedLength >= 0)
            head += "Content-Length: " + QByteArray::number(reply.announcedLength) + "\r\n";
        else if (reply.withContentLength || reply.behaviour == Behaviour::StallBody)
            head += "Content-Length: " + QByteArray::number(qMax<qsizetype>(reply.body.size(), 1)) + "\r\n";
        head += "Connection: close\r\n";
        for (const QByteArray& extra : reply.extraHeaders)
            head += extra + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (reply.behaviour == Behaviour::StallBody) {
            socket->flush();
            return;
        }
        if (reply.trickleMs > 0) {
            trickle(socket, reply);
            return;
        }
        socket->write(reply.body);
        finish(socket, reply);
    }

    // Sends the body a few bytes at a time; the timer goes with the socket when the client lets go.
    static void trickle(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // The reply is captured by copy, since the caller's reference ends long before the last
        // tick.
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply] {
            // The end is noticed one tick after the last bytes: a body of 5 at 2 a tick goes out
            // as 2, 2 and 1, and the fourth tick finishes.
            if (*sent >= reply.body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                if (socket->state() == QAbstractSocket::ConnectedState)
                    finish(socket, reply);
                return;
            }
            socket->write(reply.body.mid(*sent, reply.trickleBytes));
            *sent += reply.trickleBytes;
            socket->flush();
        });
        timer->start(reply.trickleMs);
    }

    static void finish(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        if (reply.withContentLength) {
            socket->disconnectFromHost(); // sends what is written first
            return;
        }
        // The close ends a body without a length: given a moment, the client has read the body
        // before it sees the close, and does not take it for a lost connection.
        socket->flush();
        // With the socket as context, the delayed call is dropped if the socket is deleted first.
        QTimer::singleShot(kCloseDelayMs, socket, [socket] { socket->disconnectFromHost(); });
    }

    LoopbackHttpServer& m_owner;
    QTcpServer* m_server = nullptr;
};

LoopbackHttpServer::LoopbackHttpServer()
    : m_thread(std::make_unique<QThread>())
{
    // Created without a parent, because an object that has one cannot be moved to another thread;
    // the finished signal has it deleted.
    auto* worker = new LoopbackHttpWorker(*this);
    worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, worker, &QObject::deleteLater);
    m_thread->start();
    quint16 port = 0;
    // Blocks until listen has run on the other thread, so the local port may be captured by
    // reference and is set when the call returns.
    QMetaObject::invokeMethod(
        worker, [worker, &port] { port = worker->listen(); }, Qt::BlockingQueuedConnection);
    // The destructor does not run when a constructor throws, so the thread has to be ended here
    // before its QThread is destroyed.
    if (port == 0) {
        m_thread->quit();
        m_thread->wait();
        throw std::runtime_error("the loopback HTTP server could not listen");
    }
    m_port = port;
    m_worker = worker;
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The sockets must be deleted on the thread they live on, while its event loop still runs.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    // Once the thread has ended, the worker no longer reaches the mutex and lists that are
    // destroyed next.
    m_thread->wait();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void LoopbackHttpServer::setReply(const QString& path, const Reply& reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(path, reply);
}

void LoopbackHttpServer::setBody(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    // A fresh Reply replaces the whole earlier one for the path, its behaviour and extra headers
    // included.
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    setReply(path, reply);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is taken under the lock, so the caller can go through it while the server records
    // more.
    return m_requests;
}

int LoopbackHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

LoopbackHttpServer::Reply LoopbackHttpServer::replyFor(const QByteArray& target) const
{
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" looks up "/a?b".
    const QString path
        = QUrl::fromPercentEncoding(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    QMutexLocker lock(&m_mutex);
    if (m_replies.contains(path))
        return m_replies.value(path);
    Reply missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

int LoopbackHttpServer::closedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void LoopbackHttpServer::noteClosed()
{
    QMutexLocker lock(&m_mutex);
    ++m_closed;
}

void LoopbackHttpServer::record(const Request& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}
