// The byte layer every file and every count goes through: GBK bytes decoded (files, zip names, INI
// and registry texts), texts encoded and counted, UTF-8 decoded into texts (the other half of the
// input), and the two storage modes of a MARC data part, which must agree on every slice. Decoding,
// encoding, what GBK lacks and GB18030's four-byte characters are held to ICU's converters asked one
// character at a time (OwnGbk.h), not only to each other.
#include "FuzzSupport.h"
#include "OwnGbk.h"

#include "marc/MarcData.h"
#include "platform/text/Gbk.h"

#include <cstring>

namespace {

bool holdsEscapes(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0xF780 && c.unicode() <= 0xF7FF)
            return true;
    return false;
}

// Bytes to text and back: every byte sequence comes back unchanged.
void checkBytes(QByteArrayView bytes)
{
    const QString text = gbk::decode(bytes);
    FUZZ_CHECK(text == fuzz::own::DecodeGbk(bytes), QStringLiteral("decoded otherwise than ICU reads %1").arg(fuzz::Hex(bytes)));
    // Four stand-ins and digits are the GB18030 character ICU reads from their bytes, or none.
    for (qsizetype i = 0; i + 4 <= text.size(); ++i) {
        const int lead = fuzz::own::StandInByte(text[i].unicode());
        const int third = fuzz::own::StandInByte(text[i + 2].unicode());
        const auto digit = [&](qsizetype k) { return text[k] >= u'0' && text[k] <= u'9'; };
        char32_t expected = 0;
        if (lead >= 0x81 && third >= 0x81 && digit(i + 1) && digit(i + 3)) {
            const char four[4] = { char(lead), char(text[i + 1].unicode()), char(third), char(text[i + 3].unicode()) };
            expected = fuzz::own::Gb18030FourAt(QByteArrayView(four, 4), 0);
        }
        FUZZ_CHECK(gbk::fourByteCharAt(text, i) == expected,
            QStringLiteral("four-byte character at %1 of %2: U+%3, GB18030 reads U+%4")
                .arg(i)
                .arg(fuzz::Hex(bytes))
                .arg(uint(gbk::fourByteCharAt(text, i)), 0, 16)
                .arg(uint(expected), 0, 16));
    }
    FUZZ_CHECK(gbk::encode(text) == bytes, QStringLiteral("decode then encode changed %1").arg(fuzz::Hex(bytes)));
    QByteArray exact;
    FUZZ_CHECK(gbk::encodeExact(text, exact) && exact == bytes, fuzz::Hex(bytes));
    FUZZ_CHECK(gbk::byteLength(text) == bytes.size(), fuzz::Hex(bytes));
    QString strict;
    FUZZ_CHECK(gbk::decodeExact(bytes, strict) == !holdsEscapes(text) && strict == text, fuzz::Hex(bytes));
}

// Where each character of the text begins, in GBK bytes, counted one character at a time.
QList<qsizetype> characterStarts(QStringView text, QList<qsizetype>* units)
{
    QList<qsizetype> starts;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const gbk::CharSize c = gbk::charSizeAt(text, i);
        starts.append(bytes);
        units->append(i);
        bytes += c.bytes;
        i += c.units;
    }
    starts.append(bytes);
    units->append(text.size());
    return starts;
}

void checkText(QStringView text)
{
    const QByteArray loose = gbk::encode(text);
    FUZZ_CHECK(loose == fuzz::own::EncodeGbk(text),
        QStringLiteral("encoded as %1, ICU writes %2").arg(fuzz::Hex(loose), fuzz::Hex(fuzz::own::EncodeGbk(text))));
    FUZZ_CHECK(gbk::firstMissing(text) == fuzz::own::FirstGbkLacks(text),
        QStringLiteral("firstMissing %1, ICU lacks the character at %2")
            .arg(gbk::firstMissing(text))
            .arg(fuzz::own::FirstGbkLacks(text)));
    FUZZ_CHECK(gbk::byteLength(text) == loose.size(), QStringLiteral("byteLength against encode"));
    QByteArray exact;
    qsizetype missingAt = -2;
    const bool complete = gbk::encodeExact(text, exact, &missingAt);
    FUZZ_CHECK(missingAt == gbk::firstMissing(text) && complete == (missingAt < 0),
        QStringLiteral("encodeExact stopped at %1, firstMissing %2").arg(missingAt).arg(gbk::firstMissing(text)));
    if (complete) {
        FUZZ_CHECK(exact == loose, QStringLiteral("exact and loose encodings differ"));
        FUZZ_CHECK(gbk::encodeWithNumbers(text) == loose, QStringLiteral("numbers written for no missing character"));
        if (!holdsEscapes(text))
            FUZZ_CHECK(
                gbk::decode(exact) == text, QStringLiteral("a text GBK holds does not come back from its bytes"));
    } else {
        FUZZ_CHECK(!gbk::describeChar(text, missingAt).isEmpty(), QStringLiteral("missing character not described"));
    }

    QList<qsizetype> units;
    const QList<qsizetype> starts = characterStarts(text, &units);
    const qsizetype byteSize = starts.last();
    const gbk::CharIndex index(text);
    FUZZ_CHECK(
        index.byteSize() == byteSize, QStringLiteral("CharIndex size %1, %2").arg(index.byteSize()).arg(byteSize));
    for (qsizetype p = 0, k = 0; p <= byteSize; ++p) {
        const bool boundary = k < starts.size() && starts[k] == p;
        FUZZ_CHECK(index.isBoundary(p) == boundary, QStringLiteral("boundary at byte %1").arg(p));
        if (boundary)
            ++k;
    }
    // A slice keeps the characters that lie wholly inside it, in either storage mode.
    const MarcData wide = MarcData::fromWideText(text.toString());
    const MarcData plain = MarcData::fromGbk(loose);
    const qsizetype count = starts.size();
    for (qsizetype a = 0; a < count; a += 1 + count / 16) {
        for (qsizetype b = a; b < count; b += 1 + count / 16) {
            const qsizetype start = starts[a];
            const qsizetype length = starts[b] - start;
            const auto [first, last] = index.unitRange(start, start + length);
            FUZZ_CHECK(first == units[a] && last == units[b],
                QStringLiteral("unitRange(%1, %2) gave units %3-%4, %5-%6 expected; text %7")
                    .arg(start)
                    .arg(length)
                    .arg(first)
                    .arg(last)
                    .arg(units[a])
                    .arg(units[b])
                    .arg(fuzz::Hex(QByteArrayView(
                        reinterpret_cast<const char*>(text.utf16()), qMin<qsizetype>(text.size(), 8) * 2))));
            const QString slice = text.sliced(units[a], units[b] - units[a]).toString();
            FUZZ_CHECK(wide.textAt(start, length) == slice, QStringLiteral("wide slice %1+%2").arg(start).arg(length));
            if (complete && !holdsEscapes(text))
                FUZZ_CHECK(
                    plain.textAt(start, length) == slice, QStringLiteral("plain slice %1+%2").arg(start).arg(length));
            FUZZ_CHECK(
                wide.mid(start, length).toText() == slice, QStringLiteral("wide mid %1+%2").arg(start).arg(length));
        }
        const qsizetype cut = gbk::leftBytes(text, starts[a]).size();
        FUZZ_CHECK(cut == units[a],
            QStringLiteral("leftBytes(%1) gave %2 units, %3 expected").arg(starts[a]).arg(cut).arg(units[a]));
        if (a + 1 < count && starts[a + 1] - starts[a] == 2)
            FUZZ_CHECK(gbk::leftBytes(text, starts[a] + 1).size() == units[a],
                QStringLiteral("leftBytes split a character at %1").arg(starts[a]));
    }
    FUZZ_CHECK(wide.byteSize() == byteSize && plain.byteSize() == loose.size(), QStringLiteral("byteSize"));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkBytes(bytes);
    checkText(gbk::decode(bytes));
    checkText(QString::fromUtf8(bytes));
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    memcpy(utf16.data(), data, size_t(utf16.size()) * 2);
    checkText(utf16);
    return 0;
}
