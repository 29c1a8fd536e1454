#include "loanrules/RulePrint.h"

#include "core/ErrorReporter.h"
#include "core/ResultShape.h"
#include "loanrules/LoanRuleRecord.h"
#include "platform/grid/DataGrid.h"

namespace loanrules {

bool ReloadNameCaches(std::initializer_list<CodeTable> tables)
{
    for (CodeTable table : tables) {
        if (ReloadCodeTable(table) != 0) {
            ShowDbError();
            return false;
        }
    }
    return true;
}

void FillNamedRows(DataGrid& grid, const ResultShape& rows, const QList<NameLookup>& lookups)
{
    grid.setRedraw(false);
    grid.setMaxRows(0);
    grid.setMaxRows(rows.recordCount());
    for (int k = 0; k < rows.recordCount(); ++k) {
        for (int j = 0; j < lookups.size(); ++j) {
            const QString text = rows.text(j, k);
            grid.setText(k + 1, j + 1, lookups[j] ? CodeListNames(text, lookups[j]) : text);
        }
    }
    grid.setRedraw(true);
}

} // namespace loanrules
