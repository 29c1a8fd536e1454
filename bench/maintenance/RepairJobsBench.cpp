// The two bulk repair runs, in rows per second on each backend: the circulation-type and grade
// rebuild over generated call numbers, and the job that writes the call-number field of stored
// records again (load, edit and save of every record), each as its window runs it, one row at a time
// in a transaction of its own.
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

namespace {

int countFromEnvironment(const char* name, int otherwise)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : otherwise;
}

bool executeAll(const QStringList& statements)
{
    if (LIB_DB_BeginTrans() != 0)
        return false;
    for (const QString& sql : statements)
        if (LIB_DB_Execute(sql) != 0) {
            LIB_DB_Rollback();
            return false;
        }
    return LIB_DB_CommitTrans() == 0;
}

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
    return executeAll(statements) && ReloadCodeTable(CodeTable::CircTypeSorts) >= 0;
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
        QElapsedTimer timer;
        timer.start();
        if (RebuildCallNos(options, rows) != 0 || failed) {
            state.SkipWithError("the rebuild failed");
            break;
        }
        state.counters["rows_per_s"] = count / (timer.nsecsElapsed() / 1e9);
    }
    state.counters["rows"] = count;
}
BENCHMARK(CallNoRebuildRows)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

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
        if (!executeAll(statements) || InitBaseData() != 0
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
