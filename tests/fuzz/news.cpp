// The message store's XML: a channel's reply to a check (ParseCheckReply) and a stored news.xml
// (ReadNewsFile), both the input. What the program reads is held to a reading of the documents made
// here with Qt's stream reader (Messages), not by the DOM the program reads them with: a reply is a
// message per "Table" child of its document element, a stored message the children of its document
// element, each field the text its element holds. Every message of a reply whose id is a plain name
// (letters and digits of ASCII, "_" and "-", judged here: plainName) is stored as the check stores it,
// none passed over, and its news.xml reads back as the message was; a message of any other id (".",
// "..", "a/b", a blank) is refused and writes nothing.
#include "FuzzSupport.h"

#include "infocentre/NewsFiles.h"
#include "infocentre/XmlFile.h"
#include "infocentre/frmNewsManager.h"

#include <QDir>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

// The element names of a message's fields, in a stored news.xml and in a reply, in NewsRecord's order.
const QStringList kStoredNames
    = { QStringLiteral("NewsID"), QStringLiteral("Subject"), QStringLiteral("Content"), QStringLiteral("LinkUrl"),
          QStringLiteral("NewsType"), QStringLiteral("IssueTime"), QStringLiteral("IssueOrgName") };
const QStringList kReplyNames
    = { QStringLiteral("NEWS_ID"), QStringLiteral("SUBJECT"), QStringLiteral("CONTENT"), QStringLiteral("LINKURL"),
          QStringLiteral("NEWS_TYPE"), QStringLiteral("ISSUE_TIME"), QStringLiteral("ISSUE_ORGNAME") };

using Fields = QStringList; // a message's fields in NewsRecord's order

Fields fieldsOf(const NewsRecord& r)
{
    return { r.NewsID, r.Subject, r.Content, r.LinkUrl, r.NewsType, r.IssueTime, r.IssueOrgName };
}

// The messages of a document as its XML says. An element's text is every piece of character data
// inside it, its children's included, in order, but for the pieces that are no CDATA section and hold
// only blanks, which the program's DOM leaves out. A field is the last element of its name (in any
// letter case); the id and the issue time lose their blanks.
struct Messages
{
    bool xml = false; // a well-formed document with a document element
    bool known = true; // false for a document type declaration or an entity the reading leaves to the DOM
    QList<Fields> messages;
};

Messages readMessages(const QByteArray& bytes, bool reply)
{
    Messages out;
    QXmlStreamReader reader(XmlParserBytes(bytes));
    reader.setNamespaceProcessing(true);
    const QStringList& names = reply ? kReplyNames : kStoredNames;
    int depth = 0; // of the element the reader is in: 1 the document element
    int messageDepth = reply ? 2 : 1;
    Fields current;
    int field = -1; // the field whose element the reader is in, and that element's depth
    int fieldDepth = 0;
    QString text;
    bool root = false;
    const auto fieldOf = [&](QStringView name) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (name.compare(names[i], Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1)
                root = true;
            if (depth == messageDepth && (!reply || reader.name().compare(u"Table", Qt::CaseInsensitive) == 0))
                current = Fields(names.size());
            else if (depth == messageDepth)
                current.clear();
            if (depth == messageDepth + 1 && !current.isEmpty() && field < 0) {
                field = fieldOf(reader.name());
                fieldDepth = depth;
                text.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (field >= 0 && depth == fieldDepth) {
                current[field] = text;
                field = -1;
            }
            if (depth == messageDepth && !current.isEmpty()) {
                current[0] = current[0].trimmed();
                current[5] = current[5].trimmed();
                out.messages.append(current);
                current.clear();
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (field >= 0 && (reader.isCDATA() || !reader.text().trimmed().isEmpty()))
                text += reader.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            out.known = false;
            break;
        default:
            break;
        }
    }
    out.xml = !reader.hasError() && root;
    if (!out.xml)
        out.messages.clear();
    return out;
}

QString describe(const QList<Fields>& messages)
{
    QStringList lines;
    for (const Fields& m : messages)
        lines << m.join(u'|');
    return lines.join(QStringLiteral("\n    "));
}

// Whether an id may name a folder of the store as it is: letters and digits of ASCII, "_" and "-",
// at least one of them (so never "." or "..", nor a name with a separator or a blank).
bool plainName(const QString& id)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return plain.match(id).hasMatch();
}

frmNewsManager& manager()
{
    static frmNewsManager* window = new frmNewsManager();
    return *window;
}

// The input as a stored message: read as the file says, and listed by the window when it holds an id.
void checkStored(const QByteArray& bytes)
{
    const QString stored = fuzz::WriteFile(QStringLiteral("InfoCenter/News/fuzz/news.xml"), bytes);
    NewsRecord record;
    const bool read = ReadNewsFile(stored, record);
    const Messages expected = readMessages(bytes, false);
    if (expected.known) {
        FUZZ_CHECK(read == expected.xml, QStringLiteral("a stored message %1 read").arg(read ? "is" : "is not"));
        if (read)
            FUZZ_CHECK(fieldsOf(record) == expected.messages.value(0),
                QStringLiteral("a stored message reads\n    %1\n  the file says\n    %2")
                    .arg(describe({ fieldsOf(record) }), describe(expected.messages)));
    }
    manager().lvTree->clear();
    manager().m_NewsRecords.clear();
    manager().LoadLocalNews();
    FUZZ_CHECK(manager().lvTree->topLevelItemCount() == (read ? 1 : 0),
        QStringLiteral("%1 messages listed").arg(manager().lvTree->topLevelItemCount()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::FreshFolder(QStringLiteral("InfoCenter/News"));
    checkStored(bytes);
    fuzz::FreshFolder(QStringLiteral("InfoCenter/News"));

    // The input as a channel's reply.
    const QList<NewsRecord> messages = ParseCheckReply(bytes);
    QList<Fields> read;
    for (const NewsRecord& message : messages)
        read << fieldsOf(message);
    const Messages expected = readMessages(bytes, true);
    if (expected.known)
        FUZZ_CHECK(read == expected.messages,
            QStringLiteral("the reply reads\n    %1\n  its XML says\n    %2")
                .arg(describe(read), describe(expected.messages)));
    for (const NewsRecord& message : messages) {
        if (!plainName(message.NewsID)) {
            const QStringList before = fuzz::TreeBelow(InfoCenterFolder());
            FUZZ_CHECK(!manager().WriteNewsFile(message),
                QStringLiteral("a message of the id \"%1\" is stored").arg(message.NewsID));
            FUZZ_CHECK(fuzz::TreeBelow(InfoCenterFolder()) == before,
                QStringLiteral("a message of the id \"%1\" wrote a file").arg(message.NewsID));
            continue;
        }
        // Whatever the id's length, its folder is a name a file system takes (255 bytes), inside the store.
        const QString name = NewsFolderName(message.NewsID);
        FUZZ_CHECK(name.toUtf8().size() <= 255 && plainName(name), name);
        const QString folder = NewsStoreFolder() + name;
        FUZZ_CHECK(QDir::cleanPath(folder).startsWith(QDir::cleanPath(NewsStoreFolder()) + u'/'), folder);
        FUZZ_CHECK(
            manager().WriteNewsFile(message), QStringLiteral("a message of a plain id is not stored: ") + folder);
        const Messages again = readMessages(fuzz::ReadFile(folder + QStringLiteral("/news.xml")), false);
        FUZZ_CHECK(again.xml && again.known && again.messages == QList<Fields> { fieldsOf(message) },
            QStringLiteral("a stored message's file says\n    %1\n  where the message was\n    %2")
                .arg(describe(again.messages), describe({ fieldsOf(message) })));
    }
    fuzz::TakeMessages();
    return 0;
}
