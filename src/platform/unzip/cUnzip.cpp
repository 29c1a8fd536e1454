#include "platform/unzip/cUnzip.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <zip.h>

#include <sys/stat.h>

#include <limits>
#include <memory>

namespace {

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle openArchive(const QString& file)
{
    int error = 0;
    return ZipHandle(zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error));
}

// An entry's name. UTF-8 when the packer said so, or when the bytes are valid UTF-8 (packers on
// this system write it without saying); otherwise the local code page of older packers, GBK, when
// every byte belongs to a GBK character; otherwise CP437, the format's own code page, as libzip
// converts it. False for a name flagged UTF-8 that is none: name then holds what can be shown of it.
bool readEntryName(zip_t* archive, zip_uint64_t index, QString& name)
{
    name.clear();
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return true;
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    name = utf8.decode(bytes);
    if (!utf8.hasError() || gbk::decodeExact(bytes, name))
        return true;
    // libzip hands back the raw bytes unconverted only for a name flagged UTF-8.
    const char* converted = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (!converted || QByteArray(converted) == bytes) {
        name = QString::fromUtf8(bytes);
        return false;
    }
    name = QString::fromUtf8(converted);
    return true;
}

QString methodText(zip_uint16_t method)
{
    switch (method) {
    case ZIP_CM_STORE:
        return QStringLiteral("Stored");
    case ZIP_CM_DEFLATE:
        return QStringLiteral("Defl:N");
    case ZIP_CM_BZIP2:
        return QStringLiteral("BZip2");
    default:
        return QStringLiteral("Unk:%1").arg(method, 3, 10, QLatin1Char('0'));
    }
}

bool isSymbolicLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool liesWithin(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// Whether a part of a path, as Windows reads it (trailing dots and blanks dropped, any extension
// ignored), is one of the devices it finds in every folder.
bool isDeviceName(QString part)
{
    while (!part.isEmpty() && (part.back() == u'.' || part.back() == u' '))
        part.chop(1);
    QString stem = part.section(u'.', 0, 0);
    while (!stem.isEmpty() && stem.back() == u' ')
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList devices { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    if (devices.contains(stem))
        return true;
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar number = stem[3];
    return (number >= u'0' && number <= u'9') || number == u'\u00B9' || number == u'\u00B2' || number == u'\u00B3';
}

// Whether one part of an entry's path names a file or folder of its own below the unpack folder.
bool isOwnName(const QString& part)
{
    bool onlyDotsAndBlanks = true;
    for (const QChar c : part)
        onlyDotsAndBlanks = onlyDotsAndBlanks && (c == u'.' || c == u' ');
    return !onlyDotsAndBlanks && !part.contains(u':') && !isDeviceName(part);
}

quint64 littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

qint64 asCount(quint64 value)
{
    return qint64(qMin<quint64>(value, quint64(std::numeric_limits<qint64>::max())));
}

// The record layouts of the zip format's central directory end.
constexpr quint32 kEndSignature = 0x06054b50;
constexpr qsizetype kEndSize = 22;
constexpr qsizetype kMaxCommentSize = 0xFFFF;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr qsizetype kZip64LocatorSize = 20;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr qsizetype kZip64EndSize = 56;

// The entry count of the Zip64 end record a locator points to; -1 when it points to none.
qint64 zip64Count(QFile& file, quint64 recordOffset)
{
    if (recordOffset > quint64(file.size()) || !file.seek(qint64(recordOffset)))
        return -1;
    const QByteArray record = file.read(kZip64EndSize);
    if (record.size() != kZip64EndSize || littleEndian(record, 0, 4) != kZip64EndSignature)
        return -1;
    return qMax(asCount(littleEndian(record, 24, 8)), asCount(littleEndian(record, 32, 8)));
}

} // namespace

cUnzip::cUnzip(QObject* parent)
    : QObject(parent)
{
}

const cUnzip::Entry* cUnzip::entry(qint32 lIndex) const
{
    return lIndex >= 1 && lIndex <= m_entries.size() ? &m_entries[lIndex - 1] : nullptr;
}

// One field of an entry; the field's empty value for a number outside 1 to FileCount.
template <typename T> T cUnzip::field(qint32 lIndex, T Entry::*member) const
{
    const Entry* e = entry(lIndex);
    return e ? e->*member : T {};
}

QString cUnzip::FileName(qint32 lIndex) const
{
    return field(lIndex, &Entry::name);
}
QString cUnzip::FileDirectory(qint32 lIndex) const
{
    return field(lIndex, &Entry::folder);
}
qint64 cUnzip::FileSize(qint32 lIndex) const
{
    return field(lIndex, &Entry::size);
}
qint64 cUnzip::FileUnpackedSize(qint32 lIndex) const
{
    return field(lIndex, &Entry::unpackedSize);
}
bool cUnzip::FileNameReadable(qint32 lIndex) const
{
    return field(lIndex, &Entry::nameReadable);
}
qint64 cUnzip::FilePackedSize(qint32 lIndex) const
{
    return FileSize(lIndex) * FileCompressionRatio(lIndex) / 100;
}
qint32 cUnzip::FileCompressionRatio(qint32 lIndex) const
{
    return field(lIndex, &Entry::ratio);
}
QDateTime cUnzip::FileDate(qint32 lIndex) const
{
    return field(lIndex, &Entry::date);
}
quint32 cUnzip::FileCRC(qint32 lIndex) const
{
    return field(lIndex, &Entry::crc);
}
QString cUnzip::FileCompressionMethod(qint32 lIndex) const
{
    return field(lIndex, &Entry::method);
}
bool cUnzip::FileEncrypted(qint32 lIndex) const
{
    return field(lIndex, &Entry::encrypted);
}
bool cUnzip::FileSelected(qint32 lIndex) const
{
    return field(lIndex, &Entry::selected);
}

void cUnzip::setFileSelected(qint32 lIndex, bool selected)
{
    if (lIndex >= 1 && lIndex <= m_entries.size())
        m_entries[lIndex - 1].selected = selected;
}

void cUnzip::setZipFile(const QString& sFile)
{
    m_zipFile = sFile;
    m_entries.clear();
}

QStringList cUnzip::SplitEntryPath(const QString& path)
{
    const qsizetype nul = path.indexOf(QChar(0));
    QString text = nul < 0 ? path : path.left(nul);
    return text.replace(u'\\', u'/').split(u'/');
}

void cUnzip::SplitZipPath(const QString& path, QString& folder, QString& name)
{
    QStringList parts = SplitEntryPath(path);
    name = parts.takeLast();
    folder = parts.join(u'\\');
}

QString cUnzip::UnreadableNameError(const QString& name)
{
    return QStringLiteral("压缩文件中的文件名无法识别：") + name;
}

QString cUnzip::UnsafePathError(const QString& name)
{
    return QStringLiteral("压缩文件中的路径无效：") + name;
}

QString cUnzip::TooManyEntriesError(qint64 maxEntries)
{
    return QStringLiteral("压缩文件中的文件多于%1个").arg(maxEntries);
}

bool cUnzip::IsSafeEntryPath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    QStringList parts = SplitEntryPath(path);
    if (parts.size() > 1 && parts.back().isEmpty())
        parts.removeLast();
    for (const QString& part : std::as_const(parts))
        if (!isOwnName(part))
            return false;
    return true;
}

qint64 cUnzip::ReadDeclaredEntryCount(const QString& file)
{
    QFile zip(file);
    if (!zip.open(QIODevice::ReadOnly) || zip.size() < kEndSize)
        return -1;
    // The end record stands before a comment of up to 64 KiB, and a Zip64 locator right before it. Every
    // record found there counts: the largest count is the one a reader may meet.
    const qint64 tailStart = qMax<qint64>(0, zip.size() - kEndSize - kMaxCommentSize - kZip64LocatorSize);
    if (!zip.seek(tailStart))
        return -1;
    const QByteArray tail = zip.readAll();
    qint64 count = -1;
    for (qsizetype at = tail.size() - kEndSize; at >= 0; --at) {
        if (littleEndian(tail, at, 4) != kEndSignature)
            continue;
        count = qMax(count, qMax(asCount(littleEndian(tail, at + 8, 2)), asCount(littleEndian(tail, at + 10, 2))));
        const qsizetype locator = at - kZip64LocatorSize;
        if (locator >= 0 && littleEndian(tail, locator, 4) == kZip64LocatorSignature)
            count = qMax(count, zip64Count(zip, littleEndian(tail, locator + 8, 8)));
    }
    return count;
}

QString cUnzip::targetPath(const QString& entryName) const
{
    QStringList parts = SplitEntryPath(entryName);
    const bool isFolder = parts.size() > 1 && parts.back().isEmpty();
    if (isFolder)
        parts.removeLast();
    if (!m_useFolderNames) {
        if (isFolder)
            return QString();
        parts = QStringList { parts.back() };
    }
    QString path = parts.join(u'/');
    if (m_spaceToUnderscore)
        path.replace(u' ', u'_');
    return isFolder ? path + u'/' : path;
}

void cUnzip::Directory()
{
    // A huge archive is refused by the count its directory gives, before libzip reads every entry of it.
    m_declaredCount = ReadDeclaredEntryCount(m_zipFile);
    if (tooManyEntries(m_declaredCount))
        return;
    ZipHandle archive = openArchive(m_zipFile);
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    m_declaredCount = qMax(m_declaredCount, qint64(count));
    if (tooManyEntries(count))
        return;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0)
            continue;
        Entry e;
        e.nameReadable = readEntryName(archive.get(), zip_uint64_t(i), e.path);
        if (e.path.isEmpty())
            continue;
        SplitZipPath(e.path, e.folder, e.name);
        e.size = qint64(stat.comp_size);
        e.unpackedSize = qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
        e.ratio
            = stat.size > 0 && stat.comp_size < stat.size ? qint32((stat.size - stat.comp_size) * 100 / stat.size) : 0;
        QDateTime date = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
        date.setTime(QTime(date.time().hour(), date.time().minute()));
        e.date = date;
        e.crc = stat.crc;
        e.method = methodText(stat.comp_method);
        e.encrypted = stat.encryption_method != ZIP_EM_NONE;
        e.zipIndex = zip_uint64_t(i);
        m_entries.append(e);
    }
}

QStringList cUnzip::IncludeNames() const
{
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.selected) {
            QString path = e.folder.isEmpty() ? e.name : e.folder + u'/' + e.name;
            names.append(path.replace(u'\\', u'/'));
        }
    if (names.size() == m_entries.size())
        return {};
    return names;
}

bool cUnzip::Unzip()
{
    m_extracted.clear();
    m_lastError.clear();
    if (m_zipFile.isEmpty())
        return false;
    if (tooManyEntries(ReadDeclaredEntryCount(m_zipFile))) {
        m_lastError = TooManyEntriesError(m_maxEntries);
        return false;
    }
    ZipHandle archive = openArchive(m_zipFile);
    if (!archive) {
        m_lastError = QStringLiteral("不能打开压缩文件");
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (tooManyEntries(count)) {
        m_lastError = TooManyEntriesError(m_maxEntries);
        return false;
    }
    // The whole archive is judged before anything is written, by the paths it would write.
    QSet<QString> paths;
    // A file and a folder of one path: whichever came second would be left out or fail on its own.
    QHash<QString, QString> files; // the path each file is written as, and its entry's name
    QSet<QString> folders;
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        QString path;
        if (!readEntryName(archive.get(), zip_uint64_t(i), path)) {
            m_lastError = UnreadableNameError(path);
            return false;
        }
        const QString target = targetPath(path);
        if (!IsSafeEntryPath(path) || (!target.isEmpty() && !IsSafeEntryPath(target))
            || isSymbolicLink(archive.get(), zip_uint64_t(i))) {
            m_lastError = UnsafePathError(path);
            return false;
        }
        // A second entry of a path would leave it to the order of the entries which one is kept.
        const QString key = SplitEntryPath(path).join(u'/');
        if (paths.contains(key)) {
            m_lastError = QStringLiteral("压缩文件中有重复的文件：") + path;
            return false;
        }
        paths.insert(key);
        if (!target.isEmpty()) {
            QStringList parts = target.split(u'/');
            const bool isFolder = target.endsWith(u'/');
            if (isFolder)
                parts.removeLast();
            else
                files.insert(parts.join(u'/'), path);
            for (qsizetype n = isFolder ? parts.size() : parts.size() - 1; n > 0; --n)
                folders.insert(parts.first(n).join(u'/'));
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            m_lastError = QStringLiteral("压缩文件已损坏：") + path;
            return false;
        }
        declared += qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(kMaxUnpackedBytes) + 1));
        if (declared > kMaxUnpackedBytes) {
            m_lastError = QStringLiteral("压缩文件解压后超过%1MB，不能解压").arg(kMaxUnpackedBytes >> 20);
            return false;
        }
    }

    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (folders.contains(file.key())) {
            m_lastError = QStringLiteral("压缩文件中有与文件夹同名的文件：") + file.value();
            return false;
        }
    }

    QList<zip_uint64_t> wanted;
    const bool whole = IncludeNames().isEmpty();
    if (whole) {
        for (zip_int64_t i = 0; i < count; ++i)
            wanted.append(zip_uint64_t(i));
    } else {
        QSet<zip_uint64_t> seen;
        for (const Entry& e : m_entries)
            if (e.selected && !seen.contains(e.zipIndex)) {
                seen.insert(e.zipIndex);
                wanted.append(e.zipIndex);
            }
    }

    // What an archive brings (an add-in's definition and libraries among it) is changed by its owner only,
    // whatever the umask.
    MakeFoldersForOwner(m_unzipFolder);
    const QString root = QFileInfo(m_unzipFolder).canonicalFilePath();
    if (root.isEmpty()) {
        m_lastError = QStringLiteral("不能建立解压目录");
        return false;
    }

    // Creates the folders of a relative path one by one, remembering those it made, and answers
    // whether the folder reached still lies within the root once links are resolved.
    const auto makeFolders = [&](const QString& relative) {
        QString current = root;
        for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
            current += u'/' + part;
            const QFileInfo info(current);
            if (info.isSymLink())
                return false;
            if (!info.exists()) {
                if (!MakeFoldersForOwner(current))
                    return false;
                m_extracted.append(current);
            } else if (!info.isDir()) {
                return false;
            }
        }
        return liesWithin(QFileInfo(current).canonicalFilePath(), root);
    };

    bool ok = true;
    bool passwordAsked = false;
    for (const zip_uint64_t index : wanted) {
        QString name;
        readEntryName(archive.get(), index, name);
        // Written as the parts the checks above judged.
        const QString path = targetPath(name);
        if (path.isEmpty())
            continue;
        const bool isFolder = path.endsWith(u'/');
        bool cancel = false;
        emit Cancel(QString(path).replace(u'/', u'\\'), cancel);
        if (cancel) {
            m_lastError = QStringLiteral("解压被取消");
            return false;
        }
        if (isFolder) {
            if (!makeFolders(path))
                ok = false;
            continue;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive.get(), index, 0, &stat);
        if (stat.encryption_method != ZIP_EM_NONE) {
            // No password is ever given here, so an encrypted entry stays in the archive.
            if (!passwordAsked) {
                passwordAsked = true;
                QString password;
                bool refused = false;
                emit PasswordRequest(password, refused);
            }
            m_lastError = QStringLiteral("压缩文件中有加密的文件：") + path;
            ok = false;
            continue;
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        if (!makeFolders(slash < 0 ? QString() : path.left(slash))) {
            m_lastError = QStringLiteral("不能建立目录：") + path;
            ok = false;
            continue;
        }
        const QString target = root + u'/' + path;
        const QFileInfo targetInfo(target);
        if (targetInfo.exists() || targetInfo.isSymLink()) {
            qint32 response = 100;
            emit OverwritePrompt(QString(target).replace(u'/', u'\\'), response);
            continue;
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOthersReadOnly)) {
            m_lastError = QStringLiteral("不能写入文件：") + path;
            ok = false;
            continue;
        }
        m_extracted.append(target);
        zip_file_t* in = zip_fopen_index(archive.get(), index, 0);
        bool written = in != nullptr;
        QString diskError; // why the file could not be written, when the disk said
        char buffer[65536];
        // Never more than the entry declared, which the whole archive's bound was judged by.
        zip_uint64_t left = stat.size;
        while (written) {
            const zip_int64_t read = zip_fread(in, buffer, sizeof buffer);
            if (read < 0 || zip_uint64_t(read) > left)
                written = false;
            else if (read == 0)
                break;
            else if (out.write(buffer, read) == read)
                left -= zip_uint64_t(read);
            else {
                written = false;
                diskError = out.errorString();
            }
        }
        if (in && zip_fclose(in) != 0)
            written = false;
        // The last bytes of a file still wait in the write buffer: a disk that has no room for them says
        // so only here, and close would pass over it.
        if (written && !out.flush()) {
            written = false;
            diskError = out.errorString();
        }
        out.close();
        if (!written) {
            m_lastError = QStringLiteral("解压文件失败：") + path
                + (diskError.isEmpty() ? QString() : QStringLiteral("（%1）").arg(diskError));
            ok = false;
        } else {
            emit Progress(1, QStringLiteral("  inflating: ") + QString(path).replace(u'/', u'\\'));
        }
    }
    return ok;
}

void cUnzip::RemoveExtracted()
{
    for (auto it = m_extracted.crbegin(); it != m_extracted.crend(); ++it) {
        const QFileInfo info(*it);
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(*it);
        else
            QFile::remove(*it);
    }
    m_extracted.clear();
}

bool cUnzip::IsExistFile(const QString& fileName) const
{
    for (const Entry& e : m_entries)
        if (e.name.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qint32 cUnzip::GetFilePath(const QString& fileName, QStringList& varResult) const
{
    varResult.clear();
    for (const Entry& e : m_entries)
        if (e.name.compare(fileName, Qt::CaseInsensitive) == 0)
            varResult.append(e.folder);
    return qint32(varResult.size());
}

void cUnzip::GetVersion(qint32& lMajor, qint32& lMinor, qint32& lRevision, QDateTime&, QString& sExtraInfo) const
{
    const QString version = QString::fromLatin1(zip_libzip_version());
    const QStringList parts = version.split(u'.');
    lMajor = parts.value(0).toInt();
    lMinor = parts.value(1).toInt();
    QString revision = parts.value(2);
    qsizetype digits = 0;
    while (digits < revision.size() && revision[digits].isDigit())
        ++digits;
    lRevision = revision.left(digits).toInt();
    sExtraInfo = revision.mid(digits);
}
