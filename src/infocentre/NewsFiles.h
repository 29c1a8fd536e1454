#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The message store of the information centre and the files it is made of: one folder per message
// under InfoCenter/News, named by the message id, with the message's news.xml (and index.htm, the
// page of a web-page message), and the replies of the message channels to a check.

// One message of the store.
struct NewsRecord
{
    QString NewsID;
    QString Subject;
    QString Content;
    QString LinkUrl;
    QString IssueTime;
    QString IssueOrgName;
    QString NewsType;
    bool bReaded = false;
};

// A message id names the message's folder: only a plain name (letters, digits, "_", "-") is taken.
bool IsPlainNewsId(const QString& id);
// The name of the store's folder (or file) for a plain id or channel key: the id itself, as the store has
// always named it, up to kMaxNewsNameLength characters; a longer id, which no file system takes whole,
// gets its first characters and a digest of all of it, longer than any name an id gives itself, so two
// ids never share a folder. The message's news.xml keeps the whole id.
constexpr qsizetype kMaxNewsNameLength = 128;
QString NewsFolderName(const QString& id);
// The program folder's "InfoCenter/" and its message store "InfoCenter/News/".
QString InfoCenterFolder();
QString NewsStoreFolder();

// The most a channel's reply to a check may hold.
constexpr qint64 kMaxCheckReplyBytes = qint64(1) << 20;

// The messages of a channel's reply to a check: one per "Table" element of the document element
// (names in any case), id and issue time trimmed; none when the reply is no XML.
QList<NewsRecord> ParseCheckReply(const QByteArray& bytes);

// Reads one news.xml into record (fields of the file's elements, names in any case; others keep
// their values). False when the file cannot be read or is no XML.
bool ReadNewsFile(const QString& path, NewsRecord& record);

// The text of a message's news.xml: a "News" element with one child element per field.
QByteArray NewsFileBytes(const NewsRecord& record);
