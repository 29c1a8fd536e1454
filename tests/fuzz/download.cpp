// The download queue of the message check, fed a web server's answer: once as an item written as it
// arrives, once as a whole-reply item. Every item ends in exactly one final state and the queue then
// finishes; an item that did not end well leaves no file, one that ended well leaves its file, no file
// is ever larger than the size limit, and a body kept is the body the server sent. The reply that
// arrived is read as the check reads its channels' replies.
//
// An input that begins with "HTTP/" is the whole answer as raw bytes (status line, headers, body):
// where it is plain enough to say what its body is (status 200, one Content-Length, no transfer or
// content coding), a file kept holds exactly that. Any other input is a body the target sends itself,
// its first byte choosing how (a length, chunks of a size, or until the connection closes): then the
// outcome is known whole, the file or the limit.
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
// A whole answer whose item ran out of time is tried once more with this limit: on a loaded machine
// (every target fuzzing at once) a second may pass before the loopback answer is read, where a
// downloader that waits for more than a whole answer runs out of this time too.
constexpr int kPatientTicks = 1000;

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

// What a well-behaved reading of the answer keeps: the body, when it is known.
struct Expected
{
    bool known = false; // a file kept holds body
    QByteArray body;
    bool whole = false; // and the outcome is known too: the file, the size limit, or no items
};

// The body of a raw answer that is plain enough to know it: "HTTP/1.x 200", header lines ended by
// CR LF, exactly one Content-Length of digits, no Transfer-Encoding or Content-Encoding, and at least
// that many bytes after the head.
Expected plainBody(const QByteArray& answer)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return {};
    const QList<QByteArray> lines = answer.left(headEnd).split('\n');
    if (!lines.first().startsWith("HTTP/1.1 200 ") && !lines.first().startsWith("HTTP/1.0 200 "))
        return {};
    qint64 length = -1;
    for (const QByteArray& line : lines) {
        if (!line.endsWith('\r') && &line != &lines.last())
            return {};
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        for (const char c : text)
            if (c < 0x20 || c > 0x7E)
                return {};
        if (&line == &lines.first())
            continue;
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0)
            return {};
        const QByteArray name = text.left(colon).toLower();
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (name == "transfer-encoding" || name == "content-encoding" || name.contains(' '))
            return {};
        if (name != "content-length")
            continue;
        if (length >= 0 || value.isEmpty() || value.size() > 9)
            return {};
        for (const char c : value)
            if (c < '0' || c > '9')
                return {};
        length = value.toLongLong();
    }
    const QByteArray body = answer.mid(headEnd + 4);
    if (length < 0 || body.size() < length)
        return {};
    return { true, body.left(length), false };
}

// The answer the target makes of a body, framed as the first byte says.
QByteArray framedAnswer(quint8 how, const QByteArray& body)
{
    QByteArray answer("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n");
    switch (how & 3) {
    case 0:
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        break;
    case 1: {
        answer += "Transfer-Encoding: chunked\r\n\r\n";
        const qsizetype size = (how >> 2) + 1;
        for (qsizetype at = 0; at < body.size(); at += size) {
            const QByteArray chunk = body.mid(at, size);
            answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        answer += "0\r\n\r\n";
        break;
    }
    default:
        answer += "Connection: close\r\n\r\n" + body;
        break;
    }
    return answer;
}

void runItem(const QByteArray& answer, const Expected& expected, bool async, int timeLimit = kTimeLimitTicks)
{
    proxy().answer = answer;
    proxy().served = 0;
    static const QString target = fuzz::FreshFolder(QStringLiteral("download")) + QStringLiteral("/reply.xml");
    // What an earlier item left is gone: a file found afterwards is this item's.
    QFile::remove(target);
    cInetTransfer inet;
    QTimer timeout;
    QTimer retry;
    cHttpDownload queue;
    queue.Init(&inet, &timeout, &retry);
    queue.setTickMs(kTickMs);
    queue.setSizeLimit(kSizeLimit);
    FUZZ_CHECK(queue.AddHttpDownload(QStringLiteral("fuzz"),
                   QStringLiteral("http://channel.invalid/CheckLastNews.aspx"), target, 80, async, timeLimit),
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
    const int state = finals.first();
    const bool timedOut
        = state == cHttpDownload::TimedOutBeforeLength || state == cHttpDownload::TimedOutAfterLength;
    if (timedOut && expected.whole && timeLimit < kPatientTicks) {
        runItem(answer, expected, async, kPatientTicks);
        return;
    }
    const QFileInfo file(target);
    if (state != 4) {
        FUZZ_CHECK(!file.exists(), kind + QStringLiteral(": state %1 left a file").arg(state));
    } else {
        FUZZ_CHECK(file.exists(), kind + QStringLiteral(": done without its file"));
        FUZZ_CHECK(file.size() <= kSizeLimit, kind + QStringLiteral(": a file of %1 bytes").arg(file.size()));
    }
    const QByteArray kept = state == 4 ? fuzz::ReadFile(target) : QByteArray();
    if (expected.known && state == 4)
        FUZZ_CHECK(kept == expected.body,
            kind + QStringLiteral(": kept %1 bytes of a body of %2").arg(kept.size()).arg(expected.body.size()));
    if (expected.whole) {
        const bool fits = expected.body.size() <= kSizeLimit;
        const bool accepted = fits && (!async || expected.body.contains("<items>"));
        const int wanted = !fits ? cHttpDownload::kTooLargeState : accepted ? 4 : 7;
        FUZZ_CHECK(state == wanted,
            kind
                + QStringLiteral(": ended in state %1, not %2, for a body of %3 bytes")
                      .arg(state)
                      .arg(wanted)
                      .arg(expected.body.size()));
    }
    if (state != 4)
        return;
    if (async)
        FUZZ_CHECK(kept.contains("<items>"), kind + QStringLiteral(": a reply without items kept"));
    ParseCheckReply(kept);
}

// The number a Content-Length value gives: digits (a "+" before them allowed), after blanks; 0 for
// anything else and for a number too large to be a length.
qint64 lengthOf(const QString& value)
{
    QString text = value.trimmed();
    if (text.startsWith(u'+'))
        text.remove(0, 1);
    if (text.isEmpty() || text.size() > 18)
        return 0;
    qint64 length = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        length = length * 10 + (c.unicode() - u'0');
    }
    return length;
}

// The headers' parsers on each line of the input: the length of a Content-Length value, and the
// parts of an http address, which together make the address again.
void checkLine(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0) {
        const QString value = QString::fromLatin1(line.mid(colon + 1));
        const qint64 length = cHttpDownload::ContentLengthOf(value);
        FUZZ_CHECK(length == lengthOf(value), QStringLiteral("length %1 of \"%2\"").arg(length).arg(value));
    }
    const QString url = QString::fromLatin1(line).trimmed();
    QString host;
    QString path;
    int port = 0;
    const bool parsed = cHttpDownload::ParseHttpUrl(url, host, path, port);
    const bool http = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && url.indexOf(u'/', 7) >= 0;
    FUZZ_CHECK(parsed == http, url);
    if (!parsed)
        return;
    FUZZ_CHECK(!host.contains(u'/') && !host.contains(u':'), url);
    const QString hostPart = url.mid(7, url.indexOf(u'/', 7) - 7);
    FUZZ_CHECK(url.mid(7) == hostPart + u'/' + path, url);
    if (hostPart == host)
        FUZZ_CHECK(port == 80, url);
    else
        FUZZ_CHECK(hostPart.startsWith(host + u':') && port == hostPart.mid(host.size() + 1).toInt(), url);
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : input.split('\n'))
        checkLine(line);
    if (input.startsWith("HTTP/")) {
        const Expected expected = plainBody(input);
        runItem(input, expected, false);
        runItem(input, expected, true);
        return 0;
    }
    const QByteArray body = input.mid(1);
    const quint8 how = input.isEmpty() ? 0 : quint8(input[0]);
    // A connection closed before any byte of a body it alone ends is taken for a lost one by the
    // network layer: what becomes of it is not known here.
    const bool whole = !(body.isEmpty() && (how & 3) >= 2);
    const QByteArray answer = framedAnswer(how, body);
    runItem(answer, { true, body, whole }, false);
    runItem(answer, { true, body, whole }, true);
    return 0;
}
