#include "marc/FieldCursor.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

short gFieldCursor = 0;
short gSubfieldPos = 0;

namespace {

// A tag's first two characters as one number, so that a directory search compares them at once.
quint32 tagHead(const char16_t* tag)
{
    quint32 head;
    std::memcpy(&head, tag, sizeof head);
    return head;
}

// The next field with the tag from the cursor on; the cursor moves to it (hit) or to the end.
int findField(const MarcRecord& record, QStringView tag)
{
    const int bound = UsedEntries(record);
    if (gFieldCursor < 0)
        gFieldCursor = 0;
    if (tag.size() != 3) { // no tag can equal it: the search runs to the end
        gFieldCursor = short(qMax<int>(gFieldCursor, bound));
        return -1;
    }
    const quint32 head = tagHead(tag.utf16());
    const char16_t last = tag[2].unicode();
    const MarcDirEntry* dir = record.dir.data();
    const auto matches = [&](int i) {
        const char16_t* t = dir[i].tag.view().utf16();
        return tagHead(t) == head && t[2] == last;
    };
    int i = gFieldCursor;
    // Four entries a round: most searches run through the whole directory.
    for (; i + 4 <= bound; i += 4) {
        if (matches(i) || matches(i + 1) || matches(i + 2) || matches(i + 3))
            break;
    }
    for (; i < bound; ++i) {
        if (matches(i)) {
            gFieldCursor = short(i);
            return i;
        }
    }
    gFieldCursor = short(qMax<int>(gFieldCursor, bound));
    return -1;
}

// The text of directory entry i, which must be in use. The readers walk the same record's fields
// again for every reference and every subfield: each field is decoded once while the record's data
// stays as it is, into a buffer that the next record's fields reuse.
const QString& fieldText(const MarcRecord& record, int i)
{
    struct Field
    {
        qint32 start = -1;
        qint32 length = -1;
        QString text;
    };
    struct Record
    {
        quint64 version = 0;
        std::vector<Field> fields;
    };
    thread_local Record last;
    if (last.version != record.data.version()) {
        for (Field& f : last.fields)
            f.start = f.length = -1;
        last.version = record.data.version();
    }
    if (last.fields.size() <= size_t(i))
        last.fields.resize(size_t(i) + 1);
    Field& f = last.fields[size_t(i)];
    const MarcDirEntry& e = record.dir[size_t(i)];
    if (f.start != e.start || f.length != e.length) {
        record.data.textAt(e.start, qint64(e.length) - 1, f.text);
        f.start = e.start;
        f.length = e.length;
    }
    return f.text;
}

} // namespace

void ResetMarcCursor()
{
    gFieldCursor = 0;
    gSubfieldPos = 1;
}

QString MarcFieldText(const MarcRecord& record, int i)
{
    if (i < 0 || i >= UsedEntries(record))
        return QString();
    return fieldText(record, i);
}

bool IsControlTag(QStringView tag)
{
    static constexpr char16_t last[] = u"009";
    for (qsizetype i = 0; i < 3; ++i) {
        if (i == tag.size())
            return true; // a shorter text compares less
        if (tag[i].unicode() != last[i])
            return tag[i].unicode() < last[i];
    }
    return tag.size() == 3;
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

QString NextSubfield(QStringView fieldText, QStringView code)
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
        mark = std::find(mark + 1, end, Iso::SubfieldMark);
        if (mark == end)
            return QString();
    } while (!codeFollows(mark));
    const qsizetype p = mark - at;
    const QStringView v = s.sliced(p + 1 + code.size());
    gSubfieldPos = short(gSubfieldPos + p + 2);
    const qsizetype q = std::find(v.begin(), v.end(), QChar(Iso::SubfieldMark)) - v.begin();
    if (q < v.size()) {
        gSubfieldPos = short(gSubfieldPos + q);
        return v.first(q).toString();
    }
    gSubfieldPos = short(gSubfieldPos + 2);
    return v.toString();
}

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
        const QStringView subfields = i < 0 ? QStringView() : QStringView(fieldText(record, i)).mid(2);
        if (subfields.isEmpty()) {
            ResetMarcCursor();
            return QString();
        }
        QString r = NextSubfield(subfields, code);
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
