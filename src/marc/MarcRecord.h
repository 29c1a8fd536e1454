#pragma once

#include "marc/FixedText.h"
#include "marc/MarcData.h"

#include <QString>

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
    std::vector<MarcDirEntry> dir;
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
