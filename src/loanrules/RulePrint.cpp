/*
 * Prepares what the rule prints show: name caches, grid buffers and the combination rows. Callers
 * reload the caches before filling, since the lookups turn codes into names. Both fills end in the
 * text version, so records and lookups meet by column position there.
 */
#include "loanrules/RulePrint.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "loanrules/LoanRuleRecord.h"
#include "loanrules/RuleCompWrites.h"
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

void FillNamedRows(DataGrid& grid, const QList<QStringList>& rows, const QList<NameLookup>& lookups)
{
    grid.setRedraw(false);
    grid.setMaxRows(0);
    grid.setMaxRows(int(rows.size()));
    for (int k = 0; k < rows.size(); ++k) {
        for (int j = 0; j < lookups.size(); ++j) {
            // value(j) gives an empty text when a record has fewer columns than there are lookups.
            const QString text = rows[k].value(j);
            grid.setText(k + 1, j + 1, lookups[j] ? CodeListNames(text, lookups[j]) : text);
        }
    }
    grid.setRedraw(true);
}

void FillNamedRows(DataGrid& grid, const ResultShape& rows, const QList<NameLookup>& lookups)
{
    QList<QStringList> texts;
    texts.reserve(rows.recordCount());
    for (int k = 0; k < rows.recordCount(); ++k) {
        QStringList record;
        // The number of lookups sets how many columns are taken: four lookups over a five-column
        // answer leave the fifth out.
        for (int j = 0; j < lookups.size(); ++j)
            record << rows.text(j, k);
        texts << record;
    }
    FillNamedRows(grid, texts, lookups);
}

short LoadRuleCompsToPrint(QList<QStringList>& rows)
{
    QList<StoredRuleComp> stored;
    if (ReadRuleComps(stored) < 0)
        return -1;
    // Cleared only after the read succeeded, so a failure leaves the caller's rows untouched.
    rows.clear();
    rows.reserve(stored.size());
    // The stored number (column 0) is the order, which the print shows by its rows.
    for (const StoredRuleComp& row : std::as_const(stored)) {
        QStringList cells;
        for (int c = 1; c < row.size(); ++c)
            cells << SelectedCellText(row[c]);
        rows << cells;
    }
    return 0;
}

} // namespace loanrules
