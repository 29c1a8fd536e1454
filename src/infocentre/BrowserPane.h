#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QPagedPaintDevice;
class QPrinter;
class QTextBrowser;

// The web pane of the message, help and feedback windows: one rich-text view that shows local HTML
// files and http or https pages, with a browser's back and forward history and printing. It never
// runs a script; a page's scripts and styles are not shown either. Any other scheme (ftp, mailto,
// javascript, data, qrc, a file on another host ...) is refused: the page and the history stay as
// they were.
//
// Local files come only from the pane's local folder (none until one is set), links resolved: a page
// of that folder reaches no file outside it, and a web page reaches no local file at all. A web page's
// fetch is bounded as a whole, in time and in size, however steadily its bytes arrive.
class BrowserPane : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserPane(QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Goes to an address: an absolute local path, a file: URL, or an http or https address. A local
    // page shows before this returns; a web page shows when its fetch ends (loadFinished). False,
    // with refused() raised, when the address is not one the pane shows.
    bool navigate(const QString& address);
    bool navigate(const QUrl& url);
    // Whether the address is of a kind the pane shows: file (on this machine), http or https.
    static bool IsShownAddress(const QUrl& url);
    // Whether the pane shows the address: an http or https page, or a file in its local folder.
    bool shows(const QUrl& url) const;

    // The folder whose files (pages, and the pictures and style sheets of its pages) the pane shows;
    // "" shows no local file.
    void setLocalFolder(const QString& folder);
    QString localFolder() const { return m_localFolder; }

    // The most time a web page (or a picture of one) may take to arrive whole; kFetchDeadlineMs unless
    // a test makes it shorter.
    static constexpr int kFetchDeadlineMs = 60000;
    void setFetchDeadline(int ms) { m_fetchDeadlineMs = ms; }

    void back();
    void forward();
    bool canGoBack() const;
    bool canGoForward() const;

    // The address of the page shown or being fetched; empty before the first one.
    QUrl url() const;
    bool isLoading() const;
    // The shown page as plain text (what the reader sees, without markup).
    QString pageText() const;
    QTextBrowser* view() const;

    // The browser's print command with default options: the print dialog on printer(), and the page
    // printed when it is accepted. False when the dialog was cancelled.
    bool printWithDialog();
    void print(QPagedPaintDevice* device) const;
    QPrinter* printer();

    // Web pages are fetched through this manager instead of the pane's own (the pane does not own it).
    void setNetworkAccessManager(QNetworkAccessManager* manager);

signals:
    void canGoBackChanged(bool canGoBack);
    void canGoForwardChanged(bool canGoForward);
    void urlChanged(const QUrl& url);
    // A page (or the pane's page saying why it could not be shown) is in the view.
    void loadFinished(bool ok);
    void refused(const QUrl& url);

private:
    class View;

    void go(const QUrl& url);
    void load(const QUrl& url);
    void loadLocal(const QUrl& url);
    void fetch(const QUrl& url);
    void fetchFinished(QNetworkReply* reply);
    void dropFetch();
    void showDocument(const QUrl& url, const QString& text, bool html);
    void showFailure(const QUrl& url, const QString& reason);
    void finish(bool ok);
    void scrollToFragment(const QUrl& url);
    void onAnchorClicked(const QUrl& link);
    bool inLocalFolder(const QString& path) const;
    // Bounds a web fetch as a whole: see the class comment.
    void bound(QNetworkReply* reply) const;
    void reportHistory();
    QVariant loadResource(int type, const QUrl& name);
    QNetworkAccessManager* manager();
    void fetchPicture(const QUrl& name);
    void pictureArrived(const QUrl& name, QNetworkReply* reply);
    void dropPictures();

    View* m_view = nullptr;
    QList<QUrl> m_history;
    int m_index = -1;
    bool m_couldGoBack = false;
    bool m_couldGoForward = false;
    QUrl m_shownDocument; // without fragment: the document whose text the view holds
    QNetworkAccessManager* m_ownManager = nullptr;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_fetching;
    QHash<QUrl, QPointer<QNetworkReply>> m_pictures; // a web page's pictures, by their addresses
    QString m_localFolder;
    int m_fetchDeadlineMs = kFetchDeadlineMs;
    std::unique_ptr<QPrinter> m_printer;
};
