// The reader of the system's ISO 2709 files (every tool that imports one reads it through this
// reader): the input is the file. Read a slice at a time, it must hand out what the record format makes
// of each whole line (without its line break; a line runs on past a break that falls inside a record
// read by its leader's length, see lineEnd), worked out here byte by byte from the format's own
// rules, not by the splitter the reader uses: a record runs from a head (BeginsIsoRecord) to its 0x1D,
// or, when it lost that, to where its leader's length ends it on a field's 0x1E right before the head of
// the next; the stretches between records that are not mere filling come out as no record, and in
// place of anything longer than a record may be, its first bytes as no record.
//
// The first byte chooses how the file is made: below 0xF0 the rest is the file as it stands; from
// 0xF0 up a run of repeated bytes is put into it, long enough to pass the length a record may have and
// to cross the reader's slices, so that a few kilobytes of input reach what a large file does. The
// reader is given slices of 100,001 to 165,281 bytes (the last byte of the input chooses, so the
// fuzzer moves where they fall) rather than its own 1 MiB, which a file must pass to cross one: what
// it hands out does not depend on them.
#include "MarcFuzzing.h"

#include "marc/IsoFile.h"

#include <algorithm>

namespace {

// The shortest slice the reader takes: one byte longer than a record may be.
constexpr qsizetype kMinSlice = IsoFileReader::kMaxRecordBytes + 1;

struct Piece
{
    QByteArray bytes;
    bool isRecord = true;
    qint64 line = 0;
    bool operator==(const Piece&) const = default;
};

bool isFilling(QByteArrayView bytes)
{
    for (char c : bytes)
        if (c != '\x1A' && c != '\0' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// The record length of a plain leader's first five positions; -1 when they are not five digits.
qsizetype leaderLength(QByteArrayView bytes)
{
    if (bytes.size() < 5 || bytes.startsWith('U'))
        return -1;
    qsizetype length = 0;
    for (const char c : bytes.first(5)) {
        if (c < '0' || c > '9')
            return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

// Where the record from start ends in line: after its 0x1D, or at the line's end; earlier when its
// leader's length, counting a lost 0x1D or not, ends it on a 0x1E where another plain record's head
// begins.
qsizetype recordEnd(QByteArrayView line, qsizetype start)
{
    const qsizetype mark = line.indexOf(char(Iso::RecordEnd), start);
    const qsizetype end = mark < 0 ? line.size() : mark + 1;
    const qsizetype length = leaderLength(line.sliced(start));
    if (length < 0)
        return end;
    for (const qsizetype cut : { start + length - 1, start + length }) {
        if (cut <= start + kLeaderSize || cut >= end || line[cut - 1] != char(Iso::FieldEnd))
            continue;
        const QByteArrayView next = line.sliced(cut, end - cut);
        if (leaderLength(next) >= 0 && BeginsIsoRecord(next))
            return cut;
    }
    return end;
}

// The pieces of one whole line (its line break included), as the reader's promise describes them;
// lastRecord, when given, is where the line's last record (or record too long to be one) begins, -1
// when none does.
void expectLine(QByteArrayView line, qint64 number, QList<Piece>& out, qsizetype* lastRecord = nullptr)
{
    if (lastRecord)
        *lastRecord = -1;
    constexpr qsizetype max = IsoFileReader::kMaxRecordBytes;
    qsizetype covered = 0;
    const auto passOver = [&](qsizetype end) {
        const QByteArrayView gap = line.sliced(covered, end - covered);
        if (!isFilling(gap))
            out.append({ gap.first(qMin(gap.size(), max)).toByteArray(), false, number });
    };
    qsizetype at = 0;
    qsizetype fieldEnd = line.indexOf(char(Iso::FieldEnd)); // the first 0x1E from at on
    while (at < line.size()) {
        // A head ends with the 0x1E of its directory, no further than the longest head allows: where
        // none follows that near, no record begins, and the bytes up to there are passed over at once.
        if (fieldEnd < 0 || fieldEnd - at >= kMaxIsoHeadBytes) {
            at = fieldEnd < 0 ? line.size() : fieldEnd - kMaxIsoHeadBytes + 1;
            continue;
        }
        if (!BeginsIsoRecord(line.sliced(at))) {
            ++at;
            if (at > fieldEnd)
                fieldEnd = line.indexOf(char(Iso::FieldEnd), at);
            continue;
        }
        const qsizetype end = recordEnd(line, at);
        passOver(at);
        if (lastRecord)
            *lastRecord = at;
        QByteArrayView record = line.sliced(at, end - at);
        while (!record.isEmpty() && (record.back() == '\n' || record.back() == '\r'))
            record.chop(1);
        if (record.size() > max)
            out.append({ record.first(max).toByteArray(), false, number });
        else
            out.append({ record.toByteArray(), true, number });
        covered = at = end;
        fieldEnd = line.indexOf(char(Iso::FieldEnd), at);
    }
    passOver(line.size());
}

// Where the line from start whose first break ends at end goes on: a value may hold a line break, so
// when the line's last record, begun after its last 0x1D, has a leader's length that runs past the
// break and ends exactly on the record's first 0x1D right after a 0x1E, the break is the record's and
// the line runs on to the next break after the record (again and again). breaks counts the line
// breaks inside such records.
qsizetype lineEnd(const QByteArray& file, qsizetype start, qsizetype end, qint64& breaks)
{
    const QByteArrayView bytes(file);
    while (file[end - 1] == '\n') {
        const QByteArrayView line = bytes.sliced(start, end - start);
        QList<Piece> ignored;
        qsizetype last = -1;
        expectLine(line, 0, ignored, &last);
        const qsizetype length = last < 0 ? -1 : leaderLength(line.sliced(last));
        if (last <= line.lastIndexOf(char(Iso::RecordEnd)) || length <= kLeaderSize
            || length > IsoFileReader::kMaxRecordBytes || last + length <= line.size()
            || start + last + length > file.size())
            break;
        const QByteArrayView record = bytes.sliced(start + last, length);
        if (record.indexOf(char(Iso::RecordEnd)) != length - 1 || record[length - 2] != char(Iso::FieldEnd))
            break;
        breaks += record.sliced(line.size() - 1 - last).count('\n');
        const qsizetype lf = file.indexOf('\n', start + last + length);
        end = lf < 0 ? file.size() : lf + 1;
    }
    return end;
}

// The file's lines as the reader reads them (a line running on past the breaks inside its records),
// each numbered as the file's line it begins on.
struct Line
{
    QByteArrayView bytes;
    qint64 number = 0;
};

QList<Line> linesOf(const QByteArray& file)
{
    QList<Line> lines;
    qint64 number = 0;
    for (qsizetype at = 0; at < file.size();) {
        const qsizetype lf = file.indexOf('\n', at);
        qint64 breaks = 0;
        const qsizetype end = lineEnd(file, at, lf < 0 ? file.size() : lf + 1, breaks);
        lines.append({ QByteArrayView(file).sliced(at, end - at), ++number });
        number += breaks;
        at = end;
    }
    return lines;
}

QList<Piece> expectedPieces(const QList<Line>& lines)
{
    QList<Piece> pieces;
    for (const Line& line : lines)
        expectLine(line.bytes, line.number, pieces);
    return pieces;
}

// Every stretch of a line between two 0x1D (the first from the line's start, the last to its end and
// without its line break) that the format's reading (FormOfBytes, MarcFuzzing.h) takes whole as one
// record is handed out as a record on its line: the reader passes over no record, whatever the
// splitter looks for.
void checkParsedRecordsKept(const QList<Line>& lines, const QList<Piece>& pieces)
{
    for (const Line& whole : lines) {
        QByteArrayView line = whole.bytes;
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
            line.chop(1);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype mark = line.indexOf(char(Iso::RecordEnd), from);
            const qsizetype to = mark < 0 ? line.size() : mark + 1;
            const QByteArrayView stretch = line.sliced(from, to - from);
            from = to;
            if (stretch.size() > IsoFileReader::kMaxRecordBytes || fuzz::MayHoldTwoRecords(stretch)
                || !fuzz::FormTakesRecord(stretch))
                continue;
            const bool handedOut = std::any_of(pieces.begin(), pieces.end(),
                [&](const Piece& p) { return p.isRecord && p.line == whole.number && p.bytes == stretch; });
            FUZZ_CHECK(handedOut,
                QStringLiteral("line %1: a record is not handed out: %2")
                    .arg(whole.number)
                    .arg(fuzz::Hex(stretch.first(qMin<qsizetype>(stretch.size(), 40)))));
        }
    }
}

QByteArray makeFile(fuzz::Input& input)
{
    const quint8 mode = input.byte();
    if (mode < 0xF0)
        return input.rest().toByteArray();
    // A run made of a short pattern taken from the input, put at a place the input gives: up to about
    // 190 KB, past the longest head the reader carries from one slice to the next, the longest record
    // and the longest slice the target reads with.
    const qsizetype length = qsizetype(mode & 0x0F) * 4096 + qsizetype(input.byte()) * 509;
    const int patternSize = (input.byte() & 7) + 1;
    const QByteArrayView rest = input.rest();
    const qsizetype at = rest.isEmpty() ? 0 : qsizetype(mode) * 7919 % (rest.size() + 1);
    QByteArray pattern = rest.sliced(at).first(qMin<qsizetype>(patternSize, rest.size() - at)).toByteArray();
    if (pattern.isEmpty())
        pattern = "0";
    QByteArray file = rest.first(at).toByteArray();
    file.reserve(rest.size() + length + patternSize);
    while (file.size() < at + length)
        file += pattern;
    file += rest.sliced(at);
    return file;
}

QString describe(const QList<Piece>& pieces, qsizetype i)
{
    if (i >= pieces.size())
        return QStringLiteral("(none)");
    const Piece& p = pieces[i];
    return QStringLiteral("line %1 %2 %3 bytes: %4")
        .arg(p.line)
        .arg(p.isRecord ? QStringLiteral("record") : QStringLiteral("no record"))
        .arg(p.bytes.size())
        .arg(fuzz::Hex(p.bytes.first(qMin<qsizetype>(p.bytes.size(), 40))));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const QByteArray file = makeFile(input);
    static const QString path = fuzz::WriteFile(QStringLiteral("TMP/fuzz.iso"), QByteArrayView());
    fuzz::RewriteFile(path, file);

    const qsizetype slice = kMinSlice + (size == 0 ? 0 : qsizetype(data[size - 1]) * 256);
    IsoFileReader reader(path, slice);
    QString why;
    FUZZ_CHECK(reader.open(&why), why);
    QList<Piece> pieces;
    IsoFilePiece piece;
    while (reader.next(piece)) {
        FUZZ_CHECK(piece.bytes.size() <= IsoFileReader::kMaxRecordBytes, QString::number(piece.bytes.size()));
        pieces.append({ piece.bytes, piece.isRecord, piece.line });
    }
    FUZZ_CHECK(reader.error().isEmpty(), reader.error());

    const QList<Line> lines = linesOf(file);
    checkParsedRecordsKept(lines, pieces);
    const QList<Piece> expected = expectedPieces(lines);
    qsizetype first = 0;
    while (first < pieces.size() && first < expected.size() && pieces[first] == expected[first])
        ++first;
    FUZZ_CHECK(pieces.size() == expected.size() && first == pieces.size(),
        QStringLiteral("%1 pieces, %2 expected; first difference at %3:\n  read     %4\n  expected %5")
            .arg(pieces.size())
            .arg(expected.size())
            .arg(first)
            .arg(describe(pieces, first), describe(expected, first)));
    return 0;
}
