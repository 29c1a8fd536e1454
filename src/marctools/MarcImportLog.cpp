#include "marctools/MarcImportLog.h"

#include "core/ErrorRecord.h"
#include "core/SysEnvironment.h"
#include "marc/MarcErrors.h"

#include <QDir>

QString MarcImportLog::TmpFolder()
{
    const QString tmp = gPaths.value(PathIndex::Tmp);
    return tmp.isEmpty() ? QDir::tempPath() + u'/' : tmp;
}

QString MarcImportLog::LogPath()
{
    return TmpFolder() + QStringLiteral("log.txt");
}

QStringList MarcImportLog::LogNames()
{
    return { QStringLiteral("log.txt"), QStringLiteral("log.unfinished-*.txt") };
}

bool MarcImportLog::open(QString* why)
{
    return openAt(LogPath(), why);
}

bool MarcImportLog::openAt(const QString& path, QString* why)
{
    close();
    m_ahead.restart();
    m_taken.reset();
    m_unsyncedDenial = false;
    m_lastKey.clear();
    return m_journal.open(path, why);
}

void MarcImportLog::write(const QByteArray& bytes, bool durably)
{
    if (m_journal.write(bytes, durably) && durably)
        m_unsyncedDenial = false;
}

bool MarcImportLog::sync()
{
    if (m_journal.sync())
        m_unsyncedDenial = false;
    return written();
}

void MarcImportLog::line(const QString& text)
{
    write(JobLog::LineBytes(text) + "\r\n");
}

void MarcImportLog::file(const QString& path)
{
    line(QStringLiteral("MARC 文件：") + path);
    content(path);
}

void MarcImportLog::content(const QString& path)
{
    const QString content = ImportFileContent(path);
    if (!content.isEmpty())
        line(QStringLiteral("文件内容：") + content + QStringLiteral("：") + path);
}

void MarcImportLog::skippedAsRead(const QString& path)
{
    line(QStringLiteral("跳过上次已读完的文件：") + path);
}

namespace {

const QString kStoredHead = QStringLiteral("已存入 记录号");
const QString kNotStoredHead = QStringLiteral("没有存入 记录号");
const QString kFileReadHead = QStringLiteral("文件读完：");
const QString kResumedHead = QStringLiteral("接着上次导入 第");

// "第<piece>条 第<line>行"
QString placeText(FilePlace place)
{
    return QStringLiteral("第%1条 第%2行").arg(place.piece).arg(place.line);
}

// The path last: it may hold blanks.
QByteArray storedLine(const QString& path, FilePlace place, const QString& recno, const QString& digest)
{
    const QString text = kStoredHead + recno + u' ' + placeText(place)
        + (digest.isEmpty() ? QString() : QStringLiteral(" 摘要") + digest) + QStringLiteral("：") + path;
    return JobLog::LineBytes(text) + "\r\n";
}

} // namespace

void MarcImportLog::stored(const QString& path, FilePlace place, const QString& recno, const QString& digest)
{
    // Records named ahead of this one that were read before it did not come to their commit.
    while (!m_ahead.empty() && (m_ahead.next().path != path || m_ahead.next().place.piece < place.piece))
        denyAhead();
    if (!m_ahead.empty() && digest.isEmpty() && m_ahead.next().place.piece == place.piece
        && m_ahead.next().recno == recno) {
        m_taken = m_ahead.next();
        m_lastKey = m_ahead.takeNext();
        // Named and synced with its slice; what was said since of records not stored goes to the disk
        // before this commit, which moves the run's mark past them.
        if (m_unsyncedDenial)
            sync();
        return;
    }
    // Not the record named next: every record still named ahead is said not stored (this commit comes
    // before theirs would, and the mark must never pass a record named that is not committed), and this
    // one is named alone. On the disk before the record's commit: a power cut never leaves a record stored
    // that the log does not name.
    dropAhead();
    m_taken.reset();
    write(storedLine(path, place, recno, digest), true);
    m_lastKey = m_ahead.nameAlone(recno);
}

void MarcImportLog::storedAhead(const QString& path, FilePlace place, const QString& recno)
{
    write(storedLine(path, place, recno, QString()));
    m_ahead.name({ path, place, recno }, recno);
}

bool MarcImportLog::namesAhead(const QString& recno) const
{
    return m_ahead.any([&](const Ahead& a) { return a.recno == recno; });
}

void MarcImportLog::denyAhead()
{
    line(kNotStoredHead + m_ahead.next().recno + QStringLiteral("（预先记下，没有存入）"));
    m_unsyncedDenial = true;
    m_ahead.dropNext();
}

void MarcImportLog::dropAhead()
{
    m_taken.reset();
    while (!m_ahead.empty())
        denyAhead();
}

void MarcImportLog::takeBack(const QString& recno)
{
    if (!m_taken || m_taken->recno != recno) {
        notStored(recno);
        return;
    }
    m_ahead.putBack(std::move(*m_taken), m_lastKey);
    m_taken.reset();
}

short MarcImportLog::markStored()
{
    return m_journal.mark(m_lastKey);
}

void MarcImportLog::notStored(const QString& recno)
{
    line(kNotStoredHead + recno + QStringLiteral("（出错，已回滚）"));
    m_unsyncedDenial = true;
}

void MarcImportLog::outcomeUnknown(const QString& recno)
{
    m_taken.reset(); // its key may be the run's mark: never named again
    line(JobJournal::UnknownOutcomeLine(
        QStringLiteral("记录号") + recno, QStringLiteral("存入"), QStringLiteral("：下次导入时按提交标记核对")));
}

void MarcImportLog::fileRead(const QString& path)
{
    dropAhead();
    line(kFileReadHead + path);
}

void MarcImportLog::resumedAfter(const QString& path, FilePlace place)
{
    line(kResumedHead + QStringLiteral("%1条 第%2行之后：").arg(place.piece).arg(place.line) + path);
}

short LogAndMarkImported(MarcImportLog& log, const QString& path, FilePlace place, const QString& recno)
{
    log.stored(path, place, recno);
    if (!log.written()) {
        RaiseMarcError(QStringLiteral("SaveImportedRecord"), QStringLiteral("导入日志不能写入，记录没有存入"));
        ReportMarcError();
        return -1;
    }
    if (log.markStored() < 0) {
        ReportMarcError();
        return -1;
    }
    return 0;
}

void MarcImportLog::passedOver(const JobInputs& inputs)
{
    for (const QString& path : inputs.passedOver)
        line(QStringLiteral("跳过本次导入写入的文件：") + path);
    for (const QString& path : inputs.leftBeside)
        line(QStringLiteral("跳过程序留下的日志、标记、锁或没有写完的文件：") + path);
    for (const QString& path : inputs.databaseFiles)
        line(QStringLiteral("跳过数据库的文件：") + DatabaseFileReason(path));
}

void MarcImportLog::failure(const QString& head, const QStringList& reasons, const QByteArray& recordBytes)
{
    line(QStringLiteral("MARC 转换 Error!") + (head.isEmpty() ? QString() : QStringLiteral(" ") + head));
    for (const QString& r : reasons)
        line(r);
    // The bytes as read, so the record can be mended and imported again from the log.
    bytesLine(recordBytes);
    line(QString(37, u'-'));
}

void MarcImportLog::bytesLine(const QByteArray& bytes)
{
    // One line whatever the bytes hold: the next run reads no record stored or file read from them.
    write(LoggedRecordBytes(bytes) + "\r\n");
}

void MarcImportLog::close()
{
    m_journal.close();
}

void MarcImportLog::finish()
{
    dropAhead();
    if (m_journal.isOpen())
        m_journal.finish();
}

QString ImportEndMessage(const QString& job, const MarcImportLog& log, bool failures, const ImportStop& stop)
{
    if (stop.stopped()) {
        JobWords words;
        words.verb = QStringLiteral("导入");
        QString why = stop.why;
        if (!log.written()) {
            why = QStringLiteral("导入日志不能写入：") + log.fault();
            words.closing = QStringLiteral("此前出错的记录没有全部记入日志。");
        }
        return QStringLiteral("E") + StoppedJobText(job, why, stop.where, stop.tally, words);
    }
    if (log.written())
        return failures ? QStringLiteral("ICM301") : QStringLiteral("ICM300");
    return QStringLiteral("E数据导入完成，但导入日志没有写完（%1），日志中的记载不完整。").arg(log.fault());
}
