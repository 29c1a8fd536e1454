#include "marc/FieldCursor.h"

#include "core/TextHelpers.h"

short gFieldCursor = 0;
short gSubfieldPos = 0;

namespace {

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
    const FixedText<3> wanted(tag);
    for (int i = gFieldCursor; i < bound; ++i, ++gFieldCursor) {
        if (record.dir[i].tag == wanted)
            return i;
    }
    return -1;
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
    // The readers ask for the same field again and again while they walk its subfields.
    struct LastField
    {
        quint64 version = 0;
        qint32 start = -1;
        qint32 length = -1;
        QString text;
    };
    thread_local LastField last;
    const MarcDirEntry& e = record.dir[i];
    if (last.version != record.data.version() || last.start != e.start || last.length != e.length) {
        last.text = record.data.textAt(e.start, qint64(e.length) - 1);
        last.version = record.data.version();
        last.start = e.start;
        last.length = e.length;
    }
    return last.text;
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
    // p: where 0x1F followed by the code begins in s (0-based; the 1-based position is p + 1).
    qsizetype p = s.indexOf(QChar(Iso::SubfieldMark));
    while (p >= 0 && !s.mid(p + 1).startsWith(code))
        p = s.indexOf(QChar(Iso::SubfieldMark), p + 1);
    if (p < 0)
        return QString();
    const QStringView v = s.mid(p + 1 + code.size());
    gSubfieldPos = short(gSubfieldPos + p + 2);
    const qsizetype q = v.indexOf(QChar(Iso::SubfieldMark));
    if (q >= 0) {
        gSubfieldPos = short(gSubfieldPos + q);
        return v.left(q).toString();
    }
    gSubfieldPos = short(gSubfieldPos + 2);
    return v.toString();
}

QString NextSubfieldValue(const MarcRecord& record, QStringView ref)
{
    const QStringView tag = ref.left(3);
    while (true) {
        const QString f = PeekMarcField(record, tag);
        if (IsControlTag(tag)) {
            gSubfieldPos = 1;
            ++gFieldCursor;
            return f;
        }
        const QStringView subfields = QStringView(f).mid(2);
        if (subfields.isEmpty()) {
            ResetMarcCursor();
            return QString();
        }
        QString r = NextSubfield(subfields, ref.mid(3, 1));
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
