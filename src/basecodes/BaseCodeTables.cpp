/*
 * Describes each code table of the base code editor as data: its caption and grid, the database
 * table and key, the statement that loads it, how a new code comes about and the columns shown.
 * One function builds each definition, and BaseCodeTables() gathers them into a list made once.
 * The place in that list is the tab number, so the list and BaseCodeTab must keep the same order.
 * Fields that a function does not set keep the defaults of CodeTableDef.
 */
#include "basecodes/BaseCodeTables.h"

namespace {

CodeTableDef docTypes()
{
    CodeTableDef s;
    s.caption = QStringLiteral("文献类型代码");
    s.gridName = QStringLiteral("spdDocCode");
    // The table and its key column share one name here, as they do for carriers and countries.
    s.table = s.keyColumn = QStringLiteral("doc_type_code");
    s.procedure = QStringLiteral("XT_doc_type_code");
    // As many digits as the code column is wide, here two. Carriers have three and currencies
    // four, so a change of width touches both places.
    s.codeFormat = QStringLiteral("00");
    // Counts the selected columns from 1: code_use_flag is the third of the four in loadSql. The
    // classification schemes have it fifth, hence their 5. Moving a column in the statement means
    // changing this number too.
    s.useFlagColumn = 3;
    s.loadSql = QStringLiteral(
        "SELECT doc_type_code,doc_type_name,code_use_flag,doc_type_prop FROM doc_type_code ORDER BY doc_type_code ");
    s.reservedCodes = { QStringLiteral("99") };
    s.helpText = QStringLiteral("用于定义图书，期刊的文献类型。如中文图书，中文期刊等。");
    // Listed in the order of the select, with the serial publication tick after the use flag.
    s.columns = { CodeTextColumn("doc_type_code", QStringLiteral("文献类型代码"), 2),
        CodeNameColumn("doc_type_name", QStringLiteral("文献类型名称")), CodeCheckColumn("code_use_flag"),
        CodeCheckColumn("doc_type_prop", QStringLiteral("是否属于连续出版物")) };
    return s;
}

CodeTableDef classSchemes()
{
    CodeTableDef s;
    s.caption = QStringLiteral("分类法代码");
    s.gridName = QStringLiteral("spdSortCode");
    s.table = QStringLiteral("classifica_code");
    s.keyColumn = QStringLiteral("cls_id");
    s.procedure = QStringLiteral("XT_classifica_code");
    s.codeFormat = QStringLiteral("00");
    s.useFlagColumn = 5;
    s.loadSql = QStringLiteral(
        "SELECT cls_id,cls_name,marc_field,remark,code_use_flag FROM classifica_code ORDER BY cls_id ");
    // The only table here that names a cache for the time after a write; the other definitions
    // leave this at its default.
    s.cacheAfterWrite = CodeTable::ClassSchemes;
    // The class ranges of the circulation types are kept per scheme.
    s.holders = { { QStringLiteral("circ_type_sort"), QStringLiteral("cls_id"), false, false, QString() } };
    s.helpText = QStringLiteral("用于定义图书馆所使用的分类法（包括当前及以往所使用过的）。如中图法、科图法等。");
    s.columns = { CodeTextColumn("cls_id", QStringLiteral("分类法代码"), 2),
        CodeNameColumn("cls_name", QStringLiteral("分类法名称")),
        CodeTextColumn("marc_field", QStringLiteral("分类号字段"), 20),
        CodeTextColumn("remark", QStringLiteral("说明"), 255), CodeCheckColumn("code_use_flag") };
    return s;
}

CodeTableDef carriers()
{
    CodeTableDef s;
    s.caption = QStringLiteral("载体代码");
    s.gridName = QStringLiteral("spdCarrierCode");
    s.table = s.keyColumn = QStringLiteral("carrier_code");
    s.procedure = QStringLiteral("XT_carrier_code");
    s.codeFormat = QStringLiteral("000");
    s.useFlagColumn = 3;
    s.loadSql
        = QStringLiteral("SELECT carrier_code, carrier_name, code_use_flag FROM carrier_code ORDER BY carrier_code ");
    s.helpText = QStringLiteral("用于定义图书文献的载体类型。");
    s.columns = { CodeTextColumn("carrier_code", QStringLiteral("载体代码"), 3),
        CodeNameColumn("carrier_name", QStringLiteral("载体名称")), CodeCheckColumn("code_use_flag") };
    return s;
}

CodeTableDef countries()
{
    CodeTableDef s;
    s.caption = QStringLiteral("国家及地区代码");
    s.gridName = QStringLiteral("spdCountryCode");
    s.table = s.keyColumn = QStringLiteral("country_code");
    s.procedure = QStringLiteral("XT_country_code");
    // Country codes are typed by the operator, as are language codes, so neither definition gives
    // a codeFormat.
    s.newCode = NewCodeKind::Typed;
    s.useFlagColumn = 3;
    s.loadSql
        = QStringLiteral("SELECT country_code,country_name,code_use_flag FROM country_code ORDER BY country_code ");
    s.helpText = QStringLiteral("用于定义图书文献的出版国家及地区。");
    s.columns = { CodeTextColumn("country_code", QStringLiteral("国家代码"), 2, true),
        CodeNameColumn("country_name", QStringLiteral("国家名称")), CodeCheckColumn("code_use_flag") };
    return s;
}

CodeTableDef languages()
{
    CodeTableDef s;
    s.caption = QStringLiteral("语种代码");
    s.gridName = QStringLiteral("spdLanguageCode");
    s.table = QStringLiteral("language_code");
    s.keyColumn = QStringLiteral("lang_code");
    s.procedure = QStringLiteral("XT_language_code");
    s.newCode = NewCodeKind::Typed;
    s.useFlagColumn = 3;
    s.loadSql = QStringLiteral("SELECT lang_code,lang_name,code_use_flag FROM language_code ORDER BY lang_code ");
    s.helpText = QStringLiteral("用于定义图书文献的语种。");
    s.columns = { CodeTextColumn("lang_code", QStringLiteral("语种代码"), 3, true),
        CodeNameColumn("lang_name", QStringLiteral("语种名称")), CodeCheckColumn("code_use_flag") };
    return s;
}

CodeTableDef currencies()
{
    CodeTableDef s;
    s.caption = QStringLiteral("货币代码");
    s.gridName = QStringLiteral("spdMoneyCode");
    s.table = QStringLiteral("money_type");
    s.keyColumn = QStringLiteral("money_code");
    s.procedure = QStringLiteral("XT_money_type");
    s.codeFormat = QStringLiteral("0000");
    // The table's select has no code_use_flag, so useFlagColumn is left at its default.
    s.loadSql = QStringLiteral("SELECT money_code, money_name, exchange_rate FROM money_type ORDER BY money_code ");
    s.helpText = QStringLiteral("用于定义货币的代码，名称。");
    // The exchange rate is the only cell of kind Rate, so its column is written out in full
    // instead of through one of the Code...Column helpers.
    s.columns = { CodeTextColumn("money_code", QStringLiteral("货币代码"), 4),
        CodeNameColumn("money_name", QStringLiteral("货币名称")),
        { QStringLiteral("exchange_rate"), QStringLiteral("人民币汇率"), CodeCellKind::Rate, 0, false } };
    return s;
}

CodeTableDef classGroups()
{
    CodeTableDef s;
    s.caption = QStringLiteral("分类种次号分组");
    s.gridName = QStringLiteral("spdClsGroup");
    // Neither keyColumn nor useFlagColumn is set for this table, and its names are in capitals in
    // the select and the columns alike.
    s.table = QStringLiteral("CLS_GROUP");
    s.procedure = QStringLiteral("XT_cls_group_code");
    s.codeFormat = QStringLiteral("00");
    s.loadSql = QStringLiteral("SELECT GRP_CODE,GRP_NAME FROM CLS_GROUP ORDER BY GRP_CODE ");
    // These two switches are set for this table alone, so a change in how they work touches no
    // other tab.
    s.clickSwitchesDeleteOff = true;
    s.needsClassGroups = true;
    s.helpText = QStringLiteral("用于定义分类种次号的代码，名称。");
    s.columns = { CodeTextColumn("GRP_CODE", QStringLiteral("分组代码"), 3, true),
        CodeNameColumn("GRP_NAME", QStringLiteral("分组名称")) };
    return s;
}

} // namespace

const QList<CodeTableDef>& BaseCodeTables()
{
    // Built at the first call and kept until the program ends, so references to the list or to one
    // definition stay valid. The order is that of BaseCodeTab: Currencies is 5, and currencies()
    // stands at index 5.
    static const QList<CodeTableDef> tables
        = { docTypes(), classSchemes(), carriers(), countries(), languages(), currencies(), classGroups() };
    return tables;
}

const CodeTableDef& BaseCodeTable(BaseCodeTab tab)
{
    // The enum value is used directly as the index, so a new tab needs its definition in the list
    // at the same place.
    return BaseCodeTables()[int(tab)];
}
