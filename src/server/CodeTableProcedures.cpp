/*
 * Saves rows of the simple code tables, with one shared routine serving them all. A list describes
 * each procedure by its table and columns; registration builds an insert-or-update statement from
 * each description and binds it to the procedure's name. A call then checks the key, converts the
 * arguments one by one and runs the statement. Supporting another table of this kind takes only a
 * new entry in the list.
 */
#include "server/CodeTableProcedures.h"

#include "platform/db/Procedures.h"
#include "server/ColumnLimits.h"

#include <QStringList>

namespace server {

namespace {

// Describes one procedure. The columns stand in the order of the arguments, and their number is
// the argument count; the first is used as the conflict key, so the table needs a unique key on
// it.
struct CodeTableProc
{
    const char* name;
    const char* table;
    QStringList columns; // the key first
    int numberColumn; // the column whose text is a number, -1 for none
};

const QList<CodeTableProc>& procedures()
{
    static const QList<CodeTableProc> procs = {
        { "XT_doc_type_code", "doc_type_code", { "doc_type_code", "doc_type_name", "code_use_flag", "doc_type_prop" },
            -1 },
        { "XT_classifica_code", "classifica_code", { "cls_id", "cls_name", "marc_field", "remark", "code_use_flag" },
            -1 },
        { "XT_carrier_code", "carrier_code", { "carrier_code", "carrier_name", "code_use_flag" }, -1 },
        { "XT_country_code", "country_code", { "country_code", "country_name", "code_use_flag" }, -1 },
        { "XT_language_code", "language_code", { "lang_code", "lang_name", "code_use_flag" }, -1 },
        { "XT_money_type", "money_type", { "money_code", "money_name", "exchange_rate" }, 2 },
        { "XT_cls_group_code", "cls_group", { "grp_code", "grp_name" }, -1 },
        { "XT_lend_grd", "lend_grd", { "lend_grd", "remark", "code_use_flag" }, -1 },
        { "LT_violate_code", "violate_code", { "volt_code", "volt_name", "remark", "code_use_flag" }, -1 },
        { "XT_circ_type_code", "circ_type_code", { "circ_type_code", "circ_type_name", "remark", "code_use_flag" },
            -1 },
        { "lt_dep_code", "department", { "dep_id", "dep_name", "use_flag" }, -1 },
        { "lt_limit_type", "limit_type", { "limit_type_code", "limit_type_name", "remark", "limit_use_flag" }, -1 },
    };
    return procs;
}

// For cls_group this gives INSERT INTO cls_group (grp_code, grp_name) VALUES (?, ?) ON CONFLICT
// (grp_code) DO UPDATE SET grp_name = excluded.grp_name. The key is left out of the updates, so a
// description needs at least two columns or the SET part would be empty.
QString upsertSql(const CodeTableProc& proc)
{
    QStringList marks;
    QStringList updates;
    for (int i = 0; i < proc.columns.size(); ++i) {
        marks.append(QStringLiteral("?"));
        if (i > 0)
            updates.append(proc.columns[i] + QStringLiteral(" = excluded.") + proc.columns[i]);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO UPDATE SET %5")
        .arg(QLatin1String(proc.table), proc.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
            proc.columns.first(), updates.join(QStringLiteral(", ")));
}

// The argument as the column takes it: NULL, text, or for the number column a number.
bool columnValue(db::ProcContext& ctx, int i, bool number, QVariant& value)
{
    // A NULL is passed on for a number column too, ahead of the parsing; a NULL key does not get
    // this far, as upsert refuses it.
    if (ctx.isNull(i)) {
        value = QVariant();
        return true;
    }
    if (!number) {
        value = ctx.text(i);
        return true;
    }
    bool ok = false;
    const double typed = ctx.text(i).trimmed().toDouble(&ok);
    if (!ok)
        return ctx.fail(1722, QStringLiteral("invalid number"));
    // The one number column of the code tables is the exchange rate, money.
    if (!NumberFits(ctx, typed, NumberLimit::Money))
        return false;
    value = StoredMoney(typed);
    return true;
}

bool upsert(db::ProcContext& ctx, const CodeTableProc& proc, const QString& sql)
{
    // Checked before the statement runs, because a NULL key conflicts with no stored row and the
    // save could not find the row to rewrite.
    if (ctx.isNull(0))
        return ctx.fail(1400,
            QStringLiteral("cannot insert NULL into (\"%1\".\"%2\")")
                .arg(QString::fromLatin1(proc.table).toUpper(), proc.columns.first().toUpper()));
    QVariantList params;
    for (int i = 0; i < proc.columns.size(); ++i) {
        QVariant value;
        // The first argument that cannot be converted ends the call before any SQL is run, so a
        // row is not saved in part.
        if (!columnValue(ctx, i, i == proc.numberColumn, value))
            return false;
        params.append(value);
    }
    return ctx.db().exec(sql, params);
}

} // namespace

// Each lambda holds copies of its description and statement, so a call depends on neither the loop
// variable nor the list.
void RegisterCodeTableProcedures()
{
    // The statement is built once: the editors call a procedure for every row at every save.
    for (const CodeTableProc& proc : procedures())
        db::ProcedureRegistry::instance().add(QString::fromLatin1(proc.name), int(proc.columns.size()),
            [proc, sql = upsertSql(proc)](db::ProcContext& ctx) { return upsert(ctx, proc, sql); });
}

} // namespace server
