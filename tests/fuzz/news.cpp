// The message store's XML: a channel's reply to a check (ParseCheckReply) and a stored news.xml
// (ReadNewsFile), both the input. Every message of a reply whose id is a plain name (IsPlainNewsId) is
// stored as the check stores it, none passed over, and reads back from its news.xml as it was.
#include "FuzzSupport.h"

#include "infocentre/frmNewsManager.h"

#include <QDir>
#include <QTreeWidget>

namespace {

QString differenceOf(const NewsRecord& a, const NewsRecord& b)
{
    const QStringList x = { a.NewsID, a.Subject, a.Content, a.LinkUrl, a.NewsType, a.IssueTime, a.IssueOrgName };
    const QStringList y = { b.NewsID, b.Subject, b.Content, b.LinkUrl, b.NewsType, b.IssueTime, b.IssueOrgName };
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i] != y[i])
            return QStringLiteral("field %1: \"%2\" read back as \"%3\"").arg(i).arg(x[i], y[i]);
    return {};
}

frmNewsManager& manager()
{
    static frmNewsManager* window = new frmNewsManager();
    return *window;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::FreshFolder(QStringLiteral("InfoCenter/News"));

    // The input as a stored message.
    const QString stored = fuzz::WriteFile(QStringLiteral("InfoCenter/News/fuzz/news.xml"), bytes);
    NewsRecord record;
    ReadNewsFile(stored, record);
    manager().lvTree->clear();
    manager().m_NewsRecords.clear();
    manager().LoadLocalNews();
    fuzz::FreshFolder(QStringLiteral("InfoCenter/News"));

    // The input as a channel's reply.
    for (const NewsRecord& message : ParseCheckReply(bytes)) {
        FUZZ_CHECK(message.NewsID == message.NewsID.trimmed() && message.IssueTime == message.IssueTime.trimmed(),
            message.NewsID);
        if (!IsPlainNewsId(message.NewsID))
            continue;
        const QString folder = NewsStoreFolder() + message.NewsID;
        FUZZ_CHECK(QDir::cleanPath(folder).startsWith(QDir::cleanPath(NewsStoreFolder()) + u'/'), folder);
        FUZZ_CHECK(
            manager().WriteNewsFile(message), QStringLiteral("a message of a plain id is not stored: ") + folder);
        NewsRecord again;
        FUZZ_CHECK(
            ReadNewsFile(folder + QStringLiteral("/news.xml"), again), QStringLiteral("a stored message is no XML"));
        const QString difference = differenceOf(message, again);
        FUZZ_CHECK(difference.isEmpty(), QStringLiteral("a stored message reads back otherwise: ") + difference);
    }
    fuzz::TakeMessages();
    return 0;
}
