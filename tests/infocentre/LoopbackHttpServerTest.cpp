#include "support/LoopbackHttpServer.h"
#include "support/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentLength;
    bool finished = false;
};

// One GET through Qt's own client, waiting at most the given time.
Fetched Fetch(const QString& url, int limitMs = 5000)
{
    QNetworkAccessManager manager;
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(limitMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs + 2000, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched fetched;
    fetched.finished = reply->isFinished();
    fetched.error = reply->error();
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    fetched.contentLength = reply->rawHeader("Content-Length");
    delete reply;
    return fetched;
}

// The paths asked for, each once in the order first asked: Qt's client sends a request again when
// its connection closes before it has read the answer (a dropped connection, or a body without a
// length whose end, the close, it took for a lost connection).
QList<QByteArray> targetsOf(const LoopbackHttpServer& server)
{
    QList<QByteArray> targets;
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        if (!targets.contains(request.target))
            targets << request.target;
    }
    return targets;
}

TEST(LoopbackHttpServer, AnswersEachPathAsSetAndRecordsTheRequests)
{
    LoopbackHttpServer server;
    server.setBody("/a.htm", QByteArray(600, 'x'));
    LoopbackHttpServer::Reply noLength;
    noLength.body = "open-ended body";
    noLength.withContentLength = false;
    server.setReply("/open", noLength);

    const Fetched sized = Fetch(server.url("/a.htm?lasttime=2024-05-01"));
    EXPECT_EQ(sized.error, QNetworkReply::NoError);
    EXPECT_EQ(sized.body, QByteArray(600, 'x'));
    EXPECT_EQ(sized.contentLength, "600");

    const Fetched open = Fetch(server.url("/open"));
    EXPECT_EQ(open.error, QNetworkReply::NoError);
    EXPECT_EQ(open.body, "open-ended body");
    EXPECT_TRUE(open.contentLength.isEmpty());

    const Fetched missing = Fetch(server.url("/nothing"));
    EXPECT_EQ(missing.status, 404);

    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(targetsOf(server), (QList<QByteArray> { "/a.htm?lasttime=2024-05-01", "/open", "/nothing" }));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/a.htm?lasttime=2024-05-01");
    EXPECT_EQ(requests[0].headers.value("host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
}

TEST(LoopbackHttpServer, DropsAndStallsWhenAsked)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply drop;
    drop.behaviour = LoopbackHttpServer::Behaviour::Drop;
    server.setReply("/drop", drop);
    LoopbackHttpServer::Reply stall;
    stall.behaviour = LoopbackHttpServer::Behaviour::Stall;
    server.setReply("/stall", stall);
    LoopbackHttpServer::Reply stallBody;
    stallBody.body = QByteArray(100, 'y');
    stallBody.behaviour = LoopbackHttpServer::Behaviour::StallBody;
    server.setReply("/half", stallBody);

    EXPECT_NE(Fetch(server.url("/drop")).error, QNetworkReply::NoError);

    const Fetched stalled = Fetch(server.url("/stall"), 300);
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(stalled.body.isEmpty());

    const Fetched half = Fetch(server.url("/half"), 300);
    EXPECT_EQ(half.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(half.contentLength, "100");
    EXPECT_EQ(targetsOf(server), (QList<QByteArray> { "/drop", "/stall", "/half" }));
}

} // namespace

// The port the tests use where nothing may listen: a connect there is refused at once, on 127.0.0.1 and
// on ::1, and no other program can listen there while the test holds it.
TEST(ClosedLoopbackPort, RefusesEveryConnectAndKeepsEveryListenerOff)
{
    const ClosedLoopbackPort closed;
    ASSERT_GT(closed.port(), 0);
    for (const QHostAddress& address :
        { QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6) }) {
        SCOPED_TRACE(address.toString().toStdString());
        if (QTcpServer probe; !probe.listen(address, 0))
            continue; // a machine without this loopback address
        QTcpServer listener;
        EXPECT_FALSE(listener.listen(address, quint16(closed.port())));
        QTcpSocket socket;
        socket.connectToHost(address, quint16(closed.port()));
        EXPECT_FALSE(socket.waitForConnected(10000));
        EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError) << socket.errorString().toStdString();
    }
}
