// The base code editor as the operator drives it: opened by the main window on a fresh database,
// clicked and typed into offscreen, answering the message boxes from a script.
#include "basecodes/BaseCodeTables.h"
#include "basecodes/BaseCodeWindows.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/CodeTableFrame.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "core/CodeTables.h"
#include "core/LibDb.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "support/GridActions.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

const QString kDocTypes = QStringLiteral("SELECT doc_type_code FROM doc_type_code ORDER BY doc_type_code");

class BaseCodeWindowTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        RegisterBaseCodeWindows();
    }

    frmBaseCode& open()
    {
        window = openModule<frmBaseCode>(QStringLiteral("BaseCode"));
        EXPECT_NE(window, nullptr);
        return *window;
    }
    DataGrid& grid(BaseCodeTab tab) { return *window->grid(int(tab)); }
    int currentTab() const { return window->sstBaseCode->currentIndex(); }
    // A click on the tab's caption.
    void showTab(BaseCodeTab tab)
    {
        QTabBar* bar = window->sstBaseCode->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(tab)).center());
    }
    // The operator types a new name over the old one.
    void rename(BaseCodeTab tab, int row, const QString& name)
    {
        TypeIntoGridCell(grid(tab), row, 2, name);
        PressKeyInGrid(Qt::Key_Return);
    }
    QString storedName(const QString& table, const QString& nameColumn, const QString& keyColumn, const QString& code)
    {
        return column(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(nameColumn, table, keyColumn, code))
            .value(0);
    }
    QStringList buttonsOn()
    {
        QStringList on;
        for (const char* key : { "New", "Delete", "Save", "Cancel" })
            if (enabled(QString::fromLatin1(key)))
                on << QString::fromLatin1(key);
        return on;
    }

    frmBaseCode* window = nullptr;
};

} // namespace

TEST_F(BaseCodeWindowTest, OpensOnTheDocumentTypesWithEveryTableLoaded)
{
    ScriptedMessages messages;
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("系统基本代码管理"));
    EXPECT_EQ(window->hcBaseCode->caption(), QStringLiteral("系统基本代码管理"));
    EXPECT_EQ(mainWindow().ActiveModuleKey(), QStringLiteral("BaseCode"));
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
    const QList<CodeTableDef>& tables = BaseCodeTables();
    ASSERT_EQ(window->sstBaseCode->count(), 7);
    for (int tab = 0; tab < 7; ++tab) {
        SCOPED_TRACE(tab);
        const CodeTableDef& def = tables[tab];
        EXPECT_EQ(window->sstBaseCode->tabText(tab), def.caption);
        DataGrid& g = *window->grid(tab);
        EXPECT_EQ(g.objectName(), def.gridName);
        EXPECT_EQ(g.maxCols(), def.columns.size());
        EXPECT_TRUE(g.redraw());
        EXPECT_TRUE(g.isColumnLocked(1));
        EXPECT_EQ(window->frame()->helpPanel(tab)->text(), def.helpText);
        const QString key = def.keyColumn.isEmpty() ? QStringLiteral("GRP_CODE") : def.keyColumn;
        EXPECT_EQ(GridCodes(g), column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, def.table)));
    }
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    EXPECT_EQ(docTypes.text(2, 2), QStringLiteral("中文期刊"));
    EXPECT_TRUE(docTypes.isChecked(2, 3));
    EXPECT_TRUE(docTypes.isChecked(2, 4)); // a serial
    EXPECT_EQ(grid(BaseCodeTab::Currencies).text(2, 3), QStringLiteral("7.1"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseCodeWindowTest, ANewDocumentTypeGetsTheProposedCodeAndIsSavedAsTyped)
{
    ScriptedMessages messages;
    open();
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    const int rows = docTypes.maxRows();
    click(QStringLiteral("New"));
    ASSERT_EQ(docTypes.maxRows(), rows + 1);
    const int row = rows + 1;
    EXPECT_EQ(docTypes.text(row, 1), QStringLiteral("11")); // 01 .. 10 and 99 are stored
    EXPECT_TRUE(docTypes.isCellLocked(row, 1));
    EXPECT_TRUE(docTypes.isChecked(row, 3));
    EXPECT_FALSE(docTypes.isChecked(row, 4));
    EXPECT_TRUE(docTypes.isRowSelected(row));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Cancel" })); // no name yet

    TypeIntoGridCell(docTypes, row, 1, QStringLiteral("7")); // the proposed code cannot be typed over
    EXPECT_EQ(docTypes.text(row, 1), QStringLiteral("11"));
    TypeIntoGridCell(docTypes, row, 2, QStringLiteral("maps"));
    PressKeyInGrid(Qt::Key_Return);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    click(QStringLiteral("Save"));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
    EXPECT_EQ(storedName("doc_type_code", "doc_type_name", "doc_type_code", "11"), QStringLiteral("MAPS"));
    EXPECT_EQ(column("SELECT code_use_flag || doc_type_prop FROM doc_type_code WHERE doc_type_code = '11'"),
        QStringList { "10" });
    EXPECT_EQ(docTypes.text(row, 2), QStringLiteral("maps")); // the grid shows what was typed
    EXPECT_EQ(docTypes.maxRows(), rows + 1);
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseCodeWindowTest, SaveSendsEveryRowInOneTransaction)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    DataGrid& money = grid(BaseCodeTab::Currencies);
    rename(BaseCodeTab::Currencies, 1, QStringLiteral("x"));
    money.setText(2, 3, QStringLiteral("abc")); // a rate the procedure cannot read
    ASSERT_TRUE(enabled(QStringLiteral("Save")));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.arguments(), QStringList { "ECM012" });
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("人民币"));
    EXPECT_EQ(money.text(1, 2), QStringLiteral("x"));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    money.setText(2, 3, QStringLiteral("7.25"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("X"));
    EXPECT_EQ(column("SELECT exchange_rate FROM money_type WHERE money_code = '0002'"), QStringList { "7.25" });
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
}

TEST_F(BaseCodeWindowTest, CancelAsksBeforeItReloads)
{
    ScriptedMessages messages;
    open();
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    rename(BaseCodeTab::DocTypes, 1, QStringLiteral("x"));
    click(QStringLiteral("New"));

    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(messages.arguments(), QStringList { "WCM001" });
    EXPECT_EQ(docTypes.text(1, 2), QStringLiteral("x"));
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));

    const int stored = int(column(kDocTypes).size());
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM001", "WCM001" }));
    EXPECT_EQ(docTypes.text(1, 2), QStringLiteral("中文图书"));
    EXPECT_EQ(docTypes.maxRows(), stored);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
}

TEST_F(BaseCodeWindowTest, TypedCountryCodesStayOpenUntilSaved)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Countries);
    DataGrid& countries = grid(BaseCodeTab::Countries);
    const int row = countries.maxRows() + 1;
    click(QStringLiteral("New"));
    EXPECT_FALSE(countries.isCellLocked(row, 1));
    EXPECT_TRUE(countries.isCellLocked(row - 1, 1));
    EXPECT_TRUE(countries.isChecked(row, 3));
    EXPECT_EQ(countries.activeRow(), row);
    TypeIntoGridCell(countries, row, 2, QStringLiteral("nz"));
    PressKeyInGrid(Qt::Key_Return);
    EXPECT_FALSE(enabled(QStringLiteral("Save"))); // the code is still empty
    TypeIntoGridCell(countries, row, 1, QStringLiteral("nzl"));
    PressKeyInGrid(Qt::Key_Return);
    EXPECT_EQ(countries.text(row, 1), QStringLiteral("nz")); // two characters at most
    EXPECT_TRUE(enabled(QStringLiteral("Save")));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedName("country_code", "country_name", "country_code", "NZ"), QStringLiteral("NZ"));
    EXPECT_TRUE(countries.isCellLocked(row, 1));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseCodeWindowTest, DeleteRemovesOnlyWhatTheTableNoLongerHolds)
{
    // Another client's table refers to document type 01.
    execute(QStringLiteral("CREATE TABLE doc_use (doc_type_code VARCHAR(2), CONSTRAINT FK_DOC_USE_TYPE FOREIGN KEY "
                           "(doc_type_code) REFERENCES doc_type_code (doc_type_code))"));
    execute(QStringLiteral("INSERT INTO doc_use VALUES ('01')"));
    ScriptedMessages messages;
    open();
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    const auto deleteRow = [&](int row) {
        docTypes.selectRow(row);
        click(QStringLiteral("Delete"));
    };
    const QStringList stored = column(kDocTypes);
    const int rows = docTypes.maxRows();

    deleteRow(rows); // the reserved 99: nothing asked, nothing done
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(docTypes.maxRows(), rows);

    messages.answer(PromptAnswer::Cancel);
    deleteRow(2);
    EXPECT_EQ(messages.arguments(), QStringList { "QCM003" });
    EXPECT_EQ(docTypes.maxRows(), rows);

    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    deleteRow(1); // in use elsewhere
    EXPECT_EQ(messages.arguments(), (QStringList { "QCM003", "ECM011" }));
    EXPECT_EQ(docTypes.maxRows(), rows);
    EXPECT_EQ(column(kDocTypes), stored);

    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    deleteRow(2);
    EXPECT_EQ(messages.arguments(), QStringList { "QCM003" });
    EXPECT_EQ(docTypes.maxRows(), rows - 1);
    EXPECT_EQ(docTypes.text(2, 1), QStringLiteral("03"));
    EXPECT_FALSE(column(kDocTypes).contains(QStringLiteral("02")));

    click(QStringLiteral("New")); // a row the table does not hold stays in the grid
    messages.answer(PromptAnswer::Ok);
    deleteRow(docTypes.maxRows());
    EXPECT_EQ(docTypes.maxRows(), rows);
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
}

TEST_F(BaseCodeWindowTest, LeavingATabWithEditsAsksFirst)
{
    ScriptedMessages messages;
    open();
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    rename(BaseCodeTab::DocTypes, 1, QStringLiteral("x"));
    QSignalSpy shown(window->frame(), &CodeTableFrame::tabShown);

    messages.answer(PromptAnswer::Cancel);
    showTab(BaseCodeTab::ClassGroups);
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" }); // asked once, not again on the way back
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.takeFirst(), (QVariantList { 0, true })); // back to the edits: no new visit
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(docTypes.text(1, 2), QStringLiteral("x"));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    messages.answer(PromptAnswer::Ok);
    showTab(BaseCodeTab::ClassGroups);
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM003", "WCM003" }));
    EXPECT_EQ(currentTab(), int(BaseCodeTab::ClassGroups));
    EXPECT_EQ(shown.takeFirst(), (QVariantList { int(BaseCodeTab::ClassGroups), false }));
    EXPECT_EQ(docTypes.text(1, 2), QStringLiteral("中文图书"));
    EXPECT_EQ(buttonsOn(), QStringList { "New" }); // the book-number groups are never deleted here

    showTab(BaseCodeTab::Carriers); // no edits: no question
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
}

TEST_F(BaseCodeWindowTest, ClosingWithEditsAsksAndMayKeepTheWindow)
{
    ScriptedMessages messages;
    open();
    rename(BaseCodeTab::DocTypes, 1, QStringLiteral("x"));

    messages.answer(PromptAnswer::Cancel);
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("BaseParam")));
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_FALSE(mainWindow().bolUnload);
    EXPECT_EQ(mainWindow().ActiveChildForm(), window);
    EXPECT_EQ(grid(BaseCodeTab::DocTypes).text(1, 2), QStringLiteral("x"));

    messages.answer(PromptAnswer::Ok);
    EXPECT_NE(openModule<frmBaseParam>(QStringLiteral("BaseParam")), nullptr);
    EXPECT_TRUE(mainWindow().bolUnload);
    EXPECT_EQ(column("SELECT doc_type_name FROM doc_type_code WHERE doc_type_code = '01'"), QStringList { "中文图书" });

    open(); // reopened: the stored rows, nothing asked
    EXPECT_EQ(grid(BaseCodeTab::DocTypes).text(1, 2), QStringLiteral("中文图书"));
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(BaseCodeWindowTest, TheSchemeCacheFollowsEverySaveAndDeleteOfTheSchemes)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::ClassSchemes);
    gClassSchemes = ResultShape();
    grid(BaseCodeTab::ClassSchemes).selectRow(1);
    messages.answer(PromptAnswer::Cancel);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(gClassSchemes.recordCount(), 2); // refilled although nothing was deleted

    DataGrid& schemes = grid(BaseCodeTab::ClassSchemes);
    ClickGridCell(schemes, 3, 5); // scheme 03 comes into use
    EXPECT_TRUE(enabled(QStringLiteral("Save")));
    click(QStringLiteral("Save"));
    EXPECT_EQ(gClassSchemes.recordCount(), 3);
    EXPECT_EQ(gClassSchemes.text(0, 2), QStringLiteral("03"));
}

TEST_F(BaseCodeWindowTest, WithoutClassGroupsTheLastTabIsLeftAlone)
{
    gClassGroup = false;
    ScriptedMessages messages;
    execute(QStringLiteral("INSERT INTO cls_group VALUES ('01', 'A')"));
    open();
    showTab(BaseCodeTab::ClassGroups);
    DataGrid& groups = grid(BaseCodeTab::ClassGroups);
    EXPECT_EQ(groups.maxRows(), 0);
    click(QStringLiteral("New"));
    EXPECT_EQ(groups.maxRows(), 0);
    EXPECT_FALSE(enabled(QStringLiteral("Cancel")));
    gClassGroup = true;
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseCodeWindowTest, EachWindowAsksForItsOwnRight)
{
    logIn(QStringLiteral("LIB1"), { QStringLiteral("6000"), QStringLiteral("6001") });
    ScriptedMessages messages;
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("BaseParam")));
    EXPECT_EQ(messages.arguments(), QStringList { "ECM504" });
    EXPECT_NE(openModule<frmBaseCode>(QStringLiteral("BaseCode")), nullptr);
    logIn(QStringLiteral("LIB2"), { QStringLiteral("6000"), QStringLiteral("6002") });
    EXPECT_NE(openModule<frmBaseParam>(QStringLiteral("BaseParam")), nullptr);
    EXPECT_FALSE(mainWindow().OpenModule(QStringLiteral("BaseCode")));
    EXPECT_EQ(messages.arguments(), (QStringList { "ECM504", "ECM504" }));
}

TEST_F(BaseCodeWindowTest, TheSideBarOpensTheWindowOnATab)
{
    ScriptedMessages messages;
    mainWindow().OpenModuleTab(QStringLiteral("BaseCode"), int(BaseCodeTab::ClassGroups));
    window = qobject_cast<frmBaseCode*>(mainWindow().ActiveChildForm());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(currentTab(), int(BaseCodeTab::ClassGroups));
    EXPECT_EQ(buttonsOn(), QStringList { "New" });
    // the next tab change hands on the right previous tab
    showTab(BaseCodeTab::Languages);
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(BaseCodeWindowTest, AFailedReloadKeepsTheGridAndTheWindow)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Carriers);
    DataGrid& carriers = grid(BaseCodeTab::Carriers);
    const int rows = carriers.maxRows();
    rename(BaseCodeTab::Carriers, 1, QStringLiteral("x"));
    execute(QStringLiteral("DROP TABLE carrier_code"));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(messages.arguments(), (QStringList { "WCM001", "ECM012" }));
    EXPECT_EQ(carriers.maxRows(), rows);
    EXPECT_TRUE(carriers.redraw());
    EXPECT_TRUE(window->isOpen());
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
}

TEST_F(BaseCodeWindowTest, AReloadLostWithTheConnectionShowsNothingOfAnotherTable)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Carriers);
    DataGrid& carriers = grid(BaseCodeTab::Carriers);
    rename(BaseCodeTab::Carriers, 1, QStringLiteral("x"));
    const QStringList codes = GridCodes(carriers);
    ASSERT_TRUE(database.loseProgramConnection(QStringLiteral("carrier_code")));
    // The reload is confirmed, the select fails as on a lost connection and the reconnect succeeds.
    messages.answer(PromptAnswer::Ok).answerWith([&](const MessagePrompt&) {
        database.restoreAfterLoss(QStringLiteral("carrier_code"));
        return PromptAnswer::Ok;
    });
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(
        messages.arguments(), (QStringList { "WCM001", "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(GridCodes(carriers), codes);
    EXPECT_EQ(carriers.text(1, 2), QStringLiteral("x"));
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));

    // Saved now, the rows stay in their own table.
    messages.clearShown();
    click(QStringLiteral("Save"));
    EXPECT_EQ(column(QStringLiteral("SELECT carrier_code FROM carrier_code ORDER BY carrier_code")), codes);
}

TEST(CodeGrid, ARowIsSentTrimmedUpperCasedAndQuoted)
{
    DataGrid grid;
    SetUpCodeGrid(grid, BaseCodeTable(BaseCodeTab::DocTypes));
    grid.setMaxRows(1);
    grid.setText(1, 1, QStringLiteral("05"));
    grid.setText(1, 2, QStringLiteral(" o'neil "));
    grid.setText(1, 3, QStringLiteral("1"));
    EXPECT_EQ(CodeRowCall(grid, 1, QStringLiteral(" XT_doc_type_code ")),
        QStringLiteral(" XT_doc_type_code '05','O''NEIL','1','0'"));
    grid.setText(1, 2, QString());
    EXPECT_EQ(CodeRowCall(grid, 1, QStringLiteral(" XT_doc_type_code ")),
        QStringLiteral(" XT_doc_type_code '05',NULL ,'1','0'"));
    grid.setText(1, 2, QStringLiteral("   "));
    EXPECT_EQ(CodeRowCall(grid, 1, QStringLiteral(" XT_doc_type_code ")),
        QStringLiteral(" XT_doc_type_code '05','','1','0'"));

    DataGrid money;
    SetUpCodeGrid(money, BaseCodeTable(BaseCodeTab::Currencies));
    money.setMaxRows(1);
    money.setText(1, 1, QStringLiteral("0001"));
    money.setText(1, 2, QStringLiteral("usd"));
    EXPECT_EQ(
        CodeRowCall(money, 1, QStringLiteral(" XT_money_type ")), QStringLiteral(" XT_money_type '0001','USD',NULL "));
}
