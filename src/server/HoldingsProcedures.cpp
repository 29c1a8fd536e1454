#include "server/HoldingsProcedures.h"

#include "platform/db/Procedures.h"
#include "server/ColumnLimits.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace server {

namespace {

// How an argument enters its column.
enum class Arg
{
    Text,
    Number, // a counter, BIGINT
    Money // a price, NUMERIC(12,2)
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
    { "price", 4, Arg::Money }, { "location", 5 }, { "dis_location", 6 }, { "fund_src_code", 7 }, { "call_no", 8 },
    { "year", 9 }, { "vol_peri", 10 }, { "bar_code", 11 }, { "in_date", 12 }, { "book_stat_code", 13 },
    { "rec_flag_upt_date", 14 }, { "attachment", 15 }, { "bala_ysno", 16 }, { "resp_wkr", 17 }, { "remark", 18 },
    { "carrier_code", 19 }, { "get_mode_code", 20 } };

const ColumnArg kItemColumns[] = { { "prop_no", 0 }, { "marc_rec_no", 1 }, { "carrier_code", 2 }, { "location", 3 },
    { "call_no", 4 }, { "bar_code", 5 }, { "book_stat_code", 6 }, { "book_lend_flag", 7 }, { "year", 8 },
    { "vol_peri", 9 }, { "price", 10, Arg::Money }, { "in_date", 11 }, { "year_circ_times", 12, Arg::Number },
    { "circ_times", 13, Arg::Number }, { "cert_id", 14 }, { "lend_date", 15 }, { "ret_date", 16 },
    { "preg_cert_id", 17 }, { "preg_date", 18 }, { "attachment", 19 }, { "remark", 20 }, { "resp_wkr", 21 } };

// The insert of rows rows (at least one), the arguments of each row one after the other.
template <size_t N> QString insertSql(const char* table, const ColumnArg (&columns)[N], qsizetype rows = 1)
{
    QStringList names;
    QStringList marks;
    for (const ColumnArg& c : columns) {
        names << QString::fromLatin1(c.column);
        marks << QStringLiteral("?");
    }
    const QString row = u'(' + marks.join(QStringLiteral(", ")) + u')';
    QStringList values;
    for (qsizetype r = 0; r < rows; ++r)
        values << row;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// Appends the values of one call's row to params as its insert binds them; false, with "invalid number"
// raised, when a number argument is none.
template <size_t N> bool appendRow(db::ProcContext& ctx, const ColumnArg (&columns)[N], QVariantList& params)
{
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
        if (const std::optional<qint64> whole = ctx.exactWhole(c.arg); whole && c.kind == Arg::Number) {
            params.append(*whole);
            continue;
        }
        double number = 0;
        if (!ctx.number(c.arg, number))
            return false;
        if (c.kind == Arg::Money && !NumberFits(ctx, number, NumberLimit::Money))
            return false;
        params.append(c.kind == Arg::Money ? StoredMoney(number) : number);
    }
    return true;
}

template <size_t N> bool insertRow(db::ProcContext& ctx, const QString& sql, const ColumnArg (&columns)[N])
{
    QVariantList params;
    params.reserve(qsizetype(N));
    return appendRow(ctx, columns, params) && ctx.db().exec(sql, params);
}

// Many calls' rows in one insert for each few of them: a record's copies are written together, each row
// as its own call writes it, and any one that fails fails them all.
// made keeps the insert made for each number of rows: a record's few copies take a handful of shapes.
template <size_t N>
bool insertRows(db::Connection& c, const char* table, const ColumnArg (&columns)[N], const QVector<QVariantList>& rows,
    QHash<qsizetype, QString>& made)
{
    constexpr qsizetype kRowsPerInsert = 20;
    QVector<db::ProcArg> args; // one row's arguments, its room kept from row to row
    for (qsizetype first = 0; first < rows.size(); first += kRowsPerInsert) {
        const qsizetype count = std::min(kRowsPerInsert, rows.size() - first);
        QVariantList params;
        params.reserve(count * qsizetype(N));
        for (qsizetype r = first; r < first + count; ++r) {
            args.resize(rows[r].size());
            for (qsizetype i = 0; i < rows[r].size(); ++i)
                args[i].value = rows[r][i];
            db::ProcContext ctx(c, args);
            if (!appendRow(ctx, columns, params))
                return false;
        }
        auto sql = made.find(count);
        if (sql == made.end())
            sql = made.insert(count, insertSql(table, columns, count));
        if (!c.exec(*sql, params))
            return false;
    }
    return true;
}

template <size_t N> void add(const char* name, const char* table, const ColumnArg (&columns)[N])
{
    db::ProcedureRegistry& registry = db::ProcedureRegistry::instance();
    registry.add(QString::fromLatin1(name), int(N),
        [sql = insertSql(table, columns), &columns](db::ProcContext& ctx) { return insertRow(ctx, sql, columns); });
    registry.addRows(QString::fromLatin1(name),
        [table, &columns, made = std::make_shared<QHash<qsizetype, QString>>()](db::Connection& c,
            const QVector<QVariantList>& rows) { return insertRows(c, table, columns, rows, *made); });
}

} // namespace

void RegisterHoldingsProcedures()
{
    add("insert_call_no_lst", "call_no_lst", kCallNoColumns);
    add("insert_indi_acct", "indi_acct", kCopyColumns);
    add("insert_item", "item", kItemColumns);
}

} // namespace server
