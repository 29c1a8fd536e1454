// Rows other clients stored, as the circulation editors must treat them: open, change one field,
// save, and every other value comes back byte for byte (one table over the editors); a row is
// addressed by its key exactly as stored; a delete takes its code out of what names it.
#include "basecodes/CodeGrid.h"
#include "circulation/CirculationCodeTables.h"
#include "circulation/CirculationWindows.h"
#include "circulation/frmCircBase.h"
#include "circulation/frmCurrent.h"
#include "circulation/frmReaderType.h"
#include "circulation/frmReaderTypeEdit.h"
#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/KeptValueCases.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

class CirculationFixture;

const std::vector<KeptCase<CirculationFixture>>& keptCases();

class CirculationFixture : public ModuleWindowTest
{
public:
    explicit CirculationFixture(TestBackend backend)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterCirculationWindows();
    }
    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    void run(const QString& sql) { execute(sql); }
    QStringList values(const QString& sql) { return column(sql); }
    void reloadCircTypes()
    {
        ASSERT_EQ(SelectOrReport(CodeTableSql(CodeTable::CircTypes), CodeTableCache(CodeTable::CircTypes)), 0);
    }
    frmCircBase* openTab(CircCodeTab tab)
    {
        auto* window = open<frmCircBase>("CircBase");
        if (window) {
            QTabBar* bar = window->sstCircBase->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
        }
        return window;
    }
};

class CirculationValuesKeptTest : public CirculationFixture, public ::testing::WithParamInterface<TestBackend>
{
public:
    CirculationValuesKeptTest()
        : CirculationFixture(GetParam())
    {
    }
};

class CirculationKeptEditorsTest : public CirculationFixture,
                                   public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    CirculationKeptEditorsTest()
        : CirculationFixture(std::get<1>(GetParam()))
    {
    }
};

void typeInto(LibText* box, const QString& text)
{
    box->clear();
    TypeText(box, text);
}

// 30 GBK bytes: the width of redr_type_name.
const QString kFullName = QString(15, QChar(u'读'));

void renameReaderType(CirculationFixture& t)
{
    ASSERT_NE(t.open<frmReaderType>("ReaderType"), nullptr);
    PlayNextDialog<frmReaderTypeEdit>([](frmReaderTypeEdit& dialog) {
        EXPECT_EQ(dialog.txtReaderType[2]->text(), QStringLiteral("2147483647"));
        EXPECT_EQ(dialog.txtReaderType[3]->text(), QStringLiteral("9999999999.99"));
        EXPECT_EQ(dialog.txtReaderType[4]->text(), QString()) << "NULL shows as nothing";
        EXPECT_EQ(dialog.txtReaderType[5]->text(), QStringLiteral("1000000")) << "plain digits, never 1e+06";
        typeInto(dialog.txtReaderType[1], kFullName);
        dialog.cmdOk->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    t.press("Modify");
}

void changeClassRange(CirculationFixture& t)
{
    t.reloadCircTypes();
    frmCircBase* window = t.openTab(CircCodeTab::ClassRanges);
    ASSERT_NE(window, nullptr);
    DataGrid& ranges = *window->spdCircSectionCode;
    const int row = int(GridColumnTexts(ranges, 1).indexOf(QStringLiteral("a1"))) + 1;
    ASSERT_GT(row, 0);
    EXPECT_EQ(ranges.text(row, 3), QStringLiteral("tp"));
    TypeIntoGridCell(ranges, row, 3, QStringLiteral("tq"));
    PressKeyInGrid(Qt::Key_Return);
    t.press("Save");
}

void renameCircType(CirculationFixture& t)
{
    frmCircBase* window = t.openTab(CircCodeTab::CircTypes);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(CircCodeTab::CircTypes));
    const int row = int(GridCodes(grid).indexOf(QStringLiteral("a1"))) + 1;
    ASSERT_GT(row, 0);
    TypeIntoGridCell(grid, row, 2, QStringLiteral("新名"));
    PressKeyInGrid(Qt::Key_Return);
    t.press("Save");
}

void changeCardParam(CirculationFixture& t)
{
    auto* window = t.open<frmCurrent>("Current");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->txtCurrent[25]->text(), QStringLiteral("  http://dc  "));
    window->txtCurrent[27]->setFocus();
    typeInto(window->txtCurrent[27], QStringLiteral("L2"));
    t.press("Save");
}

const std::vector<KeptCase<CirculationFixture>>& keptCases()
{
    static const std::vector<KeptCase<CirculationFixture>> cases = {
        { "ReaderTypeName",
            { "INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, max_preg_qty, "
              "max_preg_days, remark, code_use_flag, chk_validity_period, redr_attr_1, redr_attr_2, redr_attr_3, "
              "reg_day) VALUES ('01', 'old', 2147483647, 9999999999.99, NULL, 1000000, '备注  ', 'Y', NULL, '1', "
              "'x', 'Z', '2020-01-01')" },
            renameReaderType,
            "(SELECT redr_type_code, max_lend_qty, max_debt_amt, max_preg_qty, max_preg_days, remark, code_use_flag, "
            "chk_validity_period, redr_attr_1, redr_attr_2, redr_attr_3, reg_day FROM reader_type) kept",
            "SELECT redr_type_name FROM reader_type", { kFullName } },
        { "ClassRangeOfALowerCaseType",
            { "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('a1', '小写', '1')",
                "INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES ('01', 'a1', 'tp'), ('01', '00', "
                "'a,b  '), ('02', 'a1', 'x')" },
            changeClassRange, "(SELECT * FROM circ_type_sort WHERE NOT (cls_id = '01' AND circ_type_code = 'a1')) kept",
            "SELECT circ_type_code || '|' || class FROM circ_type_sort WHERE cls_id = '01' AND circ_type_code IN "
            "('a1', "
            "'A1')",
            { "a1|TQ" } },
        { "CircTypeOfLowerCaseName",
            { "INSERT INTO circ_type_code (circ_type_code, circ_type_name, remark, code_use_flag) VALUES ('a1', 'old', "
              "NULL, 'Y')" },
            renameCircType, "(SELECT circ_type_code, remark, code_use_flag FROM circ_type_code) kept",
            "SELECT circ_type_code || '|' || circ_type_name FROM circ_type_code WHERE circ_type_code IN ('a1', 'A1')",
            { "a1|新名" } },
        { "CardParamOfTheLibrary",
            { "UPDATE sys_comm_para SET sys_para_value = '  http://dc  ', sys_para_descr = 'old' WHERE sys_para_code "
              "= '25'",
                "UPDATE sys_comm_para SET sys_para_value = '9 ' WHERE sys_para_code = '28'",
                "DELETE FROM sys_comm_para WHERE sys_para_code = '26'" },
            changeCardParam, "(SELECT * FROM sys_comm_para WHERE sys_para_code NOT IN ('26', '27')) kept",
            "SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '27'", { "L2" } },
    };
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(keptCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

} // namespace

TEST_P(CirculationKeptEditorsTest, OneFieldChangedGivesBackEveryOtherValueAsStored)
{
    RunKeptCase(*this, database, keptCases()[size_t(std::get<0>(GetParam()))]);
}

INSTANTIATE_TEST_SUITE_P(Editors, CirculationKeptEditorsTest,
    ::testing::Combine(
        ::testing::Range(0, int(keptCases().size())), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);

// Deleting reader type "3 " deletes that row, never "3" beside it.
TEST_P(CirculationValuesKeptTest, AReaderTypeIsDeletedByItsCodeAsStored)
{
    run(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('3', '三'), ('3 ', '三空')"));
    auto* list = open<frmReaderType>("ReaderType");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(GridColumnTexts(*list->spdReaderType, 1), (QStringList { "3", "3 " }));
    ClickGridCell(*list->spdReaderType, 2, 1);
    ScriptedMessages messages(PromptAnswer::Ok);
    press("Delete");
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(StoredRows(database, QStringLiteral("reader_type")).size(), 1);
    EXPECT_EQ(values(QStringLiteral("SELECT redr_type_name FROM reader_type")), QStringList { "三" });
    EXPECT_EQ(GridColumnTexts(*list->spdReaderType, 1), QStringList { "3" });
}

// A number box holds its column's whole range and says why it refuses what the column cannot hold;
// a text box is measured in the GBK bytes of its column.
TEST_P(CirculationValuesKeptTest, AReaderTypesBoxesHoldTheirColumnsWholeRange)
{
    run(QStringLiteral("INSERT INTO reader_type (redr_type_code, redr_type_name) VALUES ('01', '本科生')"));
    ASSERT_NE(open<frmReaderType>("ReaderType"), nullptr);
    ScriptedMessages messages;
    PlayNextDialog<frmReaderTypeEdit>([&](frmReaderTypeEdit& dialog) {
        const struct
        {
            int box;
            QString typed;
            QString refusal;
        } refused[] = {
            { 1, QString(16, QChar(u'读')),
                QStringLiteral("E“读者类型名称”超过30个字节（一个汉字占两个字节），不能保存。") },
            { 2, QStringLiteral("2147483648"),
                QStringLiteral("E“最大借阅册数”超出范围（0～2147483647），不能保存。") },
            { 5, QStringLiteral("9999999999"),
                QStringLiteral("E“最大预约(委托)保留天数”超出范围（0～2147483647），不能保存。") },
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.typed.toStdString());
            messages.clearShown();
            typeInto(dialog.txtReaderType[c.box], c.typed);
            EXPECT_EQ(dialog.txtReaderType[c.box]->text(), c.typed) << "the box takes every character typed";
            dialog.cmdOk->click();
            EXPECT_EQ(messages.arguments(), QStringList { c.refusal });
            typeInto(dialog.txtReaderType[c.box], QString());
        }
        // The column's limits themselves are stored, digit for digit.
        messages.clearShown();
        typeInto(dialog.txtReaderType[2], QStringLiteral("2147483647"));
        typeInto(dialog.txtReaderType[3], QStringLiteral("9999999999.99"));
        EXPECT_EQ(dialog.txtReaderType[3]->text(), QStringLiteral("9999999999.99"));
        dialog.cmdOk->click();
        EXPECT_TRUE(messages.arguments().isEmpty());
        EXPECT_FALSE(dialog.isVisible());
    });
    press("Modify");
    EXPECT_EQ(
        StoredRows(database, QStringLiteral("(SELECT max_lend_qty, max_debt_amt, max_preg_days FROM reader_type) x")),
        QStringList { "2147483647 | 9999999999.9899998 | <NULL>" });
}

// A circulation type's delete takes its code out of the rule lists and its class ranges away in the
// same transaction; a list left naming no type at all refuses the delete.
TEST_P(CirculationValuesKeptTest, ACirculationTypeLeavesNothingNamingIt)
{
    for (const char* sql : {
             "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('03', '小说', '1'), "
             "('04', '期刊', '1')",
             "INSERT INTO circ_type_sort (cls_id, circ_type_code, class) VALUES ('01', '03', 'I'), ('02', '03', '5'), "
             "('01', '04', 'Z')",
             "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id) VALUES "
             "(1, 'R1', '*', '03,04', '*', NULL), (2, 'R1', '*', '*', '*', NULL), (3, 'R2', '01', '04,03,030', '*', "
             "'D1')",
             "INSERT INTO group_rule_comp (r_group_id, redr_type_code_r, circ_type_code_r, max_lend_qty) VALUES "
             "('G1', '*', '03,04', 5)",
         })
        run(QString::fromUtf8(sql));
    frmCircBase* window = openTab(CircCodeTab::CircTypes);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(CircCodeTab::CircTypes));
    ClickGridCell(grid, int(GridCodes(grid).indexOf(QStringLiteral("03"))) + 1, 2);
    ScriptedMessages messages(PromptAnswer::Ok);
    press("Delete");
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(GridCodes(grid), (QStringList { "00", "04", "99" }));
    EXPECT_EQ(values(QStringLiteral("SELECT circ_type_code_c FROM rule_comp ORDER BY no")),
        (QStringList { "04", "*", "04,030" }));
    EXPECT_EQ(values(QStringLiteral("SELECT circ_type_code_r FROM group_rule_comp")), QStringList { "04" });
    EXPECT_EQ(values(QStringLiteral("SELECT cls_id || circ_type_code FROM circ_type_sort")), QStringList { "0104" });

    // 04 is now the only type of a combination's and of a branch rule's list: its delete is refused.
    ClickGridCell(grid, int(GridCodes(grid).indexOf(QStringLiteral("04"))) + 1, 2);
    messages.clearShown();
    const QStringList before = StoredTables(database, { "circ_type_code", "circ_type_sort", "rule_comp" });
    press("Delete");
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "QCM003", "E流通类型“04”是1条规则组合唯一的流通类型，不能删除。" }));
    EXPECT_EQ(StoredTables(database, { "circ_type_code", "circ_type_sort", "rule_comp" }), before);
    EXPECT_EQ(GridCodes(grid), (QStringList { "00", "04", "99" }));
}

// A department's delete takes its code out of the combinations' department lists, which may be left
// naming none.
TEST_P(CirculationValuesKeptTest, ADepartmentIsTakenOutOfTheCombinations)
{
    run(QStringLiteral("INSERT INTO department (dep_id, dep_name, use_flag) VALUES ('d1', '文学院', '1'), ('D1', "
                       "'理学院', '1')"));
    run(QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id) "
                       "VALUES (1, 'R1', '*', '*', '*', 'd1,D1'), (2, 'R1', '*', '*', '*', 'd1')"));
    frmCircBase* window = openTab(CircCodeTab::Departments);
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->grid(int(CircCodeTab::Departments));
    ASSERT_EQ(GridCodes(grid), (QStringList { "D1", "d1" }));
    ClickGridCell(grid, 2, 2);
    ScriptedMessages messages(PromptAnswer::Ok);
    press("Delete");
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(values(QStringLiteral("SELECT dep_id FROM department")), QStringList { "D1" });
    EXPECT_EQ(StoredRows(database, QStringLiteral("(SELECT no, r_dep_id FROM rule_comp) x")),
        (QStringList { "1 | 'D1'", "2 | <NULL>" }));
}

// A card parameter another client stored with a character GBK lacks blocks no save of another one; a
// value typed is measured in the column's GBK bytes.
TEST_P(CirculationValuesKeptTest, ACardParameterSaveChecksWhatItWrites)
{
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = 'http://dc😀' WHERE sys_para_code = '25'"));
    auto* window = open<frmCurrent>("Current");
    ASSERT_NE(window, nullptr);
    ScriptedMessages messages;
    window->txtCurrent[27]->setFocus();
    typeInto(window->txtCurrent[27], QString(251, QChar(u'馆')));
    press("Save");
    EXPECT_EQ(messages.arguments(),
        QStringList { QStringLiteral("“本馆标识：”的值超过500个字节（一个汉字占两个字节），不能保存。") });
    typeInto(window->txtCurrent[27], QStringLiteral("L2"));
    messages.clearShown();
    press("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
    EXPECT_EQ(values(QStringLiteral("SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code IN ('25', '27') "
                                    "ORDER BY sys_para_code")),
        (QStringList { QStringLiteral("http://dc😀"), QStringLiteral("L2") }));
}

// A class text is measured in the GBK bytes of its column.
TEST_P(CirculationValuesKeptTest, AClassTextLongerThanItsColumnIsRefused)
{
    frmCircBase* window = openTab(CircCodeTab::ClassRanges);
    ASSERT_NE(window, nullptr);
    const QStringList before = StoredRows(database, QStringLiteral("circ_type_sort"));
    ScriptedMessages messages;
    window->spdCircSectionCode->setActiveCell(1, 3);
    TypeIntoGridCell(*window->spdCircSectionCode, 1, 3, QString(128, QChar(u'类')));
    PressKeyInGrid(Qt::Key_Return);
    press("Save");
    EXPECT_EQ(messages.arguments(),
        QStringList { QStringLiteral("E第1行“流通类型区间分布”超过255个字节（一个汉字占两个字节），不能保存。") });
    EXPECT_EQ(StoredRows(database, QStringLiteral("circ_type_sort")), before);
}

OSTREL_BOTH_BACKENDS(CirculationValuesKeptTest);
