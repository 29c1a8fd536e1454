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

// The longest beginning of a record ("U" and five digits) less one: what of a slice's end is kept
// while passing over bytes that begin no record, so a record whose head straddles two slices is
// still found.
constexpr qsizetype kHeadCarry = 5;

QString tooLongFault()
{
    return QStringLiteral("记录长于%1字节（没有记录结束符0x1D），不是完整的MARC记录")
        .arg(IsoFileReader::kMaxRecordBytes);
}

} // namespace

QString NoRecordReason(const IsoFilePiece& piece)
{
    return piece.fault.isEmpty() ? QStringLiteral("有不是MARC记录的内容") : piece.fault;
}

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
        if (!readSlice())
            return false;
    }
    piece = m_pending[m_nextPending++];
    return true;
}

bool IsoFileReader::readSlice()
{
    if (!m_file.isOpen() || !m_error.isEmpty())
        return false;
    bool lineEnds = false;
    if (m_file.atEnd()) {
        if (!m_lineOpen)
            return false;
        lineEnds = true; // a last line without its line break
    } else {
        if (!m_lineOpen) {
            m_lineOpen = true;
            ++m_line;
        }
        // One buffer for every slice: reading a slice into a new array costs an allocation of the
        // whole slice size per line, which a file of many short lines pays line by line.
        if (m_slice.isEmpty())
            m_slice.resize(kSliceBytes + 1);
        const qint64 read = m_file.readLine(m_slice.data(), m_slice.size());
        if (read < 0 || m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
        lineEnds = (read > 0 && m_slice[read - 1] == '\n') || m_file.atEnd();
        m_rest.append(m_slice.constData(), read);
    }

    if (m_droppingGap) {
        const QList<QByteArrayView> records = SplitIsoRecords(m_rest);
        if (records.isEmpty()) {
            const qsizetype keep = lineEnds ? 0 : qMin(kHeadCarry, m_rest.size());
            addGap(QByteArrayView(m_rest).first(m_rest.size() - keep));
            m_rest = m_rest.right(keep);
        } else {
            const qsizetype start = records.first().data() - m_rest.constData();
            addGap(QByteArrayView(m_rest).first(start));
            m_rest.remove(0, start);
            m_droppingGap = false;
        }
    }
    if (m_dropping) {
        const qsizetype end = m_rest.indexOf(char(Iso::RecordEnd));
        if (end < 0) {
            m_rest.clear();
        } else {
            m_rest.remove(0, end + 1);
            m_dropping = false;
        }
    }

    if (lineEnds) {
        splitRecords(m_rest, true);
        m_rest.clear();
        m_lineOpen = false;
        m_dropping = false;
        m_droppingGap = false;
        return true;
    }
    // Every record begun before the last 0x1D ends at or before it: those are whole.
    const qsizetype last = m_rest.lastIndexOf(char(Iso::RecordEnd));
    if (last >= 0) {
        splitRecords(QByteArrayView(m_rest).first(last + 1), false);
        m_rest.remove(0, last + 1);
    }
    if (m_rest.size() > kMaxRecordBytes)
        cutLongRest();
    return true;
}

// The rest of the line, longer than a record may be and without a 0x1D: a record too long to be
// one, or a long stretch that begins no record.
void IsoFileReader::cutLongRest()
{
    const QList<QByteArrayView> records = SplitIsoRecords(m_rest);
    if (records.isEmpty()) {
        addGap(QByteArrayView(m_rest).first(m_rest.size() - kHeadCarry));
        m_rest = m_rest.right(kHeadCarry);
        m_droppingGap = true;
        return;
    }
    const qsizetype start = records.first().data() - m_rest.constData();
    if (start > 0) {
        splitRecords(QByteArrayView(m_rest).first(start), false);
        m_rest.remove(0, start);
    }
    if (m_rest.size() > kMaxRecordBytes) {
        closeGap();
        m_pending.append(IsoFilePiece { m_rest.first(kMaxRecordBytes), false, m_line, tooLongFault() });
        m_rest.clear();
        m_dropping = true;
    }
}

// A stretch between records may be read over several slices: it is handed out once, as the whole
// line would give it (its first bytes, unless all of it is filling), when the next record or the end
// of the line closes it.
void IsoFileReader::addGap(QByteArrayView bytes)
{
    if (!m_gapOpen) {
        if (bytes.isEmpty())
            return;
        m_gapOpen = true;
        m_gapHead.clear();
        m_gapFilling = true;
    }
    m_gapHead.append(bytes.first(qMin(bytes.size(), kMaxRecordBytes - m_gapHead.size())));
    m_gapFilling = m_gapFilling && isFilling(bytes);
}

void IsoFileReader::closeGap()
{
    if (m_gapOpen && !m_gapFilling)
        m_pending.append(IsoFilePiece { m_gapHead, false, m_line });
    m_gapOpen = false;
    m_gapHead.clear();
}

void IsoFileReader::splitRecords(QByteArrayView line, bool closesLine)
{
    qsizetype covered = 0;
    for (QByteArrayView record : SplitIsoRecords(line)) {
        const qsizetype start = record.data() - line.data();
        addGap(line.sliced(covered, start - covered));
        closeGap();
        QByteArrayView bytes = record;
        // The line break belongs to the line, not to a last record without its 0x1D.
        while (!bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r'))
            bytes.chop(1);
        if (bytes.size() > kMaxRecordBytes)
            m_pending.append(
                IsoFilePiece { bytes.first(kMaxRecordBytes).toByteArray(), false, m_line, tooLongFault() });
        else
            m_pending.append(IsoFilePiece { bytes.toByteArray(), true, m_line });
        covered = start + record.size();
    }
    addGap(line.sliced(covered));
    if (closesLine)
        closeGap();
}
