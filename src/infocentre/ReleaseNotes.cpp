/*
 * Gathers change items from a folder of XML files, taking only files whose properties hold the
 * expected signature text and an issue time. LoadUpdatingFolder hands each file to
 * LoadUpdatingFile, which reads the properties first and the items in a second pass, because every
 * item is stamped with its file's issue time. Items are appended to the caller's list, which is
 * never cleared here.
 */
#include "infocentre/ReleaseNotes.h"

#include "core/FileHelpers.h"
#include "infocentre/XmlFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

namespace {

const QString kSignatureProperty = QStringLiteral("数字签名");
const QString kIssueTimeProperty = QStringLiteral("发布时间");

bool isNamed(const QDomNode& node, QStringView name)
{
    // Text and comments between elements are nodes too, and are ruled out before the name is
    // compared.
    return node.isElement() && XmlLocalName(node).compare(name, Qt::CaseInsensitive) == 0;
}

void readUpdatingItem(const QDomNode& node, const QString& issueTime, const QString& path, QList<UpdatingItem>& items)
{
    if (!isNamed(node, u"item"))
        return;
    UpdatingItem item;
    item.strIssueTime = issueTime;
    item.strFilePath = path;
    // The attributes are walked rather than looked up by name, so that neither case nor prefix
    // matters. One that is missing leaves its field empty, and the item is still appended.
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        const QString name = XmlLocalName(attribute).toLower();
        if (name == u"subject")
            item.strSubject = attribute.nodeValue();
        else if (name == u"catalog")
            item.strCatalog = attribute.nodeValue();
        else if (name == u"date")
            item.strDate = attribute.nodeValue();
        else if (name == u"level")
            item.strLevel = attribute.nodeValue();
        else if (name == u"descript")
            item.strDescript = attribute.nodeValue();
    }
    items.append(item);
}

} // namespace

bool ReadUpdatingProperties(const QDomElement& node, const QString& signature, QString& issueTime)
{
    bool signedFor = false;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!isNamed(child, u"property"))
            continue;
        const QString name = GetXmlAttribute(child, QStringLiteral("name"));
        if (name == kSignatureProperty) {
            // A mismatch ends the search but keeps the result so far: false if it comes first,
            // true if a matching signature stood before it. An issue time placed after it is not
            // read.
            if (GetXmlAttribute(child, QStringLiteral("value")) != signature)
                break;
            signedFor = true;
        } else if (name == kIssueTimeProperty) {
            issueTime = GetXmlAttribute(child, QStringLiteral("value"));
        }
    }
    return signedFor;
}

bool LoadUpdatingFile(const QString& path, const QString& strSignature, QList<UpdatingItem>& items, QString* problem)
{
    QDomDocument doc;
    if (!ReadXmlFile(path, doc, problem))
        return false;
    const QDomElement root = doc.documentElement();
    QString issueTime;
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (isNamed(child, u"properties")) {
            // An unsigned file is a normal case, so the answer is true with nothing appended, even
            // if an issue time was already read.
            if (!ReadUpdatingProperties(child.toElement(), strSignature, issueTime))
                return true;
            // Only the first properties element counts.
            break;
        }
    }
    // A file without any properties element also ends here, since nothing has set the issue time.
    if (issueTime.isEmpty())
        return true;
    // Starting again from the first child also catches items that stand before the properties
    // element.
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
        readUpdatingItem(child, issueTime, path, items);
    return true;
}

bool LoadUpdatingFolder(
    QString& strPath, const QString& strSignature, QList<UpdatingItem>& items, QStringList* problems)
{
    strPath = FixTrailingSlash(strPath, false);
    // QDir takes an empty path as the current directory, which would then be listed by mistake.
    if (strPath.isEmpty())
        return false;
    const QDir folder(strPath);
    if (!folder.exists() || !folder.isReadable())
        return false;
    // Without QDir::Dirs no sub-folder is listed; the name order also fixes the order of the
    // items.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        QString problem;
        // The load stands first in the condition, so it runs for every file even when problems is
        // null.
        if (!LoadUpdatingFile(file.filePath(), strSignature, items, &problem) && problems
            && file.suffix().compare(u"xml", Qt::CaseInsensitive) == 0)
            problems->append(problem);
    }
    return true;
}
