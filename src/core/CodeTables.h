#pragma once

#include "core/ResultShape.h"

#include <QString>

// In-memory copies of the code and rule tables that many windows read (the code-table caches).
// Each is the result shape of one select, replaced whole at every load; readers address columns by
// position, so the column order of each cache is binding (column 0 holds the code in every cache
// but gStatTypes, which has the name first).

extern ResultShape gCircRules; // circ_rule: all 36 columns, by rule_no
extern ResultShape gRuleComps; // rule_comp: no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id
extern ResultShape gStatTypes; // stat_type_code: stat_type_name, stat_type_code
extern ResultShape gLocations; // location_lst: location, location_name, location_property, short_loca_name
extern ResultShape gCircTypes; // circ_type_code in use: circ_type_code, circ_type_name, remark
extern ResultShape gCircTypeSorts; // circ_type_sort: cls_id, circ_type_code, class
extern ResultShape gClassSchemes; // classifica_code in use: cls_id, cls_name, marc_field
extern ResultShape gClassGroups; // cls_group: grp_code, grp_name (only while class groups exist)
extern ResultShape gStatTemplates; // stat_template: distinct template_no, template_name, cls_id
extern ResultShape gDocTypes; // doc_type_code in use: doc_type_code, doc_type_name, doc_type_prop
extern ResultShape gCarriers; // carrier_code in use: carrier_code, carrier_name
extern ResultShape gGetModes; // get_mode_code in use: get_mode_code, get_mode_name
extern ResultShape gLanguages; // language_code in use: lang_code, lang_name
extern ResultShape gCountries; // country_code in use: country_code, country_name
extern ResultShape gReaderTypes; // reader_type in use: redr_type_code, redr_type_name, chk_validity_period,
                                 // max_lend_qty, max_debt_amt, max_preg_qty, max_preg_days, redr_attr_1
extern ResultShape gLendGrades; // lend_grd in use: lend_grd, remark (the grade's name)
extern ResultShape gViolateCodes; // violate_code in use: volt_code, volt_name
extern ResultShape gWorkers; // lib_worker: wkr_no, wkr_name
extern ResultShape gCloseDays; // close_day: close_bgn_day, close_end_day, ext_days, location
extern ResultShape gOpenTimes; // open_time: morn_open_time, aftn_open_time, even_open_time, week, location
extern ResultShape gDepartments; // department in use: dep_id, dep_name
extern ResultShape gLocaGroups; // loca_group in use: group_id, group_name
extern ResultShape gGroupRuleComps; // group_rule_comp: r_group_id, redr_type_code_r, max_lend_qty, circ_type_code_r
extern ResultShape gLimitTypes; // limit_type in use: limit_type_code, limit_type_name

// The detail of one statistics type, loaded on demand.
extern ResultShape gStatSubCodes; // stat_type_detl in use: sub_stat_code, sub_stat_name
extern ResultShape gStatClsIds; // stat_cls_comp: distinct cls_id, by cls_id
extern ResultShape gStatClsComps; // stat_cls_comp: sub_stat_code, cls_id, comp_cls

// The caches LoadCodeTables fills, in its order.
enum class CodeTable
{
    CircRules,
    RuleComps,
    StatTypes,
    Locations,
    CircTypes,
    CircTypeSorts,
    ClassSchemes,
    ClassGroups,
    StatTemplates,
    DocTypes,
    Carriers,
    GetModes,
    Languages,
    Countries,
    ReaderTypes,
    LendGrades,
    ViolateCodes,
    Workers,
    CloseDays,
    OpenTimes,
    Departments,
    LocaGroups,
    GroupRuleComps,
    LimitTypes,
};

// Loads every cache at start-up, in order; the first failed select ends it with -1 (a failed
// statistics-template select excepted; the class groups load only while gClassGroup is true).
// A failure is written to the log, not shown, and the error record keeps it.
short LoadCodeTables();

// Loads one cache again, whole, with the statement LoadCodeTables uses (windows call it after
// they changed its table). A failure keeps the previous contents and is not reported.
short ReloadCodeTable(CodeTable table);

// The statement behind a cache.
QString CodeTableSql(CodeTable table);
ResultShape& CodeTableCache(CodeTable table);

// Loads the three statistics-detail caches for a statistics type; a failed select is reported.
short LoadStatTypeDetail(const QString& statTypeCode);
