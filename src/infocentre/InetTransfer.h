#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The most a web page (and a picture of one) may hold: the browser pane shows none larger, and the
// message check fetches none larger.
constexpr qint64 kMaxWebPageBytes = qint64(32) << 20;

// The transfer control the download queues share: one HTTP request at a time over
// QNetworkAccessManager. Execute starts a GET and reports through stateChanged when the headers
// arrived (ResponseReceived), whenever body bytes arrived (ReceivingResponse; they are read with
// GetChunk as they come, so no body is held whole), when the whole response is in
// (ResponseCompleted; the rest of the body is read with GetChunk) and when it failed (Error).
// OpenURL fetches a whole reply in one call. Only http and https addresses are fetched; any other
// scheme fails as an error.
class cInetTransfer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        ReceivingResponse = 7,
        ResponseReceived = 8,
        Error = 11,
        ResponseCompleted = 12
    };
    static constexpr int kProtocolHttp = 4;

    explicit cInetTransfer(QObject* parent = nullptr);
    ~cInetTransfer() override;

    int Protocol = kProtocolHttp;
    int RemotePort = 80;
    // Seconds; 0 or less: none. The whole time OpenURL may take, however steadily bytes arrive
    // (without it, a minute).
    int RequestTimeout = 0;
    // The most a response body may hold, in bytes; 0 or less: no limit. A response that announces
    // more, or brings more, is abandoned: Execute reports Error, OpenURL answers empty, and
    // LastStop() says TooLarge.
    qint64 MaxBytes = 0;

    // How the last request ended when it brought no page.
    enum class Stop
    {
        None,
        Failed,
        TooLarge,
        TimedOut,
    };
    Stop LastStop() const { return m_lastStop; }

    // True from Execute until the response completed, failed or was cancelled.
    bool StillExecuting() const;
    // Abandons the running request without any event; a running OpenURL returns empty.
    void Cancel();
    // Starts the request and returns; only "GET" is supported.
    void Execute(const QString& url, const QString& operation);
    // The whole reply body, fetched in a local event loop that takes no user input; empty when the
    // request failed, was refused or ran out of time.
    QByteArray OpenURL(const QString& url);
    // A header of the current response; empty when absent.
    QString GetHeader(const QString& name) const;
    // At most size bytes of the response's body that arrived; empty when none is waiting (at its
    // end, once the response completed).
    QByteArray GetChunk(int size);
    // The bytes of the body that arrived and were not read yet.
    qint64 BytesWaiting() const;

    // An http or https address with a host: the only addresses fetched.
    static bool IsWebAddress(const QUrl& url);

    // The address actually asked for: the item's port goes into an http address that names none.
    QUrl requestUrl(const QString& url) const;

signals:
    void stateChanged(int state);

private:
    void failLater();
    // Whether the body would pass MaxBytes; then the request is abandoned and reported.
    bool stopWhenTooLarge(QNetworkReply* reply);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkReply> m_wholeReply; // the reply OpenURL waits for
    qint64 m_bodyRead = 0;
    Stop m_lastStop = Stop::None;
    bool m_executing = false;
    int m_generation = 0;
};
