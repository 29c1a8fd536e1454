#include "marc/IsoFile.h"

#include "marc/Iso2709.h"

#include <QFileInfo>

namespace {

// Bytes that fill a file between records without holding anything.
bool isFilling(QByteArrayView bytes)
{
    for (char c : bytes)
        if (c != '\x1A' && c != '\0' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

IsoFileReader::IsoFileReader(const QString& path)
    : m_file(path)
{
}

bool IsoFileReader::open(QString* why)
{
    const QFileInfo info(m_file.fileName());
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("文件不存在");
    else if (!info.isFile())
        reason = QStringLiteral("不是文件");
    else if (!m_file.open(QIODevice::ReadOnly))
        reason = m_file.errorString();
    if (why)
        *why = reason;
    return reason.isEmpty();
}

bool IsoFileReader::next(IsoFilePiece& piece)
{
    while (m_nextPending >= m_pending.size()) {
        m_pending.clear();
        m_nextPending = 0;
        if (!m_file.isOpen() || m_file.atEnd())
            return false;
        QByteArray line = m_file.readLine();
        if (m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
        ++m_line;
        splitLine(line);
    }
    piece = m_pending[m_nextPending++];
    return true;
}

void IsoFileReader::splitLine(const QByteArray& line)
{
    qsizetype covered = 0;
    auto passOver = [&](qsizetype end) {
        const QByteArrayView gap = QByteArrayView(line).sliced(covered, end - covered);
        if (!isFilling(gap))
            m_pending.append(IsoFilePiece { gap.toByteArray(), false, m_line });
    };
    for (QByteArrayView record : SplitIsoRecords(line)) {
        const qsizetype start = record.data() - line.constData();
        passOver(start);
        QByteArrayView bytes = record;
        // The line break belongs to the line, not to a last record without its 0x1D.
        while (!bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r'))
            bytes.chop(1);
        m_pending.append(IsoFilePiece { bytes.toByteArray(), true, m_line });
        covered = start + record.size();
    }
    passOver(line.size());
}
