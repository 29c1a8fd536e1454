// Zip archives (the add-in and theme packages) through libzip: the input is the archive. Listed,
// then extracted whole and by a selection into a scratch folder. An archive refused for an entry (a
// name that cannot be read, a path that leaves the folder, a symbolic link, a path twice) writes
// nothing; what is written lies inside the folder, is no larger than its entry declares, and is all
// taken away again by RemoveExtracted.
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

// Whether the listing alone shows that the archive must be refused before anything is written.
bool refusedByListing(const cUnzip& zip)
{
    QSet<QString> paths;
    for (qint32 i = 1; i <= zip.FileCount(); ++i) {
        const QString path = entryPath(zip, i);
        if (!zip.FileNameReadable(i) || !cUnzip::IsSafeEntryPath(path) || paths.contains(path))
            return true;
        paths.insert(path);
    }
    return false;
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

void extract(cUnzip& zip, const QString& archive, bool useFolderNames)
{
    const QString root = fuzz::FreshFolder(QStringLiteral("unzip"));
    const QStringList outside = fuzz::TreeBelow(fuzz::ProgramFolder());
    zip.setUnzipFolder(root);
    zip.setUseFolderNames(useFolderNames);
    const bool refused = refusedByListing(zip);
    const bool ok = zip.Unzip();
    const QStringList written = fuzz::TreeBelow(root);
    if (refused)
        FUZZ_CHECK(!ok && written.isEmpty() && zip.ExtractedPaths().isEmpty(),
            QStringLiteral("a refused archive wrote %1").arg(written.join(u' ')));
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
        qint64 declared = -1;
        for (qint32 i = 1; i <= zip.FileCount(); ++i)
            if (relative.endsWith(zip.FileName(i)))
                declared = qMax(declared, zip.FileUnpackedSize(i));
        FUZZ_CHECK(info.size() <= declared,
            QStringLiteral("%1: %2 bytes, declared %3").arg(relative).arg(info.size()).arg(declared));
    }
    QStringList after = fuzz::TreeBelow(fuzz::ProgramFolder());
    after.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unzip/")); });
    QStringList before = outside;
    before.removeIf([](const QString& p) { return p.startsWith(QLatin1String("unzip/")); });
    FUZZ_CHECK(after == before, QStringLiteral("written outside the folder"));
    zip.RemoveExtracted();
    FUZZ_CHECK(fuzz::TreeBelow(root).isEmpty(),
        QStringLiteral("left after RemoveExtracted: ") + fuzz::TreeBelow(root).join(u' '));
    Q_UNUSED(archive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString archive = fuzz::WriteFile(QStringLiteral("TMP/fuzz.zip"), QByteArrayView(data, qsizetype(size)));
    cUnzip zip;
    zip.setZipFile(archive);
    zip.Directory();
    checkListing(zip);
    if (fuzz::UnpacksTooSlowly(archive))
        return 0;
    extract(zip, archive, true);
    // The same archive by a selection, every other entry, without its folders.
    for (qint32 i = 1; i <= zip.FileCount(); ++i)
        zip.setFileSelected(i, i % 2 == 1);
    extract(zip, archive, false);
    return 0;
}
