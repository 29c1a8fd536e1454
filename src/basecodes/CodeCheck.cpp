/*
 * Composes the fixed list of selects for the completeness check of the code and setting tables,
 * and runs them one at a time. CodeCheckItems only builds text, joining the clauses that recur
 * from small helpers. CodeTableHasRows takes one such text and reduces its answer to yes or no, so
 * the columns and the ordering of a select do not affect the tick, while its conditions do. The
 * two functions share no data except the global gResult, which each run overwrites.
 */
#include "basecodes/CodeCheck.h"

#include "core/LibDb.h"

namespace {

// Brings its own WHERE, so it fits only behind a FROM clause that has no condition yet; an ORDER
// BY may follow, as in the check of circ_type_code. A table whose rows all carry another flag
// counts as empty.
QString inUse()
{
    return QStringLiteral("  WHERE code_use_flag = ") + QuoteSqlText("1");
}

// One table keeps the lists of several kinds of work, told apart by oper_type. arg() puts in the
// character itself: '2' gives oper_type ='2'. It is not escaped, so pass only a fixed character,
// as the calls below do.
QString locationOrder(char operType)
{
    return QStringLiteral(" SELECT location FROM location_sort")
        + QStringLiteral("  WHERE oper_type ='%1'").arg(operType) + QStringLiteral("  ORDER BY sequence");
}

// The join drops an entry of publish_sort whose publ_code has no row in publish_busi, so the box
// needs at least one entry that leads to a name. The unqualified sequence works only while just
// one of the two tables has a column of that name.
QString publishers(char operType)
{
    return QStringLiteral(" SELECT publish_sort.publ_code,publish_busi.publ_name FROM publish_sort,publish_busi")
        + QStringLiteral("  WHERE publish_sort.oper_type = '%1'").arg(operType)
        + QStringLiteral("    AND publish_sort.publ_code = publish_busi.publ_code")
        + QStringLiteral("  ORDER BY sequence");
}

// Without a condition a single rule is enough for the tick. The columns are named one by one, so a
// circ_rule lacking one of them makes the select fail, which CodeTableHasRows answers with false.
QString loanRules()
{
    return QStringLiteral(" SELECT rule_no,rule_name,time_unit,")
        + QStringLiteral("        norm_term,limt_lend_qty,max_lend_qty,")
        + QStringLiteral("        perg_ysno,renew_ysno,max_renew_times, ")
        + QStringLiteral("        renew_bef_exp_days,fst_renew_days,add_renew_days, ")
        + QStringLiteral("        preg_keep_days,min_use_days,use_bef_exp_days,")
        + QStringLiteral("        use_aft_asback_days,max_excd_times,fst_notice,")
        + QStringLiteral("        snd_notice,thd_notice,unfine_ext_days,")
        + QStringLiteral("        fst_fine_days,fst_fine_price,other_fine_price,")
        + QStringLiteral("        tech_fee,serv_fee,fst_notice_no,")
        + QStringLiteral("        snd_notice_no,thd_notice_no,preg_notice_no,")
        + QStringLiteral("        keep_book_qty,renew_calc_flag,rule_flag,")
        + QStringLiteral("        reg_day,upt_day,resp_wkr") + QStringLiteral(" FROM circ_rule ORDER BY rule_no");
}

} // namespace

// An entry reads caption, column, row, select: the first stands in column 3, row 4. The place is
// independent of the position in the list, so a new entry needs a pair no other entry uses.
// Counted from 0, entries 16 and 17 are the two that use the location.
QList<CodeCheckItem> CodeCheckItems(const QString& workstationLocation)
{
    // Quoted once for both selects that use it; the quotes are part of the result, so those
    // selects add none around it.
    const QString location = QuoteSqlText(workstationLocation);
    return {
        { QStringLiteral("借阅规则代码"), 3, 4, loanRules() },
        { QStringLiteral("规则组合代码"), 3, 5,
            QStringLiteral(" SELECT no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c ")
                + QStringLiteral("   FROM rule_comp") + QStringLiteral("  ORDER BY no DESC") },
        { QStringLiteral("馆藏地代码"), 1, 6,
            QStringLiteral(" SELECT location_lst.location,") + QStringLiteral("        location_lst.location_name,")
                + QStringLiteral("        location_lst.location_property, ")
                + QStringLiteral("        location_lst.short_loca_name ") + QStringLiteral("   FROM location_lst ") },
        { QStringLiteral("统计类型代码"), 4, 4,
            QStringLiteral(" SELECT stat_type_name,stat_type_code ") + QStringLiteral(" FROM   stat_type_code") },
        { QStringLiteral("流通类型代码"), 3, 1,
            QStringLiteral(" SELECT circ_type_code,circ_type_name,remark") + QStringLiteral("   FROM circ_type_code")
                + inUse() + QStringLiteral("  ORDER BY circ_type_code") },
        { QStringLiteral("流通类型区间分布"), 3, 2,
            QStringLiteral(" SELECT cls_id,circ_type_code,class") + QStringLiteral("   FROM circ_type_sort")
                + QStringLiteral("  ORDER BY cls_id,circ_type_code") },
        { QStringLiteral("分类法代码"), 1, 2,
            QStringLiteral(" SELECT cls_id,cls_name,marc_field") + QStringLiteral("   FROM classifica_code")
                + inUse() },
        { QStringLiteral("文献类型代码"), 1, 1,
            QStringLiteral(" SELECT doc_type_code,doc_type_name") + QStringLiteral("   FROM doc_type_code") + inUse() },
        { QStringLiteral("载体代码"), 1, 3,
            QStringLiteral(" SELECT carrier_code, carrier_name") + QStringLiteral("   FROM carrier_code") + inUse() },
        { QStringLiteral("获得方式代码"), 4, 3,
            QStringLiteral(" SELECT get_mode_code, get_mode_name") + QStringLiteral("   FROM get_mode_code")
                + inUse() },
        { QStringLiteral("语种代码"), 1, 5,
            QStringLiteral(" SELECT lang_code,lang_name") + QStringLiteral("   FROM language_code") + inUse() },
        { QStringLiteral("国家代码"), 1, 4,
            QStringLiteral(" SELECT country_code,country_name") + QStringLiteral("   FROM country_code") + inUse() },
        { QStringLiteral("读者类型代码"), 3, 3,
            QStringLiteral(" SELECT redr_type_code,redr_type_name,chk_validity_period,max_lend_qty,max_debt_amt,"
                           "max_preg_qty,max_preg_days")
                + QStringLiteral("   FROM reader_type") + inUse() },
        { QStringLiteral("借阅等级代码"), 2, 6,
            QStringLiteral(" SELECT lend_grd, remark") + QStringLiteral("   FROM lend_grd") + inUse() },
        { QStringLiteral("违章类型代码"), 2, 7,
            QStringLiteral(" SELECT volt_code, volt_name") + QStringLiteral("   FROM violate_code") + inUse() },
        { QStringLiteral("用户代码"), 2, 5,
            QStringLiteral(" SELECT wkr_no, wkr_name") + QStringLiteral("   FROM lib_worker") },
        { QStringLiteral("闭馆日代码"), 3, 7,
            QStringLiteral(" SELECT close_bgn_day, close_end_day, ext_days ") + QStringLiteral("   FROM CLOSE_DAY ")
                + QStringLiteral("  WHERE location = ") + location },
        { QStringLiteral("开放时间代码"), 3, 6,
            QStringLiteral(" SELECT morn_open_time,week FROM open_time") + QStringLiteral(" WHERE location = ")
                + location + QStringLiteral(" ORDER BY week") },
        { QStringLiteral("采访业务馆藏地"), 1, 7, locationOrder('0') },
        { QStringLiteral("编目业务馆藏地"), 2, 1, locationOrder('1') },
        { QStringLiteral("典藏业务馆藏地"), 2, 2, locationOrder('2') },
        { QStringLiteral("流通业务馆藏地"), 2, 3, locationOrder('3') },
        { QStringLiteral("期刊业务馆藏地"), 2, 4, locationOrder('4') },
        { QStringLiteral("图书发行商代码"), 4, 1, publishers('0') },
        { QStringLiteral("期刊发行商代码"), 4, 2, publishers('1') },
    };
}

// An empty table and a failed select both give false, so a caller cannot tell them apart by the
// result.
bool CodeTableHasRows(const QString& sql)
{
    // A local answer, not the shared gRs that LoadCodeGrid fills, so a check leaves rows held
    // there alone.
    ResultShape result;
    gResult = LIB_DB_Select(sql, result);
    if (gResult < 0) {
        // The failure is accepted here, so its error record must not linger and be taken for that
        // of a later statement.
        ClearErrorRecord();
        return false;
    }
    return result.recordCount() > 0;
}
