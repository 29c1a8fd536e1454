#include "core/FileJobPaths.h"

#include "core/LogFile.h"
#include "core/Messages.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/JobLogs.h"
#include "platform/files/SharedFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// The path resolved as far as it exists: the file's own when it exists, else its folder's with the
// name behind it.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName());
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    std::error_code error;
    // Both there: one file, whatever names it (a hard link too).
    if (std::filesystem::equivalent(nativePath(a), nativePath(b), error) && !error)
        return true;
    return resolvedPath(a) == resolvedPath(b);
}

QString DatabaseFileAmong(const QStringList& paths)
{
    const QStringList databaseFiles = db::SqliteConnection::openDatabaseFiles();
    for (const QString& path : paths)
        for (const QString& file : databaseFiles)
            if (IsSameFile(path, file))
                return path;
    return QString();
}

QString DatabaseFileReason(const QString& path)
{
    return QStringLiteral("%1 是程序正在使用的数据库的文件（数据库文件或它旁边的 -wal、-shm 文件），不能拿来读写")
        .arg(path);
}

JobInputs ListJobInputs(const QString& file, const QString& folder, const QStringList& outputs)
{
    QStringList listed;
    if (!file.isEmpty()) {
        listed << file;
    } else if (!folder.isEmpty()) {
        // Only the plain files the folder shows: a hidden file (a home folder's .pgpass, .bash_history),
        // a link to a file elsewhere and a device or socket are no MARC file a librarian put there, and a
        // run would copy what it cannot read into its log.
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
            listed << (folder.endsWith(u'/') ? folder + name : folder + u'/' + name);
    }
    JobInputs inputs;
    for (const QString& path : listed) {
        if (!DatabaseFileAmong({ path }).isEmpty())
            inputs.databaseFiles << path;
        else if (OutputAmongInputs(outputs, { path }).isEmpty())
            inputs.files << path;
        else
            inputs.passedOver << path;
    }
    return inputs;
}

QString FolderRunQuestion(const QString& folder, qsizetype files)
{
    return QStringLiteral("Q没有选择文件：将读取文件夹%1中的%2个文件（隐藏的文件和链接不读）。要读取这个文件夹吗？")
        .arg(QDir::toNativeSeparators(folder), QString::number(files));
}

bool ConfirmFolderRun(const QString& folder, const QString& runLog)
{
    JobInputs inputs;
    QString why;
    if (!ListImportInputs(QString(), folder, runLog, inputs, &why)) {
        ShowMessage(why);
        return false;
    }
    return ShowMessage(FolderRunQuestion(folder, inputs.files.size())) == PromptAnswer::Ok;
}

QString OutputAmongInputs(const QStringList& outputs, const QStringList& inputs)
{
    for (const QString& output : outputs)
        for (const QString& input : inputs)
            if (IsSameFile(output, input))
                return output;
    return QString();
}

bool ListImportInputs(
    const QString& file, const QString& folder, const QString& runLog, JobInputs& inputs, QString* refusal)
{
    const QStringList logs { runLog, LogFileName() };
    if (const QString log = DatabaseFileAmong(logs); !log.isEmpty()) {
        *refusal = QStringLiteral("E导入日志不能写入，没有导入：") + DatabaseFileReason(log);
        return false;
    }
    // The logs' locks too: another workstation's run may hold them in the chosen folder.
    inputs = ListJobInputs(
        file, folder, logs + QStringList { SharedFileLockPath(runLog), SharedFileLockPath(LogFileName()) });
    // A folder run over TMP would otherwise read what the logs leave beside them: the kept logs of runs
    // that did not finish (which hold the bytes of failed records), their marks, the temporaries a kill
    // left of them, lock files; and the logs of the other jobs there (the other import's log holds the
    // bytes of its failed records too).
    if (file.isEmpty()) {
        const QString logFolder = QFileInfo(runLog).absolutePath();
        for (qsizetype i = inputs.files.size() - 1; i >= 0; --i) {
            const QFileInfo input(inputs.files[i]);
            if (JobLog::IsBesideALog(inputs.files[i])
                || (JobLog::IsJobLogName(input.fileName()) && IsSameFile(input.absolutePath(), logFolder)))
                inputs.leftBeside.prepend(inputs.files.takeAt(i));
        }
    }
    if (!file.isEmpty() && !inputs.databaseFiles.isEmpty()) {
        *refusal = QStringLiteral("E导入文件不能读取，没有导入：") + DatabaseFileReason(file);
        return false;
    }
    if (file.isEmpty() || inputs.passedOver.isEmpty())
        return true;
    *refusal = QStringLiteral("E导入文件是本次导入要写入的日志，没有导入：") + file;
    return false;
}
