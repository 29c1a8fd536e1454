/*
 * Builds the SQL for triggers that refuse chosen rows. The trigger is named after its table alone,
 * so a second refusal on that table would clash with the first.
 */
#include "support/RefuseRows.h"

QStringList RefuseRowsSql(
    TestBackend backend, const QString& table, const QString& operation, const QString& condition, RefuseWhen when)
{
    if (backend == TestBackend::Sqlite)
        return { QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 WHEN %3 BEGIN SELECT RAISE(ABORT, "
                                "'refused'); END")
                     .arg(table, operation, condition) };
    // PostgreSQL defers only constraint triggers, and those must be AFTER ... FOR EACH ROW.
    const QString trigger = when == RefuseWhen::AtOnce
        ? QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 FOR EACH ROW")
        : QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_%1 AFTER %2 ON %1 DEFERRABLE INITIALLY DEFERRED "
                         "FOR EACH ROW");
    // The function comes first because the trigger refers to it.
    return { QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN RAISE "
                            "EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
        trigger.arg(table, operation) + QStringLiteral(" WHEN (%1) EXECUTE FUNCTION refuse_row()").arg(condition) };
}
