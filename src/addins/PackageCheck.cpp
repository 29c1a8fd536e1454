#include "addins/PackageCheck.h"

#include "platform/unzip/cUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The package's top folder an entry lies in; "" for an entry at the root (or one whose path
// begins with a separator).
QString topFolderOf(const QString& entryFolder)
{
    return entryFolder.section(u'\\', 0, 0);
}

QString entryPath(const cUnzip& listed, qint32 i)
{
    const QString folder = QString(listed.FileDirectory(i)).replace(u'\\', u'/');
    return folder.isEmpty() ? listed.FileName(i) : folder + u'/' + listed.FileName(i);
}

PackagePlan invalid(const QString& reason = QString())
{
    PackagePlan plan;
    plan.reason = reason;
    return plan;
}

// The name of the entry of folder that equals name in any letter case; "" when none does.
QString existingName(const QString& folder, const QString& name)
{
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& existing : names)
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return existing;
    return {};
}

} // namespace

PackagePlan PlanPackage(const cUnzip& listed, const PackageRules& rules)
{
    const qint32 count = listed.FileCount();
    if (count > kMaxPackageEntries || listed.DeclaredFileCount() > kMaxPackageEntries)
        return invalid(cUnzip::TooManyEntriesError(kMaxPackageEntries));
    for (qint32 i = 1; i <= count; ++i)
        if (!listed.FileNameReadable(i))
            return invalid(cUnzip::UnreadableNameError(entryPath(listed, i)));
    // Judged by the parts the unpacker writes: a top folder "." would be the add-ins or themes folder
    // itself, and a folder below it would escape every check made by folder name.
    for (qint32 i = 1; i <= count; ++i)
        if (!cUnzip::IsSafeEntryPath(entryPath(listed, i)))
            return invalid(cUnzip::UnsafePathError(entryPath(listed, i)));

    PackagePlan plan;
    for (qint32 i = 1; i <= count; ++i) {
        if (listed.FileName(i).compare(rules.definitionFile, Qt::CaseInsensitive) != 0)
            continue;
        const QString folder = listed.FileDirectory(i);
        // At the root the definition would make the add-ins or themes folder itself the package's
        // folder, and removing the package would remove them all.
        if (folder.isEmpty())
            return invalid();
        if (folder.contains(u'\\') || (rules.keepFolder && !rules.keepFolder(folder)))
            continue;
        if (!plan.folders.contains(folder))
            plan.folders.append(folder);
        if (listed.FileUnpackedSize(i) > kMaxDefinitionBytes)
            return invalid(QStringLiteral("定义文件 %1 超过 %2MB")
                               .arg(entryPath(listed, i), QString::number(kMaxDefinitionBytes >> 20)));
        plan.definitions.append(entryPath(listed, i));
    }
    if (plan.folders.isEmpty())
        return invalid();

    // On a disk that ignores letter case two such entries are one file, and which one is kept would
    // depend on their order.
    QSet<QString> paths;
    for (qint32 i = 1; i <= count; ++i) {
        if (listed.FileName(i).isEmpty() || !plan.folders.contains(topFolderOf(listed.FileDirectory(i))))
            continue;
        const QString key = entryPath(listed, i).toCaseFolded();
        if (paths.contains(key))
            return invalid(QStringLiteral("压缩文件中有重复的文件：") + entryPath(listed, i));
        paths.insert(key);
    }

    for (const QString& folder : std::as_const(plan.folders)) {
        const QString existing = existingName(rules.targetFolder, folder);
        if (existing.isEmpty())
            continue;
        const bool leaving
            = rules.markedForRemoval && rules.markedForRemoval(QDir(rules.targetFolder).filePath(existing));
        plan.verdict = leaving ? PackagePlan::Verdict::FolderMarkedForRemoval : PackagePlan::Verdict::FolderExists;
        plan.folder = existing;
        return plan;
    }
    plan.verdict = PackagePlan::Verdict::Accepted;
    return plan;
}

qsizetype FirstTakenId(const QStringList& ids, const std::function<bool(const QString& id)>& installed)
{
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (installed(ids[i]))
            return i;
        for (qsizetype j = 0; j < i; ++j)
            if (ids[j].compare(ids[i], Qt::CaseInsensitive) == 0)
                return i;
    }
    return -1;
}

QString FindDefinitionFile(const QString& folder, const QString& definitionFile)
{
    if (definitionFile.isEmpty())
        return {};
    const QString given = QDir(folder).filePath(definitionFile);
    if (QFileInfo(given).isFile())
        return given;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (name.compare(definitionFile, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(name);
    return {};
}

bool ReadDefinitionFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefinitionBytes)
        return false;
    bytes = file.read(kMaxDefinitionBytes + 1);
    return bytes.size() <= kMaxDefinitionBytes;
}
