// The rule-combination list at 100,000 rows: the time of one click of Up, Down, Delete and New (the
// dialog's OK: a row inserted after the current one) at row 32,000 (the current row is a 16-bit number,
// as the Parts make it), each written and committed as the toolbar's click writes it, in milliseconds on
// each backend (the median of the rounds, with their spread).
//
//   OSTREL_BENCH_RULE_COMPS=N   rows generated (default 100,000)
//   OSTREL_BENCH_ROUNDS=N       clicks of each kind (default 3)
#include "BenchSupport.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/frmRule.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

int rowCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("OSTREL_BENCH_RULE_COMPS", &ok);
    return ok && n > 0 ? n : 100000;
}

bool fillCombinations(int count)
{
    if (LIB_DB_BeginTrans() != 0
        || LIB_DB_Execute(QStringLiteral("INSERT INTO circ_rule (rule_no, rule_name, rule_flag) VALUES ('R1', '规则', "
                                         "'1'), ('R2', '规则2', '1')"))
            != 0)
        return false;
    QString values;
    for (int i = 1; i <= count; ++i) {
        values += QStringLiteral("%1(%2,'%3','0%4','*','*',NULL,'备注%2')")
                      .arg(values.isEmpty() ? QString() : QStringLiteral(","))
                      .arg(i)
                      .arg(i % 2 ? QStringLiteral("R1") : QStringLiteral("R2"))
                      .arg(i % 9 + 1);
        if (i % 500 == 0 || i == count) {
            if (LIB_DB_Execute(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, "
                                              "redr_type_code_c, r_dep_id, remark) VALUES ")
                    + values)
                != 0) {
                LIB_DB_Rollback();
                return false;
            }
            values.clear();
        }
    }
    return LIB_DB_CommitTrans() == 0;
}

// Answers every box with OK, and names a box that tells of a refusal or a failure on the bench's output.
class TellingPrompter : public AnswerOkPrompter
{
public:
    short prompt(const MessagePrompt& m) override
    {
        if (m.kind != u'Q')
            fprintf(stderr, "%s\n", qPrintable(m.text));
        return AnswerOkPrompter::prompt(m);
    }
};

double millisecondsOf(const std::function<void()>& click)
{
    QElapsedTimer timer;
    timer.start();
    click();
    return timer.nsecsElapsed() / 1e6;
}

void RuleCompClicks(benchmark::State& state)
{
    BenchDatabase database(state.range(0) != 0);
    if (!database.ok()) {
        state.SkipWithError("no database for this backend");
        return;
    }
    const int count = rowCount();
    if (!fillCombinations(count)) {
        state.SkipWithError(gErrDesc.toStdString().c_str());
        return;
    }
    TellingPrompter answers;
    frmRule window;
    if (!window.load()) {
        state.SkipWithError("the list did not load");
        return;
    }
    const short middle = short(std::min(count / 2, 32000));
    std::vector<double> up, down, removed, added;
    for (auto _ : state) {
        for (int round = 0; round < BenchRounds(3); ++round) {
            window.intCurPosi = middle;
            up.push_back(millisecondsOf([&] { window.subOperate(QStringLiteral("Up")); }));
            down.push_back(millisecondsOf([&] { window.subOperate(QStringLiteral("Down")); }));
            window.intCurPosi = middle;
            removed.push_back(millisecondsOf([&] { window.subOperate(QStringLiteral("Delete")); }));
            window.intCurPosi = middle;
            added.push_back(millisecondsOf([&] {
                window.m_intMode = frmRule::kNew;
                window.NewRule();
                ++window.intCurPosi;
                window.WriteEditedRow({ QStringLiteral("R1"), QStringLiteral("*"), QStringLiteral("*"),
                    QStringLiteral("*"), QString(), QStringLiteral("新") });
                window.SaveRule();
            }));
        }
    }
    if (answers.others > 0)
        state.SkipWithError("a save was refused or failed");
    ReportMedian(state, "up_ms", up);
    ReportMedian(state, "down_ms", down);
    ReportMedian(state, "delete_ms", removed);
    ReportMedian(state, "new_ms", added);
    state.counters["rows"] = count;
}
BENCHMARK(RuleCompClicks)->ArgName("postgres")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, true);
}
