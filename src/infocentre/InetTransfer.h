#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The transfer control the download queues share: one HTTP request at a time over
// QNetworkAccessManager. Execute starts a GET and reports through stateChanged when the headers
// arrived (ResponseReceived), when the whole response is in (ResponseCompleted; the body is then
// read with GetChunk) and when it failed (Error). OpenURL fetches a whole reply in one call.
// Only http and https addresses are fetched; any other scheme fails as an error.
class cInetTransfer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        ResponseReceived = 8,
        Error = 11,
        ResponseCompleted = 12
    };
    static constexpr int kProtocolHttp = 4;

    explicit cInetTransfer(QObject* parent = nullptr);
    ~cInetTransfer() override;

    int Protocol = kProtocolHttp;
    int RemotePort = 80;
    // Seconds; 0 or less: none. Bounds OpenURL (which otherwise stops after a minute).
    int RequestTimeout = 0;

    // True from Execute until the response completed, failed or was cancelled.
    bool StillExecuting() const;
    // Abandons the running request without any event.
    void Cancel();
    // Starts the request and returns; only "GET" is supported.
    void Execute(const QString& url, const QString& operation);
    // The whole reply body, fetched in a local event loop that takes no user input; empty when the
    // request failed, was refused or ran out of time.
    QByteArray OpenURL(const QString& url);
    // A header of the current response; empty when absent.
    QString GetHeader(const QString& name) const;
    // At most size bytes of the completed response's body; empty at its end.
    QByteArray GetChunk(int size);

    // An http or https address with a host: the only addresses fetched.
    static bool IsWebAddress(const QUrl& url);

    // The address actually asked for: the item's port goes into an http address that names none.
    QUrl requestUrl(const QString& url) const;

signals:
    void stateChanged(int state);

private:
    void failLater();

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_executing = false;
    int m_generation = 0;
};
