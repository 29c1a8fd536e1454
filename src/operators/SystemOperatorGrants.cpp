/*
 * Copies one new location or workstation to the operators whose code1 contains "6", with a single
 * insert-select that passes over those already holding it.
 */
#include "operators/SystemOperatorGrants.h"

#include "core/LibDb.h"

short GrantToSystemOperators(SystemOperatorGrant kind, const QString& key)
{
    const bool location = kind == SystemOperatorGrant::Location;
    const QString table = location ? QStringLiteral("user_location") : QStringLiteral("user_comp_lst");
    const QString column = location ? QStringLiteral("location") : QStringLiteral("comp_name");
    const QString quoted = QuoteSqlText(key);
    // One arg() call fills all places in a single pass, so a "%1" inside the key stays plain text.
    return LIB_DB_Execute(QStringLiteral("INSERT INTO %1 (wkr_no,%2) SELECT wkr_no,%3 FROM lib_worker"
                                         " WHERE instr(code1,'6')>0 AND NOT EXISTS (SELECT 1 FROM %1 held"
                                         " WHERE held.wkr_no=lib_worker.wkr_no AND held.%2=%3)")
                              .arg(table, column, quoted),
        0);
}
