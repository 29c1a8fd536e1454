/*
 * Makes zip files for tests in two ways. The class hands entries to libzip, which writes the file
 * only at close(); a failed addBytes() is remembered in m_ok and reported there, so calls can be
 * chained, and m_last holds the entry dated() changes. WriteRawZip lays out the local headers with
 * their data, the central directory and the end record itself, so names may repeat and sizes may
 * disagree.
 */
#include "support/ZipBuilder.h"

#include <QFile>

#include <zip.h>

#include <sys/stat.h>

ZipBuilder::ZipBuilder(const QString& file)
{
    int error = 0;
    m_archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    m_ok = m_archive != nullptr;
}

ZipBuilder::~ZipBuilder()
{
    // Still set only when close() was not called; whatever was added is then dropped unwritten.
    if (m_archive)
        zip_discard(m_archive);
}

qint64 ZipBuilder::addBytes(const QString& name, const QByteArray& bytes)
{
    if (!m_archive)
        return -1;
    // libzip reads the buffer as late as zip_close, when the caller's array may be gone, so it
    // gets a copy and, by the last argument 1 below, the duty to free it. The extra byte keeps
    // malloc from being asked for zero bytes.
    void* copy = malloc(size_t(bytes.size()) + 1);
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* source = zip_source_buffer(m_archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        free(copy);
        m_ok = false;
        return -1;
    }
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // Only a successful add takes over the source; after a failure, a name already in the archive
    // for instance, it is freed here and its copy with it.
    if (index < 0) {
        zip_source_free(source);
        m_ok = false;
    }
    m_last = index;
    return index;
}

ZipBuilder& ZipBuilder::add(const QString& name, const QByteArray& bytes, bool compress)
{
    const qint64 index = addBytes(name, bytes);
    if (index >= 0 && !compress)
        zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    return *this;
}

ZipBuilder& ZipBuilder::addFolder(const QString& name)
{
    if (m_archive)
        m_last = zip_dir_add(m_archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    return *this;
}

ZipBuilder& ZipBuilder::addSymlink(const QString& name, const QString& target)
{
    const qint64 index = addBytes(name, target.toUtf8());
    // The link's target is the entry's content; what makes it a link is the Unix mode in the upper
    // 16 bits of the attributes: 0xA1FF becomes 0xA1FF0000.
    if (index >= 0)
        zip_file_set_external_attributes(
            m_archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    return *this;
}

ZipBuilder& ZipBuilder::addEncrypted(const QString& name, const QByteArray& bytes, const char* password)
{
    const qint64 index = addBytes(name, bytes);
    if (index >= 0 && zip_file_set_encryption(m_archive, zip_uint64_t(index), ZIP_EM_AES_256, password) != 0)
        m_ok = false;
    return *this;
}

ZipBuilder& ZipBuilder::dated(const QDateTime& when)
{
    if (m_last >= 0)
        zip_file_set_mtime(m_archive, zip_uint64_t(m_last), time_t(when.toSecsSinceEpoch()), 0);
    return *this;
}

bool ZipBuilder::close()
{
    if (!m_archive)
        return false;
    // zip_close frees the archive only on success, so a failed one has to be discarded. Either way
    // the pointer is cleared, or the destructor would free it again.
    const bool closed = zip_close(m_archive) == 0;
    if (!closed)
        zip_discard(m_archive);
    m_archive = nullptr;
    return closed && m_ok;
}

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        // The bracket is all ones when the low bit is 1 and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as zip wants it: put32 of 0x04034b50 comes out as 50 4B 03 04.
void put16(QByteArray& out, quint32 value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

bool WriteRawZip(const QString& file, const QList<RawZipEntry>& entries)
{
    QByteArray local;
    QByteArray central;
    for (const RawZipEntry& e : entries) {
        const QByteArray name = e.rawName.isEmpty() ? e.name.toUtf8() : e.rawName;
        const quint32 flags = e.utf8Flag ? 0x800u : 0u;
        const quint32 crc = crc32Of(e.bytes);
        const quint32 size = quint32(e.bytes.size());
        // Only the unpacked size can differ from the truth. With 3 bytes and declaredSize 5, both
        // headers say 3 stored and 5 unpacked, so the data can still be found.
        const quint32 declared = e.declaredSize < 0 ? size : quint32(e.declaredSize);
        // Taken before the header is appended, as the central directory points at its start: after
        // a first entry named "a" with 3 bytes, the second is at 30 + 1 + 3 = 34.
        const quint32 offset = quint32(local.size());
        put32(local, 0x04034b50);
        for (quint32 v : { 20u, flags, 0u, 0u, 0x21u })
            put16(local, v); // version, flags (UTF-8 names), stored, time, date
        put32(local, crc);
        put32(local, size);
        put32(local, declared);
        put16(local, quint32(name.size()));
        put16(local, 0);
        local += name + e.bytes;

        put32(central, 0x02014b50);
        for (quint32 v : { 20u, 20u, flags, 0u, 0u, 0x21u })
            put16(central, v);
        put32(central, crc);
        put32(central, size);
        put32(central, declared);
        for (quint32 v : { quint32(name.size()), 0u, 0u, 0u, 0u })
            put16(central, v);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    for (quint32 v : { 0u, 0u, quint32(entries.size()), quint32(entries.size()) })
        put16(end, v);
    put32(end, quint32(central.size()));
    // The central directory follows the local part directly, so that part's length is also the
    // directory's offset.
    put32(end, quint32(local.size()));
    put16(end, 0);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(local + central + end) == local.size() + central.size() + end.size();
}
