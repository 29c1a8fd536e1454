/*
 * Reads XML into a QDomDocument, converting content declared as GBK to UTF-8 on the way.
 * ReadXmlFile passes the bytes to ReadXmlBytes, which sends them through XmlParserBytes before
 * parsing; a parse error gets its position in the inner step and its file name in the outer one.
 * The two name helpers let callers match elements and attributes without their prefix.
 */
#include "infocentre/XmlFile.h"

#include "platform/text/Gbk.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

const QRegularExpression& declarationPattern()
{
    // Anchored at the start and barred from crossing a ">", so only the declaration itself can
    // match. Group 1 is the bare encoding name, which XmlParserBytes replaces by its position.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*<\?xml[^>]*?\bencoding\s*=\s*["']([^"']*)["'])"));
    return pattern;
}

bool isGbkName(const QString& encoding)
{
    // The comparison is exact, so the name must come in lower case, as XmlDeclaredEncoding returns
    // it.
    return encoding == u"gbk" || encoding == u"gb2312" || encoding == u"gb18030" || encoding == u"cp936";
}

} // namespace

QString XmlDeclaredEncoding(const QByteArray& bytes)
{
    // The declaration is ASCII in every encoding this program reads; only the head is looked at.
    const QString head = QString::fromLatin1(bytes.left(200));
    const QRegularExpressionMatch m = declarationPattern().match(head);
    return m.hasMatch() ? m.captured(1).trimmed().toLower() : QString();
}

QByteArray XmlParserBytes(const QByteArray& bytes)
{
    if (!isGbkName(XmlDeclaredEncoding(bytes)))
        return bytes;
    QString text = gbk::decode(bytes);
    const QRegularExpressionMatch m = declarationPattern().match(text);
    // The declaration has to change with the bytes: left at "GB2312", it would contradict the
    // UTF-8 text handed to the parser. The match is made anew on the decoded text, so its
    // positions fit that text.
    text.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("UTF-8"));
    return text.toUtf8();
}

bool ReadXmlBytes(const QByteArray& bytes, QDomDocument& doc, QString* error)
{
    const QByteArray content = XmlParserBytes(bytes);
    QString message;
    int line = 0;
    int column = 0;
    // The true switches on namespace processing, without which localName() would be empty.
    if (doc.setContent(content, true, &message, &line, &column))
        return true;
    if (error)
        *error = QStringLiteral("第%1行第%2列：%3").arg(line).arg(column).arg(message);
    return false;
}

bool ReadXmlFile(const QString& path, QDomDocument& doc, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1不能读取：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QString where;
    if (ReadXmlBytes(file.readAll(), doc, &where))
        return true;
    if (error)
        *error = QStringLiteral("%1不是完好的XML文件（%2）").arg(QDir::toNativeSeparators(path), where);
    return false;
}

QString XmlLocalName(const QDomNode& node)
{
    const QString local = node.localName();
    if (!local.isEmpty())
        return local;
    const QString name = node.nodeName();
    // "a:item" gives "item". Without a colon indexOf returns -1, so mid(0) keeps the whole name.
    return name.mid(name.indexOf(u':') + 1);
}

QString GetXmlAttribute(const QDomNode& node, const QString& name)
{
    if (node.isNull())
        return {};
    // A node that is not an element has no attributes, so it ends with an empty result like a name
    // that is not found.
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        if (XmlLocalName(attribute).compare(name, Qt::CaseInsensitive) == 0)
            return attribute.nodeValue();
    }
    return {};
}
