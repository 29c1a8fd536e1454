#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;
class QDomNode;

// Reads an XML file into doc, with namespace processing (so local names are at hand). A file whose
// declaration names GBK, GB2312 or GB18030 is decoded as GBK first, since the parser knows no such
// encoding; any other file goes to the parser as bytes and its declaration decides. False, with
// *error saying which file and where it broke, when the file cannot be read or is not well-formed.
bool ReadXmlFile(const QString& path, QDomDocument& doc, QString* error = nullptr);
bool ReadXmlBytes(const QByteArray& bytes, QDomDocument& doc, QString* error = nullptr);
// The bytes as the parser gets them: a GBK file decoded and declared UTF-8, any other as it stands.
// For a second reader over the same file (a stream reader that keeps the order of attributes).
QByteArray XmlParserBytes(const QByteArray& bytes);

// The encoding named in the document's declaration, lower case; empty when it names none.
QString XmlDeclaredEncoding(const QByteArray& bytes);

// The node's name without a namespace prefix.
QString XmlLocalName(const QDomNode& node);
// The value of the node's first attribute whose local name equals name, without regard to case;
// empty when there is none.
QString GetXmlAttribute(const QDomNode& node, const QString& name);
