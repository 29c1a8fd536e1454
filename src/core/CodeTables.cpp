/*
 * Keeps the database's code and rule tables in memory, each cache described by one row of a step
 * table from which its SELECT is built. Start-up walks the rows in order, and a later reload of a
 * single cache goes through the same load step, so both run the same statement. The enum value is
 * the index into the step table, which binds the order of the rows to the order of CodeTable. The
 * statistics detail stands outside that table, because its selects depend on a type code given by
 * the caller.
 */
#include "core/CodeTables.h"

#include "core/CodeLookups.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"

#include <exception>

ResultShape gCircRules;
ResultShape gRuleComps;
ResultShape gStatTypes;
ResultShape gLocations;
ResultShape gCircTypes;
ResultShape gCircTypeSorts;
ResultShape gClassSchemes;
ResultShape gClassGroups;
ResultShape gStatTemplates;
ResultShape gDocTypes;
ResultShape gCarriers;
ResultShape gGetModes;
ResultShape gLanguages;
ResultShape gCountries;
ResultShape gReaderTypes;
ResultShape gLendGrades;
ResultShape gViolateCodes;
ResultShape gWorkers;
ResultShape gCloseDays;
ResultShape gOpenTimes;
ResultShape gDepartments;
ResultShape gLocaGroups;
ResultShape gGroupRuleComps;
ResultShape gLimitTypes;

ResultShape gStatSubCodes;
ResultShape gStatClsIds;
ResultShape gStatClsComps;

namespace {

struct CacheStep
{
    // Points at the global itself, so a load fills the very object that readers address.
    ResultShape* cache;
    const char* table;
    const char* columns;
    const char* useFlag; // the column that marks a row in use ('1'), or nullptr
    const char* orderBy; // nullptr: the database's order
    bool distinct;
};

// Row n belongs to the CodeTable value n: CircTypeSorts is 5, and the sixth row fills
// gCircTypeSorts. A new cache needs its row and its enumerator at the same place.
const CacheStep kSteps[] = {
    { &gCircRules, "circ_rule",
        "rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, "
        "max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, "
        "use_bef_exp_days, use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, "
        "fst_fine_days, fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, "
        "thd_notice_no, preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr",
        nullptr, "rule_no", false },
    { &gRuleComps, "rule_comp", "no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id", nullptr,
        "no DESC", false },
    { &gStatTypes, "stat_type_code", "stat_type_name, stat_type_code", nullptr, nullptr, false },
    { &gLocations, "location_lst", "location, location_name, location_property, short_loca_name", nullptr, nullptr,
        false },
    { &gCircTypes, "circ_type_code", "circ_type_code, circ_type_name, remark", "code_use_flag", "circ_type_code",
        false },
    { &gCircTypeSorts, "circ_type_sort", "cls_id, circ_type_code, class", nullptr, "cls_id, circ_type_code", false },
    { &gClassSchemes, "classifica_code", "cls_id, cls_name, marc_field", "code_use_flag", "cls_id", false },
    { &gClassGroups, "cls_group", "grp_code, grp_name", nullptr, "grp_code", false },
    { &gStatTemplates, "stat_template", "template_no, template_name, cls_id", nullptr, nullptr, true },
    { &gDocTypes, "doc_type_code", "doc_type_code, doc_type_name, doc_type_prop", "code_use_flag", "doc_type_code",
        false },
    { &gCarriers, "carrier_code", "carrier_code, carrier_name", "code_use_flag", "carrier_code", false },
    { &gGetModes, "get_mode_code", "get_mode_code, get_mode_name", "code_use_flag", "get_mode_code", false },
    { &gLanguages, "language_code", "lang_code, lang_name", "code_use_flag", nullptr, false },
    { &gCountries, "country_code", "country_code, country_name", "code_use_flag", nullptr, false },
    { &gReaderTypes, "reader_type",
        "redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, max_debt_amt, max_preg_qty, "
        "max_preg_days, redr_attr_1",
        "code_use_flag", nullptr, false },
    { &gLendGrades, "lend_grd", "lend_grd, remark", "code_use_flag", nullptr, false },
    { &gViolateCodes, "violate_code", "volt_code, volt_name", "code_use_flag", nullptr, false },
    { &gWorkers, "lib_worker", "wkr_no, wkr_name", nullptr, nullptr, false },
    { &gCloseDays, "close_day", "close_bgn_day, close_end_day, ext_days, location", nullptr, "location", false },
    { &gOpenTimes, "open_time", "morn_open_time, aftn_open_time, even_open_time, week, location", nullptr, "week",
        false },
    { &gDepartments, "department", "dep_id, dep_name", "use_flag", "dep_id", false },
    { &gLocaGroups, "loca_group", "group_id, group_name", "use_flag", "group_id", false },
    { &gGroupRuleComps, "group_rule_comp", "r_group_id, redr_type_code_r, max_lend_qty, circ_type_code_r", nullptr,
        "r_group_id", false },
    { &gLimitTypes, "limit_type", "limit_type_code, limit_type_name", "limit_use_flag", "limit_type_code", false },
};
// Compares counts only, 24 rows against 23 + 1, so LimitTypes has to remain the last enumerator.
// Two rows in the wrong order still compile.
static_assert(std::size(kSteps) == size_t(CodeTable::LimitTypes) + 1);

// The index is not checked, so the value must be one of the enumerators.
const CacheStep& stepOf(CodeTable table)
{
    return kSteps[size_t(table)];
}

// Departments, for example, gives SELECT dep_id, dep_name FROM department, then WHERE use_flag=
// with the quoted 1, then ORDER BY dep_id. A step with neither flag nor order ends after the table
// name.
QString selectSql(const CacheStep& s)
{
    QString sql = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString())
        + QLatin1String(s.columns) + QStringLiteral(" FROM ") + QLatin1String(s.table);
    if (s.useFlag)
        sql += QStringLiteral(" WHERE ") + QLatin1String(s.useFlag) + QStringLiteral("=") + QuoteSqlText("1");
    if (s.orderBy)
        sql += QStringLiteral(" ORDER BY ") + QLatin1String(s.orderBy);
    return sql;
}

short load(CodeTable table)
{
    gResult = LIB_DB_Select(CodeTableSql(table), CodeTableCache(table));
    // A status of 0 counts as success too. After a failure the reported ranges stay remembered,
    // since the old class lists are still the ones in use.
    if (gResult >= 0 && table == CodeTable::CircTypeSorts)
        ForgetReportedClassRanges();
    return gResult;
}

// The failure goes to the log, where the operator's support can read what the database said; the
// record keeps it for the caller.
void logFailure()
{
    // Copied before the first write, because a failing log write fills the same globals and would
    // replace the statement still to be logged.
    const ErrorRecord record = CurrentErrorRecord();
    LIB_WriteLogFile(record.source, record.description);
    LIB_WriteLogFile(QStringLiteral("SQL语法:"), record.statement);
    RestoreErrorRecord(record);
}

} // namespace

QString CodeTableSql(CodeTable table)
{
    return selectSql(stepOf(table));
}

// Gives the live global, not a copy: the next load changes what a held reference shows.
ResultShape& CodeTableCache(CodeTable table)
{
    return *stepOf(table).cache;
}

short ReloadCodeTable(CodeTable table)
{
    return load(table);
}

short LoadCodeTables()
{
    try {
        for (size_t i = 0; i < std::size(kSteps); ++i) {
            const auto table = CodeTable(i);
            // gClassGroup must have its value before this loop runs. While it is false the cache
            // is left untouched, which at start-up means empty.
            if (table == CodeTable::ClassGroups && !gClassGroup)
                continue;
            // A failed template select goes on without a log entry, and the next cache's load
            // replaces its status in gResult.
            if (load(table) < 0 && table != CodeTable::StatTemplates) {
                logFailure();
                // The caches before the failed one keep their new rows; those after it are not
                // loaded.
                return -1;
            }
        }
        return 0;
    } catch (const std::exception&) {
        // An exception need not have filled the error record, so a fixed text is logged in place
        // of its contents.
        LIB_WriteLogFile(QStringLiteral("系统初始化"), QStringLiteral("初始化系统基本代码出错，请与代码管理员联系。"));
        return -1;
    }
}

// Stops at the first failed select. The caches may then belong to different statistics types, so
// after -1 they must not be read together.
short LoadStatTypeDetail(const QString& statTypeCode)
{
    const QString code = QuoteSqlText(statTypeCode);
    // Only this select leaves out sub codes not in use, so gStatClsComps can hold sub codes that
    // gStatSubCodes lacks.
    if (SelectOrReport(QStringLiteral("SELECT sub_stat_code, sub_stat_name FROM stat_type_detl WHERE stat_type_code=")
                + code + QStringLiteral(" AND code_use_flag=") + QuoteSqlText("1")
                + QStringLiteral(" ORDER BY sub_stat_code"),
            gStatSubCodes)
        < 0)
        return -1;
    // One cls_id can stand in several rows of a statistics type; DISTINCT lists it once.
    if (SelectOrReport(QStringLiteral("SELECT DISTINCT cls_id FROM stat_cls_comp WHERE stat_type_code=") + code
                + QStringLiteral(" ORDER BY cls_id"),
            gStatClsIds)
        < 0)
        return -1;
    if (SelectOrReport(QStringLiteral("SELECT sub_stat_code, cls_id, comp_cls FROM stat_cls_comp WHERE stat_type_code=")
                + code + QStringLiteral(" ORDER BY sub_stat_code"),
            gStatClsComps)
        < 0)
        return -1;
    return 0;
}
