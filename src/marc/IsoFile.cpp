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
        const QByteArray slice = m_file.readLine(kSliceBytes);
        if (m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
        lineEnds = slice.endsWith('\n') || m_file.atEnd();
        m_rest += slice;
    }

    if (m_droppingGap) {
        const QList<QByteArrayView> records = SplitIsoRecords(m_rest);
        if (records.isEmpty()) {
            m_rest = lineEnds ? QByteArray() : m_rest.right(kHeadCarry);
        } else {
            m_rest.remove(0, records.first().data() - m_rest.constData());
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
        splitRecords(m_rest);
        m_rest.clear();
        m_lineOpen = false;
        m_dropping = false;
        m_droppingGap = false;
        return true;
    }
    // Every record begun before the last 0x1D ends at or before it: those are whole.
    const qsizetype last = m_rest.lastIndexOf(char(Iso::RecordEnd));
    if (last >= 0) {
        splitRecords(QByteArrayView(m_rest).first(last + 1));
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
        if (!isFilling(QByteArrayView(m_rest).first(m_rest.size() - kHeadCarry)))
            m_pending.append(IsoFilePiece { m_rest.first(kMaxRecordBytes), false, m_line, QString() });
        m_rest = m_rest.right(kHeadCarry);
        m_droppingGap = true;
        return;
    }
    const qsizetype start = records.first().data() - m_rest.constData();
    if (start > 0) {
        splitRecords(QByteArrayView(m_rest).first(start));
        m_rest.remove(0, start);
    }
    if (m_rest.size() > kMaxRecordBytes) {
        m_pending.append(IsoFilePiece { m_rest.first(kMaxRecordBytes), false, m_line, tooLongFault() });
        m_rest.clear();
        m_dropping = true;
    }
}

void IsoFileReader::splitRecords(QByteArrayView line)
{
    qsizetype covered = 0;
    auto passOver = [&](qsizetype end) {
        const QByteArrayView gap = line.sliced(covered, end - covered);
        if (!isFilling(gap))
            m_pending.append(
                IsoFilePiece { gap.first(qMin(gap.size(), kMaxRecordBytes)).toByteArray(), false, m_line });
    };
    for (QByteArrayView record : SplitIsoRecords(line)) {
        const qsizetype start = record.data() - line.data();
        passOver(start);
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
    passOver(line.size());
}
