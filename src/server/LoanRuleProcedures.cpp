/*
 * Registers two stored procedures that write loan rules and their combinations through the
 * connection of the calling context. A rule's arguments are first checked and converted one by
 * one, the column's position deciding between text, whole number and money; only then is an UPDATE
 * tried, and an INSERT follows when it matched no row. A combination has just its number parsed
 * and is always inserted. A false return at any step ends the procedure there.
 */
#include "server/LoanRuleProcedures.h"

#include "platform/db/Procedures.h"
#include "server/ColumnLimits.h"
#include "server/SystemProcedures.h"

#include <QStringList>

#include <cmath>

namespace server {

namespace {

// The columns of the 33 values, in argument order.
const QStringList& ruleColumns()
{
    // The order is a contract: the position here is the argument index, the index tested by
    // isNumberColumn and isMoneyColumn, and the place in both statements. A column added or moved
    // means changing those ranges, kRuleValues and the registered argument count too.
    static const QStringList columns { "rule_no", "rule_name", "time_unit", "norm_term", "limt_lend_qty",
        "max_lend_qty", "perg_ysno", "renew_ysno", "max_renew_times", "renew_bef_exp_days", "fst_renew_days",
        "add_renew_days", "preg_keep_days", "min_use_days", "use_bef_exp_days", "use_aft_asback_days", "max_excd_times",
        "fst_notice", "snd_notice", "thd_notice", "unfine_ext_days", "fst_fine_days", "fst_fine_price",
        "other_fine_price", "tech_fee", "serv_fee", "fst_notice_no", "snd_notice_no", "thd_notice_no", "preg_notice_no",
        "keep_book_qty", "renew_calc_flag", "rule_flag" };
    return columns;
}

constexpr int kRuleValues = 33;
constexpr int kOperatorArg = 33;

bool isNumberColumn(int i)
{
    return (i >= 3 && i <= 5) || (i >= 8 && i <= 25) || i == 30;
}

// Must stay a subset of isNumberColumn, since ruleValue asks this only after that test: 22 to 25
// run from fst_fine_price to serv_fee.
bool isMoneyColumn(int i)
{
    return i >= 22 && i <= 25;
}

// Argument i as its column takes it: text, NULL, or a number, refused as the server refuses a text
// that is none.
bool ruleValue(db::ProcContext& ctx, int i, QVariant& value)
{
    if (ctx.isNull(i) || !isNumberColumn(i)) {
        value = ctx.value(i);
        return true;
    }
    double number = 0;
    if (!ctx.number(i, number))
        return false;
    const bool money = isMoneyColumn(i);
    if (!NumberFits(ctx, number, money ? NumberLimit::Money : NumberLimit::Integer))
        return false;
    // Whole-number columns round halves away from zero, so 2.5 is stored as 3.
    value = money ? QVariant(StoredMoney(number)) : QVariant(qint64(std::llround(number)));
    return true;
}

bool saveCircRule(db::ProcContext& ctx)
{
    // Without a key the UPDATE would match nothing and the INSERT would follow, so a null rule_no
    // is refused before any SQL runs.
    if (ctx.isNull(0))
        return ctx.fail(1400, QStringLiteral("cannot insert NULL into (\"CIRC_RULE\".\"RULE_NO\")"));
    QVariantList values;
    for (int i = 0; i < kRuleValues; ++i) {
        QVariant value;
        if (!ruleValue(ctx, i, value))
            return false;
        values.append(value);
    }
    QString now;
    if (!ServerDateTime(ctx.db(), &now))
        return false;
    const QString today = now.left(10);

    QStringList sets;
    QVariantList params;
    // Starts at 1 because rule_no is the key: its value is bound last, for the WHERE.
    for (int i = 1; i < kRuleValues; ++i) {
        sets << ruleColumns()[i] + QStringLiteral(" = ?");
        params << values[i];
    }
    sets << QStringLiteral("upt_day = ?") << QStringLiteral("resp_wkr = ?");
    params << today << ctx.value(kOperatorArg) << values[0];
    qint64 changed = 0;
    if (!ctx.db().exec(QStringLiteral("UPDATE circ_rule SET %1 WHERE rule_no = ?").arg(sets.join(QStringLiteral(", "))),
            params, &changed))
        return false;
    if (changed > 0)
        return true;

    // reg_day is set only here, so later updates keep the day of the insert.
    QStringList columns = ruleColumns();
    columns << QStringLiteral("reg_day") << QStringLiteral("upt_day") << QStringLiteral("resp_wkr");
    values << today << today << ctx.value(kOperatorArg);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    return ctx.db().exec(QStringLiteral("INSERT INTO circ_rule (%1) VALUES (%2)")
                             .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

bool insertRuleComp(db::ProcContext& ctx)
{
    bool ok = false;
    // Parsed in base 10, so "010" gives 10; empty text fails the conversion.
    const qint64 no = ctx.text(0).trimmed().toLongLong(&ok);
    if (!ok)
        return ctx.fail(1722, QStringLiteral("invalid number"));
    QVariantList row { no };
    for (int i = 1; i < 7; ++i)
        row << ctx.value(i);
    return ctx.db().exec(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, "
                                        "redr_type_code_c, r_dep_id, remark) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        row);
}

} // namespace

void RegisterLoanRuleProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    registry.add(QStringLiteral("LT_circ_rule"), 34, saveCircRule);
    registry.add(QStringLiteral("LT_rule_comp"), 7, insertRuleComp);
}

} // namespace server
