/*
 * Converts the arguments of the two reader type procedures to column values and writes them to
 * reader_type. Both check the code first and then pass their values through argumentValue, which
 * stops the save at the first one refused, before anything is written. The insert uses the
 * arguments in their own order, while the update leaves out the key and the third attribute, takes
 * the date of change from the server and binds the key last.
 */
#include "server/ReaderTypeProcedures.h"

#include "platform/db/Procedures.h"
#include "server/ColumnLimits.h"
#include "server/SystemProcedures.h"

#include <QStringList>

#include <cmath>

namespace server {

namespace {

// The columns of the twelve values both procedures begin with, in argument order.
const QStringList& valueColumns()
{
    static const QStringList columns { "redr_type_code", "redr_type_name", "redr_attr_1", "redr_attr_2", "redr_attr_3",
        "chk_validity_period", "max_lend_qty", "max_debt_amt", "max_preg_qty", "max_preg_days", "code_use_flag",
        "remark" };
    return columns;
}

// Positions in valueColumns and in the arguments alike; a change to that order must be carried
// over here and to isNumberArgument.
constexpr int kAttr3 = 4;
constexpr int kDebt = 7;

bool isNumberArgument(int i)
{
    return i >= 6 && i <= 9;
}

// Argument i as its column takes it: text, NULL, or for the limits a number (whole for the counts),
// refused as the server refuses a text that is not one.
bool argumentValue(db::ProcContext& ctx, int i, QVariant& value)
{
    // A limit passed as NULL stays NULL and does not become 0.
    if (ctx.isNull(i) || !isNumberArgument(i)) {
        value = ctx.value(i);
        return true;
    }
    double number = 0;
    if (!ctx.number(i, number))
        return false;
    // Checked before the rounding, because std::llround gives no defined result for a number
    // beyond its range. A count that passes is rounded half away from zero, so 2.5 would become 3.
    if (!NumberFits(ctx, number, i == kDebt ? NumberLimit::Money : NumberLimit::Integer))
        return false;
    value = i == kDebt ? QVariant(StoredMoney(number)) : QVariant(qint64(std::llround(number)));
    return true;
}

bool codeGiven(db::ProcContext& ctx)
{
    return !ctx.isNull(0)
        || ctx.fail(1400, QStringLiteral("cannot insert NULL into (\"READER_TYPE\".\"REDR_TYPE_CODE\")"));
}

bool insertReaderType(db::ProcContext& ctx)
{
    if (!codeGiven(ctx))
        return false;
    QStringList columns = valueColumns();
    // These take arguments 12 to 14, which makes the 15 the procedure is registered with;
    // argumentValue passes them on unconverted.
    columns << QStringLiteral("reg_day") << QStringLiteral("upt_day") << QStringLiteral("resp_wkr");
    QVariantList params;
    for (int i = 0; i < columns.size(); ++i) {
        QVariant value;
        if (!argumentValue(ctx, i, value))
            return false;
        params.append(value);
    }
    const QStringList marks(columns.size(), QStringLiteral("?"));
    return ctx.db().exec(QStringLiteral("INSERT INTO reader_type (%1) VALUES (%2)")
                             .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        params);
}

bool updateReaderType(db::ProcContext& ctx)
{
    if (!codeGiven(ctx))
        return false;
    QStringList sets;
    QVariantList params;
    for (int i = 1; i < valueColumns().size(); ++i) {
        // The argument still has to be sent, so that the later ones keep their positions, but it
        // is not read.
        if (i == kAttr3)
            continue;
        QVariant value;
        if (!argumentValue(ctx, i, value))
            return false;
        sets.append(valueColumns()[i] + QStringLiteral(" = ?"));
        params.append(value);
    }
    QString now;
    if (!ServerDateTime(ctx.db(), &now))
        return false;
    sets << QStringLiteral("upt_day = ?") << QStringLiteral("resp_wkr = ?");
    // Only the first ten characters of the server's time are stored. With the ten values of the
    // loop, the date and the operator fill the 12 assignments, and the code fills the WHERE.
    params << now.left(10) << ctx.value(12) << ctx.value(0);
    qint64 changed = 0;
    if (!ctx.db().exec(
            QStringLiteral("UPDATE reader_type SET %1 WHERE redr_type_code = ?").arg(sets.join(QStringLiteral(", "))),
            params, &changed))
        return false;
    return changed > 0
        || ctx.fail(20001, QStringLiteral("reader type %1 not found: deleted meanwhile").arg(ctx.text(0)));
}

} // namespace

void RegisterReaderTypeProcedures()
{
    auto& registry = db::ProcedureRegistry::instance();
    registry.add(QStringLiteral("insert_reader_type"), 15, insertReaderType);
    registry.add(QStringLiteral("XT_reader_type"), 13, updateReaderType);
}

} // namespace server
