#include "marctools/SubfieldExport.h"

#include "core/FileJobPaths.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/UnfinishedWrites.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kSpecWidth = 4;
constexpr int kSpecStep = 5;

// A write that took only part of the lines: the disk full, or the file at its largest. What killed
// writers left unfinished in the same folder is named with the room it takes: it may be what filled the
// disk.
QString partWritten(const QString& path)
{
    QString text = path + QStringLiteral("：只写入了一部分，磁盘已满或文件已到最大");
    const QList<UnfinishedWrite> left
        = DeadUnfinishedWrites(QFileInfo(path).absolutePath(), { QStringLiteral("*") }, false);
    if (left.isEmpty())
        return text;
    qint64 bytes = 0;
    QStringList names;
    for (const UnfinishedWrite& file : left) {
        bytes += file.size;
        if (names.size() < 5)
            names << QFileInfo(file.path).fileName();
    }
    if (names.size() < left.size())
        names << QStringLiteral("……");
    return text
        + QStringLiteral("。这个文件夹里有 %1 个中断的写入留下的文件（%2，共 %3 字节），没有程序再用，可以删除")
              .arg(QString::number(left.size()), names.join(QStringLiteral("、")), QString::number(bytes));
}

// Why a write failed: the system's words, or that it took only part of the lines.
QString writeFault(const QFile& file, const QString& path)
{
    return file.error() == QFileDevice::NoError ? partWritten(path) : path + QStringLiteral("：") + file.errorString();
}

} // namespace

QStringList ReadFieldSpecs(const QString& text)
{
    // Rounded as the tool always did; (length + 1) / 5 never ends in exactly one half.
    const int count = int(std::lround(double(text.size() + 1) / kSpecStep));
    QStringList specs;
    for (int k = 0; k < count; ++k)
        specs << text.mid(qsizetype(k) * kSpecStep, kSpecWidth);
    return specs;
}

QString SubfieldExportValue(const MarcRecord& record, const QString& spec)
{
    ResetMarcCursor();
    QString value = NextSubfieldValue(record, spec);
    for (QChar& c : value)
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    return value;
}

QString SubfieldHeaderLine(const QString& first, const QStringList& specs)
{
    QString line = first;
    for (const QString& spec : specs)
        line += QStringLiteral("|MARC") + spec.toUpper();
    return line;
}

QString SubfieldRecordLine(const QString& first, const MarcRecord& record, const QStringList& specs)
{
    QString line = first;
    for (const QString& spec : specs)
        line += u'|' + SubfieldExportValue(record, spec);
    return line;
}

FileDialogRequest SubfieldExportRequest(const QString& title, const QString& previousFile)
{
    FileDialogRequest request;
    request.title = title;
    request.folder = GetSysInfo(13).toString();
    request.filters = QStringList { QStringLiteral("文本文件 (*.txt)") };
    request.defaultSuffix = QStringLiteral("txt");
    request.fileName = previousFile;
    return request;
}

bool SubfieldExportFile::open(const QString& path, QString* why, bool ownName)
{
    m_whole.discard();
    m_device.close();
    m_device.setFileName(path);
    m_path = path;
    m_released.clear();
    m_held.letGo();
    m_gathered.clear();
    m_wroteFirst = m_failed = false;
    m_endedRecords = m_pendingRecords = m_lostRecords = 0;
    m_recordGathered = false;
    if (!DatabaseFileAmong({ path }).isEmpty()) {
        if (why)
            *why = DatabaseFileReason(path);
        return false;
    }
    struct stat info
    {
    };
    const bool device = !ownName && ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)
        && !S_ISDIR(info.st_mode);
    if (device) {
        // Unbuffered: the lines are gathered here, and a write that fails is seen when it is made.
        if (OpenOwnerOnly(m_device, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        if (why)
            *why = path + QStringLiteral("：") + m_device.errorString();
        return false;
    }
    QString reason;
    if (m_whole.open(
            path, &reason, WholeFileAccess::OwnerOnly, ownName ? WholeFileLinks::Refuse : WholeFileLinks::Follow))
        return true;
    if (why)
        *why = reason == PlantedLinkRefusal(path) ? reason : path + QStringLiteral("：") + reason;
    return false;
}

bool SubfieldExportFile::writeLine(const QString& line, QString* why)
{
    // A character GBK lacks (wide storage keeps every one) is written as its number, never as "?".
    QByteArray bytes = gbk::encodeWithNumbers(line);
    // A line break inside a value would split the line. A blank keeps every length: GBK never uses these
    // bytes inside a double-byte character. Looked for a byte value at a time (a line seldom holds one).
    for (const char breakByte : { '\r', '\n' }) {
        char* const end = bytes.data() + bytes.size();
        for (char* at = bytes.data();
             (at = static_cast<char*>(std::memchr(at, breakByte, size_t(end - at)))) != nullptr; ++at)
            *at = ' ';
    }
    return appendLine(bytes, why);
}

bool SubfieldExportFile::writeBytesLine(QByteArrayView bytes, QString* why)
{
    return appendLine(bytes, why);
}

bool SubfieldExportFile::put(QByteArrayView bytes, QString* why)
{
    if (m_device.isOpen()) {
        const bool ok
            = m_device.write(bytes.data(), bytes.size()) == bytes.size() && m_device.error() == QFileDevice::NoError;
        if (!ok && why)
            *why = writeFault(m_device, m_path);
        return ok;
    }
    QString reason;
    if (m_whole.write(bytes, &reason))
        return true;
    if (why)
        *why = m_path + QStringLiteral("：") + reason;
    return false;
}

bool SubfieldExportFile::writeGathered(QString* why)
{
    const bool ok = !m_failed && put(m_gathered, why);
    // Lines that could not be written are not offered again (by close after a failure).
    m_gathered.clear();
    if (!ok && !m_failed) {
        m_failed = true;
        // A device keeps what it took; the file beside the chosen one is dropped at close whole, with
        // every record given to it.
        m_lostRecords += m_device.isOpen() ? m_pendingRecords : m_endedRecords;
    }
    m_pendingRecords = 0;
    m_recordGathered = false;
    return ok;
}

bool SubfieldExportFile::appendLine(QByteArrayView bytes, QString* why)
{
    if (m_gathered.capacity() < kBufferBytes)
        m_gathered.reserve(kBufferBytes + bytes.size() + 2);
    m_gathered.append(bytes);
    m_gathered.append("\r\n", 2);
    m_recordGathered = true;
    if (m_wroteFirst && m_gathered.size() < kBufferBytes)
        return true;
    m_wroteFirst = true;
    return writeGathered(why);
}

void SubfieldExportFile::endRecord()
{
    if (m_recordGathered) {
        ++m_endedRecords;
        if (m_failed)
            ++m_lostRecords;
        else
            ++m_pendingRecords;
    }
    m_recordGathered = false;
}

bool SubfieldExportFile::close(QString* why)
{
    QString failure;
    bool ok = m_gathered.isEmpty() || writeGathered(&failure);
    ok = ok && !m_failed;
    if (m_device.isOpen()) {
        ok = ok && m_device.error() == QFileDevice::NoError && m_device.flush();
        if (failure.isEmpty())
            failure = writeFault(m_device, m_path);
        m_device.close();
    } else if (m_whole.isOpen()) {
        QString reason;
        if (ok && !m_whole.commit(&reason)) {
            ok = false;
            failure = m_path + QStringLiteral("：") + reason;
            // Not in place: none of the run's records is in the file.
            m_lostRecords = m_endedRecords;
        }
        m_whole.discard();
        if (failure.isEmpty())
            failure = partWritten(m_path);
    }
    m_pendingRecords = 0;
    if (!ok && why)
        *why = failure;
    return ok;
}

bool SubfieldExportFile::seal(QString* why)
{
    bool ok = (m_gathered.isEmpty() || writeGathered(why)) && !m_failed;
    // Many sealed files may wait for the run's end: none keeps its buffer, only the descriptor its lock needs.
    m_gathered = QByteArray();
    m_pendingRecords = 0;
    if (m_device.isOpen()) {
        ok = ok && m_device.flush();
        m_device.close();
        return ok;
    }
    if (!ok) {
        drop();
        return false;
    }
    QString reason;
    m_released = m_whole.release(&reason, &m_held);
    if (!m_released.isEmpty())
        return true;
    m_lostRecords = m_endedRecords;
    if (why)
        *why = m_path + QStringLiteral("：") + reason;
    return false;
}

void SubfieldExportFile::drop()
{
    m_gathered = QByteArray();
    m_pendingRecords = 0;
    m_recordGathered = false;
    if (m_device.isOpen()) {
        m_device.close();
        return;
    }
    if (m_whole.isOpen())
        m_lostRecords = m_endedRecords;
    m_whole.discard();
}

bool SubfieldExportFile::closeAndRemoveIfEmpty(QString* why)
{
    if (m_wroteFirst || !m_whole.isOpen())
        return close(why);
    // Nothing was written: the run's file is dropped, and a file an earlier run left at the name goes
    // too, as the run would have replaced it with nothing. A plain file only: a link of the operator's
    // and what it leads to stay.
    m_whole.discard();
    const QFileInfo earlier(m_path);
    if (earlier.isFile() && !earlier.isSymLink() && QFile::remove(m_path) && !SyncFolder(earlier.absolutePath())) {
        // The removal may not outlive a cut, and the earlier file would then pass for this run's.
        if (why)
            *why = FolderSyncFaultText(earlier.absolutePath(), errno);
        return false;
    }
    return true;
}
