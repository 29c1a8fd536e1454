#include "marctools/MarcImportLog.h"

#include "core/ErrorRecord.h"
#include "core/JobRunMarks.h"
#include "core/LogFile.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "marc/Iso2709.h"
#include "marc/MarcRecord.h"
#include "marc/RecordLoading.h"
#include "platform/db/Connection.h"
#include "platform/files/SharedFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

// How the import's kept logs are read back and settled by their runs' marks, and what the day's log says
// of a record tried again.

void LogStorageFaultBeforeRetry(const ErrorRecord& failure, const QString& job, const QString& what)
{
    if (!db::isStorageError(failure.oraCode))
        return;
    const ErrorRecord before = CurrentErrorRecord();
    LIB_WriteLogFile(QString(),
        job + QStringLiteral("：") + what
            + QStringLiteral("：数据库写到磁盘时出错，再逐步存入一次（%1）").arg(failure.description),
        0);
    RestoreErrorRecord(before);
}

EarlierImport ReadEarlierImport()
{
    return ReadEarlierImports(MarcImportLog::TmpFolder(), MarcImportLog::LogNames());
}

EarlierImport ReadEarlierImport(const QString& path)
{
    EarlierImport earlier;
    if (!JobLog::LeftUnfinished(path))
        return earlier;
    const SharedFileLock lock(path, 0);
    const QFileInfo info(path);
    QFile file(path);
    if (!lock.held() || info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return earlier;
    earlier = ParseImportLog(file.readAll());
    earlier.logs << path;
    earlier.runs[0].id = JobLog::RunOf(path);
    return earlier;
}

bool AskToGoOnAfterEarlierImport(
    EarlierImport& earlier, const QStringList& files, const QString& title, const QString& wholeAgain)
{
    earlier.setRunFiles(files);
    // Where an older release's run stopped in a file is counted in the file; a disk that fails before that
    // place leaves it unknown, and no run goes on from a guess (it would store again what was stored).
    if (const QString unknown = earlier.placeUnknown(files); !unknown.isEmpty()) {
        ShowMessage(QStringLiteral("E") + unknown
            + QStringLiteral("。\r上次导入在这个文件里存入到了哪一条记录因此无法确定，没有导入；"
                             "这个文件能读取以后再导入。"));
        return false;
    }
    if (!earlier.touches(files)) {
        earlier.forget();
        return true;
    }
    QStringList done;
    for (const QString& f : files) {
        const FilePlace last = earlier.lastPlace(f);
        // The same bytes under another name are the file the earlier run read: both names are said.
        QString name = QDir::toNativeSeparators(f);
        if (const QString before = earlier.earlierName(f); !before.isEmpty())
            name += QStringLiteral("（上次导入时名为 %1）").arg(QDir::toNativeSeparators(before));
        if (earlier.wasRead(f))
            done << QStringLiteral("%1：已读完").arg(name);
        else if (last.piece > 0)
            done << QStringLiteral("%1：已存入到第%2条（第%3行）")
                        .arg(name, QString::number(last.piece), QString::number(last.line));
    }
    QStringList logs;
    for (const QString& log : earlier.logs)
        logs << QDir::toNativeSeparators(log);
    QString unsure;
    if (earlier.unsureRecords > 0) {
        QStringList markless;
        for (const QString& log : earlier.markless)
            markless << QDir::toNativeSeparators(log);
        unsure
            = QStringLiteral("\r注意：%1 的运行在数据库中的提交标记不见了，它记下的已存入记录中有%2条无法确定是否存入"
                             "（它们的记录号下有记录，也可能是别人存入的）。选“是”会把它们当作已存入跳过。\r")
                  .arg(markless.join(QStringLiteral("、")))
                  .arg(earlier.unsureRecords);
    }
    const QString text = QStringLiteral("上次导入这些文件没有做完（它的日志保留在 %1 旁边）：\r%2\r%4\r"
                                        "是：跳过上次已存入的记录，从其后接着导入；\r"
                                        "否：从头导入（%3）；\r"
                                        "取消：不导入。")
                             .arg(logs.join(QStringLiteral("、")), done.join(u'\r'), wholeAgain, unsure);
    const short answer = MsgBox(text, PromptButtons::YesNoCancel, PromptIcon::Question, title, PromptAnswer::Yes);
    if (answer == PromptAnswer::Cancel)
        return false;
    if (answer != PromptAnswer::Yes)
        earlier.forget();
    return true;
}

namespace {

// Whether the family holds the record logged as stored: its number, and under it the record the run
// stored (its digest, when logged). 1 yes, 0 no, -1 when the check failed.
short holdsLoggedRecord(const EarlierImport::Stored& logged, short kind)
{
    const std::optional<QString> text = ReadStoredMarcText(kind, logged.recno);
    if (!text)
        return -1;
    if (text->isEmpty())
        return 0;
    if (logged.digest.isEmpty())
        return 1;
    MarcRecord record;
    if (StoredTextToMarc(*text, record) < 0)
        return 0;
    return StoredRecordDigest(record) == logged.digest ? 1 : 0;
}

// A log whose run's mark is gone, settled by what the database holds where that tells: a record read again
// is found stored and not stored twice (the wizard's records keep their numbers), so each is read again;
// the three-family import numbers every record anew, so a record whose number holds nothing was not
// stored, and one whose number holds a record may be the run's or another save's: the operator is asked
// (EarlierImport::markless).
short settleWithoutMark(EarlierImport& earlier, int log, short kind, UnmarkedLast unmarked)
{
    if (unmarked == UnmarkedLast::ReadAgain) {
        SettleNamedRecords(
            earlier, log, [](const EarlierImport::Stored&) { return true; },
            QStringLiteral("（提交标记不见了，再读一次）"), true);
        return 0;
    }
    bool failed = false;
    int unsure = 0;
    SettleNamedRecords(
        earlier, log,
        [&](const EarlierImport::Stored& s) {
            const short holds = failed ? short(1) : holdsLoggedRecord(s, kind);
            failed = failed || holds < 0;
            unsure += holds > 0 ? 1 : 0;
            return holds == 0;
        },
        QStringLiteral("（提交标记不见了，数据库中没有这个记录号）"));
    if (failed)
        return -1;
    if (unsure > 0) {
        earlier.markless << earlier.logs.value(log);
        earlier.unsureRecords += unsure;
    }
    return 0;
}

} // namespace

short SettleLastStored(EarlierImport& earlier, short kind, UnmarkedLast unmarked)
{
    for (int log = 0; log < int(earlier.logs.size()); ++log) {
        const EarlierImport::Run run = earlier.runs.value(log);
        if (!run.id.isEmpty()) {
            if (run.lastKey.isEmpty())
                continue;
            const std::optional<QString> mark = LastRunMark(run.id);
            if (!mark)
                return -1;
            // The mark names the last record the run committed; the records the log names after it (a
            // slice named ahead of its commits, the commits a power cut lost) were not committed.
            if (!mark->isEmpty()) {
                SettleByRunMark(earlier, log, *mark);
                continue;
            }
            // A log that names records while its run has no mark: its run was killed before its first
            // commit, or its mark's row was deleted since. Never read as "nothing committed".
            if (settleWithoutMark(earlier, log, kind, unmarked) < 0)
                return -1;
            continue;
        }
        if (unmarked == UnmarkedLast::ReadAgain) {
            for (qsizetype i = earlier.stored.size() - 1; i >= 0; --i)
                if (earlier.stored[i].log == log && !earlier.stored[i].recno.isEmpty()) {
                    earlier.stored.removeAt(i);
                    break;
                }
            continue;
        }
        for (qsizetype i = earlier.stored.size() - 1; i >= 0; --i) {
            const EarlierImport::Stored& s = earlier.stored[i];
            if (s.log != log || s.recno.isEmpty())
                continue;
            const short holds = holdsLoggedRecord(s, kind);
            if (holds < 0)
                return -1;
            if (holds == 0)
                earlier.stored.removeAt(i);
            break;
        }
    }
    return 0;
}
