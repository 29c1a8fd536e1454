/*
 * Turns messages from XML into NewsRecord and back, and names the folders that hold them. Stored
 * files and channel replies are both read by fillNewsRecord, which gets the name lookup as a
 * function; the lookup for replies translates a name and then uses the one for files.
 * NewsFileBytes writes the names ReadNewsFile looks for, so a saved message can be read back.
 * NewsFolderName checks nothing itself, so an id has to pass IsPlainNewsId first.
 */
#include "infocentre/NewsFiles.h"

#include "core/SysEnvironment.h"
#include "infocentre/XmlFile.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QStringList>

namespace {

// The message's element names in news.xml, in the order they are written.
const QStringList kNewsElements
    = { QStringLiteral("NewsID"), QStringLiteral("Subject"), QStringLiteral("Content"), QStringLiteral("LinkUrl"),
          QStringLiteral("NewsType"), QStringLiteral("IssueTime"), QStringLiteral("IssueOrgName") };

// The pointer leads into the caller's record and is valid only as long as that record; an unknown
// name gives null. bReaded has no element, so neither reading nor writing touches it.
QString* newsFieldOf(NewsRecord& record, const QString& name)
{
    if (name.compare(QLatin1String("NewsID"), Qt::CaseInsensitive) == 0)
        return &record.NewsID;
    if (name.compare(QLatin1String("Subject"), Qt::CaseInsensitive) == 0)
        return &record.Subject;
    if (name.compare(QLatin1String("Content"), Qt::CaseInsensitive) == 0)
        return &record.Content;
    if (name.compare(QLatin1String("LinkUrl"), Qt::CaseInsensitive) == 0)
        return &record.LinkUrl;
    if (name.compare(QLatin1String("NewsType"), Qt::CaseInsensitive) == 0)
        return &record.NewsType;
    if (name.compare(QLatin1String("IssueTime"), Qt::CaseInsensitive) == 0)
        return &record.IssueTime;
    if (name.compare(QLatin1String("IssueOrgName"), Qt::CaseInsensitive) == 0)
        return &record.IssueOrgName;
    return nullptr;
}

// The element names of a check reply's message.
QString* newsReplyFieldOf(NewsRecord& record, const QString& name)
{
    // "news_id" matches NEWS_ID here, is translated to NewsID and ends as the address of
    // record.NewsID. Any name missing from this table is ignored by the caller.
    static const QList<QPair<QString, QString>> names = { { QStringLiteral("NEWS_ID"), QStringLiteral("NewsID") },
        { QStringLiteral("SUBJECT"), QStringLiteral("Subject") },
        { QStringLiteral("CONTENT"), QStringLiteral("Content") },
        { QStringLiteral("LINKURL"), QStringLiteral("LinkUrl") },
        { QStringLiteral("NEWS_TYPE"), QStringLiteral("NewsType") },
        { QStringLiteral("ISSUE_TIME"), QStringLiteral("IssueTime") },
        { QStringLiteral("ISSUE_ORGNAME"), QStringLiteral("IssueOrgName") } };
    for (const auto& [replyName, field] : names) {
        if (name.compare(replyName, Qt::CaseInsensitive) == 0)
            return newsFieldOf(record, field);
    }
    return nullptr;
}

// Fills the record from the children of element; the id and the time are trimmed.
void fillNewsRecord(const QDomElement& element, NewsRecord& record, QString* (*field)(NewsRecord&, const QString&))
{
    // Unknown elements are passed over, and of two elements with the same name the later one wins.
    // A field without an element keeps what the record held before.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (QString* target = field(record, XmlLocalName(child)))
            *target = child.text();
    }
    record.NewsID = record.NewsID.trimmed();
    record.IssueTime = record.IssueTime.trimmed();
}

} // namespace

bool IsPlainNewsId(const QString& id)
{
    // An empty name would make the store folder itself the message's folder.
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        // The ranges are plain ASCII, so letters of other scripts fail. Dots and slashes fail too,
        // which keeps names such as ".." or "a/b" from leading out of the store.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-';
        if (!plain)
            return false;
    }
    return true;
}

QString NewsFolderName(const QString& id)
{
    if (id.size() <= kMaxNewsNameLength)
        return id;
    // The digest is 64 hex characters, so 128 - 64 = 64 characters of the id remain. With the "_"
    // the name has 129, one more than the longest id that is kept as it is.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return id.first(kMaxNewsNameLength - digest.size()) + u'_' + QString::fromLatin1(digest);
}

QString InfoCenterFolder()
{
    // Joined without a separator, so the program path has to end in a slash.
    return gPaths.value(PathIndex::Program) + QStringLiteral("InfoCenter/");
}

QString NewsStoreFolder()
{
    return InfoCenterFolder() + QStringLiteral("News/");
}

bool ReadNewsFile(const QString& path, NewsRecord& record)
{
    QDomDocument doc;
    // On failure the record is left untouched.
    if (!ReadXmlFile(path, doc))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return false;
    fillNewsRecord(root, record, newsFieldOf);
    return true;
}

QList<NewsRecord> ParseCheckReply(const QByteArray& bytes)
{
    QList<NewsRecord> records;
    QDomDocument doc;
    if (!ReadXmlBytes(bytes, doc))
        return records;
    const QDomElement root = doc.documentElement();
    for (QDomElement table = root.firstChildElement(); !table.isNull(); table = table.nextSiblingElement()) {
        // Only direct children of the document element count, and that element's own name does not
        // matter.
        if (XmlLocalName(table).compare(QLatin1String("Table"), Qt::CaseInsensitive) != 0)
            continue;
        // A new record for each table, so a field missing from one message is empty rather than
        // carried over from the one before. The id is not checked here; that falls to whoever
        // makes a folder of it.
        NewsRecord record;
        fillNewsRecord(table, record, newsReplyFieldOf);
        records.append(record);
    }
    return records;
}

QByteArray NewsFileBytes(const NewsRecord& record)
{
    QDomDocument doc;
    QDomElement news = doc.createElement(QStringLiteral("News"));
    doc.appendChild(news);
    // Values and names are paired by index, so this order must match kNewsElements: NewsType comes
    // before IssueTime, unlike in the struct. A new field needs an entry in both lists, or the
    // loop pairs them wrongly or runs past the end of the values.
    const QStringList values = { record.NewsID, record.Subject, record.Content, record.LinkUrl, record.NewsType,
        record.IssueTime, record.IssueOrgName };
    for (qsizetype i = 0; i < kNewsElements.size(); ++i) {
        QDomElement element = doc.createElement(kNewsElements[i]);
        // As a text node the value is escaped on output, so markup in the content comes back as
        // text and not as elements.
        element.appendChild(doc.createTextNode(values[i]));
        news.appendChild(element);
    }
    return doc.toByteArray();
}
