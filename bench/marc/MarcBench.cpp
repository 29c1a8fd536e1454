// The MARC engine over 100,000 generated records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB):
// parsing, writing and reading every subfield through the cursor, in records per second, with the
// peak memory of each benchmark (what it holds: the file streamed through the ISO file reader, or all
// texts or records).
// compare-yaz runs yaz-marcdump over the same file, beside this program and bench_marc_dump.
//
//   bench_marc --write-sample=FILE     writes the generated file and ends
//   bench_marc --read-subfields=FILE   parses every record of FILE, then reads every subfield once,
//                                      printing the reading's processor and wall seconds (compare-yaz)
//   OSTREL_MARC_SAMPLE=FILE            measures that file (otherwise one is generated first)
#include "BenchSupport.h"

#include "MarcSamples.h"
#include "SubfieldReading.h"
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

qint64 readEverySubfield(const std::vector<MarcRecord>& records, const std::vector<QString>& refs)
{
    qint64 values = 0;
    for (const MarcRecord& r : records)
        values += ReadEverySubfield(r, refs);
    return values;
}

// Every subfield of every record (all records held) through the shared cursor, in either mode.
void ReadSubfields(benchmark::State& state)
{
    gUnicodeMarc = state.range(0) == 1;
    ResetPeakMemory();
    const std::vector<MarcRecord> records = allRecords();
    const std::vector<QString> refs = GeneratedSubfieldReferences();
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

// Every subfield of every record read, the records parsed and held first as ReadSubfields holds them.
// Prints the reading's own seconds, processor and wall clock.
int readSubfieldsOnce()
{
    const std::vector<MarcRecord> records = allRecords();
    if (records.empty())
        return 1;
    const std::vector<QString> refs = GeneratedSubfieldReferences();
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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return writeSample(QString::fromLocal8Bit(argv[i] + std::strlen(option))) ? 0 : 1;
        if (std::strncmp(argv[i], readOption, std::strlen(readOption)) == 0) {
            qputenv("OSTREL_MARC_SAMPLE", argv[i] + std::strlen(readOption));
            return readSubfieldsOnce();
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
