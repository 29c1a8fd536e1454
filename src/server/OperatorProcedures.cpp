/*
 * Stores workstations, operators and the grants that tie operators to workstations and locations.
 * The workstation and operator saves try an UPDATE first and insert only when it changed no row,
 * except that a workstation marked as new goes straight to the INSERT. The grants use one guarded
 * INSERT, built by grantRow for either table. Each body returns false as soon as a statement
 * fails.
 */
#include "server/OperatorProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

namespace server {

namespace {

// The operator record's columns after the key, in the order the editor passes them.
const QStringList kWorkerColumns { QStringLiteral("password"), QStringLiteral("wkr_idcard"), QStringLiteral("wkr_name"),
    QStringLiteral("wkr_sex"), QStringLiteral("wkr_dept"), QStringLiteral("wkr_title"), QStringLiteral("wkr_duty"),
    QStringLiteral("wkr_addr"), QStringLiteral("wkr_tele"), QStringLiteral("wkr_post"), QStringLiteral("wkr_email"),
    QStringLiteral("code1"), QStringLiteral("code2"), QStringLiteral("wkr_flag"), QStringLiteral("remark") };

bool saveWorker(db::ProcContext& ctx)
{
    // Argument 0 is the key, 1 to 15 the columns above; the seventeenth is the caller's fixed tag.
    QStringList sets;
    QVariantList values;
    // Assignments and values grow together, so a skipped password drops both its marker and its
    // value. With a password there are 15 assignments and 16 parameters, without one 14 and 15;
    // the key comes last, for the WHERE.
    for (int i = 0; i < kWorkerColumns.size(); ++i) {
        // The password is sent only when it changes.
        if (i == 0 && ctx.isNull(1))
            continue;
        sets << kWorkerColumns[i] + QStringLiteral(" = ?");
        values << ctx.value(i + 1);
    }
    values << ctx.value(0);
    qint64 changed = 0;
    if (!ctx.db().exec(QStringLiteral("UPDATE lib_worker SET ") + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE wkr_no = ?"),
            values, &changed))
        return false;
    if (changed > 0)
        return true;
    QVariantList row { ctx.value(0) };
    // Unlike the update, the insert passes the password even when it is NULL, since there is no
    // stored one to keep.
    for (int i = 0; i < kWorkerColumns.size(); ++i)
        row << ctx.value(i + 1);
    // One marker for the key and 15 repeated ones match the 16 values of the row.
    return ctx.db().exec(QStringLiteral("INSERT INTO lib_worker (wkr_no, ") + kWorkerColumns.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(kWorkerColumns.size())
            + QStringLiteral(")"),
        row);
}

// Adds one grant row unless the operator holds it already.
db::ProcBody grantRow(const QString& table, const QString& column)
{
    // Argument 1 is the operator and argument 0 the thing granted. The pair is bound twice, first
    // for the row to insert and then for the test that it is not there yet.
    return [table, column](db::ProcContext& ctx) {
        return ctx.db().exec(QStringLiteral("INSERT INTO %1 (wkr_no, %2) SELECT ?, ? WHERE NOT EXISTS "
                                            "(SELECT 1 FROM %1 WHERE wkr_no = ? AND %2 = ?)")
                                 .arg(table, column),
            { ctx.value(1), ctx.value(0), ctx.value(1), ctx.value(0) });
    };
}

} // namespace

void RegisterOperatorProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    registry.add(QStringLiteral("XT_loca_comp_lst"), 3, 4, [](db::ProcContext& ctx) {
        const QVariantList row { ctx.value(0), ctx.value(1), ctx.value(2) };
        // The count is tested first because the fourth argument may be absent. A value other than
        // "1" also means update first.
        const bool newOnly = ctx.argCount() > 3 && ctx.text(3) == QLatin1String("1");
        if (!newOnly) {
            qint64 changed = 0;
            // The parameters follow the markers, not the argument order: the name, argument 1,
            // comes last as the key.
            if (!ctx.db().exec(QStringLiteral("UPDATE loca_comp_lst SET location = ?, comp_ip = ? WHERE comp_name = ?"),
                    { ctx.value(0), ctx.value(2), ctx.value(1) }, &changed))
                return false;
            if (changed > 0)
                return true;
        }
        return ctx.db().exec(
            QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name, comp_ip) VALUES (?, ?, ?)"), row);
    });
    registry.add(QStringLiteral("XT_lib_worker"), 17, saveWorker);
    registry.add(
        QStringLiteral("XT_user_comp_lst"), 2, grantRow(QStringLiteral("user_comp_lst"), QStringLiteral("comp_name")));
    registry.add(
        QStringLiteral("XT_user_location"), 2, grantRow(QStringLiteral("user_location"), QStringLiteral("location")));
}

} // namespace server
