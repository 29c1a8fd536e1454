/*
 * Keeps a record's data part as GBK bytes or as UTF-16 text and answers for both in GBK byte
 * positions. Wide reads turn a byte range into text units through index(), which is kept until the
 * contents change; plain reads slice the bytes through bytesAt. Edits change the contents first
 * and then call changed(), which drops what was derived from the old ones. Wide edits that know
 * the new byte count set it after that call, so a part built up piece by piece need not be counted
 * from its start again.
 */
#include "marc/MarcData.h"

#include "core/LibDb.h"

#include <algorithm>
#include <atomic>

namespace {

// One atomic counter serves all data parts, so two parts edited separately do not end up with the
// same version after the same number of edits.
quint64 nextVersion()
{
    static std::atomic<quint64> counter { 0 };
    return ++counter;
}

} // namespace

MarcData::MarcData()
    : m_wide(gUnicodeMarc)
    , m_version(nextVersion())
{
}

// Releases only this part's hold on the index: a copy that shares it keeps it, as its own text has
// not changed.
void MarcData::changed()
{
    m_index.reset();
    m_byteSize = -1;
    m_version = nextVersion();
}

MarcData MarcData::fromGbk(QByteArray bytes)
{
    MarcData d;
    d.m_wide = false;
    d.m_bytes = std::move(bytes);
    return d;
}

MarcData MarcData::fromWideText(QString text)
{
    MarcData d;
    d.m_wide = true;
    d.m_text = std::move(text);
    return d;
}

MarcData MarcData::fromText(QStringView text)
{
    return gUnicodeMarc ? fromWideText(text.toString()) : fromGbk(gbk::encode(text));
}

MarcData MarcData::sameMode(QStringView text) const
{
    return m_wide ? fromWideText(text.toString()) : fromGbk(gbk::encode(text));
}

const gbk::CharIndex& MarcData::index() const
{
    if (!m_index)
        m_index = std::make_shared<const gbk::CharIndex>(m_text);
    return *m_index;
}

qsizetype MarcData::byteSize() const
{
    if (!m_wide)
        return m_bytes.size();
    // The size alone needs no index: a slice laid out into a record is asked nothing else.
    if (m_byteSize < 0)
        m_byteSize = m_index ? m_index->byteSize() : gbk::byteLength(m_text);
    return m_byteSize;
}

QString MarcData::toText() const
{
    return m_wide ? m_text : gbk::decode(m_bytes);
}

QByteArray MarcData::toGbk() const
{
    return m_wide ? gbk::encode(m_text) : m_bytes;
}

// In wide mode a character cut by the range is left out: of A中B, 4 bytes long, textAt(1, 2) gives
// 中 but textAt(0, 2) gives only A.
QString MarcData::textAt(qsizetype start, qsizetype length) const
{
    if (m_wide) {
        const auto [first, last] = index().unitRange(start, start + length);
        return m_text.mid(first, last - first);
    }
    return gbk::decode(bytesAt(start, length));
}

void MarcData::textAt(qsizetype start, qsizetype length, QString& out) const
{
    if (m_wide) {
        const auto [first, last] = index().unitRange(start, start + length);
        out.resize(last - first);
        std::copy_n(m_text.constData() + first, last - first, out.data());
        return;
    }
    gbk::decode(bytesAt(start, length), out);
}

MarcData MarcData::mid(qsizetype start, qsizetype length) const
{
    if (m_wide)
        return fromWideText(textAt(start, length));
    return fromGbk(bytesAt(start, length).toByteArray());
}

// The end is clamped to no less than the start, so a negative length gives an empty view. Of 10
// bytes, start 8 and length 5 give the last 2. The view points into m_bytes and holds only until
// the next edit.
QByteArrayView MarcData::bytesAt(qsizetype start, qsizetype length) const
{
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_bytes.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_bytes.size());
    return QByteArrayView(m_bytes).sliced(from, to - from);
}

bool MarcData::wideIsBoundary(qsizetype bytePos) const
{
    return index().isBoundary(bytePos);
}

char16_t MarcData::wideCharBefore(qsizetype bytePos) const
{
    const auto [first, last] = index().unitRange(0, bytePos);
    return last > first ? m_text[last - 1].unicode() : 0;
}

void MarcData::append(const MarcData& slice)
{
    if (m_wide) {
        // The count of a wide data part is kept across appends: counting it anew walks the whole text.
        const qsizetype known = slice.m_wide ? m_byteSize : -1;
        m_text += slice.m_wide ? slice.m_text : slice.toText();
        changed();
        if (known >= 0)
            m_byteSize = known + slice.byteSize();
        return;
    }
    m_bytes += slice.m_wide ? slice.toGbk() : slice.m_bytes;
    changed();
}

// Both wide: asking for bytes 0 to 2 of A中B cuts the second character, so only A is appended and 1
// is returned, not 2.
qsizetype MarcData::appendPart(const MarcData& from, qsizetype start, qsizetype length)
{
    if (m_wide && from.m_wide) {
        const gbk::CharIndex& index = from.index();
        const auto [first, last] = index.unitRange(start, start + length);
        const QStringView part = QStringView(from.m_text).sliced(first, last - first);
        // A part between two character boundaries holds exactly its bytes; only a cut character makes
        // the part shorter, and then it is counted.
        const qsizetype bytes = length >= 0 && index.isBoundary(start) && index.isBoundary(start + length)
            ? length
            : gbk::byteLength(part);
        // Counted before the text grows, so that the new size is a sum and the next append finds
        // it known.
        const qsizetype known = byteSize();
        m_text += part;
        changed();
        m_byteSize = known + bytes;
        return bytes;
    }
    // The slice is cut in the source's mode, where the positions apply, and append then converts
    // it to this part's mode.
    if (m_wide || from.m_wide) {
        const MarcData slice = from.mid(start, length);
        append(slice);
        return slice.byteSize();
    }
    const QByteArrayView bytes = from.bytesAt(start, length);
    m_bytes.append(bytes);
    changed();
    return bytes.size();
}

// Plain mode compares the last byte alone. The second byte of a GBK character is 0x40 or above, so
// a control character such as 0x1D is not mistaken for one.
bool MarcData::endsWith(char16_t ch) const
{
    if (m_wide)
        return !m_text.isEmpty() && m_text.back().unicode() == ch;
    return !m_bytes.isEmpty() && static_cast<unsigned char>(m_bytes.back()) == ch;
}

// Below 0x80 a character is one GBK byte, so a known count grows by 1; for others it is left to be
// counted anew.
void MarcData::append(char16_t asciiChar)
{
    if (m_wide) {
        const qsizetype known = asciiChar < 0x80 ? m_byteSize : -1;
        m_text += QChar(asciiChar);
        changed();
        if (known >= 0)
            m_byteSize = known + 1;
        return;
    }
    m_bytes += char(asciiChar);
    changed();
}

void MarcData::chopLast()
{
    if (m_wide) {
        const qsizetype known = !m_text.isEmpty() && m_text.back().unicode() < 0x80 ? m_byteSize : -1;
        m_text.chop(1);
        changed();
        if (known >= 0)
            m_byteSize = known - 1;
        return;
    }
    m_bytes.chop(1);
    changed();
}
