// Rows other clients stored, as the base code editor and the system parameters must treat them:
// open, change one field, save, and every other value comes back byte for byte (one table over the
// editors); a row is deleted and saved under its key exactly as stored; the checks of a save look at
// the rows it writes, so a row another client stored as this editor would not blocks no other save.
#include "basecodes/BaseCodeTables.h"
#include "basecodes/BaseCodeWindows.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "support/GridActions.h"
#include "support/KeptValueCases.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Common ground of the two suites below, which differ only in their parameters. The short public
// wrappers let the free functions of the case table work the window as the tests do.
class BaseCodeFixture : public ModuleWindowTest
{
public:
    explicit BaseCodeFixture(TestBackend backend)
        : ModuleWindowTest(backend)
    {
    }
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // The base SetUp may have failed or skipped the test, which does not by itself stop this
        // function.
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterBaseCodeWindows();
    }
    template <class Window> Window* open(const char* key) { return openModule<Window>(QString::fromLatin1(key)); }
    void press(const char* key) { click(QString::fromLatin1(key)); }
    bool offered(const char* key) { return enabled(QString::fromLatin1(key)); }
    void run(const QString& sql) { execute(sql); }
    QStringList values(const QString& sql) { return column(sql); }
    // The window is remembered in the fixture and the grid returned belongs to it, so the
    // reference holds only as long as that window does.
    DataGrid& openTab(BaseCodeTab tab)
    {
        window = open<frmBaseCode>("BaseCode");
        EXPECT_NE(window, nullptr);
        QTabBar* bar = window->sstBaseCode->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
        return *window->grid(int(tab));
    }
    // Gives the row counted from 1, or 0 for a code not in the grid. Codes are compared exactly,
    // so "fr" and "FR", or "Q " and "Q", are different rows.
    static int rowOf(DataGrid& grid, const QString& code) { return int(GridCodes(grid).indexOf(code)) + 1; }
    // Return closes the cell's editor; without it the text might not yet be in the grid at the
    // next step.
    static void typeInto(DataGrid& grid, int row, int col, const QString& text)
    {
        TypeIntoGridCell(grid, row, col, text);
        PressKeyInGrid(Qt::Key_Return);
    }

    // Null until openTab has run.
    frmBaseCode* window = nullptr;
};

// Declared here for caseName and the tests; the definition follows the functions its entries use.
const std::vector<KeptCase<BaseCodeFixture>>& keptCases();

// Runs the table of cases: the parameter is an index into keptCases() together with the backend.
class BaseCodeKeptEditorsTest : public BaseCodeFixture,
                                public ::testing::WithParamInterface<std::tuple<int, TestBackend>>
{
public:
    BaseCodeKeptEditorsTest()
        : BaseCodeFixture(std::get<1>(GetParam()))
    {
    }
};

// These tests store their own rows, so the backend is the only parameter.
class BaseCodeStoredRowsTest : public BaseCodeFixture, public ::testing::WithParamInterface<TestBackend>
{
public:
    BaseCodeStoredRowsTest()
        : BaseCodeFixture(GetParam())
    {
    }
};

// 60 GBK bytes: the width of a name.
const QString kFullName = QString(30, QChar(u'名'));

// Changes the name in column 2 and nothing else, then saves, so any other difference in the stored
// row comes from the save itself.
void renameCode(BaseCodeFixture& t, BaseCodeTab tab, const QString& code, const QString& name)
{
    DataGrid& grid = t.openTab(tab);
    ASSERT_GT(BaseCodeFixture::rowOf(grid, code), 0) << code.toStdString();
    BaseCodeFixture::typeInto(grid, BaseCodeFixture::rowOf(grid, code), 2, name);
    t.press("Save");
}

// The code is looked up with its trailing blank, as stored. The name is first seen whole in the
// grid, then one click on column 3 turns the flag from '1' to '0', the value the case expects
// after the save.
void untickCountry(BaseCodeFixture& t)
{
    DataGrid& grid = t.openTab(BaseCodeTab::Countries);
    const int row = BaseCodeFixture::rowOf(grid, QStringLiteral("q "));
    ASSERT_GT(row, 0);
    EXPECT_EQ(grid.text(row, 2), kFullName);
    ClickGridCell(grid, row, 3);
    t.press("Save");
}

// Only box 1 is typed into, which is parameter '01'. The other parameters go through the same save
// with the values the window read.
void changeLibraryName(BaseCodeFixture& t)
{
    auto* window = t.open<frmBaseParam>("BaseParam");
    ASSERT_NE(window, nullptr);
    LibText* field = window->txtBaseParam[1];
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Central"));
    t.press("Save");
}

const std::vector<KeptCase<BaseCodeFixture>>& keptCases()
{
    // An entry holds its name, the rows to store first, the operator's change, the part of the
    // table that must stay the same, and a query with its expected result. The part to keep leaves
    // out what the case changes: for "zy" it omits doc_type_name, which the query then finds as
    // NEW under the code still in lower case. m1 takes a name of the full 60 bytes while its rate
    // stays 9999999999.99. The library's parameters leave out '01', which is typed over, and '22',
    // whose row is deleted beforehand.
    static const std::vector<KeptCase<BaseCodeFixture>> cases = {
        // A lower-case code keeps its row: no second row "ZY" beside it.
        { "DocTypeOfALowerCaseCode",
            { "INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag, doc_type_prop) VALUES ('zy', "
              "'old name', NULL, 'Y')" },
            [](BaseCodeFixture& t) { renameCode(t, BaseCodeTab::DocTypes, "zy", QStringLiteral("new")); },
            "(SELECT doc_type_code, code_use_flag, doc_type_prop FROM doc_type_code) kept",
            "SELECT doc_type_code || '|' || doc_type_name FROM doc_type_code WHERE doc_type_code IN ('zy', 'ZY')",
            { "zy|NEW" } },
        { "CountryOfACodeWithABlank",
            { QStringLiteral("INSERT INTO country_code (country_code, country_name, code_use_flag) VALUES ('q ', '%1', "
                             "'1')")
                    .arg(kFullName) },
            untickCountry, "(SELECT country_code, country_name FROM country_code) kept",
            "SELECT code_use_flag FROM country_code WHERE country_code = 'q '", { "0" } },
        { "CurrencyAtTheRatesLimit",
            { "INSERT INTO money_type (money_code, money_name, exchange_rate) VALUES ('m1', 'old', 9999999999.99)" },
            [](BaseCodeFixture& t) { renameCode(t, BaseCodeTab::Currencies, "m1", kFullName); },
            "(SELECT money_code, exchange_rate FROM money_type) kept",
            "SELECT money_name FROM money_type WHERE money_code = 'm1'", { kFullName } },
        { "SystemParameterOfTheLibrary",
            { "UPDATE sys_comm_para SET sys_para_value = '090a  ' WHERE sys_para_code = '19'",
                "UPDATE sys_comm_para SET sys_para_descr = 'old' WHERE sys_para_code = '06'",
                "UPDATE sys_comm_para SET sys_para_value = '' WHERE sys_para_code = '03'",
                "DELETE FROM sys_comm_para WHERE sys_para_code = '22'" },
            changeLibraryName, "(SELECT * FROM sys_comm_para WHERE sys_para_code NOT IN ('01', '22')) kept",
            "SELECT sys_para_value FROM sys_comm_para WHERE sys_para_code = '01'", { "Central" } },
    };
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, TestBackend>>& info)
{
    return CaseOnBackendName(keptCases()[size_t(std::get<0>(info.param))].name, std::get<1>(info.param));
}

} // namespace

TEST_P(BaseCodeKeptEditorsTest, OneFieldChangedGivesBackEveryOtherValueAsStored)
{
    // The runner gets the fixture for the operator's part and the database for reading the stored
    // values.
    RunKeptCase(*this, database, keptCases()[size_t(std::get<0>(GetParam()))]);
}

// Four cases on two backends give eight runs; an added entry is picked up through the table's
// size.
INSTANTIATE_TEST_SUITE_P(Editors, BaseCodeKeptEditorsTest,
    ::testing::Combine(
        ::testing::Range(0, int(keptCases().size())), ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),
    caseName);

// The row selected is the row deleted, by its code exactly as stored.
TEST_P(BaseCodeStoredRowsTest, DeleteRemovesTheRowSelectedAndNoOther)
{
    // FR is one of the program's own rows.
    run(QStringLiteral("INSERT INTO country_code (country_code, country_name, code_use_flag) VALUES ('fr', '法国小写', "
                       "'1'), ('zz', '小写', '1'), ('Q ', '空格', '1'), ('Q', '无空格', '1')"));
    // Opened after the insert, so the grid has loaded the four new rows.
    DataGrid& grid = openTab(BaseCodeTab::Countries);
    // The scripted answer OK lets each deletion go past its question.
    ScriptedMessages messages(PromptAnswer::Ok);
    // Each code has a near twin or stands alone: "fr" beside FR, "zz" without one, "Q " beside
    // "Q". A delete that trimmed or upper-cased the code would hit the wrong row or none.
    for (const QString& code : { QStringLiteral("fr"), QStringLiteral("zz"), QStringLiteral("Q ") }) {
        SCOPED_TRACE(code.toStdString());
        // The rows expected to remain are read before the delete. Afterwards the whole table must
        // equal them, which catches a row too many as well as one left behind.
        const QStringList others = StoredRows(
            database, QStringLiteral("country_code"), QStringLiteral("country_code <> ") + QuoteSqlText(code));
        // The row is looked up again in each round, since a deletion moves the rows below it up.
        ClickGridCell(grid, rowOf(grid, code), 2);
        press("Delete");
        EXPECT_EQ(StoredRows(database, QStringLiteral("country_code")), others) << "that row, and no other";
        EXPECT_EQ(rowOf(grid, code), 0);
    }
    // There is one question for each deletion and no other message. For "Q " the question shows a
    // single blank between code and name.
    EXPECT_EQ(messages.arguments(),
        (QStringList { QStringLiteral("QCM003“fr 法国小写”"), QStringLiteral("QCM003“zz 小写”"),
            QStringLiteral("QCM003“Q 空格”") }));
}

// A row another client stored with a NULL name, and twin codes "fr" and "FR", keep no save of another
// row from going through; a new code typed alike to a stored one is still refused.
TEST_P(BaseCodeStoredRowsTest, RowsTheSaveDoesNotWriteBlockNothing)
{
    // 'fr' becomes the twin of the program's own FR, and 'XX' has no name at all.
    run(QStringLiteral("INSERT INTO country_code (country_code, country_name, code_use_flag) VALUES ('fr', '法国小写', "
                       "'1'), ('XX', NULL, '1')"));
    DataGrid& grid = openTab(BaseCodeTab::Countries);
    ScriptedMessages messages;
    // The row number stays good for the whole test, because no row is added or deleted after this.
    const int de = rowOf(grid, QStringLiteral("DE"));
    ASSERT_GT(de, 0);
    typeInto(grid, de, 2, QStringLiteral("德意志"));
    EXPECT_TRUE(offered("Save")) << "the NULL name of another row keeps Save on";
    press("Save");
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
    EXPECT_EQ(values(QStringLiteral("SELECT country_name FROM country_code WHERE country_code = 'DE'")),
        QStringList { "德意志" });
    // All three rows come back as they were: the NULL has not become an empty text, and neither
    // twin has been written over the other.
    EXPECT_EQ(
        StoredRows(database, QStringLiteral("country_code"), QStringLiteral("country_code IN ('FR', 'fr', 'XX')")),
        (QStringList { "'FR' | '法国' | '1'", "'XX' | <NULL> | '1'", "'fr' | '法国小写' | '1'" }));

    // A name that leaves its column's 60 GBK bytes is refused, naming the cell.
    typeInto(grid, de, 2, QString(31, QChar(u'名')));
    press("Save");
    // The 31 characters take 62 bytes in GBK, two over the limit. The message gives the grid's row
    // number, counted from 1.
    EXPECT_EQ(messages.arguments(),
        QStringList { QStringLiteral("E第%1行“国家名称”超过60个字节（一个汉字占两个字节），不能保存。").arg(de) });
    // The name from the first save is still there, so the refused save has written nothing to this
    // row.
    EXPECT_EQ(values(QStringLiteral("SELECT country_name FROM country_code WHERE country_code = 'DE'")),
        QStringList { "德意志" });
}

OSTREL_BOTH_BACKENDS(BaseCodeStoredRowsTest);
