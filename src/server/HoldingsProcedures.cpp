#include "server/HoldingsProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

namespace server {

namespace {

// How an argument enters its column.
enum class Arg
{
    Text,
    Number
};

// A column and the argument (0-based) that fills it.
struct ColumnArg
{
    const char* column;
    int arg;
    Arg kind = Arg::Text;
};

const ColumnArg kCallNoColumns[] = { { "call_no", 0 }, { "cls_id", 1 }, { "lend_grd", 2 }, { "circ_type_code", 3 },
    { "marc_rec_no", 4 }, { "year_circ_times", 5, Arg::Number }, { "year_read_times", 6, Arg::Number },
    { "year_preg_times", 7, Arg::Number }, { "circ_times", 8, Arg::Number }, { "read_times", 9, Arg::Number },
    { "preg_times", 10, Arg::Number } };

// The six empty arguments of the copy insert fill the order and check columns that an imported copy
// has not got yet.
const ColumnArg kCopyColumns[] = { { "prop_no", 0 }, { "asord_no", 1 }, { "marc_rec_no", 2 }, { "chk_batch_no", 3 },
    { "price", 4, Arg::Number }, { "location", 5 }, { "dis_location", 6 }, { "fund_src_code", 7 }, { "call_no", 8 },
    { "year", 9 }, { "vol_peri", 10 }, { "bar_code", 11 }, { "in_date", 12 }, { "book_stat_code", 13 },
    { "rec_flag_upt_date", 14 }, { "attachment", 15 }, { "bala_ysno", 16 }, { "resp_wkr", 17 }, { "remark", 18 },
    { "carrier_code", 19 }, { "get_mode_code", 20 } };

const ColumnArg kItemColumns[] = { { "prop_no", 0 }, { "marc_rec_no", 1 }, { "carrier_code", 2 }, { "location", 3 },
    { "call_no", 4 }, { "bar_code", 5 }, { "book_stat_code", 6 }, { "book_lend_flag", 7 }, { "year", 8 },
    { "vol_peri", 9 }, { "price", 10, Arg::Number }, { "in_date", 11 }, { "year_circ_times", 12, Arg::Number },
    { "circ_times", 13, Arg::Number }, { "cert_id", 14 }, { "lend_date", 15 }, { "ret_date", 16 },
    { "preg_cert_id", 17 }, { "preg_date", 18 }, { "attachment", 19 }, { "remark", 20 }, { "resp_wkr", 21 } };

template <size_t N> QString insertSql(const char* table, const ColumnArg (&columns)[N])
{
    QStringList names;
    QStringList marks;
    for (const ColumnArg& c : columns) {
        names << QString::fromLatin1(c.column);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

template <size_t N> bool insertRow(db::ProcContext& ctx, const QString& sql, const ColumnArg (&columns)[N])
{
    QVariantList params;
    params.reserve(qsizetype(N));
    for (const ColumnArg& c : columns) {
        if (ctx.isNull(c.arg)) {
            params.append(QVariant());
            continue;
        }
        if (c.kind == Arg::Text) {
            params.append(ctx.text(c.arg));
            continue;
        }
        // A whole number goes as it is: the server reads the same number from its text as from the
        // double's (the zeros of every call number and item).
        if (const std::optional<qint64> whole = ctx.exactWhole(c.arg)) {
            params.append(*whole);
            continue;
        }
        double number = 0;
        if (!ctx.number(c.arg, number))
            return false;
        params.append(number);
    }
    return ctx.db().exec(sql, params);
}

template <size_t N> void add(const char* name, const char* table, const ColumnArg (&columns)[N])
{
    db::ProcedureRegistry::instance().add(QString::fromLatin1(name), int(N),
        [sql = insertSql(table, columns), &columns](db::ProcContext& ctx) { return insertRow(ctx, sql, columns); });
}

} // namespace

void RegisterHoldingsProcedures()
{
    add("insert_call_no_lst", "call_no_lst", kCallNoColumns);
    add("insert_indi_acct", "indi_acct", kCopyColumns);
    add("insert_item", "item", kItemColumns);
}

} // namespace server
