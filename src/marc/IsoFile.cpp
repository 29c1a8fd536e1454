#include "marc/IsoFile.h"

#include "core/FileJobPaths.h"
#include "marc/Iso2709.h"

#include <QFileInfo>

#include <cstring>

namespace {

// Bytes that fill a file between records without holding anything.
bool isFilling(QByteArrayView bytes)
{
    for (char c : bytes)
        if (c != '\x1A' && c != '\0' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// The longest head of a record less one: what of a stretch's end is kept while passing over bytes that
// begin no record, so a record whose head straddles two slices is still found.
constexpr qsizetype kHeadCarry = kMaxIsoHeadBytes - 1;

// How much is read from the file at a time.
constexpr qsizetype kReadBytes = 64 << 10;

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

QString NotMarcFileReason(const QString& path)
{
    return QStringLiteral("文件%1不是MARC文件：其中没有一条ISO 2709格式的记录，没有导入").arg(path);
}

QString FileNotReadWholeReason(const QString& path, qint64 lastLine, const IsoFileReader& reader)
{
    return QStringLiteral("文件%1读到第%2行（前%3字节）之后不能再读取：%4；此后的记录都没有读到，条数不明")
        .arg(path, QString::number(lastLine), QString::number(reader.failedAt()), reader.error());
}

QString FileUnreadableReason(const QString& path, const QString& why)
{
    return QStringLiteral("文件%1不能读取：%2").arg(path, why);
}

IsoFileReader::IsoFileReader(const QString& path, qsizetype sliceBytes)
    : m_file(path)
    , m_sliceBytes(qMax(sliceBytes, kMaxRecordBytes + 1))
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
    else if (!DatabaseFileAmong({ m_file.fileName() }).isEmpty())
        reason = DatabaseFileReason(m_file.fileName());
    else if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
    piece = std::move(m_pending[m_nextPending++]);
    return true;
}

int IsoFileReader::countRest()
{
    int count = 0;
    IsoFilePiece piece;
    while (next(piece))
        ++count;
    return count;
}

int IsoFileReader::CountPieces(const QString& path)
{
    IsoFileReader reader(path);
    return reader.open(nullptr) ? reader.countRest() : 1;
}

bool IsoFileReader::HoldsNoRecord(const QString& path)
{
    IsoFileReader reader(path);
    if (!reader.open(nullptr))
        return false;
    IsoFilePiece piece;
    bool something = false;
    while (reader.next(piece)) {
        if (piece.isRecord)
            return false;
        something = true;
    }
    return something && reader.error().isEmpty();
}

// Reads more of the file into the buffer, moving what is not handed out yet to its front first.
bool IsoFileReader::fill()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(m_filled - m_begin));
        m_filled -= m_begin;
        m_scanned -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() - m_filled < kReadBytes)
        m_buffer.resize(m_filled + kReadBytes);
    const qint64 at = m_file.pos();
    const qint64 read = m_file.read(m_buffer.data() + m_filled, m_buffer.size() - m_filled);
    if (read < 0) {
        m_error = m_file.errorString();
        m_failedAt = at;
        return false;
    }
    m_fileEnded = read == 0;
    m_filled += read;
    return true;
}

// The next stretch of the current line, m_buffer's bytes from m_begin to end: up to and with its
// line break; a slice of a line longer than that without one; or the last bytes of a file that does
// not end with a line break. False at the end of the file, or when reading failed.
bool IsoFileReader::nextStretch(qsizetype& end, bool& lineEnds)
{
    while (true) {
        m_scanned = qMax(m_scanned, m_begin);
        const char* data = m_buffer.constData();
        if (const void* lineBreak = std::memchr(data + m_scanned, '\n', size_t(m_filled - m_scanned))) {
            end = static_cast<const char*>(lineBreak) - data + 1;
            lineEnds = true;
            return true;
        }
        m_scanned = m_filled;
        if (m_filled - m_begin >= m_sliceBytes || (m_fileEnded && m_filled > m_begin)) {
            end = m_filled;
            lineEnds = m_fileEnded;
            return true;
        }
        if (m_fileEnded || !fill())
            return false;
    }
}

bool IsoFileReader::continuesPastBreak(qsizetype& end, bool& lineEnds)
{
    if (!lineEnds || end <= m_begin || m_buffer[end - 1] != '\n')
        return false;
    // The last record begun on the line, after its last 0x1D: every one before it has ended. However
    // the slices fell before it: past a long stretch that begins no record, or past the 0x1D that ends
    // a record too long to be one (the record itself, up to that 0x1D, is no record read by its length).
    const QByteArrayView line(m_buffer.constData() + m_begin, end - m_begin);
    const qsizetype tailStart = line.lastIndexOf(char(Iso::RecordEnd)) + 1;
    if (m_dropping && tailStart == 0)
        return false;
    const QList<QByteArrayView> records = SplitIsoRecords(line.sliced(tailStart));
    if (records.isEmpty())
        return false;
    const qsizetype start = records.last().data() - m_buffer.constData() - m_begin; // from m_begin
    const qsizetype length = IsoRecordLength(records.last());
    const qsizetype lineEnd = end - m_begin;
    constexpr qsizetype kLeader = 24;
    if (length <= kLeader || length > kMaxRecordBytes || start + length <= lineEnd)
        return false;
    // Its end must be read: the buffer's bytes are moved by a fill, so places are kept from m_begin.
    while (m_filled - m_begin < start + length && !m_fileEnded)
        if (!fill())
            return false;
    end = m_begin + lineEnd;
    if (m_filled - m_begin < start + length)
        return false;
    // The length holds when it ends on the record's first 0x1D, right after a field's 0x1E.
    const QByteArrayView record(m_buffer.constData() + m_begin + start, length);
    if (record.indexOf(char(Iso::RecordEnd)) != length - 1 || record[length - 2] != char(Iso::FieldEnd))
        return false;
    // The break the line seemed to end with is the record's, and so is every one after it in the record.
    m_breaksInRecords += record.sliced(lineEnd - 1 - start).count('\n');
    // The line goes on after the record, to its next break.
    m_scanned = m_begin + start + length;
    return nextStretch(end, lineEnds);
}

bool IsoFileReader::readSlice()
{
    if (!m_file.isOpen() || !m_error.isEmpty())
        return false;
    qsizetype end = 0;
    bool lineEnds = false;
    if (!nextStretch(end, lineEnds)) {
        // A last line without its break may have been read to its last byte before the file said it
        // ended: a stretch between records still open then is closed by the end of the file.
        if (!m_error.isEmpty() || !m_gapOpen)
            return false;
        closeGap();
        return true;
    }
    while (continuesPastBreak(end, lineEnds)) { }
    if (!m_error.isEmpty())
        return false;
    if (!m_lineOpen) {
        m_lineOpen = true;
        ++m_line;
    }
    const char* data = m_buffer.constData();
    const auto rest = [&] { return QByteArrayView(data + m_begin, end - m_begin); };

    if (m_droppingGap) {
        const QList<QByteArrayView> records = SplitIsoRecords(rest());
        if (records.isEmpty()) {
            const qsizetype passed = lineEnds ? end : qMax(m_begin, end - kHeadCarry);
            addGap(QByteArrayView(data + m_begin, passed - m_begin));
            m_begin = passed;
        } else {
            const qsizetype start = records.first().data() - data;
            addGap(QByteArrayView(data + m_begin, start - m_begin));
            m_begin = start;
            m_droppingGap = false;
        }
    }
    if (m_dropping) {
        const qsizetype recordEnd = rest().indexOf(char(Iso::RecordEnd));
        if (recordEnd < 0) {
            m_begin = end;
        } else {
            m_begin += recordEnd + 1;
            m_dropping = false;
        }
    }

    if (lineEnds) {
        splitRecords(rest(), true);
        m_begin = end;
        m_lineOpen = false;
        m_line += m_breaksInRecords;
        m_breaksInRecords = 0;
        m_dropping = false;
        m_droppingGap = false;
        return true;
    }
    // Every record begun before the last 0x1D ends at or before it: those are whole.
    const qsizetype last = rest().lastIndexOf(char(Iso::RecordEnd));
    if (last >= 0) {
        splitRecords(rest().first(last + 1), false);
        m_begin += last + 1;
    }
    if (end - m_begin > kMaxRecordBytes)
        cutLongRest(rest());
    return true;
}

// The rest of the line, longer than a record may be and without a 0x1D: a record too long to be
// one, or a long stretch that begins no record.
void IsoFileReader::cutLongRest(QByteArrayView rest)
{
    const QList<QByteArrayView> records = SplitIsoRecords(rest);
    if (records.isEmpty()) {
        addGap(rest.first(rest.size() - kHeadCarry));
        m_begin += rest.size() - kHeadCarry;
        m_droppingGap = true;
        return;
    }
    const qsizetype start = records.first().data() - rest.data();
    if (start > 0) {
        splitRecords(rest.first(start), false);
        m_begin += start;
        rest = rest.sliced(start);
    }
    if (rest.size() > kMaxRecordBytes) {
        closeGap();
        m_pending.append(IsoFilePiece { rest.first(kMaxRecordBytes).toByteArray(), false, m_line, tooLongFault() });
        m_begin += rest.size();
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
        m_pending.append(IsoFilePiece { m_gapHead, false, m_line, QString() });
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
            m_pending.append(IsoFilePiece { bytes.toByteArray(), true, m_line, QString() });
        covered = start + record.size();
    }
    addGap(line.sliced(covered));
    if (closesLine)
        closeGap();
}
