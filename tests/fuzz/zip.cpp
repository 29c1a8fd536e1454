// Zip archives (the add-in and theme packages) through libzip: the input is the archive. Listed,
// then extracted whole and by a selection into a scratch folder. An archive refused for an entry (a
// name that cannot be read, a path that leaves the folder or names a drive, a symbolic link, a path
// twice) writes nothing; what is written lies inside the folder, is no larger than the entry it was
// written from declares, and is all taken away again by RemoveExtracted. Which names must be refused
// is judged here from the names themselves, part by part, not by the unpacker's own check; and where a
// name would land if it were written as it stands is looked at too, outside the program folder.
#include "FuzzSupport.h"
#include "ZipFuzzing.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString entryPath(const cUnzip& zip, qint32 i)
{
    const QString folder = zip.FileDirectory(i);
    QString path = folder.isEmpty() ? zip.FileName(i) : folder + u'\\' + zip.FileName(i);
    return path.replace(u'\\', u'/');
}

// Whether an entry's name may be written below a folder, judged part by part, "/" and "\\" alike: no
// NUL, no empty part (but the one that ends a folder's name), no "." or "..", no drive ("C:").
bool safeName(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : std::as_const(parts))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(u':'))
            return false;
    return true;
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

void checkListing(const cUnzip& zip)
{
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

void extract(cUnzip& zip, bool useFolderNames)
{
    static const QString root = fuzz::FreshFolder(QStringLiteral("unzip"));
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QStringList landings = landingsOutside(zip, root);
    const QStringList landedBefore = existing(landings);
    const QStringList outside = fuzz::TreeBelow(fuzz::ProgramFolder());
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
    QStringList before = outside;
    before.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unzip/")); });
    FUZZ_CHECK(after == before, QStringLiteral("written outside the folder"));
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
    checkListing(zip);
    if (fuzz::UnpacksTooSlowly(archive))
        return 0;
    extract(zip, true);
    // The same archive by a selection, every other entry, without its folders.
    for (qint32 i = 1; i <= zip.FileCount(); ++i)
        zip.setFileSelected(i, i % 2 == 1);
    extract(zip, false);
    return 0;
}
