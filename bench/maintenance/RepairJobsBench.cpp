// The bulk repair runs, each as its window runs it, one row at a time in a transaction of its own:
// the circulation-type and grade rebuild over generated call numbers, the job that writes the
// call-number field of stored records again (load, edit and save of every record), and repair jobs 0,
// 2, 3 and 4 over a generated library of 10,000 and 100,000 readers. Each gives its processor time per
// row (this process's, and on PostgreSQL the server process's that serves it), its wall time per row
// and its peak memory (peak_MB, and peak_anon_MB: the program's own, without the pages of the database
// file SQLite maps): a job whose rows each find what they touch through an index costs the same per
// row at both sizes, and one that reads its selection a page at a time holds the same memory.
//
//   OSTREL_BENCH_CALL_NOS=N   call numbers of the rebuild (default 100,000)
//   OSTREL_BENCH_RECORDS=N    records of the field job (default 10,000)
#include "MarcStorePhases.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "core/Messages.h"
#include "maintenance/CallNoRebuild.h"
#include "maintenance/RepairJobs.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

int countFromEnvironment(const char* name, int otherwise)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : otherwise;
}

// What a job costs from its start to report(): wall time, this process's processor time, the server
// process's (PostgreSQL), and the peak memory, per row.
class JobCost
{
public:
    JobCost()
    {
        ResetPeakMemory();
        m_server = ServerCpuNs();
        m_cpu = ProcessCpuNs();
        m_wall.start();
    }
    void report(benchmark::State& state, int rows) const
    {
        const double wallNs = double(m_wall.nsecsElapsed());
        const double cpuNs = double(ProcessCpuNs() - m_cpu);
        state.counters["rows_per_s"] = rows / (wallNs / 1e9);
        state.counters["wall_us_per_row"] = wallNs / 1e3 / rows;
        state.counters["cpu_us_per_row"] = cpuNs / 1e3 / rows;
        if (const qint64 server = ServerCpuNs(); m_server >= 0 && server >= 0) {
            state.counters["server_cpu_us_per_row"] = double(server - m_server) / 1e3 / rows;
            state.counters["both_cpu_us_per_row"] = (cpuNs + double(server - m_server)) / 1e3 / rows;
        }
        state.counters["peak_MB"] = PeakMemoryBytes() / (1024.0 * 1024.0);
        state.counters["peak_anon_MB"] = PeakAnonymousBytes() / (1024.0 * 1024.0);
    }

private:
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
    qint64 m_server = -1;
};

// Call numbers spread over three schemes and a class list with prefixes and ranges.
bool fillCallNumbers(int count)
{
    // The rebuild gives a row only codes that are stored.
    QStringList statements { QStringLiteral("DELETE FROM circ_type_sort"),
        QStringLiteral("DELETE FROM circ_type_code WHERE circ_type_code IN ('10', '20', '30', '40', '50', '60')"),
        QStringLiteral("INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES "
                       "('10', 'A', '1'), ('20', 'B', '1'), ('30', 'C', '1'), ('40', 'D', '1'), ('50', 'E', '1'), "
                       "('60', 'F', '1')"),
        QStringLiteral("DELETE FROM lend_grd WHERE lend_grd = '01'"),
        QStringLiteral("INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('01', 'A', '1')"),
        QStringLiteral("INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES "
                       "('01', '10', 'A,B,C,D,E,F,G'), ('01', '20', 'H,I,J,K,TP,TQ'), ('01', '30', 'N,O,P,Q,R,S'), "
                       "('02', '40', '100-299,300-399'), ('02', '50', '400-999'), ('03', '60', 'X,Y,Z')") };
    static const char* const classes[] = { "A81", "B94", "D922", "H31", "I247.5", "K827", "TP311", "O157", "Z88" };
    QString values;
    for (int i = 0; i < count; ++i) {
        const QString scheme = QStringLiteral("0%1").arg(i % 3 + 1);
        const QString classNo = i % 3 == 1 ? QString::number(100 + i % 800) : QString::fromLatin1(classes[i % 9]);
        values += QStringLiteral("%1('%2/%3','%4','%5')")
                      .arg(values.isEmpty() ? QString() : QStringLiteral(","), classNo)
                      .arg(i)
                      .arg(scheme, QStringLiteral("%1").arg(i % 100000 + 1, 10, 10, QLatin1Char('0')));
        if ((i + 1) % 500 == 0 || i + 1 == count) {
            statements << QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ") + values;
            values.clear();
        }
    }
    return ExecuteInOneTransaction(statements) && ReloadCodeTable(CodeTable::CircTypeSorts) >= 0;
}

void CallNoRebuildRows(benchmark::State& state)
{
    BenchDatabase database(state.range(0) != 0);
    if (!database.ok()) {
        state.SkipWithError("no database for this backend");
        return;
    }
    const int count = countFromEnvironment("OSTREL_BENCH_CALL_NOS", 100000);
    if (!fillCallNumbers(count)) {
        state.SkipWithError(gErrDesc.toStdString().c_str());
        return;
    }
    CallNoRebuild options;
    options.circType = true;
    options.lendGrade = true;
    options.grade = QStringLiteral("01");
    int failed = 0;
    JobRows rows;
    rows.row = [&](const QString&, const std::function<short()>& work) {
        failed += work() < 0;
        return true;
    };
    for (auto _ : state) {
        JobCost cost;
        if (RebuildCallNos(options, rows) != 0 || failed) {
            state.SkipWithError("the rebuild failed");
            break;
        }
        cost.report(state, count);
    }
    state.counters["rows"] = count;
}
BENCHMARK(CallNoRebuildRows)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A library of count readers, each with a copy, its circulation item (lent to and reserved by the
// reader), a loan and an open fine, every key in lower case: each repair job works on every row.
bool fillLibrary(int count)
{
    QStringList statements;
    QStringList readers, copies, items, loans, fines;
    const auto flush = [&] {
        statements << QStringLiteral("INSERT INTO reader (cert_id) VALUES ") + readers.join(u',')
                   << QStringLiteral("INSERT INTO indi_acct (prop_no, bar_code) VALUES ") + copies.join(u',')
                   << QStringLiteral("INSERT INTO item (prop_no, cert_id, preg_cert_id, book_lend_flag) VALUES ")
                + items.join(u',')
                   << QStringLiteral("INSERT INTO lend_lst (prop_no, cert_id, rule_no_f) VALUES ") + loans.join(u',')
                   << QStringLiteral("INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, debt_deal_flag) VALUES ")
                + fines.join(u',');
        for (QStringList* list : { &readers, &copies, &items, &loans, &fines })
            list->clear();
    };
    for (int i = 0; i < count; ++i) {
        const QString r = QStringLiteral("'r%1'").arg(i);
        const QString p = QStringLiteral("'p%1'").arg(i);
        readers << QStringLiteral("(%1)").arg(r);
        copies << QStringLiteral("(%1, 'B%2')").arg(p).arg(i);
        items << QStringLiteral("(%1, %2, %2, '0')").arg(p, r);
        loans << QStringLiteral("(%1, %2, '0000000001')").arg(p, r);
        fines << QStringLiteral("(%1, %2, 1.5, '0')").arg(r, p);
        if ((i + 1) % 500 == 0 || i + 1 == count)
            flush();
    }
    if (!ExecuteInOneTransaction(statements))
        return false;
    // The server plans by the tables' statistics, as a library's database has them.
    return gOraDatabase->connection().backend() != db::Backend::Postgres
        || LIB_DB_Execute(QStringLiteral("ANALYZE reader, indi_acct, item, lend_lst, exceed_fine_lst")) == 0;
}

void RepairJobRows(benchmark::State& state)
{
    BenchDatabase database(state.range(0) != 0);
    if (!database.ok()) {
        state.SkipWithError("no database for this backend");
        return;
    }
    // The job by its place in the list of repair jobs: 0, 2, 3 and 4 are the ones over the readers' rows.
    const auto job = RepairJob(state.range(1));
    const int count = int(state.range(2));
    if (!fillLibrary(count)) {
        state.SkipWithError(gErrDesc.toStdString().c_str());
        return;
    }
    QTemporaryDir logs;
    int failed = 0;
    int worked = 0;
    JobRows rows;
    rows.row = [&](const QString&, const std::function<short()>& work) {
        const short status = work();
        failed += status < 0;
        worked += status == 0;
        return true;
    };
    for (auto _ : state) {
        JobCost cost;
        const short status = RunRepairJob(job, rows, logs.path()).status;
        if (status != 0 || failed || worked != count) {
            state.SkipWithError(("the job failed: " + gErrDesc.toStdString()).c_str());
            break;
        }
        cost.report(state, count);
    }
    state.counters["rows"] = count;
}
BENCHMARK(RepairJobRows)
    ->ArgNames({ "postgres", "job", "rows" })
    ->ArgsProduct({ { 0, 1 }, { 0, 2, 3, 4 }, { 10000, 100000 } })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int gRecords = 0;

bool rebuildCallNoFields(int)
{
    int failed = 0;
    JobRows rows;
    rows.row = [&](const QString&, const std::function<short()>& work) {
        failed += work() < 0;
        return true;
    };
    return RebuildCallNoFields(rows) == 0 && failed == 0;
}

void CallNoFieldRecords(benchmark::State& state)
{
    PhaseSession session(state);
    if (!session.ok())
        return;
    gRecords = countFromEnvironment("OSTREL_BENCH_RECORDS", 10000);
    for (auto _ : state) {
        if (!RunPhase(state, "save", gRecords, SaveGeneratedRecords)) {
            state.SkipWithError(session.failure().c_str());
            break;
        }
        QStringList statements { QStringLiteral(
                                     "UPDATE sys_comm_para SET sys_para_value = '905d' WHERE sys_para_code = '18'"),
            QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '090a' WHERE sys_para_code = '19'"),
            QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) SELECT 'I247/' || marc_rec_no, "
                           "'01', marc_rec_no FROM marc") };
        if (!ExecuteInOneTransaction(statements) || InitBaseData() != 0
            || !RunPhase(state, "call_no_field_job", gRecords, rebuildCallNoFields)) {
            state.SkipWithError(session.failure("the field job failed").c_str());
            break;
        }
    }
    state.counters["records"] = gRecords;
}
OSTREL_PHASE_BENCHMARK(CallNoFieldRecords);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
