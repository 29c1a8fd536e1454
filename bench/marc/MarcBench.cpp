// The MARC engine over 100,000 generated records (CNMARC and USMARC, GBK text, 20-40 fields, 1-2 KB):
// parsing, writing and reading every subfield through the cursor, in records per second, with the
// peak memory of each benchmark (what it holds: the file streamed in blocks, or all texts or records).
// compare-yaz runs yaz-marcdump over the same file.
//
//   bench_marc --write-sample=FILE   writes the generated file and ends
//   OSTREL_MARC_SAMPLE=FILE          measures that file (otherwise one is generated first)
#include "BenchSupport.h"

#include "MarcSamples.h"
#include "core/LibDb.h"
#include "marc/FieldCursor.h"
#include "marc/Iso2709.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr quint32 kSeed = 2009;
constexpr qint64 kBlock = 4 << 20;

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

// Hands every record of the sample file to use, reading the file in blocks as an import would.
qint64 forEachRecord(const std::function<bool(QByteArrayView)>& use)
{
    QFile f(samplePath());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QByteArray pending;
    qint64 count = 0;
    while (true) {
        const QByteArray block = f.read(kBlock);
        pending += block;
        const qsizetype end = block.isEmpty() ? pending.size() : pending.lastIndexOf(char(Iso::RecordEnd)) + 1;
        for (QByteArrayView record : SplitIsoRecords(QByteArrayView(pending).first(end))) {
            if (!use(record))
                return -1;
            ++count;
        }
        pending.remove(0, end);
        if (block.isEmpty())
            return count;
    }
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

// Every subfield of every record (all records held) through the shared cursor, in either mode.
void ReadSubfields(benchmark::State& state)
{
    gUnicodeMarc = state.range(0) == 1;
    ResetPeakMemory();
    const std::vector<MarcRecord> records = allRecords();
    std::vector<QString> refs;
    for (const char* s : kReferences)
        refs.push_back(QString::fromLatin1(s));
    qint64 values = 0;
    for (auto _ : state) {
        values = 0;
        for (const MarcRecord& r : records) {
            for (const QString& ref : refs) {
                ResetMarcCursor();
                while (!NextSubfieldValue(r, ref).isEmpty())
                    ++values;
            }
        }
    }
    finish(state, qint64(records.size()));
    state.counters["values_per_record"] = double(values) / double(records.size());
    gUnicodeMarc = false;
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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return writeSample(QString::fromLocal8Bit(argv[i] + std::strlen(option))) ? 0 : 1;
    }
    QTemporaryFile generated;
    if (samplePath().isEmpty()) {
        if (!generated.open() || !writeSample(generated.fileName()))
            return 1;
        qputenv("OSTREL_MARC_SAMPLE", generated.fileName().toLocal8Bit());
    }
    return RunBenchmarks(argc, argv);
}
