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
    if (m_archive)
        zip_discard(m_archive);
}

qint64 ZipBuilder::addBytes(const QString& name, const QByteArray& bytes)
{
    if (!m_archive)
        return -1;
    void* copy = malloc(size_t(bytes.size()) + 1);
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* source = zip_source_buffer(m_archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        free(copy);
        m_ok = false;
        return -1;
    }
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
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
    const bool closed = zip_close(m_archive) == 0;
    if (!closed)
        zip_discard(m_archive);
    m_archive = nullptr;
    return closed && m_ok;
}
