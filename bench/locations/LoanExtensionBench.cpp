// The extension of loans over a closing period, in loans extended per second on each backend:
// LT_batch_lend_lst2 once per location, as the closing-day dialog calls it, in one transaction over
// generated loans spread across 20 locations and a year of due days.
//
//   OSTREL_BENCH_LOANS=N   loans generated (default 100,000)
#include "BenchSupport.h"
#include "core/LibDb.h"
#include "locations/OpenCloseRules.h"

#include <QDate>
#include <QElapsedTimer>

namespace {

constexpr int kLocations = 20;

int loanCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_LOANS", &ok);
    return ok && n > 0 ? n : 100000;
}

QString locationCode(int i)
{
    return QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
}

bool fillLoans(int count)
{
    if (LIB_DB_BeginTrans() != 0)
        return false;
    const QDate first(2026, 1, 1);
    QString values;
    for (int i = 0; i < count; ++i) {
        values += QStringLiteral("%1('P%2','R%3','%4','%5')")
                      .arg(values.isEmpty() ? QString() : QStringLiteral(","))
                      .arg(i)
                      .arg(i % 5000)
                      .arg(locationCode(i % kLocations), first.addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")));
        if ((i + 1) % 500 == 0 || i + 1 == count) {
            if (LIB_DB_Execute(
                    QStringLiteral("INSERT INTO lend_lst (prop_no, cert_id, lend_location, due_day) VALUES ") + values)
                != 0) {
                LIB_DB_Rollback();
                return false;
            }
            values.clear();
        }
    }
    return LIB_DB_CommitTrans() == 0;
}

void LoanExtension(benchmark::State& state)
{
    BenchDatabase database(state.range(0) != 0);
    if (!database.ok()) {
        state.SkipWithError("no database for this backend");
        return;
    }
    const int count = loanCount();
    if (!fillLoans(count)) {
        state.SkipWithError(gErrDesc.toStdString().c_str());
        return;
    }
    // A closing period of a month: about a twelfth of the loans fall due in it.
    const QString begin = QStringLiteral("2026-10-01");
    const QString end = QStringLiteral("2026-10-31");
    const QString due = NewDueDate(QDate(2026, 10, 31), 7);
    QStringList calls;
    for (int i = 0; i < kLocations; ++i)
        calls << LoanExtensionCall(begin, end, due, locationCode(i));
    ResultShape extended;
    LIB_DB_Select(
        QStringLiteral("SELECT COUNT(*) FROM lend_lst WHERE due_day >= '2026-10-01' AND due_day <= '2026-10-31'"),
        extended);
    const double loans = extended.text(0, 0).toDouble();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (LIB_DB_BeginTrans() != 0 || CallEach(calls) != 0 || LIB_DB_CommitTrans() != 0) {
            LIB_DB_Rollback();
            state.SkipWithError(gErrDesc.toStdString().c_str());
            break;
        }
        state.counters["loans_per_s"] = loans / (timer.nsecsElapsed() / 1e9);
    }
    state.counters["loans"] = count;
    state.counters["extended"] = loans;
}
BENCHMARK(LoanExtension)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
