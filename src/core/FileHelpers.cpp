/*
 * Resolves paths against the program folder, creates and deletes files and folders there, and runs
 * child programs with a filtered environment. Creating, deleting and changing folder first pass
 * through absoluteFromProgram, so the process's current folder does not affect them;
 * IsInsideFolder alone resolves a relative path against the current folder, which is why
 * DeleteFolder hands it full paths. DeleteFolder goes on only once the target lies inside its
 * container both as written and with links resolved.
 */
#include "core/FileHelpers.h"

#include "core/FileDialogs.h"
#include "core/SysEnvironment.h"
#include "platform/files/OwnerOnlyFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

namespace {

// A path that already starts with a separator gets none added. With a program folder of /opt/app,
// data/x becomes /opt/app/data/x.
QString absoluteFromProgram(const QString& path)
{
    if (IsAbsolutePath(path))
        return path;
    QString folder = ProgramFolder();
    if (path.startsWith(u'/') || path.startsWith(u'\\'))
        return folder + path;
    return folder + u'/' + path;
}

bool hasDrive(const QString& path)
{
    return path.size() >= 2 && path[1] == u':';
}

} // namespace

QString GetParentPath(const QString& path)
{
    const qsizetype at = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return at < 0 ? QString() : path.left(at + 1);
}

QString FixTrailingSlash(const QString& path, bool add)
{
    if (path.isEmpty())
        return path;
    const bool ends = path.endsWith(u'/') || path.endsWith(u'\\');
    if (add)
        return ends ? path : path + u'/';
    return ends ? path.left(path.size() - 1) : path;
}

bool IsAbsolutePath(const QString& path)
{
    // A colon anywhere counts as absolute, so a drive path is not joined to the program folder and
    // reaches the hasDrive test in CreateFolderTree unchanged.
    return path.contains(u':') || QDir::isAbsolutePath(path);
}

short CreateFolderTree(const QString& path)
{
    if (path.trimmed().isEmpty())
        return -1;
    const QString full = QDir::cleanPath(absoluteFromProgram(path));
    if (hasDrive(full))
        return -1; // a drive letter names nothing here
    return MakeFoldersForOwner(full) ? 0 : -1;
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The closing slash stops a name that merely begins alike: /data/ab is not inside /data/a. The
    // length test below covers the root, which starts with itself but is not inside itself.
    if (!f.endsWith(u'/'))
        f += u'/';
    return p.startsWith(f) && p.size() > f.size();
}

// Whether path is strictly inside folder both as written and as the file system resolves it, so
// neither ".." nor a symbolic link leads out of it.
bool resolvesInside(const QString& path, const QString& folder)
{
    if (!IsInsideFolder(path, folder))
        return false;
    // canonicalFilePath is empty for a path that does not exist, so a missing target or container
    // is refused.
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realPath.isEmpty() && !realFolder.isEmpty() && IsInsideFolder(realPath, realFolder);
}

bool DeleteFolder(const QString& path, bool force, const QString& within)
{
    // A blank path would otherwise resolve to the program folder itself, which a wider within
    // could contain.
    if (path.trimmed().isEmpty())
        return false;
    const QString full = QDir::cleanPath(absoluteFromProgram(path));
    // Without a containing folder of its own the program folder contains: a delete never leaves it.
    const QString container = within.isEmpty() ? ProgramFolder() : absoluteFromProgram(within);
    if (!resolvesInside(full, container))
        return false;
    const QFileInfo info(full);
    // A link whose target also lies inside the container passes resolvesInside, so links are
    // refused here separately.
    if (info.isSymLink() || !info.isDir())
        return false;
    // The walks below do not follow links: a link inside is removed, never what it points at.
    QDirIterator it(full, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // The whole tree is walked before anything is removed, so without force a single read-only
    // file leaves the folder intact.
    while (it.hasNext()) {
        const QString f = it.next();
        // Permissions read or set through a link would be those of its target, which may lie
        // outside the folder.
        if (it.fileInfo().isSymLink())
            continue;
        if (!force && !(QFile::permissions(f) & QFileDevice::WriteOwner)) // a read-only file
            return false;
        if (force)
            QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
    }
    // False can mean a partly deleted folder: removeRecursively carries on past an entry it cannot
    // remove.
    return QDir(full).removeRecursively();
}

void DeleteFileQuiet(const QString& pattern)
{
    const QString full = absoluteFromProgram(pattern);
    const QFileInfo info(full);
    QDir dir = info.dir();
    // Only the last part of the path acts as a pattern; wildcards in the folder part are taken
    // literally.
    const QStringList matches = dir.entryList({ info.fileName() }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : matches)
        QFile::remove(dir.filePath(name));
}

bool SetCurrentFolder(const QString& path)
{
    return QDir::setCurrent(absoluteFromProgram(path));
}

QString CodeOthersCanChange(const QString& file)
{
    const QString why = ChangeableByOthers(file, gPaths.value(PathIndex::Program));
    if (why.isEmpty())
        return QString();
    return QStringLiteral(
        "%1 没有运行：%2。别人能改动的代码（以及引出代码的文件）不会被运行。请让它和它所在的各级文件夹"
        "只有属主能写（chmod go-w），属主是运行程序的用户或程序文件夹的属主（chown），然后再试。")
        .arg(QDir::toNativeSeparators(file), why);
}

QProcessEnvironment ChildProcessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The removal works on a copy, so the program keeps these variables for itself.
    for (const char* secret : { "OSTREL_DB_PASSWORD", "OSTREL_ROOT_PASSWORD", "PGPASSWORD" })
        environment.remove(QLatin1String(secret));
    return environment;
}

short ShellAndWait(const QString& program, const QStringList& arguments, QString* errorText)
{
    return ShellAndWait(program, arguments, ChildProcessEnvironment(), errorText);
}

short ShellAndWait(
    const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, QString* errorText)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The child writes straight to this program's own output and error streams, so no pipe has to
    // be drained during the wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        if (errorText)
            *errorText = process.errorString();
        return -1;
    }
    // Blocks the calling thread with no time limit. The exit code is not examined: 0 means that
    // the program started, whatever it returned.
    process.waitForFinished(-1);
    return 0;
}

QString ChooseFile(QWidget* owner, const QString& title, const QString& filter, const QString& initialFolder)
{
    FileDialogRequest request;
    request.title = title;
    request.folder = initialFolder;
    request.filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // The NUL form replaces the list split above. Text, NUL, *.txt becomes "Text (*.txt)"; a last
    // part without a partner is dropped.
    if (filter.contains(QChar(0))) {
        const QStringList parts = filter.split(QChar(0), Qt::SkipEmptyParts);
        request.filters.clear();
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            request.filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    }
    return AskOpenFileName(owner, request).fileName;
}
