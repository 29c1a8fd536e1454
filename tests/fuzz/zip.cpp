// Zip archives (the add-in and theme packages) through libzip: the input is the archive. Listed,
// then extracted whole and by a selection into a scratch folder. The listing is held to libzip's own
// reading of the archive (Archive, read here by libzip directly), its names decoded as the format's rules
// say (UTF-8 when valid, else GBK when every byte belongs to a character, else CP437 as libzip gives
// it). An archive refused for an entry (a name that cannot be read, a path that leaves the folder,
// names a drive or a device, a symbolic link, a path twice, a file where another entry makes a folder)
// writes nothing; one with no such entry, nothing encrypted or damaged, and names the file system
// takes, is extracted whole, each file holding the bytes libzip reads from its entry. What is written
// lies inside the folder, is no larger than the entry it was written from declares, and is all taken
// away again by RemoveExtracted. Which names must be refused is judged here from the names
// themselves, part by part, not by the unpacker's own check; and where a name would land if it were
// written as it stands is looked at too, outside the program folder.
#include "FuzzSupport.h"
#include "ZipFuzzing.h"

#include "platform/text/Gbk.h"

#include <zip.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <limits>

namespace {

QString entryPath(const cUnzip& zip, qint32 i)
{
    const QString folder = zip.FileDirectory(i);
    QString path = folder.isEmpty() ? zip.FileName(i) : folder + u'\\' + zip.FileName(i);
    return path.replace(u'\\', u'/');
}

// Whether a part of a path is, as Windows reads it, one of the devices it finds in every folder: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM and LPT with a digit (or a superscript one to three), in any
// letter case, with any extension, trailing dots and blanks dropped.
bool deviceName(const QString& part)
{
    static const QRegularExpression device(QRegularExpression::anchoredPattern(QStringLiteral(
        "(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|COM[0-9\u00B9\u00B2\u00B3]|LPT[0-9\u00B9\u00B2\u00B3]) *(\\..*)?[. ]*")),
        QRegularExpression::DotMatchesEverythingOption);
    return device.match(part.toUpper()).hasMatch();
}

// Whether an entry's name may be written below a folder, judged part by part, "/" and "\\" alike: no
// NUL, no empty part (but the one that ends a folder's name), none of dots and blanks alone ("..",
// ". ."), no drive ("C:"), no device.
bool safeName(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    static const QRegularExpression dotsAndBlanks(QRegularExpression::anchoredPattern(QStringLiteral("[. ]*")));
    for (const QString& part : std::as_const(parts))
        if (dotsAndBlanks.match(part).hasMatch() || part.contains(u':') || deviceName(part))
            return false;
    return true;
}

// The archive as libzip itself reads the file.
struct ArchiveEntry
{
    QString name; // decoded as the format's rules say
    bool nameReadable = true;
    bool listed = true; // stat read and a name: the unpacker lists it
    bool symbolicLink = false;
    bool encrypted = false;
    bool dataRead = false; // libzip read all the bytes the entry declares, and no more
    qint64 size = 0; // the size it declares
    bool sizeKnown = false;
    QByteArray data;
};

struct Archive
{
    bool opened = false;
    QList<ArchiveEntry> entries;
};

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

Archive archiveOf(const QString& file)
{
    Archive out;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return out;
    out.opened = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        ArchiveEntry e;
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool statRead = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0;
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QByteArray rawName(raw ? raw : "");
        if (validUtf8(rawName)) {
            e.name = QString::fromUtf8(rawName);
        } else if (!gbk::decodeExact(rawName, e.name)) {
            // libzip gives the raw bytes back unconverted only for a name flagged UTF-8: that one is unreadable.
            const char* converted = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_STRICT);
            e.nameReadable = converted && QByteArray(converted) != rawName;
            e.name = QString::fromUtf8(e.nameReadable ? converted : rawName.constData());
        }
        e.listed = statRead && !e.name.isEmpty();
        e.size = statRead ? qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<qint64>::max()))) : 0;
        e.sizeKnown = statRead && (stat.valid & ZIP_STAT_SIZE);
        e.encrypted = statRead && stat.encryption_method != ZIP_EM_NONE;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        e.symbolicLink = zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
        if (e.sizeKnown && e.size <= (qint64(1) << 20) && !e.encrypted) {
            if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
                e.data.resize(e.size + 1);
                zip_int64_t total = 0;
                while (total <= e.size) {
                    const zip_int64_t read = zip_fread(file, e.data.data() + total, zip_uint64_t(e.size + 1 - total));
                    if (read <= 0) {
                        if (read < 0)
                            total = -1;
                        break;
                    }
                    total += read;
                }
                e.dataRead = zip_fclose(file) == 0 && total == e.size;
                e.data.resize(qMax<zip_int64_t>(total, 0));
            }
        }
        out.entries.append(e);
    }
    zip_discard(archive);
    return out;
}

// Whether the whole archive must extract with its folder names: libzip reads it and every entry's
// bytes, no entry is refused or encrypted, and the file system takes every name (no part longer than
// 255 bytes).
bool mustExtract(const Archive& archive)
{
    if (!archive.opened)
        return false;
    QSet<QString> paths;
    QSet<QString> files;
    QSet<QString> folders;
    qint64 declared = 0;
    for (const ArchiveEntry& e : archive.entries) {
        if (!e.nameReadable || !safeName(e.name) || e.symbolicLink || e.encrypted || !e.sizeKnown)
            return false;
        QStringList parts = QString(e.name).replace(u'\\', u'/').split(u'/');
        const QString path = parts.join(u'/');
        if (paths.contains(path))
            return false;
        paths.insert(path);
        const bool folder = parts.size() > 1 && parts.last().isEmpty();
        if (folder)
            parts.removeLast();
        else
            files.insert(parts.join(u'/'));
        for (qsizetype n = folder ? parts.size() : parts.size() - 1; n > 0; --n)
            folders.insert(parts.first(n).join(u'/'));
        for (const QString& part : std::as_const(parts))
            if (part.toUtf8().size() > 255)
                return false;
        if (!folder && !e.dataRead)
            return false;
        declared += e.size;
    }
    for (const QString& file : std::as_const(files))
        if (folders.contains(file))
            return false;
    return declared <= cUnzip::kMaxUnpackedBytes;
}

// The entry for which the listing alone shows that the archive must be refused before anything is
// written; "" when there is none.
QString refusedFor(const cUnzip& zip)
{
    QSet<QString> paths;
    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const QString path = entryPath(zip, i);
        if (!zip.FileNameReadable(i) || !safeName(path) || paths.contains(path))
            return fuzz::Hex(path.toUtf8());
        paths.insert(path);
    }
    return {};
}

// Where the entries' names would land if they were written as they stand, outside the folder they are
// extracted to: none of those may appear.
QStringList landingsOutside(const cUnzip& zip, const QString& root)
{
    QStringList outside;
    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const QString path = entryPath(zip, i);
        for (const QString& landing : { QDir::cleanPath(root + u'/' + path), QDir::cleanPath(u'/' + path) }) {
            if (landing != root && !landing.startsWith(root + u'/') && !outside.contains(landing))
                outside << landing;
        }
    }
    return outside;
}

QStringList existing(const QStringList& paths)
{
    QStringList found;
    for (const QString& path : paths)
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            found << path;
    return found;
}

// An entry's name as the listing gives it: its parts ("/" and "\\" alike, up to a NUL), the folders
// joined by "/" before the last.
QString listedPath(const QString& name)
{
    const qsizetype nul = name.indexOf(QChar(0));
    QStringList parts = name.left(nul < 0 ? name.size() : nul).replace(u'\\', u'/').split(u'/');
    const QString last = parts.takeLast();
    return parts.isEmpty() || parts.join(u'/').isEmpty() ? last : parts.join(u'/') + u'/' + last;
}

// The listing is libzip's: an entry for each whose state and name it reads, in its order.
void checkListing(const cUnzip& zip, const Archive& archive)
{
    QList<const ArchiveEntry*> listed;
    for (const ArchiveEntry& e : archive.entries)
        if (e.listed)
            listed << &e;
    FUZZ_CHECK(zip.FileCount() == listed.size(),
        QStringLiteral("%1 entries listed, libzip reads %2").arg(zip.FileCount()).arg(listed.size()));
    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const ArchiveEntry& e = *listed[i - 1];
        FUZZ_CHECK(entryPath(zip, i) == listedPath(e.name) && zip.FileNameReadable(i) == e.nameReadable
                && zip.FileUnpackedSize(i) == e.size,
            QStringLiteral("entry %1 listed as \"%2\" (%3 bytes), libzip reads \"%4\" (%5 bytes)")
                .arg(i)
                .arg(entryPath(zip, i))
                .arg(zip.FileUnpackedSize(i))
                .arg(listedPath(e.name))
                .arg(e.size));
    }

    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const QString name = zip.FileName(i);
        FUZZ_CHECK(!name.contains(u'\\') && !zip.FileDirectory(i).contains(u'/'), entryPath(zip, i));
        FUZZ_CHECK(zip.FileUnpackedSize(i) >= 0 && zip.FileSize(i) >= 0, entryPath(zip, i));
        QString folder;
        QString again;
        cUnzip::SplitZipPath(entryPath(zip, i), folder, again);
        FUZZ_CHECK(again == name && folder == zip.FileDirectory(i), entryPath(zip, i));
        QStringList folders;
        FUZZ_CHECK(
            zip.IsExistFile(name) && zip.GetFilePath(name, folders) >= 1 && folders.contains(zip.FileDirectory(i)),
            name);
    }
}

// The most the entries a file was written from declare: those whose path, "\\" as "/", is the file's
// (with folder names) or ends with it as a whole part (without them).
qint64 declaredFor(const cUnzip& zip, const QString& relative, bool useFolderNames)
{
    const QString written = QString(relative).replace(u'\\', u'/');
    qint64 declared = -1;
    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const QString path = entryPath(zip, i);
        if (path.endsWith(u'/'))
            continue; // a folder
        if (path == written || (!useFolderNames && path.endsWith(u'/' + written)))
            declared = qMax(declared, zip.FileUnpackedSize(i));
    }
    return declared;
}

// Each file written holds the bytes libzip reads from an entry it was written from: with folder
// names, the entry of its path; without, one of its name.
void checkContents(const QString& root, const QStringList& written, const Archive& archive, bool useFolderNames)
{
    for (const QString& relative : written) {
        if (!QFileInfo(root + u'/' + relative).isFile())
            continue;
        const QByteArray bytes = fuzz::ReadFile(root + u'/' + relative);
        bool known = false;
        bool same = false;
        for (const ArchiveEntry& e : archive.entries) {
            const QString path = QString(e.name).replace(u'\\', u'/');
            if (path != relative && (useFolderNames || !path.endsWith(u'/' + relative)))
                continue;
            known = known || !e.dataRead;
            same = same || (e.dataRead && e.data == bytes);
        }
        FUZZ_CHECK(same || known,
            QStringLiteral("%1 holds %2 bytes no entry of its name holds").arg(relative).arg(bytes.size()));
    }
}

void extract(cUnzip& zip, const Archive& archive, bool useFolderNames)
{
    static const QString root = fuzz::FreshFolder(QStringLiteral("unzip"));
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QStringList landings = landingsOutside(zip, root);
    const QStringList landedBefore = existing(landings);
    // The program folder but the scratch folder, as it stands before any archive is extracted: every
    // extraction leaves it so.
    static const QStringList outside = [] {
        QStringList tree = fuzz::TreeBelow(fuzz::ProgramFolder());
        tree.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unzip/")); });
        return tree;
    }();
    zip.setUnzipFolder(root);
    zip.setUseFolderNames(useFolderNames);
    const QString refused = refusedFor(zip);
    const bool ok = zip.Unzip();
    const QStringList written = fuzz::TreeBelow(root);
    if (!refused.isEmpty())
        FUZZ_CHECK(!ok && written.isEmpty() && zip.ExtractedPaths().isEmpty(),
            QStringLiteral("an archive to refuse for the entry %1 wrote %2").arg(refused, written.join(u' ')));
    if (!ok)
        FUZZ_CHECK(!zip.LastError().isEmpty(), QStringLiteral("failed without a reason"));
    if (useFolderNames && mustExtract(archive))
        FUZZ_CHECK(ok, QStringLiteral("a sound archive is not extracted: ") + zip.LastError());
    checkContents(root, written, archive, useFolderNames);
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    for (const QString& path : zip.ExtractedPaths()) {
        const QFileInfo info(path);
        FUZZ_CHECK(!info.isSymLink() && info.canonicalFilePath().startsWith(realRoot + u'/'), path);
    }
    for (const QString& relative : written) {
        const QFileInfo info(root + u'/' + relative);
        FUZZ_CHECK(!info.isSymLink(), relative);
        if (!info.isFile())
            continue;
        const qint64 declared = declaredFor(zip, relative, useFolderNames);
        FUZZ_CHECK(info.size() <= declared,
            QStringLiteral("%1: %2 bytes, declared %3").arg(relative).arg(info.size()).arg(declared));
    }
    QStringList after = fuzz::TreeBelow(fuzz::ProgramFolder());
    after.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unzip/")); });
    FUZZ_CHECK(after == outside, QStringLiteral("written outside the folder"));
    FUZZ_CHECK(existing(landings) == landedBefore,
        QStringLiteral("written outside the program folder: ") + existing(landings).join(u' '));
    zip.RemoveExtracted();
    FUZZ_CHECK(fuzz::TreeBelow(root).isEmpty(),
        QStringLiteral("left after RemoveExtracted: ") + fuzz::TreeBelow(root).join(u' '));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString archive = fuzz::WriteFile(QStringLiteral("TMP/fuzz.zip"), QByteArrayView());
    fuzz::RewriteFile(archive, QByteArrayView(data, qsizetype(size)));
    cUnzip zip;
    zip.setZipFile(archive);
    zip.Directory();
    const Archive read = archiveOf(archive);
    checkListing(zip, read);
    if (fuzz::UnpacksTooSlowly(archive))
        return 0;
    extract(zip, read, true);
    // The same archive by a selection, every other entry, without its folders.
    for (qint32 i = 1; i <= zip.FileCount(); ++i)
        zip.setFileSelected(i, i % 2 == 1);
    extract(zip, read, false);
    return 0;
}
