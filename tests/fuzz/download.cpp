// The download queue of the message check, fed the input as the whole answer of a web server (status
// line, headers, body, as raw bytes): once as an item written as it arrives, once as a whole-reply
// item. Every item ends in exactly one final state and the queue then finishes; an item that did not
// end well leaves no file, and no file is ever larger than the size limit. The reply that arrived is
// read as the check reads its channels' replies.
//
// The server is a loopback proxy through which every request of the process goes, so a redirection in
// the answer never reaches another host: it gets a 404.
#include "FuzzSupport.h"

#include "infocentre/InetTransfer.h"
#include "infocentre/cHttpDownload.h"
#include "infocentre/frmNewsManager.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr qint64 kSizeLimit = 2048;
constexpr int kTickMs = 10;
constexpr int kTimeLimitTicks = 100;

class AnsweringProxy : public QTcpServer
{
public:
    QByteArray answer;
    int served = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            socket->write(served++ == 0 ? answer : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

AnsweringProxy& proxy()
{
    static AnsweringProxy* server = [] {
        auto* s = new AnsweringProxy;
        if (!s->listen(QHostAddress::LocalHost))
            fuzz::Fail("listening", __FILE__, __LINE__, s->errorString());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), s->serverPort()));
        return s;
    }();
    return *server;
}

void runItem(const QByteArray& answer, bool async)
{
    proxy().answer = answer;
    proxy().served = 0;
    const QString target = fuzz::FreshFolder(QStringLiteral("download")) + QStringLiteral("/reply.xml");
    cInetTransfer inet;
    QTimer timeout;
    QTimer retry;
    cHttpDownload queue;
    queue.Init(&inet, &timeout, &retry);
    queue.setTickMs(kTickMs);
    queue.setSizeLimit(kSizeLimit);
    FUZZ_CHECK(queue.AddHttpDownload(QStringLiteral("fuzz"),
                   QStringLiteral("http://channel.invalid/CheckLastNews.aspx"), target, 80, async, kTimeLimitTicks),
        QStringLiteral("item not queued"));
    QList<int> finals;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&queue, &cHttpDownload::StateChanged, &loop, [&](const QString&, int state, int, int) {
        if ((state >= 4 && state <= 7) || state == cHttpDownload::kTooLargeState)
            finals.append(state);
        if (state == 8) {
            finished = true;
            loop.quit();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(20000);
    queue.StartDownload();
    if (!finished)
        loop.exec();
    const QString kind = async ? QStringLiteral("whole-reply item") : QStringLiteral("item");
    FUZZ_CHECK(finished, kind + QStringLiteral(": the queue never finished"));
    FUZZ_CHECK(finals.size() == 1, kind + QStringLiteral(": %1 final states").arg(finals.size()));
    const QFileInfo file(target);
    if (finals.first() != 4) {
        FUZZ_CHECK(!file.exists(), kind + QStringLiteral(": state %1 left a file").arg(finals.first()));
        return;
    }
    if (!file.exists())
        return;
    FUZZ_CHECK(file.size() <= kSizeLimit, kind + QStringLiteral(": a file of %1 bytes").arg(file.size()));
    const QByteArray reply = fuzz::ReadFile(target);
    if (async)
        FUZZ_CHECK(reply.contains("<items>"), kind + QStringLiteral(": a reply without items kept"));
    ParseCheckReply(reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : answer.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const qint64 length = cHttpDownload::ContentLengthOf(QString::fromLatin1(line.mid(colon + 1)));
        FUZZ_CHECK(length >= 0, QString::number(length));
        QString host;
        QString path;
        int port = 0;
        if (cHttpDownload::ParseHttpUrl(QString::fromLatin1(line), host, path, port))
            FUZZ_CHECK(!path.contains(u'\n'), path);
    }
    runItem(answer, false);
    runItem(answer, true);
    return 0;
}
