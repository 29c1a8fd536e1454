#include "marc/FieldCursor.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

short gFieldCursor = 0;
short gSubfieldPos = 0;

namespace {

// A directory entry's first eight bytes as one number, with only its tag's three code units kept, so
// that a search compares a whole tag at once. What follows the tag in the entry is masked off.
constexpr quint64 kTagBits
    = std::bit_cast<quint64>(std::array<unsigned char, 8> { 255, 255, 255, 255, 255, 255, 0, 0 });
static_assert(offsetof(MarcDirEntry, tag) == 0 && sizeof(FixedText<3>) == 6 && sizeof(MarcDirEntry) >= 8);

quint64 tagBits(const MarcDirEntry& entry)
{
    quint64 bits;
    std::memcpy(&bits, &entry, sizeof bits);
    return bits & kTagBits;
}

// A three-character tag's key, as tagBits gives it for an entry that holds the tag.
quint64 tagKey(QStringView tag)
{
    const quint64 u0 = tag[0].unicode();
    const quint64 u1 = tag[1].unicode();
    const quint64 u2 = tag[2].unicode();
    if constexpr (std::endian::native == std::endian::little)
        return u0 | u1 << 16 | u2 << 32;
    else
        return u0 << 48 | u1 << 32 | u2 << 16;
}

// Where each tag stands in a directory: for a record that is read more than once (every reader looks
// up each of its references from the start, and most lookups find no more fields with the tag) the
// directory is indexed once instead of scanned for every lookup. The index is kept for one directory
// version (MarcDirectory renews it on every change), so it always answers as the scan over the
// entries would; the entries in use (record.count) are bounded at each lookup.
class TagIndex
{
public:
    // The index of the directory, when it is worth one: a directory met for the first time is
    // scanned (a record read once pays nothing for an index); from its second lookup on it is indexed.
    Q_ALWAYS_INLINE static const TagIndex* of(const MarcDirectory& dir)
    {
        thread_local TagIndex index;
        if (index.m_version == dir.version())
            return &index;
        if (index.m_seen != dir.version()) {
            index.m_seen = dir.version();
            return nullptr;
        }
        index.build(dir);
        return &index;
    }

    // The first entry from `from` on whose tag has the key, or -1.
    int find(quint64 key, int from) const
    {
        // A reader that goes on with the same tag stands right after its last hit.
        if (from > 0 && from - 1 < int(m_keys.size()) && m_keys[size_t(from - 1)] == key)
            return m_next[size_t(from - 1)];
        int i = first(key);
        while (i >= 0 && i < from)
            i = m_next[size_t(i)];
        return i;
    }

private:
    // The first entry of each tag of three digits (most tags) stands in a table by the tag's number,
    // marked with the build it belongs to, so that no build clears it; other tags are looked up in a
    // short list.
    struct Cell
    {
        quint32 build = 0;
        int first = -1;
    };
    static int numberOf(quint64 key)
    {
        // Where tagKey put code unit k.
        const auto digit = [key](int k) {
            const int shift = std::endian::native == std::endian::little ? 16 * k : 48 - 16 * k;
            return int((key >> shift) & 0xFFFF) - u'0';
        };
        const int d0 = digit(0);
        const int d1 = digit(1);
        const int d2 = digit(2);
        if (quint32(d0) > 9 || quint32(d1) > 9 || quint32(d2) > 9)
            return -1;
        return d0 * 100 + d1 * 10 + d2;
    }

    int first(quint64 key) const
    {
        if (const int number = numberOf(key); number >= 0) {
            const Cell& cell = m_cells[size_t(number)];
            return cell.build == m_build ? cell.first : -1;
        }
        for (const auto& [otherKey, otherFirst] : m_others)
            if (otherKey == key)
                return otherFirst;
        return -1;
    }

    Q_NEVER_INLINE void build(const MarcDirectory& dir)
    {
        const size_t n = dir.size();
        if (++m_build == 0) { // after four thousand million builds: no old mark may match
            m_cells.fill(Cell());
            m_build = 1;
        }
        m_others.clear();
        m_keys.resize(n);
        m_next.resize(n);
        // From the last entry back, so that each tag ends on its first entry and each entry points
        // on to the next entry with its tag.
        for (size_t i = n; i-- > 0;) {
            const quint64 key = tagBits(dir[i]);
            m_keys[i] = key;
            int* firstOfTag = nullptr;
            if (const int number = numberOf(key); number >= 0) {
                Cell& cell = m_cells[size_t(number)];
                if (cell.build != m_build)
                    cell = Cell { m_build, -1 };
                firstOfTag = &cell.first;
            } else {
                auto other
                    = std::find_if(m_others.begin(), m_others.end(), [key](const auto& o) { return o.first == key; });
                if (other == m_others.end())
                    other = m_others.insert(m_others.end(), { key, -1 });
                firstOfTag = &other->second;
            }
            m_next[i] = *firstOfTag;
            *firstOfTag = int(i);
        }
        m_version = dir.version();
    }

    quint64 m_version = 0; // the directory indexed; 0 for none (versions count from 1)
    quint64 m_seen = 0; // the directory looked up last without an index
    quint32 m_build = 0;
    std::array<Cell, 1000> m_cells {};
    std::vector<std::pair<quint64, int>> m_others; // the first entry of each other tag
    std::vector<quint64> m_keys; // each entry's tag key
    std::vector<int> m_next; // each entry's next entry with the same tag, or -1
};

// The first entry in [from, bound) with the key, by looking at every entry; bound when none.
Q_ALWAYS_INLINE int scanField(const MarcDirEntry* dir, int from, int bound, quint64 key)
{
    const auto matches = [&](int i) { return tagBits(dir[i]) == key; };
    int i = from;
    // Four entries a round: most searches run through the whole directory.
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi64x(qint64(key));
    const __m128i tagMask = _mm_set1_epi64x(qint64(kTagBits));
    // The first eight bytes of two entries side by side, their tags compared at once: an entry's tag
    // matches where both halves of its lane compare equal, and its lane is then all ones.
    const auto pairMatches = [&](int at) {
        const __m128i two = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dir + at)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dir + at + 1)));
        const __m128i halves = _mm_cmpeq_epi32(_mm_and_si128(two, tagMask), keys);
        return _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
    };
    for (; i + 4 <= bound; i += 4) {
        if (_mm_movemask_epi8(_mm_or_si128(pairMatches(i), pairMatches(i + 2))))
            break;
    }
#else
    for (; i + 4 <= bound; i += 4) {
        if (matches(i) || matches(i + 1) || matches(i + 2) || matches(i + 3))
            break;
    }
#endif
    for (; i < bound; ++i) {
        if (matches(i))
            return i;
    }
    return bound;
}

// The next field with the tag from the cursor on; the cursor moves to it (hit) or to the end.
Q_ALWAYS_INLINE int findField(const MarcRecord& record, QStringView tag)
{
    const int bound = UsedEntries(record);
    if (gFieldCursor < 0)
        gFieldCursor = 0;
    if (tag.size() != 3) { // no tag can equal it: the search runs to the end
        gFieldCursor = short(qMax<int>(gFieldCursor, bound));
        return -1;
    }
    const quint64 key = tagKey(tag);
    int i = bound;
    if (gFieldCursor < bound) {
        // A reader that goes on in the field it stands on (its next subfield) finds it at once.
        if (tagBits(record.dir[size_t(gFieldCursor)]) == key)
            i = gFieldCursor;
        else if (const TagIndex* index = TagIndex::of(record.dir)) {
            i = index->find(key, gFieldCursor);
            if (i < 0 || i >= bound)
                i = bound;
        } else {
            i = scanField(record.dir.data(), gFieldCursor, bound, key);
        }
    }
    if (i < bound) {
        gFieldCursor = short(i);
        return i;
    }
    gFieldCursor = short(qMax<int>(gFieldCursor, bound));
    return -1;
}

// A field as the readers keep it: its text, and where its subfield marks stand in it (after the
// indicators), so that a value is found by looking at the marks only. The values a reader asks of it
// share one copy of the text whose marks are made 0 (valueText): each value is a string of its own
// that points into that copy, ended by the 0 after it, instead of a string allocated and copied for
// every value, which had become the largest cost of reading a record. A value kept after its record
// keeps the copy alive, and a change to a value makes it a string of its own (QString copies on write).
struct CachedField
{
    qint32 start = -1;
    qint32 length = -1;
    QString text;
    std::vector<qint32> marks;
    mutable QString values; // the text with its marks made 0, once a value was asked for
    mutable bool valuesMade = false;

    // The value at [from, end) of text, which lies between two marks or runs to the end of the text.
    QString valueText(qsizetype from, qsizetype end) const
    {
        if (from >= end)
            return QStringView(text).sliced(from, 0).toString();
        if (!valuesMade)
            makeValues();
        QStringPrivate shared = values.data_ptr(); // one more holder of the copy
        shared.setBegin(shared.data() + from);
        shared.size = end - from;
        return QString(std::move(shared));
    }

private:
    void makeValues() const
    {
        // A copy still held by a value of an earlier record is left to it.
        if (values.isDetached() && values.capacity() >= text.size())
            values.resize(text.size());
        else
            values = QString(text.size(), Qt::Uninitialized);
        char16_t* units = reinterpret_cast<char16_t*>(values.data());
        std::copy_n(QStringView(text).utf16(), text.size(), units);
        for (const qint32 mark : marks)
            units[mark] = 0;
        valuesMade = true;
    }
};

const char16_t* findMark(const char16_t* at, const char16_t* end);

// Directory entry i, which must be in use. The readers walk the same record's fields again for
// every reference and every subfield: each field is decoded once while the record's data stays as it
// is, into a buffer that the next record's fields reuse.
Q_ALWAYS_INLINE const CachedField& cachedField(const MarcRecord& record, int i)
{
    struct Record
    {
        quint64 version = 0;
        std::vector<CachedField> fields;
    };
    thread_local Record last;
    if (last.version != record.data.version()) {
        for (CachedField& f : last.fields)
            f.start = f.length = -1;
        last.version = record.data.version();
    }
    if (last.fields.size() <= size_t(i))
        last.fields.resize(size_t(i) + 1);
    CachedField& f = last.fields[size_t(i)];
    const MarcDirEntry& e = record.dir[size_t(i)];
    if (f.start != e.start || f.length != e.length) {
        record.data.textAt(e.start, qint64(e.length) - 1, f.text);
        f.start = e.start;
        f.length = e.length;
        f.marks.clear();
        f.valuesMade = false;
        const char16_t* text = QStringView(f.text).utf16();
        const char16_t* end = text + f.text.size();
        for (const char16_t* m = findMark(text + qMin<qsizetype>(2, f.text.size()), end); m != end;
             m = findMark(m + 1, end))
            f.marks.push_back(qint32(m - text));
    }
    return f;
}

Q_ALWAYS_INLINE const QString& fieldText(const MarcRecord& record, int i)
{
    return cachedField(record, i).text;
}

// The first subfield mark in [at, end), or end. Field texts are read mark to mark for every value:
// eight code units are looked at a time where the processor allows.
const char16_t* findMark(const char16_t* at, const char16_t* end)
{
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi16(short(Iso::SubfieldMark));
    for (; end - at >= 8; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(units, mark)))
            return at + std::countr_zero(unsigned(hits)) / 2;
    }
#endif
    return std::find(at, end, Iso::SubfieldMark);
}

} // namespace

QString MarcFieldText(const MarcRecord& record, int i)
{
    if (i < 0 || i >= UsedEntries(record))
        return QString();
    return fieldText(record, i);
}

bool IsLinkingReference(QStringView ref)
{
    if (ref.size() != 8)
        return false;
    const int tag = ReadMarcNumber(ref.left(3));
    return tag > 400 && tag < 500;
}

QString NextMarcField(const MarcRecord& record, QStringView tag)
{
    const int i = findField(record, tag);
    if (i < 0)
        return QString();
    ++gFieldCursor;
    return MarcFieldText(record, i);
}

QString PeekMarcField(const MarcRecord& record, QStringView tag)
{
    const int i = findField(record, tag);
    return i < 0 ? QString() : MarcFieldText(record, i);
}

namespace {

// NextSubfield, inlined into the readers that call it for every value.
Q_ALWAYS_INLINE QString nextSubfield(QStringView fieldText, QStringView code)
{
    const qsizetype from = qMax<short>(gSubfieldPos, 1) - 1;
    if (from >= fieldText.size())
        return QString();
    const QStringView s = fieldText.mid(from);
    const char16_t* at = s.utf16();
    const char16_t* end = at + s.size();
    const auto codeFollows = [&](const char16_t* mark) {
        return end - mark - 1 >= code.size()
            && std::equal(code.begin(), code.end(), mark + 1, [](QChar a, char16_t b) { return a.unicode() == b; });
    };
    // The first 0x1F followed by the code; p is its place in s.
    const char16_t* mark = at - 1;
    do {
        mark = findMark(mark + 1, end);
        if (mark == end)
            return QString();
    } while (!codeFollows(mark));
    const qsizetype p = mark - at;
    const char16_t* value = mark + 1 + code.size();
    gSubfieldPos = short(gSubfieldPos + p + 2);
    const char16_t* valueEnd = findMark(value, end);
    if (valueEnd != end) {
        gSubfieldPos = short(gSubfieldPos + (valueEnd - value));
        return QStringView(value, valueEnd).toString();
    }
    gSubfieldPos = short(gSubfieldPos + 2);
    return QStringView(value, end).toString();
}

} // namespace

QString NextSubfield(QStringView fieldText, QStringView code)
{
    return nextSubfield(fieldText, code);
}

namespace {

// nextSubfield over the subfields of a cached field (its text after the indicators) for a
// one-character code, going from mark to mark: the same value, and the same position left behind.
Q_ALWAYS_INLINE QString nextSubfieldByMarks(const CachedField& field, char16_t code)
{
    const qsizetype from = qMax<short>(gSubfieldPos, 1) - 1;
    const qsizetype size = field.text.size() - 2;
    if (from >= size)
        return QString();
    const char16_t* subfields = QStringView(field.text).utf16() + 2;
    const qint32* mark = field.marks.data();
    const qint32* marksEnd = mark + field.marks.size();
    // Marks count from the field's first character; the subfields begin two later.
    while (mark != marksEnd && *mark - 2 < from)
        ++mark;
    for (;; ++mark) {
        if (mark == marksEnd || *mark - 2 + 1 >= size)
            return QString();
        if (subfields[*mark - 2 + 1] == code)
            break;
    }
    const qsizetype at = *mark - 2;
    const qsizetype value = at + 2;
    gSubfieldPos = short(gSubfieldPos + (at - from) + 2);
    while (mark != marksEnd && *mark - 2 < value)
        ++mark;
    // The value in the field's text, which begins two before the subfields.
    if (mark != marksEnd) {
        const qsizetype valueEnd = *mark - 2;
        gSubfieldPos = short(gSubfieldPos + (valueEnd - value));
        return field.valueText(value + 2, valueEnd + 2);
    }
    gSubfieldPos = short(gSubfieldPos + 2);
    return field.valueText(value + 2, size + 2);
}

} // namespace

QString NextSubfieldValue(const MarcRecord& record, QStringView ref)
{
    const QStringView tag = ref.left(3);
    const bool control = IsControlTag(tag);
    const QStringView code = ref.mid(3, 1);
    while (true) {
        const int i = findField(record, tag);
        if (control) {
            gSubfieldPos = 1;
            ++gFieldCursor;
            return i < 0 ? QString() : fieldText(record, i);
        }
        // The subfields follow the two indicators.
        const CachedField* field = i < 0 ? nullptr : &cachedField(record, i);
        if (!field || field->text.size() <= 2) {
            ResetMarcCursor();
            return QString();
        }
        QString r = code.size() == 1 ? nextSubfieldByMarks(*field, code[0].unicode())
                                     : nextSubfield(QStringView(field->text).mid(2), code);
        if (!r.isEmpty())
            return r;
        ++gFieldCursor;
        gSubfieldPos = 1;
    }
}

QString GetEmbeddedSubfield(const MarcRecord& record, QStringView ref)
{
    const QString linked = ref.mid(3, 4).toString();
    const QString code = ref.mid(7, 1).toString();
    const FixedText<8> first(linked + QStringLiteral("1 ") + QChar(Iso::SubfieldMark) + code);
    const FixedText<8> second(linked + QStringLiteral("10") + QChar(Iso::SubfieldMark) + code);
    const QString f = NextMarcField(record, ref.left(3));
    QString r = NextSubfield(f, first.view());
    if (r.isEmpty()) {
        gSubfieldPos = 1;
        r = NextSubfield(f, second.view());
    }
    gSubfieldPos = 1;
    return r;
}

QString FieldToText(QStringView fieldText)
{
    if (fieldText.isEmpty())
        return QString();
    QString t = fieldText.mid(2).toString();
    qsizetype p;
    while ((p = t.indexOf(QChar(Iso::SubfieldMark))) >= 0)
        t.replace(p, 2, u' ');
    return TrimBlanks(t);
}

QString GetFirstMarcValue(const MarcRecord& record, QString refList)
{
    while (!TrimBlanks(refList).isEmpty()) {
        ResetMarcCursor();
        const QString ref = PopToken(refList, QStringLiteral(","));
        QString v;
        if (ref.size() == 3) {
            v = FieldToText(NextMarcField(record, ref));
        } else if (IsLinkingReference(ref) && GetMarcTypeIndex(record) == 0) {
            v = GetEmbeddedSubfield(record, ref);
        } else {
            v = NextSubfieldValue(record, ref);
        }
        if (!v.isEmpty())
            return v;
    }
    return QString();
}
