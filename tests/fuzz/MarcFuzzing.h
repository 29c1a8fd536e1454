#pragma once

// What the MARC targets share: the engine quiet about the records it refuses, records compared as
// the engine holds them, and the round trip every record read must survive.

#include "FuzzSupport.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcTextChecks.h"

namespace fuzz {

// The engine reports a record it cannot write; the targets look at the result instead of the log.
inline void QuietMarcErrors()
{
    SetMarcErrorReporter([] {
        ClearRuntimeError();
        ClearErrorRecord();
    });
}

// Whether the leader's length (five digits of the plain form) could end bytes where the head of
// another record begins: a record that lost its 0x1D and the next one, which the split hands out as
// two.
inline bool MayHoldTwoRecords(QByteArrayView bytes)
{
    if (bytes.size() < 5 || bytes.startsWith('U'))
        return false;
    qint64 length = 0;
    for (const char c : bytes.first(5)) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + (c - '0');
    }
    return length + kLeaderSize <= bytes.size();
}

// Whether the parser accepts bytes as one record, in either storage mode.
inline bool ParserReadsRecord(QByteArrayView bytes)
{
    const bool wide = gUnicodeMarc;
    bool read = false;
    for (const bool mode : { false, true }) {
        gUnicodeMarc = mode;
        MarcRecord record;
        read = read || IsoBytesToMarc(bytes, record) == 0;
    }
    gUnicodeMarc = wide;
    return read;
}

// Leader, directory and data part; where the record came from (uflag) is no part of what it holds.
inline QString RecordDifference(const MarcRecord& a, const MarcRecord& b)
{
    if (!(a.leader == b.leader))
        return QStringLiteral("leader %1 | %2").arg(a.leader.text(), b.leader.text());
    if (UsedEntries(a) != UsedEntries(b))
        return QStringLiteral("directory entries %1 | %2").arg(UsedEntries(a)).arg(UsedEntries(b));
    for (int i = 0; i < UsedEntries(a); ++i) {
        const MarcDirEntry& x = a.dir[size_t(i)];
        const MarcDirEntry& y = b.dir[size_t(i)];
        if (!(x.tag == y.tag) || x.start != y.start || x.length != y.length)
            return QStringLiteral("entry %1: %2 %3 %4 | %5 %6 %7")
                .arg(i)
                .arg(x.tag.text())
                .arg(x.start)
                .arg(x.length)
                .arg(y.tag.text())
                .arg(y.start)
                .arg(y.length);
    }
    if (a.data.toText() != b.data.toText())
        return QStringLiteral("data text differs");
    if (a.data.toGbk() != b.data.toGbk())
        return QStringLiteral("data bytes differ");
    return {};
}

// A record the engine read is written as ISO 2709 bytes and as text, and each is read again: both
// give back the record as read (the bytes with a leader that lets them be read as GBK). A record is refused by the
// writer only when it cannot be written (longer than ISO 2709's digits allow, or, in wide storage, holding a character
// GBK lacks).
inline void CheckRoundTrip(const MarcRecord& record, const char* form)
{
    const bool writable = RecordByteLength(record) <= 99999 && !FindCharGbkLacks(record).found();
    const QByteArray bytes = MarcToIsoBytes(record);
    FUZZ_CHECK(bytes.isEmpty() == !writable, QStringLiteral("%1: written %2 bytes").arg(form).arg(bytes.size()));
    if (bytes.isEmpty())
        return;
    MarcRecord again;
    QString why;
    FUZZ_CHECK(IsoBytesToMarc(bytes, again, &why) == 0,
        QStringLiteral("%1: the bytes written are refused: %2\n  %3").arg(form, why, Hex(bytes)));
    // The bytes are GBK: where they would pass for UTF-8, their leader no longer says UTF-8. A leader
    // beginning with "U" is written with the record length, or it would read as the "U" form.
    MarcRecord asWritten = record;
    if (asWritten.leader.view()[9] == u'a' && bytes.size() > 9 && bytes[9] == ' ')
        asWritten.leader.setAt(9, QChar(u' '));
    if (asWritten.leader.at(0) == u'U')
        SetLeaderNumber(asWritten, kLeaderRecordLength, int(RecordByteLength(record)));
    const QString difference = RecordDifference(asWritten, again);
    FUZZ_CHECK(difference.isEmpty(),
        QStringLiteral("%1: the bytes written read back as another record: %2\n  %3")
            .arg(form, difference, Hex(bytes)));

    const QString text = MarcToIso(record);
    FUZZ_CHECK(!text.isEmpty(), QStringLiteral("%1: no text written").arg(form));
    MarcRecord stored;
    FUZZ_CHECK(StoredTextToMarc(text, stored, &why) == 0,
        QStringLiteral("%1: the text written is refused as stored text: %2").arg(form, why));
    const QString storedDifference = RecordDifference(asWritten, stored);
    FUZZ_CHECK(storedDifference.isEmpty(),
        QStringLiteral("%1: the text written reads back as another record: %2").arg(form, storedDifference));
}

} // namespace fuzz
