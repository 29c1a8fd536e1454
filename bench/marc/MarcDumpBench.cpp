// The whole job of yaz-marcdump -o line as one process of the MARC engine, for compare-yaz: the file
// read in blocks as an import reads it (IsoFileReader), each record parsed (plain storage) and every
// subfield of it read through the field cursor, one record after another. The program links the
// engine alone, as yaz-marcdump links its MARC library alone: what its start costs is the engine's.
//
//   bench_marc_dump FILE     prints "records=N values=M"; fails on a record the engine refuses
#include "SubfieldReading.h"

#include "marc/Iso2709.h"
#include "marc/IsoFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_marc_dump FILE\n");
        return 2;
    }
    IsoFileReader reader(QString::fromLocal8Bit(argv[1]));
    if (!reader.open(nullptr))
        return 1;
    const std::vector<QString> refs = GeneratedSubfieldReferences();
    qint64 records = 0;
    qint64 values = 0;
    MarcRecord r;
    IsoFilePiece piece;
    while (reader.next(piece)) {
        if (!piece.isRecord || IsoBytesToMarc(piece.bytes, r) < 0)
            return 1;
        values += ReadEverySubfield(r, refs);
        ++records;
    }
    if (!reader.error().isEmpty())
        return 1;
    std::printf("records=%lld values=%lld\n", static_cast<long long>(records), static_cast<long long>(values));
    return records > 0 ? 0 : 1;
}
