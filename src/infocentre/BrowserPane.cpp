#include "infocentre/BrowserPane.h"

#include "core/FileJobPaths.h"
#include "core/Messages.h"
#include "infocentre/InetTransfer.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A page or a picture larger than kMaxWebPageBytes is not shown: the pane is a reader, not a
// download tool, and one mistaken address must not fill the memory.
constexpr qint64 MaxPageBytes = kMaxWebPageBytes;
// How long a fetch may go without a byte; the whole fetch has its own deadline.
constexpr int FetchTimeoutMs = 30000;
constexpr int MaxPicturesPerPage = 100;

QNetworkRequest WebRequest(const QUrl& url)
{
    QNetworkRequest request(url.adjusted(QUrl::RemoveFragment));
    request.setTransferTimeout(FetchTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

bool IsGbkName(const QString& charset)
{
    static const QStringList names = { "gbk", "gb2312", "gb18030", "x-gbk", "cp936", "windows-936" };
    return names.contains(charset);
}

// The charset a page names in its first bytes (a meta tag or an XML declaration); empty for none.
QString DeclaredCharset(const QByteArray& bytes)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(charset\s*=\s*["']?\s*([A-Za-z0-9._:\-]+))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xmlPattern(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._:\-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(2048));
    QRegularExpressionMatch match = pattern.match(head);
    if (!match.hasMatch())
        match = xmlPattern.match(head);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// The page's text. The charset comes from the server, a byte-order mark or the page itself; a page
// that names none is read as UTF-8, and when it is no valid UTF-8 as GBK, the code page in which the
// library's own help and message pages are written.
QString DecodePage(const QByteArray& bytes, QString charset)
{
    if (charset.isEmpty()) {
        if (const auto bom = QStringConverter::encodingForData(bytes))
            return QStringDecoder(*bom)(bytes);
        charset = DeclaredCharset(bytes);
    }
    charset = charset.toLower();
    if (IsGbkName(charset))
        return gbk::decode(bytes);
    if (!charset.isEmpty() && charset != QLatin1String("utf-8") && charset != QLatin1String("utf8")) {
        QStringDecoder named(charset.toLatin1().constData());
        if (named.isValid())
            return named(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? gbk::decode(bytes) : text;
}

bool IsHtmlSuffix(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html") || suffix == QLatin1String("xhtml")
        || suffix == QLatin1String("shtml");
}

QUrl WithoutFragment(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

// The rich-text view, with its resources (pictures, style sheets) read through the pane, and the
// browser's own back and forward keys and mouse buttons turned to the pane's history.
class BrowserPane::View : public QTextBrowser
{
public:
    explicit View(BrowserPane* pane)
        : QTextBrowser(pane)
        , m_pane(pane)
    {
    }

    QVariant loadResource(int type, const QUrl& name) override { return m_pane->loadResource(type, name); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool alt = event->modifiers() == Qt::AltModifier;
        if ((alt && event->key() == Qt::Key_Left) || event->key() == Qt::Key_Back) {
            m_pane->back();
            return;
        }
        if ((alt && event->key() == Qt::Key_Right) || event->key() == Qt::Key_Forward) {
            m_pane->forward();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::BackButton) {
            m_pane->back();
            return;
        }
        if (event->button() == Qt::ForwardButton) {
            m_pane->forward();
            return;
        }
        QTextBrowser::mousePressEvent(event);
    }

private:
    BrowserPane* m_pane;
};

BrowserPane::BrowserPane(QWidget* parent)
    : QWidget(parent)
    , m_view(new View(this))
{
    // Links go through the pane, so that every address passes the scheme check and enters the history.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    connect(m_view, &QTextBrowser::anchorClicked, this, &BrowserPane::onAnchorClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

BrowserPane::~BrowserPane()
{
    dropFetch();
    dropPictures();
}

bool BrowserPane::IsShownAddress(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return (url.host().isEmpty() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            && !url.path().isEmpty();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return false;
}

bool BrowserPane::shows(const QUrl& url) const
{
    if (!IsShownAddress(url))
        return false;
    return !url.isLocalFile() || inLocalFolder(url.toLocalFile());
}

void BrowserPane::setLocalFolder(const QString& folder)
{
    m_localFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Inside the local folder as written, and, for what is there, as the file system resolves it: neither
// ".." nor a symbolic link leads out.
bool BrowserPane::inLocalFolder(const QString& path) const
{
    if (m_localFolder.isEmpty())
        return false;
    const auto inside = [](const QString& file, const QString& folder) {
        return file.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
    };
    if (!inside(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), m_localFolder))
        return false;
    const QString realFolder = QFileInfo(m_localFolder).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    return realPath.isEmpty() || (!realFolder.isEmpty() && inside(realPath, realFolder));
}

void BrowserPane::bound(QNetworkReply* reply) const
{
    // The reason stays the first one given: the abort it causes may report another.
    const auto stop = [reply](const char* why) {
        if (!reply->property("stopped").isValid())
            reply->setProperty("stopped", QByteArray(why));
        reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [stop](qint64 received, qint64 announced) {
        if (received > MaxPageBytes || announced > MaxPageBytes)
            stop("tooLarge");
    });
    // What arrived, unpacked: a small compressed body may hold a large one.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, stop] {
        if (reply->bytesAvailable() > MaxPageBytes)
            stop("tooLarge");
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [stop] { stop("timedOut"); });
    deadline->start(m_fetchDeadlineMs);
}

bool BrowserPane::navigate(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (!trimmed.isEmpty() && !trimmed.contains(QLatin1String("://")) && QDir::isAbsolutePath(trimmed))
        return navigate(QUrl::fromLocalFile(trimmed));
    return navigate(QUrl(trimmed));
}

bool BrowserPane::navigate(const QUrl& url)
{
    if (!shows(url)) {
        emit refused(url);
        return false;
    }
    go(url);
    return true;
}

void BrowserPane::go(const QUrl& url)
{
    while (m_history.size() > m_index + 1)
        m_history.removeLast();
    m_history.append(url);
    m_index = int(m_history.size()) - 1;
    reportHistory();
    emit urlChanged(url);
    load(url);
}

void BrowserPane::back()
{
    if (!canGoBack())
        return;
    --m_index;
    reportHistory();
    emit urlChanged(m_history[m_index]);
    load(m_history[m_index]);
}

void BrowserPane::forward()
{
    if (!canGoForward())
        return;
    ++m_index;
    reportHistory();
    emit urlChanged(m_history[m_index]);
    load(m_history[m_index]);
}

bool BrowserPane::canGoBack() const
{
    return m_index > 0;
}

bool BrowserPane::canGoForward() const
{
    return m_index >= 0 && m_index + 1 < m_history.size();
}

QUrl BrowserPane::url() const
{
    return m_index >= 0 ? m_history[m_index] : QUrl();
}

bool BrowserPane::isLoading() const
{
    return !m_reply.isNull();
}

QTextBrowser* BrowserPane::view() const
{
    return m_view;
}

QString BrowserPane::pageText() const
{
    return m_view->toPlainText();
}

void BrowserPane::reportHistory()
{
    if (canGoBack() != m_couldGoBack) {
        m_couldGoBack = canGoBack();
        emit canGoBackChanged(m_couldGoBack);
    }
    if (canGoForward() != m_couldGoForward) {
        m_couldGoForward = canGoForward();
        emit canGoForwardChanged(m_couldGoForward);
    }
}

void BrowserPane::onAnchorClicked(const QUrl& link)
{
    const QUrl target = url().resolved(link);
    // A web page leads only to the web.
    const bool fromWeb = !url().isLocalFile();
    if (shows(target) && !(fromWeb && target.isLocalFile()))
        go(target);
    else
        emit refused(target);
}

void BrowserPane::load(const QUrl& url)
{
    dropFetch();
    if (!m_shownDocument.isEmpty() && WithoutFragment(url) == m_shownDocument) {
        scrollToFragment(url);
        finish(true);
        return;
    }
    if (url.isLocalFile())
        loadLocal(url);
    else
        fetch(url);
}

void BrowserPane::loadLocal(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // A page of the history may lie in a folder the pane no longer shows.
    if (!inLocalFolder(path)) {
        showFailure(url, QStringLiteral("此页不在可显示的文件夹中。"));
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        showFailure(url, QStringLiteral("找不到文件。"));
        return;
    }
    if (info.size() > MaxPageBytes) {
        showFailure(url, QStringLiteral("文件过大，无法显示。"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(url, QStringLiteral("文件无法读取：%1").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString text = DecodePage(bytes, QString());
    const bool html = IsHtmlSuffix(path)
        || (QFileInfo(path).suffix().toLower() != QLatin1String("txt") && Qt::mightBeRichText(text));
    showDocument(url, text, html);
    finish(true);
}

QNetworkAccessManager* BrowserPane::manager()
{
    if (!m_manager) {
        if (!m_ownManager)
            m_ownManager = new QNetworkAccessManager(this);
        m_manager = m_ownManager;
    }
    return m_manager;
}

void BrowserPane::fetch(const QUrl& url)
{
    QNetworkReply* reply = manager()->get(WebRequest(url));
    m_reply = reply;
    m_fetching = url;
    bound(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { fetchFinished(reply); });
}

void BrowserPane::dropFetch()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void BrowserPane::fetchFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply.data())
        return;
    m_reply = nullptr;
    QUrl shown = reply->url();
    shown.setFragment(m_fetching.fragment());
    if (WithoutFragment(shown) != WithoutFragment(m_fetching) && m_index >= 0) {
        m_history[m_index] = shown; // a redirect: the page is known by where it was found
        emit urlChanged(shown);
    }
    const QByteArray stopped = reply->property("stopped").toByteArray();
    if (stopped == "tooLarge") {
        showFailure(shown, QStringLiteral("页面过大，无法显示。"));
        return;
    }
    if (stopped == "timedOut") {
        showFailure(shown, QStringLiteral("页面在 %1 秒内没有传完，已停止。").arg(m_fetchDeadlineMs / 1000.0));
        return;
    }
    const QByteArray body = reply->readAll();
    const bool fetched = reply->error() == QNetworkReply::NoError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!fetched && (status < 400 || body.isEmpty())) {
        showFailure(shown, reply->errorString());
        return;
    }
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    static const QRegularExpression charsetPattern(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:\-]+))"));
    const QString charset = charsetPattern.match(contentType).captured(1);
    const QString text = DecodePage(body, charset);
    bool html = false;
    if (mime == QLatin1String("text/html") || mime == QLatin1String("application/xhtml+xml"))
        html = true;
    else if (mime.isEmpty())
        html = Qt::mightBeRichText(text);
    else if (!mime.startsWith(QLatin1String("text/"))) {
        showFailure(shown, QStringLiteral("此类内容无法显示：%1").arg(mime));
        return;
    }
    showDocument(shown, text, html);
    if (!fetched)
        m_shownDocument.clear(); // the server's error page: a later visit asks again
    finish(fetched);
}

void BrowserPane::showDocument(const QUrl& url, const QString& text, bool html)
{
    dropPictures();
    m_shownDocument = WithoutFragment(url);
    m_view->document()->setBaseUrl(m_shownDocument);
    if (html)
        m_view->setHtml(text);
    else
        m_view->setPlainText(text);
    scrollToFragment(url);
}

void BrowserPane::showFailure(const QUrl& url, const QString& reason)
{
    dropPictures();
    m_shownDocument.clear();
    m_view->document()->setBaseUrl(QUrl());
    m_view->setHtml(QStringLiteral("<h3>无法显示此页</h3><p>%1</p><p>%2</p>")
                        .arg(url.toDisplayString().toHtmlEscaped(), reason.toHtmlEscaped()));
    finish(false);
}

void BrowserPane::finish(bool ok)
{
    m_fetching.clear();
    emit loadFinished(ok);
}

void BrowserPane::scrollToFragment(const QUrl& url)
{
    if (url.hasFragment() && !url.fragment().isEmpty())
        m_view->scrollToAnchor(url.fragment());
    else
        m_view->moveCursor(QTextCursor::Start);
}

QVariant BrowserPane::loadResource(int type, const QUrl& name)
{
    // An empty answer, not a null one, so that the document does not go looking for the resource
    // itself: a web page gets no local file, and a local page nothing from the web.
    const QVariant nothing = QVariant(QByteArray());
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QVariant(); // a picture written into the page itself: the document decodes it
    const QUrl target = m_shownDocument.resolved(name);
    if (!m_shownDocument.isLocalFile()) {
        // A web page's pictures come later: the page shows at once and each picture when it is in.
        if (type == QTextDocument::ImageResource && !m_shownDocument.isEmpty() && !target.isLocalFile()
            && IsShownAddress(target))
            fetchPicture(target);
        return nothing;
    }
    if (!target.isLocalFile() || !shows(target))
        return nothing;
    QFile file(target.toLocalFile());
    if (QFileInfo(file).size() > MaxPageBytes || !file.open(QIODevice::ReadOnly))
        return nothing;
    const QByteArray bytes = file.readAll();
    if (type == QTextDocument::StyleSheetResource)
        return DecodePage(bytes, QString());
    return bytes;
}

void BrowserPane::fetchPicture(const QUrl& name)
{
    if (m_pictures.contains(name) || m_pictures.size() >= MaxPicturesPerPage)
        return;
    QNetworkReply* reply = manager()->get(WebRequest(name));
    m_pictures.insert(name, reply);
    bound(reply);
    connect(reply, &QNetworkReply::finished, this, [this, name, reply] { pictureArrived(name, reply); });
}

void BrowserPane::pictureArrived(const QUrl& name, QNetworkReply* reply)
{
    reply->deleteLater();
    if (m_pictures.value(name).data() != reply)
        return;
    m_pictures[name] = nullptr; // asked once per page, whatever the answer
    QImage picture;
    if (reply->error() != QNetworkReply::NoError || !picture.loadFromData(reply->readAll()))
        return;
    QTextDocument* document = m_view->document();
    document->addResource(QTextDocument::ImageResource, name, picture);
    document->markContentsDirty(0, document->characterCount());
}

void BrowserPane::dropPictures()
{
    const auto pending = m_pictures.values();
    m_pictures.clear();
    for (const QPointer<QNetworkReply>& reply : pending) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QPrinter* BrowserPane::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void BrowserPane::print(QPagedPaintDevice* device) const
{
    m_view->print(device);
}

bool BrowserPane::printWithDialog()
{
    QPrintDialog dialog(printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A print to a file chosen in the print box: never over the database.
    if (const QString file = printer()->outputFileName(); !DatabaseFileAmong({ file }).isEmpty()) {
        ShowMessage(QStringLiteral("E没有打印：") + DatabaseFileReason(file));
        return false;
    }
    print(printer());
    return true;
}

void BrowserPane::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    m_manager = manager;
}
