#include "marcexchange/SplitExportFiles.h"

#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QLatin1String kSwapUnfinished(".unfinished-");
const QString kSwapWriteFailed = QStringLiteral("输出文件写入失败：");
const QString kUndone = QStringLiteral("；这次导出的文件已撤下，以前分割导出的文件留在原处");

// The list of a swap, a step a line, each path percent-encoded (a name may hold any character): "remove
// <path>" for an earlier file, "put <released>" for a sealed file (its target is its name without the
// unfinished part), and "end" last. A list without its end is no list.
//
// A swap that must be undone (a put or a folder sync failed) gets its undo added to the list, synced before
// the undo begins: "aside <path> <name>" for each earlier file moved aside and the name it holds there,
// "placed <target>" for each sealed file put in place, and "undo" last. The next run then finishes the undo,
// never the swap. An undo without its last line is none: it never began, and the swap is finished.
struct SwapList
{
    QStringList remove;
    QStringList put;
    qsizetype swapBytes = 0; // the list's text up to its end, without the undo
    bool undo = false;
    std::vector<std::pair<QString, QString>> aside; // an earlier file, and its name aside
    QStringList placed;
};

// A file of the list's folder by its name alone: the list holds good wherever the folder is found.
QByteArray encoded(const QDir& folder, const QString& path)
{
    const QFileInfo file(path);
    const QString named = file.absolutePath() == folder.absolutePath() ? file.fileName() : file.absoluteFilePath();
    return named.toUtf8().toPercentEncoding("/");
}

QByteArray listText(const QDir& folder, const SwapList& list)
{
    QByteArray text;
    for (const QString& path : list.remove)
        text += "remove " + encoded(folder, path) + '\n';
    for (const QString& path : list.put)
        text += "put " + encoded(folder, path) + '\n';
    return text + "end\n";
}

QByteArray undoText(const QDir& folder, const SwapList& list)
{
    QByteArray text;
    for (const auto& [path, name] : list.aside)
        text += "aside " + encoded(folder, path) + ' ' + encoded(folder, name) + '\n';
    for (const QString& target : list.placed)
        text += "placed " + encoded(folder, target) + '\n';
    return text + "undo\n";
}

// The undo's lines after the list's end, when they are all there.
bool readUndo(const QDir& folder, const QList<QByteArray>& lines, SwapList& list)
{
    if (lines.size() < 2 || lines.at(lines.size() - 2) != "undo" || !lines.last().isEmpty())
        return false;
    const auto named = [&folder](const QByteArray& text) {
        return folder.filePath(QString::fromUtf8(QByteArray::fromPercentEncoding(text)));
    };
    SwapList undo;
    for (qsizetype n = 0; n + 2 < lines.size(); ++n) {
        const QList<QByteArray> words = lines.at(n).split(' ');
        if (words.size() == 3 && words.at(0) == "aside")
            undo.aside.emplace_back(named(words.at(1)), named(words.at(2)));
        else if (words.size() == 2 && words.at(0) == "placed")
            undo.placed << named(words.at(1));
        else
            return false;
    }
    list.undo = true;
    list.aside = std::move(undo.aside);
    list.placed = std::move(undo.placed);
    return true;
}

bool readList(const QString& path, SwapList& list)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const qsizetype end = lines.indexOf("end");
    if (end < 0)
        return false;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (qsizetype n = 0; n < end; ++n) {
        const QByteArray& line = lines.at(n);
        const qsizetype space = line.indexOf(' ');
        const QString named = folder.filePath(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1))));
        if (line.startsWith("remove "))
            list.remove << named;
        else if (line.startsWith("put "))
            list.put << named;
        else
            return false;
    }
    for (qsizetype n = 0; n <= end; ++n)
        list.swapBytes += lines.at(n).size() + 1;
    if (end + 2 == lines.size() && lines.last().isEmpty())
        return true;
    readUndo(folder, lines.mid(end + 1), list);
    return true;
}

QString targetOf(const QString& released)
{
    return released.left(released.lastIndexOf(kSwapUnfinished));
}

bool renamed(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    ReportFileStep(WholeFileStep::Remove, from);
    return true;
}

bool present(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool removed(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return errno == ENOENT;
    ReportFileStep(WholeFileStep::Remove, path);
    return true;
}

QSet<QString> foldersOf(const QString& listPath, const SwapList& list)
{
    QSet<QString> folders { QFileInfo(listPath).absolutePath() };
    for (const QString& released : list.put)
        folders.insert(QFileInfo(released).absolutePath());
    for (const auto& [path, name] : list.aside)
        folders.insert(QFileInfo(path).absolutePath());
    return folders;
}

// Syncs every folder; empty, or why the first that failed did.
QString syncedFolders(const QSet<QString>& folders)
{
    QString why;
    for (const QString& folder : folders)
        if (!SyncFolder(folder) && why.isEmpty())
            why = FolderSyncFaultText(folder, errno);
    return why;
}

// The undo its list names, from wherever a cut or a failure stopped it: the sealed files (in place or
// not) go, the folders are synced so that no cut keeps one beside an earlier file, the earlier files come
// back from aside, the folders synced again, and the list goes. Every step is one the next run may take
// again: an earlier file no longer aside is back under its name, which then holds no sealed file. Empty, or
// why the earlier set could not be made whole again.
QString undoSwap(const QString& listPath, const SwapList& list)
{
    QString why;
    const auto failed = [&why](const QString& what) {
        if (why.isEmpty())
            why = what;
    };
    QSet<QString> back; // earlier files under their names again
    for (const auto& [path, name] : list.aside)
        if (!present(name))
            back.insert(QFileInfo(path).absoluteFilePath());
    for (const QString& released : list.put)
        if (!removed(released))
            failed(released + QStringLiteral("：") + SystemErrorText(errno));
    for (const QString& target : list.placed)
        if (!back.contains(QFileInfo(target).absoluteFilePath()) && !removed(target))
            failed(target + QStringLiteral("：") + SystemErrorText(errno));
    const QSet<QString> folders = foldersOf(listPath, list);
    if (const QString unsynced = syncedFolders(folders); !unsynced.isEmpty())
        failed(unsynced);
    for (const auto& [path, name] : list.aside)
        if (!back.contains(QFileInfo(path).absoluteFilePath()) && !renamed(name, path))
            failed(QStringLiteral("以前分割导出的文件不能放回：") + path + QStringLiteral("：") + SystemErrorText(errno));
    if (const QString unsynced = syncedFolders(folders); !unsynced.isEmpty())
        failed(unsynced);
    // A list that stayed would undo the set again at the next run: only once it is whole on the disk.
    if (why.isEmpty() && removed(listPath))
        SyncFolder(QFileInfo(listPath).absolutePath());
    return why;
}

// Adds the undo to the swap's list (in place of what a cut left of an undo that never began) and syncs it,
// before the undo's first step.
QString recordUndo(const QString& listPath, const SwapList& list)
{
    const int fd = ::open(QFile::encodeName(listPath).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::ftruncate(fd, list.swapBytes) != 0) {
        const QString why = listPath + QStringLiteral("：") + SystemErrorText(errno);
        if (fd >= 0)
            ::close(fd);
        return why;
    }
    const QByteArray text = undoText(QFileInfo(listPath).absoluteDir(), list);
    const QString why = AppendToFile(fd, listPath, text, true);
    ::close(fd);
    if (!why.isEmpty())
        return listPath + QStringLiteral("：") + why;
    ReportFileStep(WholeFileStep::Write, listPath, text);
    ReportFileStep(WholeFileStep::Sync, listPath);
    return QString();
}

// The swap from its list on: the earlier files go aside, each under an unfinished write's name held from
// other writers' clean-ups until the swap no longer needs it (a run cut off leaves it for the next one to
// take away: FinishCutSplitSwap, no writer holds it then) (a sealed file already put in place is no earlier
// file; a file at a sealed file's target that the list does not name, where an operator's link led the
// new file, is one), their folders are synced, then the sealed ones come, the folders are synced again,
// and the earlier files go. A step that fails on the way (an earlier file that cannot go aside, a folder
// sync, a put) undoes the swap, its undo on the disk before it begins: the run stops with the earlier set
// whole and the sealed files removed. Every step is one the next run may take again.
QString finishSwap(const QString& listPath, SwapList list, bool resumed, QStringList* notPlaced = nullptr)
{
    QString why;
    QSet<QString> placed; // put in place before a cut (a sealed file gone in this run is one that failed)
    QStringList earlier = list.remove;
    for (const QString& released : list.put) {
        const QString target = QFileInfo(targetOf(released)).absoluteFilePath();
        if (resumed && !present(released))
            placed.insert(target);
        else if (!earlier.contains(target) && present(target))
            earlier << target;
    }
    std::vector<HeldUnfinishedName> held; // the earlier files' names aside
    for (const QString& path : std::as_const(earlier)) {
        const QFileInfo file(path);
        if (placed.contains(file.absoluteFilePath()) || !present(path))
            continue;
        HeldUnfinishedName to;
        if (!to.take(path, HeldUnfinishedName::Way::Move)) {
            why = QStringLiteral("以前分割导出的文件不能移开，这次导出的文件没有放上：") + path + QStringLiteral("：")
                + SystemErrorText(errno);
            break;
        }
        ReportFileStep(WholeFileStep::Remove, path);
        list.aside.emplace_back(path, to.name());
        held.push_back(std::move(to));
    }
    const QSet<QString> folders = foldersOf(listPath, list);
    if (why.isEmpty()) {
        if (const QString unsynced = syncedFolders(folders); !unsynced.isEmpty())
            why = QStringLiteral("以前分割导出的文件没能从磁盘上删除，这次导出的文件没有放上：") + unsynced;
    }
    for (const QString& released : list.put) {
        if (!why.isEmpty())
            break;
        if (placed.contains(QFileInfo(targetOf(released)).absoluteFilePath()))
            continue;
        QString reason;
        if (PutReleasedFileInPlace(released, targetOf(released), &reason))
            list.placed << targetOf(released);
        else
            why = kSwapWriteFailed + targetOf(released) + QStringLiteral("：") + reason;
    }
    if (why.isEmpty()) {
        if (const QString unsynced = syncedFolders(folders); !unsynced.isEmpty())
            why = QStringLiteral("这次分割导出的文件没能写到磁盘上：") + unsynced;
    }
    if (!why.isEmpty()) {
        if (notPlaced)
            *notPlaced = list.put;
        // Unrecorded, the undo still leaves the earlier set here; a cut may then finish the swap instead.
        const QString unrecorded = recordUndo(listPath, list);
        const QString undone = undoSwap(listPath, list);
        if (!unrecorded.isEmpty() || !undone.isEmpty())
            return why + QStringLiteral("；") + (undone.isEmpty() ? kSwapWriteFailed + unrecorded : undone);
        return why + kUndone;
    }
    if (removed(listPath))
        SyncFolder(QFileInfo(listPath).absolutePath());
    for (const auto& [path, name] : list.aside)
        removed(name);
    SyncFolder(QFileInfo(listPath).absolutePath());
    return QString();
}

} // namespace

QString SplitSwapListName(const QString& chosenFile)
{
    return chosenFile + QStringLiteral(".unfinished-set");
}

QString FinishCutSplitSwap(const QString& chosenFile)
{
    QString why;
    const QString listPath = SplitSwapListName(chosenFile);
    if (QFileInfo::exists(listPath)) {
        SwapList list;
        if (!readList(listPath, list)) {
            if (QFile::remove(listPath))
                SyncFolder(QFileInfo(listPath).absolutePath());
        } else {
            why = list.undo ? undoSwap(listPath, list) : finishSwap(listPath, list, true);
        }
    }
    RemoveDeadUnfinishedWritesOf(listPath);
    // The sealed files of a run cut off before its list was on the disk: no writer holds them.
    const QFileInfo chosen(chosenFile);
    const QRegularExpression sealed(QStringLiteral("^(") + QRegularExpression::escape(chosen.fileName())
        + QStringLiteral("\\.[0-9]{3,})\\.unfinished-[A-Za-z0-9]{6}$"));
    const QDir folder = chosen.absoluteDir();
    QSet<QString> names;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (const QRegularExpressionMatch match = sealed.match(name); match.hasMatch())
            names.insert(match.captured(1));
    for (const QString& name : std::as_const(names))
        RemoveDeadUnfinishedWritesOf(folder.filePath(name));
    if (!names.isEmpty())
        SyncFolder(folder.absolutePath());
    return why;
}

SplitExportFiles::~SplitExportFiles()
{
    drop();
}

void SplitExportFiles::add(const QString& released, const QString& name, int records, HeldUnfinishedName held)
{
    m_sealed.push_back({ released, name, records, std::move(held) });
}

QString SplitExportFiles::putInPlace(const QString& chosenFile, const QStringList& earlier)
{
    if (m_sealed.empty() && earlier.isEmpty())
        return QString();
    SwapList list;
    QSet<QString> names;
    QSet<QString> folders;
    for (const Sealed& file : m_sealed) {
        list.put << file.released;
        names.insert(QFileInfo(file.name).absoluteFilePath());
        folders.insert(QFileInfo(file.released).absolutePath());
    }
    // A link of the operator's at a file's name stays: the new file goes where it leads.
    for (const QString& path : earlier)
        if (!(QFileInfo(path).isSymLink() && names.contains(QFileInfo(path).absoluteFilePath())))
            list.remove << path;
    // The sealed files' names on the disk before the list that names them: a list on the disk never names
    // a sealed file a cut could still lose, which the next run would take for one put in place.
    for (const QString& folder : std::as_const(folders)) {
        if (!SyncFolder(folder)) {
            const QString why = kSwapWriteFailed + FolderSyncFaultText(folder, errno);
            drop();
            return why;
        }
    }
    const QString listPath = SplitSwapListName(chosenFile);
    QString reason;
    if (!WriteWholeFile(
            listPath, listText(QFileInfo(listPath).absoluteDir(), list), &reason, WholeFileAccess::OwnerOnly)) {
        drop();
        return kSwapWriteFailed + listPath + QStringLiteral("：") + reason;
    }
    QStringList notPlaced;
    list.swapBytes = listText(QFileInfo(listPath).absoluteDir(), list).size();
    const QString why = finishSwap(listPath, list, false, &notPlaced);
    for (const Sealed& file : m_sealed)
        if (notPlaced.contains(file.released))
            m_lost += file.records;
    m_sealed.clear();
    return why;
}

QString SplitExportFiles::drop()
{
    QSet<QString> folders;
    for (const Sealed& file : m_sealed) {
        m_lost += file.records;
        if (QFile::remove(file.released)) {
            ReportFileStep(WholeFileStep::Remove, file.released);
            folders.insert(QFileInfo(file.released).absolutePath());
        }
    }
    m_sealed.clear();
    QString why;
    for (const QString& folder : std::as_const(folders))
        if (!SyncFolder(folder) && why.isEmpty())
            why = kSwapWriteFailed + FolderSyncFaultText(folder, errno);
    return why;
}
