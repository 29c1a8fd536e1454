/*
 * Pairs each counter's caption with its UPDATE statement and runs the ticked statements in one
 * transaction. Position in the list is all that ties a flag to its statement, so reordering
 * entries changes what a flag resets.
 */
#include "maintenance/CounterReset.h"

#include "core/LibDb.h"

const QList<YearlyCounter>& YearlyCounters()
{
    static const QList<YearlyCounter> counters = {
        { QStringLiteral("图书当年借阅量（册）"), QStringLiteral("UPDATE item SET year_circ_times = 0") },
        { QStringLiteral("图书当年借阅量（种）"), QStringLiteral("UPDATE call_no_lst SET year_circ_times = 0") },
        { QStringLiteral("图书当年阅览量（种）"), QStringLiteral("UPDATE call_no_lst SET year_read_times = 0") },
        { QStringLiteral("图书当年预约量（种）"), QStringLiteral("UPDATE call_no_lst SET year_preg_times = 0") },
        { QStringLiteral("读者当年借阅量"), QStringLiteral("UPDATE reader SET year_lend_qty = 0") },
    };
    return counters;
}

short ResetYearlyCounters(const QList<bool>& ticked)
{
    if (LIB_DB_BeginTrans() != 0)
        return -1;
    const QList<YearlyCounter>& counters = YearlyCounters();
    for (int i = 0; i < counters.size(); ++i) {
        // value(i) gives false past the end of ticked, so a list shorter than the counters leaves
        // the rest untouched.
        if (!ticked.value(i))
            continue;
        if (LIB_DB_Execute(counters[i].sql) != 0) {
            LIB_DB_Rollback();
            return -1;
        }
    }
    return LIB_DB_CommitTrans();
}
