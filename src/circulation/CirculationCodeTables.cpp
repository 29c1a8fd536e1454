/*
 * Describes five circulation code tables as data: each function fills one CodeTableDef with its
 * table, key, load statement, grid columns, help text and special rules, and nothing here touches
 * the database. CirculationCodeTables collects them in tab order and CirculationCodeTable picks
 * one by its tab. A change to a definition has to keep the load statement, the columns and
 * useFlagColumn in step.
 */
#include "circulation/CirculationCodeTables.h"

namespace {

const QString kRemarkCaption = QStringLiteral("说明");
// Shared by violation types and limit types; circulation types set a pair of their own.
const QStringList kKeptCodes = { QStringLiteral("98"), QStringLiteral("99") };

QString lines(const QStringList& parts)
{
    return parts.join(QStringLiteral("\r\n"));
}

CodeTableDef lendGrades()
{
    CodeTableDef s;
    s.caption = QStringLiteral("借阅等级代码");
    s.gridName = QStringLiteral("spdLendCode");
    s.table = s.keyColumn = QStringLiteral("lend_grd");
    s.procedure = QStringLiteral("XT_lend_grd");
    s.codeFormat = QStringLiteral("00");
    // Counts from 1: the flag is the third of the three columns below. A column added before it
    // moves this number too.
    s.useFlagColumn = 3;
    s.loadSql = QStringLiteral("SELECT lend_grd,remark,code_use_flag FROM lend_grd ORDER BY lend_grd ");
    // The order of the codes carries meaning, as the text tells the operator: a reader of grade 03
    // may borrow a book of grade 02 or 03, but not one of grade 04.
    s.helpText = lines({ QStringLiteral("定义读者、图书的流通级别。"),
        QStringLiteral("用于在流通环节中，将读者级别与所借图书文献的级别加以比较。"),
        QStringLiteral("仅当读者所定义的级别大于或等于所借图书级别时，读者才能借阅该图书文献。") });
    s.columns = { CodeTextColumn("lend_grd", QStringLiteral("借阅等级代码"), 2),
        CodeNameColumn("remark", QStringLiteral("借阅等级名称")), CodeCheckColumn("code_use_flag") };
    return s;
}

// The load reads every column and fills the grid from the first four by position.
CodeTableDef violateCodes()
{
    CodeTableDef s;
    s.caption = QStringLiteral("违章类型代码");
    s.gridName = QStringLiteral("spdViolateCode");
    s.table = QStringLiteral("violate_code");
    s.keyColumn = QStringLiteral("volt_code");
    s.procedure = QStringLiteral("LT_violate_code");
    s.codeFormat = QStringLiteral("00");
    s.useFlagColumn = 4;
    // With every column selected, the positions come from the table itself: its first four columns
    // must be code, name, remark and use flag, in the order of the columns below.
    s.loadSql = QStringLiteral("SELECT * FROM violate_code ORDER BY volt_code ");
    s.reservedCodes = kKeptCodes;
    s.helpText = QStringLiteral("根据读者在图书流通环节中，可能出现的读者违章情况，定义其违章类型代码。");
    s.columns = { CodeTextColumn("volt_code", QStringLiteral("违章类型代码"), 2),
        CodeNameColumn("volt_name", QStringLiteral("违章类型名称")), CodeTextColumn("remark", kRemarkCaption),
        CodeCheckColumn("code_use_flag") };
    return s;
}

CodeTableDef circTypes()
{
    CodeTableDef s;
    s.caption = QStringLiteral("流通类型代码");
    s.gridName = QStringLiteral("spdCircCode");
    s.table = s.keyColumn = QStringLiteral("circ_type_code");
    s.procedure = QStringLiteral("XT_circ_type_code");
    s.codeFormat = QStringLiteral("00");
    s.useFlagColumn = 4;
    s.loadSql = QStringLiteral("SELECT circ_type_code,circ_type_name,remark,code_use_flag FROM circ_type_code ORDER "
                               "BY circ_type_code ");
    // Differs from kKeptCodes: "00" is reserved here and "98" is not.
    s.reservedCodes = { QStringLiteral("00"), QStringLiteral("99") };
    // The only definition here that names a cache; the others leave this member at its default.
    s.cacheAfterWrite = CodeTable::CircTypes;
    // The rule lists name circulation types and never name none; the class ranges are keyed by them.
    s.holders = { { QStringLiteral("rule_comp"), QStringLiteral("circ_type_code_c"), true, false,
                      QStringLiteral("规则组合") },
        { QStringLiteral("group_rule_comp"), QStringLiteral("circ_type_code_r"), true, false,
            QStringLiteral("虚拟分馆规则") },
        { QStringLiteral("circ_type_sort"), QStringLiteral("circ_type_code"), false, false, QString() } };
    s.helpText = lines({ QStringLiteral("指图书馆所藏图书在流通、阅览环节的一种分类，用于对读者在借阅过程中的权限控制。"
                                        "如小说、计算机等。"),
        QStringLiteral("注意，流通类型与MARC中所定义的文献类型不同，流通类型的划分可根据各馆的书刊借阅规则来确定。"),
        QStringLiteral("如某馆要求在借阅过程中按照“计算机”、“小说”、“语言”、“其它”类对读者加以控制。") });
    s.columns = { CodeTextColumn("circ_type_code", QStringLiteral("流通类型代码"), 2),
        CodeNameColumn("circ_type_name", QStringLiteral("流通类型名称")), CodeTextColumn("remark", kRemarkCaption),
        CodeCheckColumn("code_use_flag") };
    return s;
}

// Department codes are the institution's own, so the operator types them.
CodeTableDef departments()
{
    CodeTableDef s;
    s.caption = QStringLiteral("系别代码");
    s.gridName = QStringLiteral("spdDepCode");
    s.table = QStringLiteral("department");
    s.keyColumn = QStringLiteral("dep_id");
    s.procedure = QStringLiteral("lt_dep_code");
    // Typed codes follow no pattern, so this is the one definition without a codeFormat, and its
    // key column is given 20 where the other tables give 2.
    s.newCode = NewCodeKind::Typed;
    s.useFlagColumn = 3;
    s.loadSql = QStringLiteral(" SELECT dep_id,dep_name,use_flag FROM department ORDER BY dep_id ");
    s.emptiesGridFirst = true;
    // A rule combination's department list may name none.
    s.holders = { { QStringLiteral("rule_comp"), QStringLiteral("r_dep_id"), true, true, QStringLiteral("规则组合") } };
    s.helpText = QStringLiteral("用于定义系别的代码，名称。");
    s.columns = { CodeTextColumn("dep_id", QStringLiteral("系别代码"), 20),
        CodeNameColumn("dep_name", QStringLiteral("系别名称")), CodeCheckColumn("use_flag") };
    return s;
}

CodeTableDef limitTypes()
{
    CodeTableDef s;
    s.caption = QStringLiteral("限制类型代码");
    s.gridName = QStringLiteral("spdLimitCode");
    s.table = QStringLiteral("limit_type");
    s.keyColumn = QStringLiteral("limit_type_code");
    s.procedure = QStringLiteral("lt_limit_type");
    s.codeFormat = QStringLiteral("00");
    s.useFlagColumn = 4;
    s.loadSql = QStringLiteral(" SELECT limit_type_code,limit_type_name,remark,limit_use_flag FROM limit_type ORDER "
                               "BY limit_type_code ");
    s.emptiesGridFirst = true;
    s.reservedCodes = kKeptCodes;
    s.helpText = QStringLiteral("用于定义限制类型的代码，名称。");
    // The use flag has its own name in this table, as it has in department; the name given to
    // CodeCheckColumn must be the one the load statement selects.
    s.columns = { CodeTextColumn("limit_type_code", QStringLiteral("限制类型代码"), 2),
        CodeNameColumn("limit_type_name", QStringLiteral("限制类型名称")), CodeTextColumn("remark", kRemarkCaption),
        CodeCheckColumn("limit_use_flag") };
    return s;
}

} // namespace

const QList<CodeTableDef>& CirculationCodeTables()
{
    // Built once, on the first call, and shared from then on, so a reference to one of its entries
    // stays valid while the program runs. The order must be that of CircCodeTab with ClassRanges
    // left out, because CirculationCodeTable finds an entry by position.
    static const QList<CodeTableDef> tables
        = { lendGrades(), violateCodes(), circTypes(), departments(), limitTypes() };
    return tables;
}

const CodeTableDef& CirculationCodeTable(CircCodeTab tab)
{
    // The class ranges have a tab but no definition in the list, so a caller must deal with that
    // tab before asking here.
    Q_ASSERT(tab != CircCodeTab::ClassRanges);
    const int index = int(tab);
    // Tabs before ClassRanges use their own number, those after it one less. If ClassRanges were
    // 3, tab 2 would read entry 2 and tab 4 entry 3.
    return CirculationCodeTables()[index < int(CircCodeTab::ClassRanges) ? index : index - 1];
}
