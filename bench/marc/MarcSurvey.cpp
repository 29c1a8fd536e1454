// What the MARC engine makes of a file, record by record, for survey-shared: every piece the file
// reader hands out (IsoFileReader, as both imports read a file), each record parsed in plain and in wide
// storage (IsoBytesToMarc). Not a speed measure: it shows how the rules that decide how a record is read,
// or whether it is refused, meet real files, so that a change of them can be weighed before it lands.
//
//   marc_survey FILE     prints one JSON object a line, one per piece:
//     {"piece": n, "record": bool, "bytes": base64, "form": "utf8-leader"|"gbk-leader"|"u",
//      "plain": "read"|reason, "wide": "read"|reason, "fields": [[tag, text], ...]}
//   form: leader position 10 "a" or not, or the "U" form; plain for a piece that is no record: why;
//   fields: the wide reading, each field's text with its indicators and subfield marks.
#include "core/SchemaFeatures.h"
#include "marc/FieldCursor.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "marc/MarcRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString readIn(const QByteArray& bytes, bool wide, MarcRecord& record)
{
    gUnicodeMarc = wide;
    QString why;
    if (IsoBytesToMarc(bytes, record, &why) < 0)
        return why.isEmpty() ? QStringLiteral("refused") : why;
    return QStringLiteral("read");
}

QJsonArray fieldsOf(const MarcRecord& record)
{
    QJsonArray fields;
    for (int i = 0; i < UsedEntries(record); ++i)
        fields.append(QJsonArray { record.dir[size_t(i)].tag.text(), MarcFieldText(record, i) });
    return fields;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: marc_survey FILE\n");
        return 2;
    }
    IsoFileReader reader(QString::fromLocal8Bit(argv[1]));
    QString why;
    if (!reader.open(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    IsoFilePiece piece;
    int n = 0;
    while (reader.next(piece)) {
        QJsonObject line { { QStringLiteral("piece"), n++ }, { QStringLiteral("record"), piece.isRecord } };
        line[QStringLiteral("bytes")] = QString::fromLatin1(piece.bytes.toBase64());
        if (piece.isRecord) {
            const QByteArray& b = piece.bytes;
            line[QStringLiteral("form")] = b.startsWith('U') ? QStringLiteral("u")
                : b.size() > 9 && b[9] == 'a'                ? QStringLiteral("utf8-leader")
                                                             : QStringLiteral("gbk-leader");
            MarcRecord plain;
            MarcRecord wide;
            line[QStringLiteral("plain")] = readIn(b, false, plain);
            const QString wideStatus = readIn(b, true, wide);
            line[QStringLiteral("wide")] = wideStatus;
            if (wideStatus == u"read")
                line[QStringLiteral("fields")] = fieldsOf(wide);
        } else {
            line[QStringLiteral("plain")] = NoRecordReason(piece);
        }
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    if (!reader.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.error()));
        return 1;
    }
    return 0;
}
