// The book-number maxima generator over a library's call numbers: 100,000 call numbers of one
// document type and scheme in 5,000 classes (besides 10,000 of another type that the run skips),
// rebuilt by the window as the operator's Start click runs it, on SQLite and PostgreSQL; and the
// rule alone over the same call numbers. Call numbers per second and the run's time; for the window's
// runs, the processor time per call number (this process's, and the server's) and the peak memory.
//
// The call numbers are stored one at a time (fresh:0) and, on PostgreSQL, the tables' statistics taken
// after the load, as the server's own analysis takes them soon after a load commits.
// On PostgreSQL also over call numbers freshly loaded (fresh:1): stored in bulk in one transaction,
// the server's statistics of the two tables taken while it was still open, as the automatic analysis
// takes them during a long load: they say the tables are empty, and plans made from them stay until
// the next analysis (held off here, so that the case stays what it is).
//
//   OSTREL_BENCH_CALLNOS=N   how many call numbers of the pair (default 100,000)
#include "BenchSupport.h"

#include "catalogaids/BookNumberRules.h"
#include "catalogaids/frmCallNoMaxNo.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QElapsedTimer>

namespace {

constexpr int kClasses = 5000;

int callNumberCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("OSTREL_BENCH_CALLNOS", &ok);
    return ok && count > 0 ? count : 100000;
}

// Class k of the 5,000 ("TP312", "I247.5" ...) and the n-th book of a class, written as libraries
// write them: a plain number, a number with a volume ("12-2") or with a letter before it ("A07").
QString callNumber(int i)
{
    static const char* const heads[] = { "TP", "I", "K", "O", "D", "G", "R", "F" };
    const int k = i % kClasses;
    const QString cls = QString::fromLatin1(heads[k % 8]) + QString::number(100 + k / 8)
        + (k % 3 == 0 ? QStringLiteral(".5") : QString());
    const int book = i / kClasses + 1;
    switch (i % 7) {
    case 0:
        return cls + QStringLiteral("/%1-2").arg(book);
    case 1:
        return cls + QStringLiteral("/A%1").arg(book, 2, 10, QLatin1Char('0'));
    default:
        return cls + QLatin1Char('/') + QString::number(book);
    }
}

bool fill(int count)
{
    LIB_DB_BeginTrans();
    const int others = count / 10;
    for (int i = 0; i < count + others; ++i) {
        const QString recNo = QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0'));
        const QString docType = i < count ? QStringLiteral("01") : QStringLiteral("02");
        if (LIB_DB_Execute(
                QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('%1', '%2')").arg(recNo, docType))
                < 0
            || LIB_DB_Execute(
                   QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES (%1, '01', '%2')")
                       .arg(QuoteSqlText(callNumber(i)), recNo))
                < 0) {
            LIB_DB_Rollback();
            return false;
        }
    }
    if (LIB_DB_CommitTrans() != 0 || InitBaseData() != 0)
        return false;
    // The server plans by the tables' statistics, as a library's database has them once the server's
    // own analysis has come after a load (fresh:1 is the time before it).
    return gOraDatabase->connection().backend() != db::Backend::Postgres
        || LIB_DB_Execute(QStringLiteral("ANALYZE marc, call_no_lst")) == 0;
}

// The call numbers stored in bulk, a thousand rows a statement, with the tables' statistics taken
// from a second session before the load commits.
bool freshLoad(int count)
{
    if (LIB_DB_Execute(QStringLiteral("ALTER TABLE marc SET (autovacuum_enabled = false)")) < 0
        || LIB_DB_Execute(QStringLiteral("ALTER TABLE call_no_lst SET (autovacuum_enabled = false)")) < 0)
        return false;
    LIB_DB_BeginTrans();
    const int others = count / 10;
    QStringList records;
    QStringList callNumbers;
    const auto flush = [&] {
        const bool ok = records.isEmpty()
            || (LIB_DB_Execute(
                    QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ") + records.join(u','))
                    == 0
                && LIB_DB_Execute(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ")
                       + callNumbers.join(u','))
                    == 0);
        records.clear();
        callNumbers.clear();
        return ok;
    };
    for (int i = 0; i < count + others; ++i) {
        const QString recNo = QStringLiteral("'%1'").arg(i + 1, 10, 10, QLatin1Char('0'));
        records << QStringLiteral("(%1, '%2')").arg(recNo, i < count ? QStringLiteral("01") : QStringLiteral("02"));
        callNumbers << QStringLiteral("(%1, '01', %2)").arg(QuoteSqlText(callNumber(i)), recNo);
        if (records.size() == 1000 && !flush()) {
            LIB_DB_Rollback();
            return false;
        }
    }
    if (!flush()) {
        LIB_DB_Rollback();
        return false;
    }
    db::ConnectInfo info;
    info.dsn = gDbName;
    QString error;
    const auto second = db::Connection::open(info, &error);
    if (!second || !second->execScript(QStringLiteral("ANALYZE marc; ANALYZE call_no_lst"))) {
        LIB_DB_Rollback();
        return false;
    }
    return LIB_DB_CommitTrans() == 0 && InitBaseData() == 0;
}

void GeneratorRun(benchmark::State& state)
{
    BenchDatabase database(state.range(0) == 1);
    if (!database.ok()) {
        state.SkipWithError("backend not available");
        return;
    }
    const int count = callNumberCount();
    if (!(state.range(1) == 1 ? freshLoad(count) : fill(count))) {
        state.SkipWithError("could not store the call numbers");
        return;
    }
    AnswerOkPrompter answers;
    frmCallNoMaxNo window;
    window.show();
    window.Form_Load();
    window.cmbDocType->setCurrentIndex(0);
    window.cmbCls->setCurrentIndex(0);
    // The read alone as well, which is what the tables' statistics decide.
    const BookNumberRun run { QStringLiteral("01"), QStringLiteral("01"), u'/', QString(), QString() };
    double readSeconds = 0;
    // The window's runs alone: processor time (this process's and the server's) and peak memory.
    qint64 runCpuNs = 0;
    qint64 runServerCpuNs = 0;
    ResetPeakMemory();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QMap<QString, QString> maxima;
        if (!ReadBookNumberMaxima(run, &maxima) || maxima.size() != std::min(count, kClasses)) {
            state.SkipWithError("the read failed");
            break;
        }
        readSeconds += timer.nsecsElapsed() / 1e9;
        const qint64 cpu = ProcessCpuNs();
        const qint64 server = ServerCpuNs();
        window.cmdStart_Click();
        runCpuNs += ProcessCpuNs() - cpu;
        if (server >= 0)
            runServerCpuNs += ServerCpuNs() - server;
        ResultShape rows;
        if (answers.others != 0 || LIB_DB_Select(QStringLiteral("SELECT COUNT(*) FROM max_class_serial"), rows) < 0
            || rows.text(0, 0).toInt() != std::min(count, kClasses)) {
            state.SkipWithError("the run failed or wrote the wrong number of maxima");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["call_numbers"] = count;
    state.counters["classes"] = std::min(count, kClasses);
    state.counters["read_ms"] = readSeconds * 1e3 / std::max<qint64>(1, state.iterations());
    const double runs = double(std::max<qint64>(1, state.iterations())) * count;
    state.counters["cpu_us_per_row"] = runCpuNs / 1e3 / runs;
    if (state.range(0) == 1)
        state.counters["server_cpu_us_per_row"] = runServerCpuNs / 1e3 / runs;
    state.counters["peak_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
    state.counters["peak_anon_MB"] = PeakAnonymousBytes() / (1024.0 * 1024.0);
}

void MaximaRule(benchmark::State& state)
{
    QStringList callNumbers;
    for (int i = 0; i < callNumberCount(); ++i)
        callNumbers << callNumber(i);
    for (auto _ : state) {
        const QMap<QString, QString> maxima = BookNumberMaxima(callNumbers, u'/', QString(), QString());
        benchmark::DoNotOptimize(maxima);
    }
    state.SetItemsProcessed(state.iterations() * callNumbers.size());
}

} // namespace

BENCHMARK(GeneratorRun)
    ->ArgNames({ "postgres", "fresh" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(MaximaRule)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
