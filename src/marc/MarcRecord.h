#pragma once

#include "marc/FixedText.h"
#include "marc/MarcData.h"

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

// The separators of ISO 2709.
namespace Iso {
constexpr char16_t SubfieldMark = 0x1F;
constexpr char16_t FieldEnd = 0x1E;
constexpr char16_t RecordEnd = 0x1D;
} // namespace Iso

// One directory entry: the field's tag, its first byte in the data part (from 0) and its length in
// bytes, its closing 0x1E included.
struct MarcDirEntry
{
    FixedText<3> tag;
    qint32 start = 0;
    qint32 length = 0;
};

// The directory entries of a record, as a vector of them. Every access that can change an entry (a
// non-const element, iterator or pointer, an assignment, an insertion ...) renews its version, and a
// copy keeps it: two directories of one version hold the same entries, so a reader may key what it
// learns from them on the version (the field cursor keeps an index of the tags so). A writer takes
// its reference to an entry after the last reading it makes before writing through it, as with any
// vector's element after a resize.
class MarcDirectory
{
public:
    using Entries = std::vector<MarcDirEntry>;
    using value_type = MarcDirEntry;
    using size_type = Entries::size_type;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    MarcDirectory() = default;
    MarcDirectory(Entries entries)
        : m_entries(std::move(entries))
    {
    }
    MarcDirectory(std::initializer_list<MarcDirEntry> entries)
        : m_entries(entries)
    {
    }
    MarcDirectory(const MarcDirectory&) = default;
    MarcDirectory& operator=(const MarcDirectory&) = default;
    MarcDirectory(MarcDirectory&& other) noexcept
        : m_entries(std::move(other.m_entries))
        , m_version(other.m_version)
    {
        other.m_entries.clear();
        other.m_version = NewVersion();
    }
    MarcDirectory& operator=(MarcDirectory&& other) noexcept
    {
        if (this != &other) {
            m_entries = std::move(other.m_entries);
            m_version = other.m_version;
            other.m_entries.clear();
            other.m_version = NewVersion();
        }
        return *this;
    }
    MarcDirectory& operator=(Entries entries)
    {
        m_entries = std::move(entries);
        m_version = NewVersion();
        return *this;
    }
    MarcDirectory& operator=(std::initializer_list<MarcDirEntry> entries)
    {
        m_entries = entries;
        m_version = NewVersion();
        return *this;
    }

    quint64 version() const { return m_version; }
    const Entries& entries() const { return m_entries; }
    operator const Entries&() const { return m_entries; }

    size_type size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const MarcDirEntry& operator[](size_type i) const { return m_entries[i]; }
    const MarcDirEntry* data() const { return m_entries.data(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const MarcDirEntry& front() const { return m_entries.front(); }
    const MarcDirEntry& back() const { return m_entries.back(); }

    MarcDirEntry& operator[](size_type i) { return changed()[i]; }
    MarcDirEntry* data() { return changed().data(); }
    iterator begin() { return changed().begin(); }
    iterator end() { return changed().end(); }
    MarcDirEntry& front() { return changed().front(); }
    MarcDirEntry& back() { return changed().back(); }
    void push_back(const MarcDirEntry& entry) { changed().push_back(entry); }
    void reserve(size_type n) { m_entries.reserve(n); }
    void resize(size_type n) { changed().resize(n); }
    void clear() { changed().clear(); }

    // A version no directory had before.
    static quint64 NewVersion();

private:
    Entries& changed()
    {
        m_version = NewVersion();
        return m_entries;
    }

    Entries m_entries;
    quint64 m_version = NewVersion();
};

// A field as the editors take it. Its bytes in the data part are ind, data and 0x1E.
struct MarcField
{
    FixedText<3> tag;
    QString ind; // the two indicators of a data field; empty for a control field
    QString data; // the subfields, each 0x1F, a code and the value; or a control field's value
};

// One MARC record: catalogue attributes, then the leader, directory and data part in ISO 2709 layout.
struct MarcRecord
{
    short kind = 0; // 0 bibliographic, 1 copy-cataloguing, 2 authority
    QString recno; // ten digits, empty until numbered
    FixedText<1> marc_type; // "C" CNMARC, "U" USMARC, "c" and "u" their authority forms
    FixedText<2> doc_type;
    FixedText<3> lang;
    FixedText<2> country;
    FixedText<1> use_flag;
    FixedText<4> cata_oper;
    FixedText<10> cata_date;
    FixedText<24> leader;
    short count = 0; // directory entries in use
    MarcDirectory dir;
    MarcData data;
    short uflag = 0; // -1 when parsed from the "U" form of the ISO 2709 text
};

// MARC type index: "C" 0, "U" 1, "c" 2, "u" 3, anything else 0.
short GetMarcTypeIndex(const MarcRecord& record);

// The number a group of characters spells, as the leader and directory are read: blanks are skipped,
// reading stops at the first other character that is no digit; 0 when there is none.
int ReadMarcNumber(QStringView digits);

// Leader positions 1-5 (record length) and 13-17 (base address), 1-based, as five digits.
int LeaderNumber(const MarcRecord& record, int position);
void SetLeaderNumber(MarcRecord& record, int position, int value);
constexpr int kLeaderRecordLength = 1;
constexpr int kLeaderBaseAddress = 13;

constexpr int kLeaderSize = 24;
constexpr int kDirEntrySize = 12;

// Bytes of the record as ISO 2709 text: leader, directory, its 0x1E and the data part.
qint64 RecordByteLength(const MarcRecord& record);
// Leader positions 1-5 and 13-17 from what the record now holds.
void UpdateLeaderLengths(MarcRecord& record);
// The directory entries in use: count, never more than the directory holds. Inline: the field
// cursor asks for it on every search.
inline int UsedEntries(const MarcRecord& record)
{
    return int(qMin<qsizetype>(qMax<short>(record.count, 0), qsizetype(record.dir.size())));
}
