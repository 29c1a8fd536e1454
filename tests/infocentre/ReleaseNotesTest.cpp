/*
 * Writes small XML files into a temporary folder and checks which update items LoadUpdatingFile
 * and LoadUpdatingFolder read from them. The helpers build a document from the inside out:
 * property makes one name and value pair, signedAt puts signature and issue time into a properties
 * block, and notes adds the declaration and the root element. An item is taken over only when its
 * file carries the expected signature and an issue time, and that time is copied into the item.
 * The folder tests add the choice of files, their order and the report on a broken one.
 */
#include "infocentre/ReleaseNotes.h"
#include "infocentre/XmlFile.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSignature = QStringLiteral("qz.ostrel.sys");

QByteArray notes(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notes>") + body + QStringLiteral("</notes>"))
        .toUtf8();
}

// The text goes into the XML unescaped, so a caller must not pass quotes, ampersands or angle
// brackets. The two-argument arg fills both places in one pass, so a %1 inside a name would not be
// replaced again.
QString property(const QString& name, const QString& value)
{
    return QStringLiteral("<property name=\"%1\" value=\"%2\"/>").arg(name, value);
}

// The signature comes before the time. Cases that depend on another order or on repeated
// properties build their block by hand.
QString signedAt(const QString& time, const QString& signature = kSignature)
{
    return QStringLiteral("<properties>") + property(QStringLiteral("数字签名"), signature)
        + property(QStringLiteral("发布时间"), time) + QStringLiteral("</properties>");
}

class ReleaseNotesTest : public ::testing::Test
{
protected:
    void write(const QString& name, const QByteArray& bytes)
    {
        // Names may hold subfolders, such as Update/sub/c.xml, and QFile does not create missing
        // folders when it opens a file.
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes reach the disk when f goes out of scope at the end, before the caller starts
        // to load.
        f.write(bytes);
    }
    // The subjects read from one file, each prefixed by its issue time.
    QStringList readOne(const QByteArray& bytes)
    {
        QList<UpdatingItem> items;
        // Opening for writing empties the file, so nothing of the previous case is left in
        // one.xml.
        write(QStringLiteral("one.xml"), bytes);
        // True is expected for a file with a wrong signature or no issue time as well: such a file
        // counts as read and simply yields no items.
        EXPECT_TRUE(LoadUpdatingFile(dir.filePath(QStringLiteral("one.xml")), kSignature, items));
        QStringList out;
        for (const UpdatingItem& item : items)
            out << item.strIssueTime + u'|' + item.strSubject;
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReleaseNotesTest, TheFileRulesDecideWhichItemsAreRead)
{
    const QString item = QStringLiteral("<item subject=\"A\"/>");
    // The two signature orders show that reading of the properties stops at the first mismatch.
    // With early, match, mismatch, late, the file has already passed and keeps the time "early";
    // with mismatch, match, time, it stops before any match, so no item is read.
    const struct
    {
        const char* name;
        QString body;
        // Entries are "issue time|subject". An empty list means that no item was taken, while "T|"
        // is an item that was taken with an empty subject.
        QStringList expected;
    } cases[] = {
        { "items before and after the properties, in document order",
            QStringLiteral("<item subject=\"first\"/>") + signedAt(QStringLiteral("T1"))
                + QStringLiteral("<item subject=\"second\"/>"),
            { "T1|first", "T1|second" } },
        { "names in any case",
            QStringLiteral(
                "<PROPERTIES><Property NAME=\"数字签名\" Value=\"qz.ostrel.sys\"/><PROPERTY name=\"发布时间\" "
                "VALUE=\"T2\"/></PROPERTIES><ITEM SUBJECT=\"B\"/>"),
            { "T2|B" } },
        { "a signature differing in case", signedAt(QStringLiteral("T"), QStringLiteral("QZ.ostrel.sys")) + item, {} },
        { "only the first properties counts", QStringLiteral("<properties/>") + signedAt(QStringLiteral("T")) + item,
            {} },
        { "a match then a mismatch passes, a time after the mismatch is not read",
            QStringLiteral("<properties>") + property(QStringLiteral("发布时间"), QStringLiteral("early"))
                + property(QStringLiteral("数字签名"), kSignature)
                + property(QStringLiteral("数字签名"), QStringLiteral("x"))
                + property(QStringLiteral("发布时间"), QStringLiteral("late")) + QStringLiteral("</properties>") + item,
            { "early|A" } },
        { "a mismatch then a match is rejected",
            QStringLiteral("<properties>") + property(QStringLiteral("数字签名"), QStringLiteral("x"))
                + property(QStringLiteral("数字签名"), kSignature)
                + property(QStringLiteral("发布时间"), QStringLiteral("T")) + QStringLiteral("</properties>") + item,
            {} },
        { "the later of two issue times",
            QStringLiteral("<properties>") + property(QStringLiteral("发布时间"), QStringLiteral("T1"))
                + property(QStringLiteral("数字签名"), kSignature)
                + property(QStringLiteral("发布时间"), QStringLiteral("T2")) + QStringLiteral("</properties>") + item,
            { "T2|A" } },
        { "no issue time",
            QStringLiteral("<properties>") + property(QStringLiteral("数字签名"), kSignature)
                + QStringLiteral("</properties>") + item,
            {} },
        { "an empty issue time", signedAt(QString()) + item, {} },
        { "no properties", item, {} },
        { "a nested item is ignored",
            signedAt(QStringLiteral("T")) + QStringLiteral("<group>") + item + QStringLiteral("</group>"), {} },
        { "an item without attributes", signedAt(QStringLiteral("T")) + QStringLiteral("<item/>"), { "T|" } },
        { "a namespace prefix is ignored",
            QStringLiteral("<n:properties xmlns:n=\"urn:n\"><n:property name=\"数字签名\" value=\"qz.ostrel.sys\"/>"
                           "<n:property name=\"发布时间\" value=\"T\"/></n:properties><n:item xmlns:n=\"urn:n\" "
                           "n:subject=\"C\"/>"),
            { "T|C" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(readOne(notes(c.body)), c.expected) << c.name;
}

TEST_F(ReleaseNotesTest, EveryFieldOfAnItemIsCopiedAndATabStaysInItsValue)
{
    QList<UpdatingItem> items;
    // The tab is written as a character reference because an XML parser turns a literal tab in an
    // attribute into a space. The unknown attribute "other" must not disturb the rest.
    write(QStringLiteral("a.xml"),
        notes(signedAt(QStringLiteral("2026-12-01"))
            + QStringLiteral(
                "<item subject=\"S&#9;T\" catalog=\"修正\" date=\"12-01\" level=\"1\" descript=\"D\" other=\"x\"/>")));
    ASSERT_TRUE(LoadUpdatingFile(dir.filePath(QStringLiteral("a.xml")), kSignature, items));
    ASSERT_EQ(items.size(), 1);
    const UpdatingItem& item = items[0];
    EXPECT_EQ(item.strIssueTime, QStringLiteral("2026-12-01"));
    EXPECT_EQ(item.strFilePath, dir.filePath(QStringLiteral("a.xml")));
    EXPECT_EQ(item.strSubject, QStringLiteral("S\tT"));
    EXPECT_EQ(item.strCatalog, QStringLiteral("修正"));
    EXPECT_EQ(item.strDate, QStringLiteral("12-01"));
    EXPECT_EQ(item.strLevel, QStringLiteral("1"));
    EXPECT_EQ(item.strDescript, QStringLiteral("D"));
}

TEST_F(ReleaseNotesTest, AGbkDeclaredFileIsDecodedAsGbk)
{
    QList<UpdatingItem> items;
    // The declaration says GB2312, but the bytes are GBK. The character 〇 in the issue time
    // belongs to GBK and not to GB2312, so decoding by the narrower set would not bring it back.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><notes>")
        + signedAt(QStringLiteral("二〇二六")) + QStringLiteral("<item subject=\"修正了借书时的错误\"/></notes>");
    write(QStringLiteral("gbk.xml"), gbk::encode(text));
    ASSERT_TRUE(LoadUpdatingFile(dir.filePath(QStringLiteral("gbk.xml")), kSignature, items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].strSubject, QStringLiteral("修正了借书时的错误"));
    EXPECT_EQ(items[0].strIssueTime, QStringLiteral("二〇二六"));
}

TEST_F(ReleaseNotesTest, TheFolderIsReadInNameOrderAndABrokenXmlFileIsNamedAndSkipped)
{
    // b.xml is written before a.xml, so the order a, b expected below comes from the names and not
    // from the order of creation.
    write(QStringLiteral("Update/b.xml"),
        notes(signedAt(QStringLiteral("T2")) + QStringLiteral("<item subject=\"b\"/>")));
    write(QStringLiteral("Update/a.xml"),
        notes(signedAt(QStringLiteral("T1")) + QStringLiteral("<item subject=\"a\"/>")));
    // The item element is not closed before the root ends, which makes the file malformed.
    write(QStringLiteral("Update/broken.xml"), QByteArray("<?xml version=\"1.0\"?><notes><item></notes>"));
    write(QStringLiteral("Update/readme.txt"), QByteArray("plain words, no XML"));
    // Malformed as well: if files were picked by a looser match than the .xml ending, this one
    // would add a second problem.
    write(QStringLiteral("Update/a.xml.bak"), QByteArray("<notes"));
    // Well formed and signed, so a subject "c" in the result would mean that subfolders are
    // searched.
    write(QStringLiteral("Update/sub/c.xml"),
        notes(signedAt(QStringLiteral("T3")) + QStringLiteral("<item subject=\"c\"/>")));

    QList<UpdatingItem> items;
    QStringList problems;
    // Not const, because the call changes it: the trailing slash is gone afterwards.
    QString path = dir.filePath(QStringLiteral("Update/"));
    // One broken file does not make the whole folder fail; it is told through problems instead.
    EXPECT_TRUE(LoadUpdatingFolder(path, kSignature, items, &problems));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("Update")));
    QStringList subjects;
    for (const UpdatingItem& item : items)
        subjects << item.strSubject;
    EXPECT_EQ(subjects, (QStringList { "a", "b" }));
    ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("broken.xml"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("第1行"))) << problems[0].toStdString();
}

TEST_F(ReleaseNotesTest, AnEmptyFolderIsReadAndAMissingOneIsNot)
{
    QList<UpdatingItem> items;
    QString empty = dir.path();
    EXPECT_TRUE(LoadUpdatingFolder(empty, kSignature, items));
    QString missing = dir.filePath(QStringLiteral("none"));
    EXPECT_FALSE(LoadUpdatingFolder(missing, kSignature, items));
    // An empty path is refused like a missing folder. The problems list is optional and left out
    // in these calls.
    QString nothing;
    EXPECT_FALSE(LoadUpdatingFolder(nothing, kSignature, items));
    EXPECT_TRUE(items.isEmpty());
}
