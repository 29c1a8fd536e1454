#include "marctools/SubfieldExport.h"

#include "core/FileJobPaths.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace {

constexpr int kSpecWidth = 4;
constexpr int kSpecStep = 5;

// Why a write failed: the system's words, or, for a write that took only part of the lines (the disk
// full, the file at its largest), that.
QString writeFault(const QFile& file, const QString& path)
{
    return path + QStringLiteral("：")
        + (file.error() == QFileDevice::NoError ? QStringLiteral("只写入了一部分，磁盘已满或文件已到最大")
                                                : file.errorString());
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
    m_file.setFileName(path);
    m_path = path;
    m_gathered.clear();
    m_wroteFirst = false;
    m_pendingRecords = m_lostRecords = 0;
    m_recordGathered = false;
    if (!DatabaseFileAmong({ path }).isEmpty()) {
        if (why)
            *why = DatabaseFileReason(path);
        return false;
    }
    // Unbuffered: the lines are gathered here, and a write that fails is seen when it is made.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
    if (ownName) {
        return OpenOwnFile(m_file, mode, why);
    }
    if (OpenOwnerOnly(m_file, mode))
        return true;
    if (why)
        *why = path + QStringLiteral("：") + m_file.errorString();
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

bool SubfieldExportFile::writeGathered(QString* why)
{
    const bool ok = m_file.write(m_gathered) == m_gathered.size() && m_file.error() == QFileDevice::NoError;
    // Lines that could not be written are not offered again (by close after a failure).
    m_gathered.clear();
    if (!ok)
        m_lostRecords += m_pendingRecords;
    m_pendingRecords = 0;
    m_recordGathered = false;
    if (!ok && why)
        *why = writeFault(m_file, m_path);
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
    if (m_recordGathered)
        ++m_pendingRecords;
    m_recordGathered = false;
}

bool SubfieldExportFile::close(QString* why)
{
    QString failure;
    bool ok = m_gathered.isEmpty() || writeGathered(&failure);
    ok = ok && m_file.error() == QFileDevice::NoError && m_file.flush();
    if (failure.isEmpty())
        failure = writeFault(m_file, m_path);
    m_pendingRecords = 0;
    m_file.close();
    if (!ok && why)
        *why = failure;
    return ok;
}

bool SubfieldExportFile::closeAndRemoveIfEmpty(QString* why)
{
    const bool ok = close(why);
    // A plain file only: a device the output was sent to (a printer's, a null device) is never removed.
    const QFileInfo written(m_path);
    if (written.isFile() && !written.isSymLink() && written.size() == 0)
        QFile::remove(m_path);
    return ok;
}
