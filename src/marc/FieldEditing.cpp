#include "marc/FieldEditing.h"

#include "marc/MarcErrors.h"
#include "marc/MarcTextChecks.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <limits>

namespace {

// Fields one after the other in directory order, then the terminator.
bool isLaidOut(const MarcRecord& record)
{
    if (size_t(record.count) != record.dir.size() || !record.data.endsWith(Iso::RecordEnd))
        return false;
    qint64 next = 0;
    for (const MarcDirEntry& e : record.dir) {
        if (e.start != next || e.length < 1)
            return false;
        next += e.length;
    }
    return next == record.data.byteSize() - 1;
}

// relayout in plain storage, where the entries that lie one after the other in the old data part are
// copied in one piece: a field taken out of a record leaves a few such runs of its tens of fields, and a
// copy for each field cost more than its bytes. Each entry gets the bytes appendPart would give it alone.
void relayoutPlain(MarcRecord& record, std::vector<MarcDirEntry> entries, const MarcData* firstBytes)
{
    const QByteArrayView old(record.data.gbkBytes());
    QByteArray bytes;
    bytes.reserve(old.size() + (firstBytes ? firstBytes->byteSize() : 0) + 1);
    qsizetype runFrom = 0; // the old bytes [runFrom, runTo) are still to be copied
    qsizetype runTo = 0;
    qint32 next = 0;
    for (MarcDirEntry& e : entries) {
        qsizetype length = 0;
        if (firstBytes && &e == &entries.front()) {
            bytes.append(firstBytes->gbkBytes());
            length = firstBytes->byteSize();
        } else {
            const qsizetype from = std::clamp<qsizetype>(e.start, 0, old.size());
            const qsizetype to = std::clamp<qsizetype>(qsizetype(e.start) + e.length, from, old.size());
            if (from != runTo) {
                bytes.append(old.sliced(runFrom, runTo - runFrom));
                runFrom = from;
            }
            runTo = to;
            length = to - from;
        }
        e.start = next;
        e.length = qint32(length);
        next += e.length;
    }
    bytes.append(old.sliced(runFrom, runTo - runFrom));
    bytes.append(char(Iso::RecordEnd));
    record.data = MarcData::fromGbk(std::move(bytes));
    record.dir = std::move(entries);
    record.count = short(record.dir.size());
}

// Rewrites the data part from the given entries' bytes, in their order; firstBytes, when given, are
// the bytes of the first entry, a field that is not in the data part yet.
void relayout(MarcRecord& record, std::vector<MarcDirEntry> entries, const MarcData* firstBytes = nullptr)
{
    if (!record.data.isWide()) {
        relayoutPlain(record, std::move(entries), firstBytes);
        return;
    }
    MarcData data = record.data.sameMode(QStringView());
    qint32 next = 0;
    for (MarcDirEntry& e : entries) {
        qsizetype length = 0;
        if (firstBytes && &e == &entries.front()) {
            data.append(*firstBytes);
            length = firstBytes->byteSize();
        } else {
            length = data.appendPart(record.data, e.start, e.length);
        }
        e.start = next;
        e.length = qint32(length);
        next += e.length;
    }
    data.append(Iso::RecordEnd);
    record.data = std::move(data);
    record.dir = std::move(entries);
    record.count = short(record.dir.size());
}

std::vector<MarcDirEntry> entriesInUse(const MarcRecord& record)
{
    return std::vector<MarcDirEntry>(record.dir.begin(), record.dir.begin() + UsedEntries(record));
}

void ensureLaidOut(MarcRecord& record)
{
    if (!isLaidOut(record))
        relayout(record, entriesInUse(record));
}

MarcData fieldBytes(const MarcRecord& record, const MarcField& field)
{
    return record.data.sameMode(field.ind + field.data + QChar(Iso::FieldEnd));
}

// The field's bytes in the record's mode. A field's text in plain storage holds only what GBK has: a
// field with anything else is refused and reported (false), never stored with a "?" for it; the check
// and the encoding are one pass over the text.
bool checkedFieldBytes(const MarcRecord& record, const MarcField& field, const QString& source, MarcData* bytes)
{
    if (record.data.isWide()) {
        *bytes = fieldBytes(record, field);
        return true;
    }
    const QString text = field.ind + field.data + QChar(Iso::FieldEnd);
    QByteArray encoded;
    qsizetype at = -1;
    if (!gbk::encodeExact(text, encoded, &at)) {
        RaiseMarcRefusal(source, GbkLacksReason({ MarcFieldPlace(field.tag), gbk::describeChar(text, at) }));
        ReportMarcError();
        return false;
    }
    *bytes = MarcData::fromGbk(std::move(encoded));
    return true;
}

} // namespace

short AddMarcField(MarcRecord& record, const MarcField& field)
{
    MarcData slice;
    if (!checkedFieldBytes(record, field, QStringLiteral("AddMarcField"), &slice))
        return -1;
    ensureLaidOut(record);
    MarcDirEntry entry;
    entry.tag = field.tag;
    entry.start = record.dir.empty() ? 0 : record.dir.back().start + record.dir.back().length;
    entry.length = qint32(slice.byteSize());
    record.data.chopLast();
    record.data.append(slice);
    record.data.append(Iso::RecordEnd);
    record.dir.push_back(entry);
    record.count = short(record.dir.size());
    UpdateLeaderLengths(record);
    return 0;
}

short AddMarcFields(MarcRecord& record, const std::vector<MarcField>& fields)
{
    if (fields.empty())
        return 0;
    // Every field is checked before the record is changed: one that is refused leaves it as it was.
    std::vector<MarcData> slices(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        if (!checkedFieldBytes(record, fields[i], QStringLiteral("AddMarcFields"), &slices[i]))
            return -1;
    ensureLaidOut(record);
    // The count of directory entries is a short: more fields than it holds could never be written.
    if (record.dir.size() + fields.size() > size_t(std::numeric_limits<short>::max())) {
        RaiseMarcError(QStringLiteral("AddMarcFields"),
            QStringLiteral("记录的字段过多（%1个）。").arg(record.dir.size() + fields.size()));
        ReportMarcError();
        return -1;
    }
    qint32 next = record.dir.empty() ? 0 : record.dir.back().start + record.dir.back().length;
    record.data.chopLast();
    record.dir.reserve(record.dir.size() + fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const MarcData& slice = slices[i];
        MarcDirEntry entry;
        entry.tag = fields[i].tag;
        entry.start = next;
        entry.length = qint32(slice.byteSize());
        next += entry.length;
        record.data.append(slice);
        record.dir.push_back(entry);
    }
    record.data.append(Iso::RecordEnd);
    record.count = short(record.dir.size());
    UpdateLeaderLengths(record);
    return 0;
}

short ReplaceMarcField(MarcRecord& record, int index, const MarcField& field)
{
    if (index < 0 || index >= UsedEntries(record))
        return -1;
    MarcData slice;
    if (!checkedFieldBytes(record, field, QStringLiteral("ReplaceMarcField"), &slice))
        return -1;
    ensureLaidOut(record);
    MarcDirEntry& e = record.dir[index];
    const qint64 end = qint64(e.start) + e.length;
    MarcData data = record.data.mid(0, e.start);
    data.append(slice);
    data.append(record.data.mid(end, record.data.byteSize() - end));
    const qint32 delta = qint32(slice.byteSize()) - e.length;
    e.tag = field.tag;
    e.length = qint32(slice.byteSize());
    for (size_t j = index + 1; j < record.dir.size(); ++j)
        record.dir[j].start += delta;
    record.data = std::move(data);
    UpdateLeaderLengths(record);
    return 0;
}

short DeleteMarcField(MarcRecord& record, QStringView tag)
{
    std::vector<MarcDirEntry> kept = entriesInUse(record);
    const auto removed = std::remove_if(kept.begin(), kept.end(), [&](const MarcDirEntry& e) { return e.tag == tag; });
    if (removed == kept.end())
        return 0;
    kept.erase(removed, kept.end());
    relayout(record, std::move(kept));
    UpdateLeaderLengths(record);
    return 0;
}

short DeleteMarcFieldsAt(MarcRecord& record, const std::vector<int>& indexes)
{
    std::vector<MarcDirEntry> entries = entriesInUse(record);
    std::vector<bool> removed(entries.size(), false);
    bool any = false;
    for (const int i : indexes) {
        if (i >= 0 && size_t(i) < entries.size()) {
            removed[size_t(i)] = true;
            any = true;
        }
    }
    if (!any)
        return 0;
    std::vector<MarcDirEntry> kept;
    kept.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!removed[i])
            kept.push_back(entries[i]);
    relayout(record, std::move(kept));
    UpdateLeaderLengths(record);
    return 0;
}

short ReplaceField001(MarcRecord& record, const QString& value)
{
    const MarcField field { FixedText<3>(u"001"), QString(), value };
    MarcData bytes;
    if (!checkedFieldBytes(record, field, QStringLiteral("AddMarcField"), &bytes))
        return -1;
    std::vector<MarcDirEntry> entries = entriesInUse(record);
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const MarcDirEntry& e) { return e.tag == u"001"; }),
        entries.end());
    MarcDirEntry first;
    first.tag = field.tag;
    entries.insert(entries.begin(), first);
    relayout(record, std::move(entries), &bytes);
    UpdateLeaderLengths(record);
    return 0;
}

short SortMarcFields(MarcRecord& record)
{
    std::vector<MarcDirEntry> entries = entriesInUse(record);
    std::stable_sort(
        entries.begin(), entries.end(), [](const MarcDirEntry& a, const MarcDirEntry& b) { return a.tag < b.tag; });
    relayout(record, std::move(entries));
    UpdateLeaderLengths(record);
    return 0;
}

short MoveField001First(MarcRecord& record)
{
    std::vector<MarcDirEntry> entries = entriesInUse(record);
    if (!entries.empty() && entries.front().tag == u"001")
        return 0;
    const auto found
        = std::find_if(entries.begin(), entries.end(), [](const MarcDirEntry& e) { return e.tag == u"001"; });
    if (found != entries.end())
        std::rotate(entries.begin(), found, found + 1);
    relayout(record, std::move(entries));
    UpdateLeaderLengths(record);
    return 0;
}
