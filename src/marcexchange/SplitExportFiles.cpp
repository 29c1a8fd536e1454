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
#include <utility>
#include <vector>

namespace {

const QLatin1String kSwapUnfinished(".unfinished-");
const QString kSwapWriteFailed = QStringLiteral("输出文件写入失败：");

// The list of a swap, a step a line, each path percent-encoded (a name may hold any character): "remove
// <path>" for an earlier file, "put <released>" for a sealed file (its target is its name without the
// unfinished part), and "end" last. A list without its end is no list.
struct SwapList
{
    QStringList remove;
    QStringList put;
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

bool readList(const QString& path, SwapList& list)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines.at(lines.size() - 2) != "end" || !lines.last().isEmpty())
        return false;
    for (qsizetype n = 0; n + 2 < lines.size(); ++n) {
        const QByteArray& line = lines.at(n);
        const qsizetype space = line.indexOf(' ');
        const QString named = QFileInfo(path).absoluteDir().filePath(
            QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1))));
        if (line.startsWith("remove "))
            list.remove << named;
        else if (line.startsWith("put "))
            list.put << named;
        else
            return false;
    }
    return true;
}

QString targetOf(const QString& released)
{
    return released.left(released.lastIndexOf(kSwapUnfinished));
}

bool renamed(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The swap from its list on: the earlier files go aside, each under an unfinished write's name held from
// other writers' clean-ups until the swap no longer needs it (a run cut off leaves it for the next one to take
// away: FinishCutSplitSwap, no writer holds it then) (a sealed file already put in place is no earlier
// file), their folders are synced, then the sealed ones come, and the earlier files go. A sync of the
// folders that fails puts the earlier files back and the list away, before any sealed file comes: the
// names taken aside may not be on the disk, and a sealed file's could reach it before them, beside an
// earlier file; the swap then stops with the earlier set whole, and the sealed files are removed. Every
// step is one the next run may take again.
QString finishSwap(const QString& listPath, const SwapList& list, QStringList* notPlaced = nullptr)
{
    QString why;
    const auto failed = [&why](const QString& what, const QString& path, const QString& reason) {
        if (why.isEmpty())
            why = what + path + QStringLiteral("：") + reason;
    };
    QSet<QString> placed; // put in place before a cut
    QSet<QString> folders { QFileInfo(listPath).absolutePath() };
    for (const QString& released : list.put) {
        folders.insert(QFileInfo(released).absolutePath());
        if (!QFileInfo::exists(released))
            placed.insert(QFileInfo(targetOf(released)).absoluteFilePath());
    }
    std::vector<std::pair<QString, HeldUnfinishedName>> aside; // an earlier file, and its name aside
    for (const QString& path : list.remove) {
        const QFileInfo earlier(path);
        if (placed.contains(earlier.absoluteFilePath()) || !(earlier.exists() || earlier.isSymLink()))
            continue;
        HeldUnfinishedName to;
        if (to.take(path, HeldUnfinishedName::Way::Move)) {
            ReportFileStep(WholeFileStep::Remove, path);
            aside.emplace_back(path, std::move(to));
        } else {
            failed(QStringLiteral("以前分割导出的文件不能删除，留在这次导出的文件旁："), path, SystemErrorText(errno));
        }
    }
    for (const QString& folder : std::as_const(folders)) {
        if (SyncFolder(folder))
            continue;
        const int error = errno;
        for (const auto& [path, to] : aside)
            renamed(to.name(), path);
        if (QFile::remove(listPath))
            ReportFileStep(WholeFileStep::Remove, listPath);
        for (const QString& other : std::as_const(folders))
            SyncFolder(other);
        for (const QString& released : list.put) {
            if (QFile::remove(released))
                ReportFileStep(WholeFileStep::Remove, released);
            if (notPlaced)
                *notPlaced << released;
        }
        return QStringLiteral("以前分割导出的文件没能从磁盘上删除，这次导出的文件没有放上：")
            + FolderSyncFaultText(folder, error);
    }
    for (const QString& released : list.put) {
        if (!QFileInfo::exists(released))
            continue;
        QString reason;
        if (!PutReleasedFileInPlace(released, targetOf(released), &reason)) {
            failed(kSwapWriteFailed, targetOf(released), reason);
            QFile::remove(released);
            if (notPlaced)
                *notPlaced << released;
        }
    }
    for (const QString& folder : std::as_const(folders))
        SyncFolder(folder);
    if (QFile::remove(listPath))
        ReportFileStep(WholeFileStep::Remove, listPath);
    for (const auto& [path, to] : aside)
        ::unlink(QFile::encodeName(to.name()).constData());
    SyncFolder(QFileInfo(listPath).absolutePath());
    return why;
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
        if (readList(listPath, list))
            why = finishSwap(listPath, list);
        else if (QFile::remove(listPath))
            SyncFolder(QFileInfo(listPath).absolutePath());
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

void SplitExportFiles::add(const QString& released, const QString& name, int records)
{
    m_sealed.push_back({ released, name, records });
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
    const QString why = finishSwap(listPath, list, &notPlaced);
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
