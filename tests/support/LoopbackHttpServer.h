#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>

class QThread;
class LoopbackHttpWorker;

// A small HTTP/1.1 server on 127.0.0.1 for tests that download: no test reaches the network. It
// runs on a thread of its own, so a test may block its own thread (a local event loop, a wait)
// while the server answers. Each path (without the query) has a canned answer; the server records
// every request it reads, in order.
class LoopbackHttpServer
{
public:
    // How a path is answered.
    enum class Behaviour
    {
        Answer, // status line, headers and body, then the connection closes
        Stall, // reads the request and never answers; the connection stays open
        StallBody, // sends the status line and headers (with Content-Length) and never the body
        Drop, // closes the connection at once without a byte: the client sees an error
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        // False: no Content-Length header; the body then ends when the connection closes.
        bool withContentLength = true; // a body without one is closed a moment after it is sent
        Behaviour behaviour = Behaviour::Answer;
        // Extra header lines, each without its line end ("Location: /x").
        QList<QByteArray> extraHeaders;
        // When 0 or more, the Content-Length sent in place of the body's own (a server that lies).
        qint64 announcedLength = -1;
        // When above 0, the body goes trickleBytes bytes every trickleMs milliseconds (a server that
        // holds a download open while never going quiet); it stops when the client lets go.
        int trickleMs = 0;
        int trickleBytes = 1;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent ("/a/b?x=1")
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    // Starts listening on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path ("/news/a.htm"); the path should begin with "/".
    QString url(const QString& path) const;

    // The answer for a path (compared without the query, exactly). An unknown path gets 404.
    void setReply(const QString& path, const Reply& reply);
    // Shorthand: 200 with this body and a Content-Length.
    void setBody(const QString& path, const QByteArray& body, const QByteArray& contentType = "text/html");

    // The requests read so far, oldest first.
    QList<Request> requests() const;
    int requestCount() const;
    // The connections ended so far, by either end: with a reply that never ends by itself (Stall,
    // StallBody, a trickle), the moment the client lets go of it.
    int closedCount() const;

private:
    friend class LoopbackHttpWorker;
    Reply replyFor(const QByteArray& target) const;
    void record(const Request& request);
    void noteClosed();

    mutable QMutex m_mutex;
    QMap<QString, Reply> m_replies;
    QList<Request> m_requests;
    int m_closed = 0;
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    LoopbackHttpWorker* m_worker = nullptr; // lives on m_thread
};
