// The MARC engine over 100,000 generated records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB):
// parsing, writing and reading every subfield through the cursor, in records per second, with the
// peak memory of each benchmark (what it holds: the file streamed through the ISO file reader, or all
// texts or records).
// compare-yaz runs yaz-marcdump over the same file.
//
//   bench_marc --write-sample=FILE     writes the generated file and ends
//   bench_marc --read-subfields=FILE   parses every record of FILE, then reads every subfield once,
//                                      printing the reading's processor and wall seconds (compare-yaz)
//   bench_marc --dump-subfields=FILE   reads FILE record by record, parsing each and reading every
//                                      subfield of it: the whole job of yaz-marcdump -o line
//   OSTREL_MARC_SAMPLE=FILE            measures that file (otherwise one is generated first)
#include "BenchSupport.h"

#include "MarcSamples.h"
#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/Iso2709.h"
#include "marc/IsoFile.h"
#include "platform/text/Gbk.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr quint32 kSeed = 2009;

// Every subfield the generator writes, as field references.
const char* const kReferences[] = { "001", "003", "005", "008", "010a", "010d", "020a", "020c", "040a", "040c", "040d",
    "050a", "050b", "100a", "1006", "101a", "102a", "102b", "105a", "106a", "200a", "200A", "200e", "200f", "210a",
    "210c", "210d", "215a", "215d", "225a", "245a", "245c", "2456", "260a", "260b", "260c", "300a", "300c", "320a",
    "330a", "4611", "490a", "500a", "504a", "520a", "546a", "606a", "606x", "606y", "650a", "650x", "650z", "690a",
    "690v", "700a", "700e", "701a", "701A", "7014", "702a", "7024", "801a", "801b", "801c", "880a", "8806", "905a",
    "905b", "905f" };

QString samplePath()
{
    return qEnvironmentVariable("OSTREL_MARC_SAMPLE");
}

// Hands every record of the sample file to use, read as an import reads it (IsoFileReader).
qint64 forEachRecord(const std::function<bool(QByteArrayView)>& use)
{
    IsoFileReader reader(samplePath());
    if (!reader.open(nullptr))
        return -1;
    qint64 count = 0;
    IsoFilePiece piece;
    while (reader.next(piece)) {
        if (!piece.isRecord || !use(piece.bytes))
            return -1;
        ++count;
    }
    return reader.error().isEmpty() ? count : -1;
}

std::vector<QString> allTexts()
{
    std::vector<QString> out;
    forEachRecord([&](QByteArrayView r) {
        out.push_back(gbk::decode(r));
        return true;
    });
    return out;
}

std::vector<MarcRecord> allRecords()
{
    std::vector<MarcRecord> out;
    forEachRecord([&](QByteArrayView r) {
        out.emplace_back();
        return IsoBytesToMarc(r, out.back()) == 0;
    });
    return out;
}

void finish(benchmark::State& state, qint64 records)
{
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["records"] = double(records);
    state.counters["peak_memory_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
}

// The file as an import reads it: in blocks, split into records, each parsed (plain storage).
void ParseFile(benchmark::State& state)
{
    gUnicodeMarc = false;
    ResetPeakMemory();
    qint64 count = 0;
    for (auto _ : state) {
        MarcRecord r;
        count = forEachRecord([&](QByteArrayView bytes) { return IsoBytesToMarc(bytes, r) == 0; });
        if (count < 0) {
            state.SkipWithError("a record was refused");
            return;
        }
    }
    finish(state, count);
}

// IsoToMarc of the text of each record (all texts held), in either storage mode.
void ParseText(benchmark::State& state)
{
    gUnicodeMarc = state.range(0) == 1;
    ResetPeakMemory();
    const std::vector<QString> texts = allTexts();
    for (auto _ : state) {
        MarcRecord r;
        for (const QString& t : texts) {
            if (IsoToMarc(t, r) < 0) {
                state.SkipWithError("a record was refused");
                return;
            }
        }
        benchmark::DoNotOptimize(r);
    }
    finish(state, qint64(texts.size()));
    gUnicodeMarc = false;
}

// MarcToIso of every record (all records held): as text (range 0) or as the GBK bytes of a file (1).
void Write(benchmark::State& state)
{
    gUnicodeMarc = false;
    ResetPeakMemory();
    const std::vector<MarcRecord> records = allRecords();
    const bool bytes = state.range(0) == 1;
    for (auto _ : state) {
        qsizetype total = 0;
        for (const MarcRecord& r : records)
            total += bytes ? MarcToIsoBytes(r).size() : MarcToIso(r).size();
        benchmark::DoNotOptimize(total);
    }
    finish(state, qint64(records.size()));
}

std::vector<QString> allReferences()
{
    std::vector<QString> refs;
    for (const char* s : kReferences)
        refs.push_back(QString::fromLatin1(s));
    return refs;
}

// Reads every subfield of a record through the shared cursor; how many values there were.
qint64 readEverySubfield(const MarcRecord& r, const std::vector<QString>& refs)
{
    qint64 values = 0;
    for (const QString& ref : refs) {
        ResetMarcCursor();
        while (!NextSubfieldValue(r, ref).isEmpty())
            ++values;
    }
    return values;
}

qint64 readEverySubfield(const std::vector<MarcRecord>& records, const std::vector<QString>& refs)
{
    qint64 values = 0;
    for (const MarcRecord& r : records)
        values += readEverySubfield(r, refs);
    return values;
}

// Every subfield of every record (all records held) through the shared cursor, in either mode.
void ReadSubfields(benchmark::State& state)
{
    gUnicodeMarc = state.range(0) == 1;
    ResetPeakMemory();
    const std::vector<MarcRecord> records = allRecords();
    const std::vector<QString> refs = allReferences();
    qint64 values = 0;
    for (auto _ : state)
        values = readEverySubfield(records, refs);
    finish(state, qint64(records.size()));
    state.counters["values_per_record"] = double(values) / double(records.size());
    gUnicodeMarc = false;
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The whole job of a line dump, as one process: the file read in blocks, each record parsed (plain
// storage) and every subfield of it read, one record after another.
int dumpSubfields()
{
    const std::vector<QString> refs = allReferences();
    qint64 values = 0;
    MarcRecord r;
    const qint64 records = forEachRecord([&](QByteArrayView bytes) {
        if (IsoBytesToMarc(bytes, r) < 0)
            return false;
        values += readEverySubfield(r, refs);
        return true;
    });
    std::printf("records=%lld values=%lld\n", static_cast<long long>(records), static_cast<long long>(values));
    return records > 0 ? 0 : 1;
}

// Every subfield of every record read, the records parsed and held first as ReadSubfields holds them.
// Prints the reading's own seconds, processor and wall clock.
int readSubfieldsOnce()
{
    const std::vector<MarcRecord> records = allRecords();
    if (records.empty())
        return 1;
    const std::vector<QString> refs = allReferences();
    QElapsedTimer wall;
    wall.start();
    const double cpu = cpuSeconds();
    const qint64 values = readEverySubfield(records, refs);
    std::printf("records=%zu values=%lld subfields_cpu_s=%.4f subfields_wall_s=%.4f\n", records.size(),
        static_cast<long long>(values), cpuSeconds() - cpu, wall.nsecsElapsed() / 1e9);
    return 0;
}

bool writeSample(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(marcsamples::GenerateFile(kSeed, kRecords)) > 0;
}

} // namespace

BENCHMARK(ParseFile)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ParseText)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Write)->Arg(0)->Arg(1)->ArgName("bytes")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ReadSubfields)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    const char* const option = "--write-sample=";
    const char* const readOption = "--read-subfields=";
    const char* const dumpOption = "--dump-subfields=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return writeSample(QString::fromLocal8Bit(argv[i] + std::strlen(option))) ? 0 : 1;
        if (std::strncmp(argv[i], readOption, std::strlen(readOption)) == 0) {
            qputenv("OSTREL_MARC_SAMPLE", argv[i] + std::strlen(readOption));
            return readSubfieldsOnce();
        }
        if (std::strncmp(argv[i], dumpOption, std::strlen(dumpOption)) == 0) {
            qputenv("OSTREL_MARC_SAMPLE", argv[i] + std::strlen(dumpOption));
            return dumpSubfields();
        }
    }
    QTemporaryFile generated;
    if (samplePath().isEmpty()) {
        if (!generated.open() || !writeSample(generated.fileName()))
            return 1;
        qputenv("OSTREL_MARC_SAMPLE", generated.fileName().toLocal8Bit());
    }
    return RunBenchmarks(argc, argv);
}
