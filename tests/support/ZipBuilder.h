#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QList>

#include <memory>

struct zip;

// Writes a zip archive for a test with libzip, hostile entries included: entry names go in as
// given ("../x", "/x", "C:/x"), a symbolic link is an entry with the link mode, and an entry can
// be encrypted.
//
//   ZipBuilder zip(folder.filePath("pack.qtz"));
//   zip.add("qzui.ostrel.sys.blue.1/theme.xml", xml);
//   zip.addSymlink("evil", "/etc");
//   ASSERT_TRUE(zip.close());
class ZipBuilder
{
public:
    explicit ZipBuilder(const QString& file);
    ~ZipBuilder();
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    ZipBuilder& add(const QString& name, const QByteArray& bytes, bool compress = true);
    ZipBuilder& addFolder(const QString& name);
    ZipBuilder& addSymlink(const QString& name, const QString& target);
    ZipBuilder& addEncrypted(const QString& name, const QByteArray& bytes, const char* password = "secret");
    // The date and time of the entry added last.
    ZipBuilder& dated(const QDateTime& when);
    // Writes the archive; false when libzip failed.
    bool close();

private:
    qint64 addBytes(const QString& name, const QByteArray& bytes);
    zip* m_archive = nullptr;
    qint64 m_last = -1;
    bool m_ok = true;
};

// An archive libzip would not write, laid out byte by byte: entries stored uncompressed, names that
// may repeat, a size that may lie (declaredSize, when set, is the unpacked size the central
// directory gives instead of the bytes' own), and names in a code page of their own (rawName, when
// set, is written as it stands in place of name; utf8Flag says whether the entry claims UTF-8).
struct RawZipEntry
{
    QString name;
    QByteArray bytes;
    qint64 declaredSize = -1;
    QByteArray rawName = {};
    bool utf8Flag = true;
};
bool WriteRawZip(const QString& file, const QList<RawZipEntry>& entries);
