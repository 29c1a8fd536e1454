#include "server/MarcProcedures.h"

#include "platform/db/Procedures.h"

#include <QStringList>

#include <array>

#include <cmath>

namespace server {
namespace {

// The tables of one record family as the procedures write them.
struct FamilyTables
{
    QString recNo;
    QString data;
    QStringList chunks;
    QString index;
    QString number;
};

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

QVariantList argumentValues(const db::ProcContext& ctx)
{
    QVariantList values;
    values.reserve(ctx.argCount());
    for (int i = 0; i < ctx.argCount(); ++i)
        values << ctx.value(i);
    return values;
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(u','), placeholders(columns.size()));
}

// A header procedure's arguments: the header columns in the order the procedure takes them, the
// record number first. Columns listed in keepWhenNull keep their stored value when an update passes
// NULL for them (the acquisition side fills them; this program never does).
struct HeaderArguments
{
    QString insertName;
    QString updateName;
    QString table;
    QStringList columns;
    QStringList keepWhenNull;
};

const std::array<HeaderArguments, 3>& headerProcedures()
{
    static const std::array<HeaderArguments, 3> headers = [] {
        const QStringList stamp { QStringLiteral("cata_oper"), QStringLiteral("cata_date") };
        const QStringList extras { QStringLiteral("asord_marc_extra1"), QStringLiteral("asord_marc_extra2") };
        return std::array<HeaderArguments, 3> {
            HeaderArguments { QStringLiteral("Insert_Marc"), QStringLiteral("Update01_Marc"), QStringLiteral("marc"),
                QStringList { QStringLiteral("marc_rec_no"), QStringLiteral("doc_type_code"),
                    QStringLiteral("marc_use_flag"), QStringLiteral("marc_type") }
                    + stamp + QStringList { QStringLiteral("lang_code"), QStringLiteral("country_code") },
                {} },
            HeaderArguments { QStringLiteral("Insert_Asord_Marc"), QStringLiteral("Update01_Asord_Marc"),
                QStringLiteral("asord_marc"),
                QStringList { QStringLiteral("asord_marc_rec_no"), QStringLiteral("doc_type_code"),
                    QStringLiteral("lang_code"), QStringLiteral("country_code"), QStringLiteral("marc_type") }
                    + extras,
                extras },
            HeaderArguments { QStringLiteral("Insert_AU_Marc"), QStringLiteral("Update01_AU_Marc"),
                QStringLiteral("au_marc"),
                QStringList { QStringLiteral("au_marc_rec_no"), QStringLiteral("doc_type_code"),
                    QStringLiteral("marc_use_flag"), QStringLiteral("marc_type"), QStringLiteral("lang_code"),
                    QStringLiteral("country_code") }
                    + stamp,
                {} },
        };
    }();
    return headers;
}

const HeaderArguments* headerOf(const QString& table)
{
    for (const HeaderArguments& h : headerProcedures()) {
        if (h.table == table)
            return &h;
    }
    return nullptr;
}

// UPDATE of every column but the record number, and then of the further columns, the record number
// last among the parameters.
QString updateStatement(const HeaderArguments& args, const QStringList& more)
{
    QStringList sets;
    for (qsizetype i = 1; i < args.columns.size(); ++i) {
        const QString& c = args.columns[i];
        sets << (args.keepWhenNull.contains(c) ? QStringLiteral("%1=COALESCE(?,%1)").arg(c) : c + QStringLiteral("=?"));
    }
    for (const QString& c : more)
        sets << c + QStringLiteral("=?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(args.table, sets.join(u','), args.columns.first());
}

void registerHeader(const HeaderArguments& args)
{
    auto& registry = db::ProcedureRegistry::instance();
    const int count = int(args.columns.size());
    const QString insert = insertStatement(args.table, args.columns);
    const QString update = updateStatement(args, {});
    registry.add(
        args.insertName, count, [insert](db::ProcContext& ctx) { return ctx.db().exec(insert, argumentValues(ctx)); });
    // A header that is missing belongs to a record deleted since it was read: the update fails rather
    // than store the record again under its old number.
    registry.add(args.updateName, count, [update, table = args.table](db::ProcContext& ctx) {
        QVariantList values = argumentValues(ctx);
        values.append(values.takeFirst());
        qint64 affected = 0;
        if (!ctx.db().exec(update, values, &affected))
            return false;
        return affected > 0
            || ctx.fail(
                1403, QStringLiteral("no data found (%1 holds no record %2)").arg(table, ctx.value(0).toString()));
    });
}

void registerRows(const QString& deleteName, const QString& dataName, const QString& indexName,
    const QString& registerName, const FamilyTables& t)
{
    auto& registry = db::ProcedureRegistry::instance();
    // Before an update: the record's data and index rows go; the header stays for the update.
    const QString deleteData = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(t.data, t.recNo);
    const QString deleteIndex = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(t.index, t.recNo);
    registry.add(deleteName, 1, [deleteData, deleteIndex](db::ProcContext& ctx) {
        return ctx.db().exec(deleteData, { ctx.value(0) }) && ctx.db().exec(deleteIndex, { ctx.value(0) });
    });

    const QString dataRow = insertStatement(t.data, QStringList { t.recNo, QStringLiteral("data_serial") } + t.chunks);
    registry.add(dataName, 5, [dataRow](db::ProcContext& ctx) { return ctx.db().exec(dataRow, argumentValues(ctx)); });

    const QStringList indexColumns { t.recNo, QStringLiteral("marc_idx_grp"), QStringLiteral("marc_idx_field"),
        QStringLiteral("marc_idx_cont") };
    const QString indexRow = insertStatement(t.index, indexColumns);
    registry.add(
        indexName, 4, [indexRow](db::ProcContext& ctx) { return ctx.db().exec(indexRow, argumentValues(ctx)); });
    // A record's index rows, tens of them, written together.
    registry.addRows(indexName, [table = t.index, indexColumns](db::Connection& c, const QVector<QVariantList>& rows) {
        return c.insertTextRows(table, indexColumns, rows);
    });

    // The update locks the register row until the caller's transaction ends (the write lock on the
    // embedded database), so two workstations never get the same number.
    const QString advance
        = QStringLiteral("UPDATE %1 SET marc_number = marc_number + ? RETURNING marc_number").arg(t.number);
    registry.add(registerName, 1, [advance, table = t.number](db::ProcContext& ctx) {
        db::RowSet rs;
        if (!ctx.db().query(advance, rs, { 1 })) // a parameter keeps the statement prepared
            return false;
        if (rs.rows.isEmpty())
            return ctx.fail(1403, QStringLiteral("no data found (%1 holds no row)").arg(table));
        if (rs.rows.size() > 1)
            return ctx.fail(
                1422, QStringLiteral("exact fetch returns more than requested number of rows (%1)").arg(table));
        ctx.setOut(0, rs.rows[0][0]);
        return true;
    });
}

// A number argument as the column takes it: a whole number; NULL (an empty literal) only where an empty
// value means 0, else refused as the server refuses a NULL in a NOT NULL column.
bool wholeNumber(db::ProcContext& ctx, int i, bool emptyIsZero, const char* column, QVariant& value)
{
    if (ctx.isNull(i)) {
        value = qint64(0);
        return emptyIsZero
            || ctx.fail(1400,
                QStringLiteral("cannot insert NULL into (\"MARC_IDX_PARA\".\"%1\")")
                    .arg(QString::fromLatin1(column).toUpper()));
    }
    double number = 0;
    if (!ctx.number(i, number))
        return false;
    value = qint64(std::llround(number));
    return true;
}

// One row of the index definitions: use type, MARC type, group code, name, stopword flag and field
// list, every value sent as quoted text; the three numbers are stored as numbers, an empty flag as 0.
bool insertMarcIdxPara(db::ProcContext& ctx)
{
    QVariant useType, marcType, flag;
    if (!wholeNumber(ctx, 0, false, "use_type", useType) || !wholeNumber(ctx, 1, false, "marc_type_id", marcType)
        || !wholeNumber(ctx, 4, true, "stopword_flag", flag))
        return false;
    if (ctx.isNull(2))
        return ctx.fail(1400, QStringLiteral("cannot insert NULL into (\"MARC_IDX_PARA\".\"MARC_IDX_GRP\")"));
    return ctx.db().exec(QStringLiteral("INSERT INTO marc_idx_para (use_type, marc_type_id, marc_idx_grp, "
                                        "marc_idx_grp_name, stopword_flag, marc_field) VALUES (?,?,?,?,?,?)"),
        { useType, marcType, ctx.value(2), ctx.value(3), flag, ctx.value(5) });
}

} // namespace

void RegisterMarcProcedures()
{
    db::ProcedureRegistry::instance().add(QStringLiteral("insert_marc_idx_para"), 6, insertMarcIdxPara);

    for (const HeaderArguments& header : headerProcedures())
        registerHeader(header);

    const QString recNo = QStringLiteral("marc_rec_no");
    registerRows(QStringLiteral("BM_DeleteMarc"), QStringLiteral("insert_marc_data"), QStringLiteral("INSERT_MARC_IDX"),
        QStringLiteral("SP_reg_marc_number"),
        { recNo, QStringLiteral("marc_data"),
            { QStringLiteral("marc01"), QStringLiteral("marc02"), QStringLiteral("marc03") },
            QStringLiteral("marc_idx"), QStringLiteral("marc_number") });

    const QString asordNo = QStringLiteral("asord_marc_rec_no");
    registerRows(QStringLiteral("BM_DeleteAsordMarc"), QStringLiteral("insert_asord_marc_data"),
        QStringLiteral("INSERT_asord_MARC_IDX"), QStringLiteral("SP_reg_asord_marc_number"),
        { asordNo, QStringLiteral("asord_marc_data"),
            { QStringLiteral("asord_marc01"), QStringLiteral("asord_marc02"), QStringLiteral("asord_marc03") },
            QStringLiteral("asord_marc_idx"), QStringLiteral("asord_marc_number") });

    const QString auNo = QStringLiteral("au_marc_rec_no");
    registerRows(QStringLiteral("BM_DeleteAUMarc"), QStringLiteral("insert_AU_marc_data"),
        QStringLiteral("INSERT_AU_MARC_IDX"), QStringLiteral("SP_reg_au_marc_number"),
        { auNo, QStringLiteral("au_marc_data"),
            { QStringLiteral("au_marc_01"), QStringLiteral("au_marc_02"), QStringLiteral("au_marc_03") },
            QStringLiteral("au_marc_idx"), QStringLiteral("au_marc_number") });
}

QString MarcHeaderInsert(const QString& table, const QStringList& more)
{
    const HeaderArguments* header = headerOf(table);
    return header ? insertStatement(table, header->columns + more) : QString();
}

QString MarcHeaderUpdate(const QString& table, const QStringList& more)
{
    const HeaderArguments* header = headerOf(table);
    return header ? updateStatement(*header, more) : QString();
}

} // namespace server
