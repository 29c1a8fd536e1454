// Release-notes files (XML, UTF-8 or declared GBK) as the release-notes window reads its folder and
// shows the signed items in its three views. The items read are held to a reading of the file made
// here with Qt's stream reader (notesOf), not by the DOM the program reads it with: the first
// "properties" child of the document element gives the signature and the issue time (its "property"
// children by their "name" and "value" attributes, a signature other than the program's ending the
// reading of them); a file signed for the program and with an issue time gives an item for every
// "item" child of the document element, before the properties or after them, its fields the attributes
// of those names (letter case aside). Names are local names.
#include "FuzzSupport.h"

#include "infocentre/XmlFile.h"
#include "infocentre/frmLastUpdating.h"

#include <QAction>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

const QString kSignature = QStringLiteral("qz.ostrel.sys");

struct Notes
{
    bool xml = false;
    bool known = true; // false for a document type declaration, or an element with two attributes of one name
    QList<QStringList> items; // catalog, date, subject, descript, level
};

// The value of the attribute of a name, letter case aside; known is cleared when two have the name.
QString attribute(const QXmlStreamAttributes& attributes, QStringView name, bool& known)
{
    QString value;
    int found = 0;
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name().compare(name, Qt::CaseInsensitive) == 0) {
            value = a.value().toString();
            ++found;
        }
    if (found > 1)
        known = false;
    return value;
}

Notes notesOf(const QByteArray& bytes)
{
    Notes out;
    QXmlStreamReader reader(XmlParserBytes(bytes));
    reader.setNamespaceProcessing(true);
    int depth = 0;
    enum class Properties
    {
        NotYet,
        Reading,
        Done
    } properties
        = Properties::NotYet;
    bool signedFor = false;
    bool stopped = false; // a signature not the program's ended the reading of the properties
    QString issueTime;
    QList<QStringList> items;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            out.known = false;
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && properties == Properties::Reading)
                properties = Properties::Done;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (depth == 2 && properties == Properties::NotYet && name.compare(u"properties", Qt::CaseInsensitive) == 0) {
            properties = Properties::Reading;
        } else if (depth == 2 && name.compare(u"item", Qt::CaseInsensitive) == 0) {
            bool known = true;
            QStringList fields;
            for (const char16_t* field : { u"catalog", u"date", u"subject", u"descript", u"level" })
                fields << attribute(attributes, field, known);
            out.known = out.known && known;
            items << fields;
        } else if (depth == 3 && properties == Properties::Reading && !stopped
            && name.compare(u"property", Qt::CaseInsensitive) == 0) {
            bool known = true;
            const QString property = attribute(attributes, u"name", known);
            const QString value = attribute(attributes, u"value", known);
            out.known = out.known && known;
            if (property == QStringLiteral("数字签名")) {
                if (value != kSignature)
                    stopped = true;
                else
                    signedFor = true;
            } else if (property == QStringLiteral("发布时间")) {
                issueTime = value;
            }
        }
    }
    out.xml = !reader.hasError();
    if (out.xml && signedFor && !issueTime.isEmpty())
        out.items = items;
    return out;
}

QStringList fieldsOf(const UpdatingItem& item)
{
    return { item.strCatalog, item.strDate, item.strSubject, item.strDescript, item.strLevel };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzz::FreshFolder(QStringLiteral("updates"));
    const QString path = fuzz::WriteFile(QStringLiteral("updates/notes.xml"), QByteArrayView(data, qsizetype(size)));

    QList<UpdatingItem> items;
    QString problem;
    const bool read = LoadUpdatingFile(path, kSignature, items, &problem);
    if (read) {
        for (const UpdatingItem& item : std::as_const(items))
            FUZZ_CHECK(!item.strIssueTime.isEmpty() && item.strFilePath == path, item.strFilePath);
    } else {
        FUZZ_CHECK(!problem.isEmpty() && items.isEmpty(), QStringLiteral("a file refused without a reason"));
    }
    const Notes expected = notesOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (expected.known) {
        QList<QStringList> got;
        for (const UpdatingItem& item : std::as_const(items))
            got << fieldsOf(item);
        FUZZ_CHECK(read == expected.xml && got == expected.items,
            QStringLiteral("%1 items read (%2), the file gives %3 (%4)")
                .arg(got.size())
                .arg(read ? QStringLiteral("read") : problem)
                .arg(expected.items.size())
                .arg(expected.xml ? QStringLiteral("XML") : QStringLiteral("no XML")));
    }

    frmLastUpdating window;
    window.m_Signature = kSignature;
    window.m_LoadPath = folder + u'/';
    window.show();
    FUZZ_CHECK(window.updatings().size() == items.size(),
        QStringLiteral("the window lists %1 items, the file holds %2")
            .arg(window.updatings().size())
            .arg(items.size()));
    window.mnuDisplayByCatalog->trigger();
    window.mnuDisplayByGroup->trigger();
    window.vsUpdating->sortByColumn(1, Qt::AscendingOrder);
    window.mnuDisplayByIssueID->trigger();
    window.close();
    return 0;
}
