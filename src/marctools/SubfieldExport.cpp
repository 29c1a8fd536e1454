#include "marctools/SubfieldExport.h"

#include "core/FileJobPaths.h"
#include "core/SysParams.h"
#include "marc/FieldCursor.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kSpecWidth = 4;
constexpr int kSpecStep = 5;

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

bool SubfieldExportFile::open(const QString& path, QString* why)
{
    m_file.setFileName(path);
    m_gathered.clear();
    m_wroteFirst = false;
    if (!DatabaseFileAmong({ path }).isEmpty()) {
        if (why)
            *why = DatabaseFileReason(path);
        return false;
    }
    // Unbuffered: the lines are gathered here, and a write that fails is seen when it is made.
    if (OpenOwnerOnly(m_file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    if (why)
        *why = path + QStringLiteral("：") + m_file.errorString();
    return false;
}

bool SubfieldExportFile::writeLine(const QString& line, QString* why)
{
    // A character GBK lacks (wide storage keeps every one) is written as its number, never as "?".
    return writeBytesLine(gbk::encodeWithNumbers(line), why);
}

bool SubfieldExportFile::writeGathered(QString* why)
{
    const bool ok = m_file.write(m_gathered) == m_gathered.size() && m_file.error() == QFileDevice::NoError;
    // Lines that could not be written are not offered again (by close after a failure).
    m_gathered.clear();
    if (!ok && why)
        *why = m_file.fileName() + QStringLiteral("：") + m_file.errorString();
    return ok;
}

bool SubfieldExportFile::writeBytesLine(QByteArrayView bytes, QString* why)
{
    if (m_gathered.capacity() < kBufferBytes)
        m_gathered.reserve(kBufferBytes + bytes.size() + 2);
    const qsizetype from = m_gathered.size();
    m_gathered.append(bytes);
    // A line break inside a value would split the line, and a record with it. A blank keeps every
    // length: GBK never uses these bytes inside a double-byte character.
    // Looked for a byte value at a time (a record seldom holds one), not byte by byte.
    for (const char breakByte : { '\r', '\n' }) {
        char* const end = m_gathered.data() + m_gathered.size();
        for (char* at = m_gathered.data() + from;
             (at = static_cast<char*>(std::memchr(at, breakByte, size_t(end - at)))) != nullptr; ++at)
            *at = ' ';
    }
    m_gathered.append("\r\n", 2);
    if (m_wroteFirst && m_gathered.size() < kBufferBytes)
        return true;
    m_wroteFirst = true;
    return writeGathered(why);
}

bool SubfieldExportFile::close(QString* why)
{
    QString failure;
    bool ok = m_gathered.isEmpty() || writeGathered(&failure);
    ok = ok && m_file.error() == QFileDevice::NoError && m_file.flush();
    if (failure.isEmpty())
        failure = m_file.fileName() + QStringLiteral("：") + m_file.errorString();
    m_file.close();
    if (!ok && why)
        *why = failure;
    return ok;
}
