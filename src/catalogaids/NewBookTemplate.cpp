/*
 * Reads and writes the sub-classes of statistics type N01 and their class codes, held in two
 * tables tied together by the sub-class code. Each write hands WriteChecked two steps: a check,
 * which locks both tables and tests what the write relies on, and the statements themselves. A
 * check returns -1 when a read failed; a refusal is filled in and returned with 0, so callers must
 * test both. Changes and deletes compare the tables with the NewBookTemplate filled by
 * LoadNewBookTemplate, which must therefore stay as it was read. A new sub-class has no such
 * reading and is decided from the tables under the lock.
 */
#include "catalogaids/NewBookTemplate.h"

#include "catalogaids/CatalogAidRules.h"
#include "core/CodeLookups.h"
#include "core/ColumnWidths.h"
#include "core/CodeTables.h"
#include "core/GuardedWrite.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/TextHelpers.h"
#include "core/ValueFit.h"

#include <algorithm>

namespace {

const QString kTemplate = QStringLiteral("N01");
// The order is relied on by position in NewBookColumns: sub_stat_code stands second here, so
// SubCode is 1, and cls_id stands third in the next list, so CodeScheme is 2. A column put in or
// moved needs those constants changed too.
const QString kSubColumns = QStringLiteral("stat_type_code,sub_stat_code,sub_stat_name,code_use_flag");
const QString kCodeColumns = QStringLiteral("stat_type_code,sub_stat_code,cls_id,comp_cls");

// The sub-class of the template by its code as stored.
QString subClassCondition(const QString& code)
{
    return QStringLiteral("stat_type_code = ") + QuoteSqlText(kTemplate) + QStringLiteral(" and   sub_stat_code = ")
        + QuoteSqlText(code);
}

// The keyword is added here for whole statements; LoadedRowOf takes the bare condition of
// subClassCondition.
QString whereSubClass(const QString& code)
{
    return QStringLiteral(" where ") + subClassCondition(code);
}

// Adds one row without looking for an equal one, so the callers see to that: SaveNewSubClass
// searches first, and SaveSubClassChange first deletes the rows of the changed schemes.
short insertCodes(const QString& code, const QString& clsId, const QString& codes)
{
    const QString sql
        = QStringLiteral(" insert into stat_cls_comp ( stat_type_code, sub_stat_code,CLS_ID, COMP_CLS ) values ( ")
        + QStringList { QuoteSqlText(kTemplate), QuoteSqlText(code), QuoteSqlText(clsId), QuoteSqlText(codes) }.join(
            QLatin1Char(','))
        + QStringLiteral(")");
    return LIB_DB_Execute(sql, 0);
}

// Every row of the answer as stored, each a list of its values.
QVector<QVector<QVariant>> storedRows(const ResultShape& rows)
{
    QVector<QVector<QVariant>> all;
    for (int i = 0; i < rows.recordCount(); ++i) {
        QVector<QVariant> values;
        for (int c = 0; c < rows.fieldCount(); ++c)
            values.append(rows.value(c, i));
        all.append(values);
    }
    return all;
}

// The class-code rows of the sub-class, as stored, in a set order (for a compare of two readings).
QVector<QVector<QVariant>> codesOf(const ResultShape& codes, const QString& subCode)
{
    // The window's reading holds the codes of the whole template, the fresh one those of a single
    // sub-class. Both go through this filter, so that only rows of the same sub-class are set
    // against each other.
    QVector<QVector<QVariant>> rows;
    for (const QVector<QVariant>& row : storedRows(codes))
        if (row.value(NewBookColumns::CodeSub).toString() == subCode)
            rows.append(row);
    // Neither query orders the rows within a sub-class, so the same rows may arrive in a different
    // order each time. Sorting compares column by column as text: under one scheme "TP3" comes
    // before "TP4", and "10" before "9". The order need not make sense to a reader, only be the
    // same for both readings.
    std::sort(rows.begin(), rows.end(), [](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
            [](const QVariant& x, const QVariant& y) { return x.toString() < y.toString(); });
    });
    return rows;
}

// The template's tables locked in one order everywhere (sub-classes, then their codes), so that two
// workstations saving the template wait for each other and never for each other in turn.
short lockTemplate()
{
    if (LockTableForCheck(QStringLiteral("stat_type_detl")) < 0)
        return -1;
    return LockTableForCheck(QStringLiteral("stat_cls_comp"));
}

// The schemes the rows name are still stored (another workstation may have deleted one since the
// code caches were loaded).
short requireSchemes(const QList<ClassCodeRow>& rows, WriteRefusal& refusal)
{
    // The first scheme no longer stored ends the loop, so that the refusal names that one. An
    // empty list passes without a query.
    for (const ClassCodeRow& row : rows) {
        if (RequireRowStored(QStringLiteral("classifica_code"), QStringLiteral("cls_id=") + QuoteSqlText(row.clsId),
                QStringLiteral("分类法“%1”").arg(GetClassSchemeName(row.clsId)), refusal)
            < 0)
            return -1;
        if (refusal)
            return 0;
    }
    return 0;
}

// Packs the sub-class as the window read it with the table, columns and condition that address it.
// The compare and the later write of the name both use it, so they mean the same row.
LoadedRow loadedSubClass(const NewBookTemplate& read, const QString& code)
{
    const int i = read.subClasses.findRow(NewBookColumns::SubCode, code);
    return LoadedRowOf(QStringLiteral("stat_type_detl"), kSubColumns, subClassCondition(code), read.subClasses, i);
}

// Under the template's lock: the sub-class and its class codes are as the window read them. Deleted
// or changed meanwhile, the save is refused and the window reads the template again.
short requireSubClassAsLoaded(const NewBookTemplate& read, const QString& code, WriteRefusal& refusal)
{
    if (lockTemplate() < 0)
        return -1;
    const QString what = QStringLiteral("子类“%1”").arg(SelectedCellText(code));
    // Both outcomes end the check, but they are kept apart: a refusal returns 0 because it is a
    // decision, and -1 is left for a failed read.
    if (RequireRowAsLoaded(loadedSubClass(read, code), what, refusal) < 0 || refusal)
        return refusal ? 0 : -1;
    ResultShape now;
    // The same columns are read as for the window, so a difference between the two lists comes
    // from the table and not from the way it was read.
    const QString sql
        = QStringLiteral("SELECT ") + kCodeColumns + QStringLiteral(" FROM stat_cls_comp") + whereSubClass(code);
    if (LIB_DB_SelectAsStored(sql, now) < 0)
        return -1;
    const QVector<QVector<QVariant>> stored = codesOf(now, code);
    const QVector<QVector<QVariant>> loaded = codesOf(read.codes, code);
    // The sizes are compared first because one index runs over both lists. With three rows stored
    // and two loaded, same is false at once, the loop does not start and loaded[2] is never
    // touched.
    bool same = stored.size() == loaded.size();
    for (int i = 0; same && i < stored.size(); ++i)
        same = SameStoredValues(stored[i], loaded[i]);
    if (!same)
        refusal = RefuseWith(ChangedElsewhereMessage(what));
    return 0;
}

} // namespace

namespace {

// A new sub-class takes the next code after the stored ones; past the width of the code column there is
// none to give (one database would store the longer code, the other refuse it in its own words): refused,
// naming the code. A sub-class of the name stored already takes its code. 0, or -1 when a read failed.
short requireRoomForSubClass(const QString& name, WriteRefusal& refusal)
{
    ResultShape stored;
    const QString sql = QStringLiteral(" select sub_stat_code, sub_stat_name from stat_type_detl ")
        + QStringLiteral(" where stat_type_code = ") + QuoteSqlText(kTemplate);
    if (LIB_DB_SelectAsStored(sql, stored) < 0)
        return -1;
    QStringList codes;
    for (int i = 0; i < stored.recordCount(); ++i) {
        if (stored.text(1, i) == name)
            return 0;
        codes << stored.text(0, i);
    }
    QList<int> widths;
    if (!ReadDeclaredWidths(QStringLiteral("stat_type_detl"), { QStringLiteral("sub_stat_code") }, &widths))
        return -1;
    // An empty list of widths gives 0 here, and a width of 0 sets no limit. With a width of 2, a
    // next code of "100" has three characters and is refused, and the range shown runs from 01 to
    // 99.
    const int width = widths.value(0);
    const QString code = NextSubClassCode(codes);
    if (width > 0 && code.size() > width)
        refusal = RefuseWith(QStringLiteral("E")
            + ValueOutOfRangeText(QStringLiteral("子类代码"), code, QStringLiteral("01"), QString(width, u'9'))
            + QStringLiteral("，子类没有保存。"));
    return 0;
}

} // namespace

bool LoadNewBookTemplate(NewBookTemplate& read)
{
    const QString where = QStringLiteral(" WHERE stat_type_code=") + QuoteSqlText(kTemplate);
    // The second query runs only when the first has succeeded, so one failure gives one report.
    // After false, codes may still hold an earlier reading and must not be used with subClasses.
    return SelectAsStoredOrReport(QStringLiteral("SELECT ") + kSubColumns + QStringLiteral(" FROM stat_type_detl")
                   + where + QStringLiteral(" ORDER BY sub_stat_code"),
               read.subClasses)
        == 0
        && SelectAsStoredOrReport(QStringLiteral("SELECT ") + kCodeColumns + QStringLiteral(" FROM stat_cls_comp")
                   + where + QStringLiteral(" ORDER BY sub_stat_code"),
               read.codes)
        == 0;
}

GuardedWrite SaveNewSubClass(const QString& name, const QList<ClassCodeRow>& rows)
{
    const auto check = [&rows, &name](WriteRefusal& refusal) -> short {
        // The lock comes before the first read. The write step below looks up the name and the
        // codes again, and it can rely on what the check found only while no other save of the
        // template comes between.
        if (lockTemplate() < 0)
            return -1;
        // The refusal is tested beside the status because it arrives with status 0. It is passed
        // on at once, so the scheme check cannot put another reason in its place.
        if (const short status = requireRoomForSubClass(name, refusal); status < 0 || refusal)
            return status;
        return requireSchemes(rows, refusal);
    };
    return WriteChecked(check, [&name, &rows]() -> short {
        ResultShape found;
        const QString sql = QStringLiteral(" select sub_stat_code from stat_type_detl ")
            + QStringLiteral(" where stat_type_code = ") + QuoteSqlText(kTemplate)
            + QStringLiteral(" and   sub_stat_name = ") + QuoteSqlText(name);
        if (const short status = LIB_DB_SelectAsStored(sql, found); status < 0)
            return status;
        QString code;
        if (found.recordCount() == 1) {
            // The code is taken as stored, so that the rows added below join the ones the
            // sub-class already has.
            code = found.text(0, 0);
        } else {
            ResultShape codes;
            const QString codesSql = QStringLiteral(" select sub_stat_code from stat_type_detl ")
                + QStringLiteral(" where stat_type_code = ") + QuoteSqlText(kTemplate);
            if (const short status = LIB_DB_SelectAsStored(codesSql, codes); status < 0)
                return status;
            QStringList stored;
            for (int i = 0; i < codes.recordCount(); ++i)
                stored << codes.text(0, i);
            code = NextSubClassCode(stored);
            const QString insertSql
                = QStringLiteral(
                      " insert into stat_type_detl (STAT_TYPE_CODE,SUB_STAT_CODE,SUB_STAT_NAME,CODE_USE_FLAG) "
                      "values( ")
                + QuoteSqlText(kTemplate) + QLatin1Char(',') + QuoteSqlText(code) + QLatin1Char(',')
                + QuoteSqlText(name) + QStringLiteral(",'1' ) ");
            if (const short status = LIB_DB_Execute(insertSql, 0); status < 0)
                return status;
        }
        // A scheme and code text already stored under this sub-class is passed over. If rows holds
        // the same pair twice, the first finds nothing and is inserted, and the second finds that
        // row and adds nothing.
        for (const ClassCodeRow& row : rows) {
            ResultShape same;
            const QString sameSql = QStringLiteral(" select COMP_CLS from stat_cls_comp ") + whereSubClass(code)
                + QStringLiteral(" and   cls_id = ") + QuoteSqlText(row.clsId) + QStringLiteral(" and   COMP_CLS = ")
                + QuoteSqlText(row.codes);
            // Only the number of rows counts here, so the values need not be read as stored.
            if (const short status = LIB_DB_Select(sameSql, same); status < 0)
                return status;
            if (same.recordCount() == 0)
                if (const short status = insertCodes(code, row.clsId, row.codes); status < 0)
                    return status;
        }
        return 0;
    });
}

GuardedWrite SaveSubClassChange(const NewBookTemplate& read, const SubClassChange& change)
{
    const QString& code = change.code;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (requireSubClassAsLoaded(read, code, refusal) < 0)
            return -1;
        return refusal ? 0 : requireSchemes(change.rows, refusal);
    };
    return WriteChecked(check, [&]() -> short {
        // The row is addressed by its code, which a change leaves alone, so the class codes stay
        // with the sub-class under its new name.
        if (change.nameChanged) {
            const short status = WriteChangedColumns(
                loadedSubClass(read, code), { QStringLiteral("sub_stat_name") }, { QVariant(change.name) });
            if (status < 0)
                return status;
        }
        // Every row of a changed scheme goes, also those the operator left as they were;
        // change.rows brings those back. Say scheme A has TP3 and TP4, and scheme B has Q1: with A
        // changed and rows holding A with TP5, A ends with TP5 alone and B keeps Q1. A changed
        // scheme without a row ends with no codes.
        for (const QString& clsId : change.changedSchemes) {
            const QString sql = QStringLiteral(" delete from stat_cls_comp ") + whereSubClass(code)
                + QStringLiteral(" and   cls_id = ") + QuoteSqlText(clsId);
            if (const short status = LIB_DB_Execute(sql, 0); status < 0)
                return status;
        }
        // These inserts must follow the deletes, which would otherwise remove the new rows. A
        // scheme used in rows has to be among changedSchemes as well, or its old rows stay beside
        // the new ones.
        for (const ClassCodeRow& entry : change.rows)
            if (const short status = insertCodes(code, entry.clsId, entry.codes); status < 0)
                return status;
        return 0;
    });
}

// The codes go first, then the sub-class.
GuardedWrite DeleteSubClass(const NewBookTemplate& read, const QString& code)
{
    // The check covers the class codes too: codes that another workstation added since the reading
    // stop the delete instead of disappearing with it.
    return WriteChecked([&](WriteRefusal& refusal) { return requireSubClassAsLoaded(read, code, refusal); },
        [&code]() -> short {
            const QString deleteCodes = QStringLiteral(" delete from stat_cls_comp where stat_type_code = ")
                + QuoteSqlText(kTemplate) + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
            if (const short status = LIB_DB_Execute(deleteCodes, 0); status < 0)
                return status;
            const QString deleteSubClass = QStringLiteral(" delete from STAT_TYPE_DETL where stat_type_code = ")
                + QuoteSqlText(kTemplate) + QStringLiteral(" and  sub_stat_code = ") + QuoteSqlText(code);
            return LIB_DB_Execute(deleteSubClass, 0);
        });
}
