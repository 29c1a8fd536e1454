// ISO 2709 bytes as the files of other libraries bring them: split into records as the importers
// split a line, each record read in plain and in wide storage, written back and read again.
#include "MarcFuzzing.h"

namespace {

// The records lie in order inside the bytes, none overlapping, each beginning as a record does;
// every byte outside them is counted as skipped unless it is a line break.
void checkSplit(QByteArrayView bytes, const QList<QByteArrayView>& records, qsizetype skipped)
{
    qsizetype covered = 0;
    qsizetype strays = 0;
    const auto countStrays = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (bytes[i] != '\r' && bytes[i] != '\n')
                ++strays;
    };
    for (const QByteArrayView record : records) {
        const qsizetype start = record.data() - bytes.data();
        FUZZ_CHECK(start >= covered && start + record.size() <= bytes.size() && !record.isEmpty(),
            QStringLiteral("record at %1, %2 bytes, after %3").arg(start).arg(record.size()).arg(covered));
        FUZZ_CHECK(BeginsIsoRecord(record), fuzz::Hex(record.first(qMin<qsizetype>(record.size(), 8))));
        countStrays(covered, start);
        covered = start + record.size();
    }
    countStrays(covered, bytes.size());
    FUZZ_CHECK(strays == skipped, QStringLiteral("skipped %1, stray bytes %2").arg(skipped).arg(strays));
}

void readRecord(QByteArrayView bytes)
{
    MarcRecord record;
    QString why;
    if (IsoBytesToMarc(bytes, record, &why) != 0) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("a record refused without a reason"));
        return;
    }
    FUZZ_CHECK(size_t(record.count) == record.dir.size(), QStringLiteral("count %1").arg(record.count));
    fuzz::CheckRoundTrip(record, gUnicodeMarc ? "wide" : "plain");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::QuietMarcErrors(), true);
    Q_UNUSED(quiet);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype skipped = -1;
    const QList<QByteArrayView> records = SplitIsoRecords(bytes, &skipped);
    checkSplit(bytes, records, skipped);
    for (const bool wide : { false, true }) {
        gUnicodeMarc = wide;
        readRecord(bytes);
        for (const QByteArrayView record : records)
            if (record.size() != bytes.size())
                readRecord(record);
    }
    gUnicodeMarc = false;
    return 0;
}
