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
#include "core/OperatorSession.h"
#include "core/PasswordHash.h"
#include "core/SysEnvironment.h"
#include "platform/db/SqliteFiles.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/HeaderContainer.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/NavigationTree.h"
#include "shell/OperatorLogin.h"
#include "shell/frmSysLogo.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

const QString kDocTypes = QStringLiteral("SELECT doc_type_code FROM doc_type_code ORDER BY doc_type_code");

class BaseCodeWindowTest : public ModuleWindowTest
{
protected:
    explicit BaseCodeWindowTest(TestBackend backend = TestBackend::Sqlite)
        : ModuleWindowTest(backend)
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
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

class BaseCodeBackendTest : public BaseCodeWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    BaseCodeBackendTest()
        : BaseCodeWindowTest(GetParam())
    {
    }
};

} // namespace

OSTREL_BOTH_BACKENDS(BaseCodeBackendTest);

// A name the table cannot hold stops the whole save, its cell selected and the edits kept; quotes,
// backslashes and SQL-looking text go through as the other names do.
TEST_P(BaseCodeBackendTest, TextTheTableCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    ScriptedMessages messages;
    open();
    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    const QString code = docTypes.text(2, 1);
    const QString before = storedName("doc_type_code", "doc_type_name", "doc_type_code", code);
    const struct
    {
        QString typed;
        QString message;
    } refused[] = {
        { QStringLiteral("期刊😀"),
            QStringLiteral("E第2行“文献类型名称”含有GBK中没有的字符“😀”（U+1F600），不能保存。") },
        { QStringLiteral("잡지"), QStringLiteral("E第2行“文献类型名称”含有GBK中没有的字符“잡”（U+C7A1），不能保存。") },
        // GBK has "é" but not the "É" the save would store.
        { QStringLiteral("café"), QStringLiteral("E第2行“文献类型名称”含有GBK中没有的字符“É”（U+00C9），不能保存。") },
        { QStringLiteral("期") + QChar(0) + QStringLiteral("刊"),
            QStringLiteral("E第2行“文献类型名称”含有NUL字符（U+0000），NUL字符不能保存。") },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        docTypes.setActiveCell(1, 1);
        if (c.typed.contains(QChar(0))) {
            // No key gives a NUL: it is pasted into the cell's editor.
            TypeIntoGridCell(docTypes, 2, 2, c.typed.left(1));
            PasteText(QApplication::focusWidget(), c.typed.mid(1));
            PressKeyInGrid(Qt::Key_Return);
        } else {
            rename(BaseCodeTab::DocTypes, 2, c.typed);
        }
        ASSERT_EQ(docTypes.text(2, 2), c.typed);
        messages.clearShown();
        click(QStringLiteral("Save"));
        EXPECT_EQ(messages.arguments(), QStringList { c.message });
        EXPECT_EQ(storedName("doc_type_code", "doc_type_name", "doc_type_code", code), before);
        EXPECT_EQ(docTypes.activeRow(), 2);
        EXPECT_EQ(docTypes.activeCol(), 2);
        EXPECT_TRUE(enabled(QStringLiteral("Save")));
    }
    // "ß", which GBK lacks, is stored upper-cased as "SS": the name as stored can be held.
    rename(BaseCodeTab::DocTypes, 2, QStringLiteral("Gauß"));
    messages.clearShown();
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedName("doc_type_code", "doc_type_name", "doc_type_code", code), QStringLiteral("GAUSS"));
    const QString hostile = QStringLiteral("x'); DROP TABLE doc_type_code; -- \\' \"q\" ..\\..");
    rename(BaseCodeTab::DocTypes, 2, hostile);
    messages.clearShown();
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedName("doc_type_code", "doc_type_name", "doc_type_code", code), hostile.toUpper());
    EXPECT_EQ(column(kDocTypes).size(), docTypes.maxRows());
}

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
    EXPECT_EQ(grid(BaseCodeTab::Currencies).text(2, 3), QStringLiteral("7.1")); // shown as 7.10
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
    EXPECT_EQ(messages.argumentCodes(), QStringList { "ECM012" });
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("人民币"));
    EXPECT_EQ(money.text(1, 2), QStringLiteral("x"));
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    money.setText(2, 3, QStringLiteral("7.25"));
    click(QStringLiteral("Save"));
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("X"));
    EXPECT_EQ(column("SELECT exchange_rate FROM money_type WHERE money_code = '0002'"), QStringList { "7.25" });
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete" }));
}

// A full disk is said to be one, naming the database file, and the operator is not asked to reconnect:
// nothing was stored, the rows stay as typed, and the save goes through once there is room again.
TEST_F(BaseCodeWindowTest, ASaveOnAFullDiskSaysSoAndKeepsTheRows)
{
    if (!db::SqliteFileLayerInUse())
        GTEST_SKIP() << "the full disk is played by the program's own file layer, left out in this run";
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    rename(BaseCodeTab::Currencies, 1, QStringLiteral("x"));
    db::FailLogWriteForTest(0, true);
    click(QStringLiteral("Save"));
    db::FailLogWriteForTest(-1);
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'\n').toStdString();
    const QString box = messages.last().text;
    const QString file = QDir::toNativeSeparators(database.sqliteFile());
    EXPECT_TRUE(box.startsWith(
        QStringLiteral("数据库文件“%1”所在的磁盘已满。这次的修改没有保存，已保存的数据不受影响。").arg(file)))
        << box.toStdString();
    EXPECT_TRUE(box.contains(database.folder().filePath(QStringLiteral("ostrel.db")))) << box.toStdString();
    EXPECT_EQ(messages.last().buttons, PromptButtons::Ok);
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("人民币"));
    EXPECT_EQ(column("PRAGMA integrity_check"), QStringList { "ok" });
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("X"));
}

// Another program writing the embedded database (it holds the file in a transaction of its own): the
// save waits, then says in Chinese that the file is in use and names it, never that a record is locked;
// the rows stay as typed and the save goes through once the other program lets go.
TEST_F(BaseCodeWindowTest, ASaveWhileAnotherProgramWritesTheDatabaseNamesTheFileInUse)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    rename(BaseCodeTab::Currencies, 1, QStringLiteral("x"));
    // The program's connection made again with a short wait: the test need not sit out the program's.
    gOraDatabase = gOraSession->AttachDatabase(database.openConnection());
    std::unique_ptr<db::Connection> other = database.openConnection();
    ASSERT_TRUE(other && other->execScript(QStringLiteral("BEGIN IMMEDIATE")));
    click(QStringLiteral("Save"));
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'\n').toStdString();
    const QString box = messages.last().text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("数据库文件“%1”正被另一个程序或工作站使用")
                                   .arg(QDir::toNativeSeparators(database.sqliteFile()))))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("这次的修改没有保存"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("锁定"))) << box.toStdString();
    EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));

    ASSERT_TRUE(other->execScript(QStringLiteral("ROLLBACK")));
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(storedName("money_type", "money_name", "money_code", "0001"), QStringLiteral("X"));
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
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral(
                  "CREATE TABLE doc_use (doc_type_code VARCHAR(2), CONSTRAINT FK_DOC_USE_TYPE FOREIGN KEY "
                  "(doc_type_code) REFERENCES doc_type_code (doc_type_code))")),
        QString());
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
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 中文期刊”") }));
    EXPECT_EQ(docTypes.maxRows(), rows);

    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    deleteRow(1); // in use elsewhere
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“01 中文图书”"), "ECM011" }));
    EXPECT_EQ(docTypes.maxRows(), rows);
    EXPECT_EQ(column(kDocTypes), stored);

    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    deleteRow(2);
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02 中文期刊”") }));
    EXPECT_EQ(docTypes.maxRows(), rows - 1);
    EXPECT_EQ(docTypes.text(2, 1), QStringLiteral("03"));
    EXPECT_FALSE(column(kDocTypes).contains(QStringLiteral("02")));

    // A new row never saved: the question, then the row leaves the grid and nothing is deleted.
    click(QStringLiteral("New"));
    ASSERT_EQ(docTypes.maxRows(), rows);
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    deleteRow(docTypes.maxRows());
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“02”") }));
    EXPECT_EQ(docTypes.maxRows(), rows - 1);
    EXPECT_EQ(column(kDocTypes).size(), stored.size() - 1);
    EXPECT_TRUE(enabled(QStringLiteral("Cancel"))) << "other pending edits stay pending";
}

// Codes are stored trimmed and upper-cased; Delete looks for the stored form, and a typed row
// that is not stored yet never deletes a stored row of the same code.
TEST_F(BaseCodeWindowTest, DeleteFindsATypedCodeInItsStoredFormAndDropsANewRowAlone)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Countries);
    DataGrid& countries = grid(BaseCodeTab::Countries);
    const int rows = countries.maxRows();
    click(QStringLiteral("New"));
    TypeIntoGridCell(countries, rows + 1, 1, QStringLiteral("zq"));
    PressKeyInGrid(Qt::Key_Return);
    TypeIntoGridCell(countries, rows + 1, 2, QStringLiteral("zed"));
    PressKeyInGrid(Qt::Key_Return);
    click(QStringLiteral("Save"));
    ASSERT_EQ(storedName("country_code", "country_name", "country_code", "ZQ"), QStringLiteral("ZED"));
    messages.answer(PromptAnswer::Ok);
    countries.selectRow(rows + 1);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(messages.arguments(), (QStringList { QStringLiteral("QCM003“zq zed”") }));
    EXPECT_EQ(countries.maxRows(), rows);
    EXPECT_TRUE(column(QStringLiteral("SELECT country_code FROM country_code WHERE country_code = 'ZQ'")).isEmpty());

    // A new row typed "fr" beside the stored FR, then deleted: FR stays stored.
    const int fr = int(GridCodes(countries).indexOf(QStringLiteral("FR"))) + 1;
    ASSERT_GT(fr, 0);
    click(QStringLiteral("New"));
    TypeIntoGridCell(countries, rows + 1, 1, QStringLiteral("fr"));
    PressKeyInGrid(Qt::Key_Return);
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    countries.selectRow(rows + 1);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(countries.maxRows(), rows);
    EXPECT_EQ(storedName("country_code", "country_name", "country_code", "FR"), QStringLiteral("法国"));
}

// The save procedures write a row under a code the table holds over that row.
TEST_F(BaseCodeWindowTest, ATypedCodeThatAnotherRowHoldsIsRefusedBeforeAnythingIsWritten)
{
    ScriptedMessages messages;
    open();
    const struct
    {
        BaseCodeTab tab;
        const char* table;
        const char* nameColumn;
        const char* keyColumn;
        const char* stored; // a stored code
        const char* typed; // the same code as typed
    } cases[] = {
        { BaseCodeTab::Countries, "country_code", "country_name", "country_code", "FR", "fr" },
        { BaseCodeTab::Languages, "language_code", "lang_name", "lang_code", "CHI", "chi" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        showTab(c.tab);
        DataGrid& codes = grid(c.tab);
        const QString before = storedName(c.table, c.nameColumn, c.keyColumn, c.stored);
        ASSERT_FALSE(before.isEmpty());
        const int row = codes.maxRows() + 1;
        click(QStringLiteral("New"));
        TypeIntoGridCell(codes, row, 1, QString::fromLatin1(c.typed));
        PressKeyInGrid(Qt::Key_Return);
        TypeIntoGridCell(codes, row, 2, QStringLiteral("二"));
        PressKeyInGrid(Qt::Key_Return);
        messages.clearShown();
        click(QStringLiteral("Save"));
        EXPECT_EQ(messages.arguments(), QStringList { "ECM010" });
        EXPECT_EQ(storedName(c.table, c.nameColumn, c.keyColumn, c.stored), before) << "the stored row is untouched";
        EXPECT_EQ(codes.activeRow(), row) << "the typed code is the cell selected";
        EXPECT_EQ(codes.activeCol(), 1);
        EXPECT_TRUE(enabled(QStringLiteral("Save")) && enabled(QStringLiteral("Cancel"))) << "the edits are kept";
        // Corrected, it is saved.
        TypeIntoGridCell(codes, row, 1, QStringLiteral("zz"));
        PressKeyInGrid(Qt::Key_Return);
        messages.clearShown();
        click(QStringLiteral("Save"));
        EXPECT_TRUE(messages.arguments().isEmpty());
        EXPECT_EQ(storedName(c.table, c.nameColumn, c.keyColumn, "ZZ"), QStringLiteral("二"));
        EXPECT_EQ(storedName(c.table, c.nameColumn, c.keyColumn, c.stored), before);
    }
}

// Opening a module that has no window yet, then turning to another group of the side bar, leaves
// the open window and its edits in view.
TEST_F(BaseCodeWindowTest, AModuleThatCannotOpenLeavesTheOpenWindowInView)
{
    ScriptedMessages messages;
    frmMain& main = mainWindow();
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("SystemBaseParam"));
    ASSERT_NE(qobject_cast<frmBaseParam*>(main.ActiveChildForm()), nullptr);
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("L1"));
    window = qobject_cast<frmBaseCode*>(main.ActiveChildForm());
    ASSERT_NE(window, nullptr);
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("SystemLocation")); // no window for it yet
    ClickSideBarGroup(main, QStringLiteral("流通参数代码"));
    const auto inView = [&](QWidget* widget) {
        QWidget* area = main.mdiClient->viewport();
        QWidget* top = area->childAt(area->rect().center());
        return widget->isVisible() && top && (top == widget || widget->isAncestorOf(top));
    };
    EXPECT_EQ(main.ActiveChildForm(), window);
    EXPECT_TRUE(inView(window)) << "the work area shows the base code editor";
    EXPECT_EQ(main.mdiClient->activeSubWindow()->widget(), window);

    DataGrid& docTypes = grid(BaseCodeTab::DocTypes);
    click(QStringLiteral("New"));
    EXPECT_TRUE(inView(docTypes.view()->viewport()));
    messages.answer(PromptAnswer::Cancel);
    ClickSideBarNode(main.tvBaseSet, QStringLiteral("L1"));
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_TRUE(inView(window)) << "the window that kept its edits stays in view";
    EXPECT_TRUE(enabled(QStringLiteral("Cancel")));
}

// A re-login keeps a module window only for an operator who holds its right.
TEST_F(BaseCodeWindowTest, AReLoginClosesTheWindowTheNewOperatorMayNotUse)
{
    execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) VALUES ('LIB2', %1, "
                           "'乙', '1', '1')")
                .arg(QuoteSqlText(HashPassword(QStringLiteral("pw2")))));
    execute(QStringLiteral("INSERT INTO loca_comp_lst (location, comp_name) VALUES ('A01', %1)")
                .arg(QuoteSqlText(GetComputerNameText())));
    execute(QStringLiteral("INSERT INTO user_comp_lst (wkr_no, comp_name) VALUES ('LIB2', %1)")
                .arg(QuoteSqlText(GetComputerNameText())));
    execute(QStringLiteral("INSERT INTO user_auth_lst (modu_code, wkr_no) VALUES ('6000', 'LIB2'), ('6002', 'LIB2')"));
    ScriptedMessages messages;
    frmMain& main = mainWindow();
    // The menu's "重新登录", then LIB2 logs in at the modal login window once it is up.
    const auto reLoginAsLib2 = [&] {
        bool loggedIn = false;
        auto* poll = new QTimer(&main);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &loggedIn] {
            auto* logo = qobject_cast<frmSysLogo*>(QApplication::activeModalWidget());
            if (!logo)
                return;
            poll->stop();
            poll->deleteLater();
            logo->findChild<QComboBox*>(QStringLiteral("cboUser"))->setEditText(QStringLiteral("LIB2"));
            logo->findChild<QLineEdit*>(QStringLiteral("txtPwd"))->setText(QStringLiteral("pw2"));
            loggedIn = true;
            logo->cmdLogin_Click();
        });
        poll->start();
        ASSERT_TRUE(ChooseMenuCommand(*main.cmdBar, QStringLiteral("mnuLogin"), MenuHand::Mouse));
        ASSERT_TRUE(loggedIn) << "no modal login window";
    };

    // With unsaved edits: the question first; Cancel keeps the edits and the operator who made them.
    open();
    rename(BaseCodeTab::DocTypes, 1, QStringLiteral("改"));
    messages.answer(PromptAnswer::Cancel);
    reLoginAsLib2();
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(gOperator, QStringLiteral("ROOT"));
    EXPECT_EQ(main.StatusPanelText(), QStringLiteral("图书馆 - ROOT"));

    // OK drops them and closes the window.
    messages.clearShown();
    messages.answer(PromptAnswer::Ok);
    reLoginAsLib2();
    EXPECT_EQ(messages.arguments(), QStringList { "WCM003" });
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(gOperator, QStringLiteral("LIB2"));
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("Nothing"));
    EXPECT_EQ(column(QStringLiteral("SELECT doc_type_name FROM doc_type_code WHERE doc_type_name = '改'")).size(), 0);

    // Without edits the window closes without a word; a window the operator may use stays.
    logIn(QStringLiteral("ROOT"));
    open();
    messages.clearShown();
    reLoginAsLib2();
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_FALSE(window->isOpen());
    auto* params = openModule<frmBaseParam>(QStringLiteral("BaseParam"));
    ASSERT_NE(params, nullptr);
    reLoginAsLib2();
    EXPECT_TRUE(params->isOpen()) << "LIB2 holds 6002";
    EXPECT_EQ(main.ActiveModuleKey(), QStringLiteral("BaseParam"));
}

TEST_F(BaseCodeWindowTest, RatesShowTheirTwoDecimalsAndAreWrittenBackWithTwoPlaces)
{
    // The fourth rate holds more decimals than the grid shows: another client wrote it on the embedded
    // database, which keeps any number in a money column.
    execute(QStringLiteral("UPDATE money_type SET exchange_rate = 0.0525 WHERE money_code = (SELECT money_code FROM "
                           "money_type ORDER BY money_code LIMIT 1 OFFSET 3)"));
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    DataGrid& currencies = grid(BaseCodeTab::Currencies);
    QAbstractItemModel* cells = currencies.view()->model();
    QStringList shown;
    for (int row = 0; row < cells->rowCount(); ++row)
        shown << cells->index(row, 2).data().toString();
    ASSERT_GE(shown.size(), 5);
    EXPECT_EQ((QStringList { shown[0], shown[1], shown[4] }), (QStringList { "1.00", "7.10", "0.05" }));
    EXPECT_EQ(currencies.text(2, 3), QStringLiteral("7.1")) << "the cell keeps the stored text";
    EXPECT_EQ(shown[3], QStringLiteral("0.05"));

    // A save of another column of the row writes the rate back as money is stored on both databases:
    // two places, rounded as the server rounds (it could never hold 0.0525).
    const QString code = currencies.text(4, 1);
    rename(BaseCodeTab::Currencies, 4, QStringLiteral("usd"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT money_name || '|' || exchange_rate FROM money_type WHERE money_code = '%1'")
                         .arg(code)),
        QStringList { QStringLiteral("USD|0.05") });
}

// A rate typed over in its cell is stored as typed; one left half typed (a point with no number yet, a
// number ending in its point) stays in its cell and the save refuses it, naming the row and the column,
// with nothing written: it is never stored as the rate the cell held.
TEST_P(BaseCodeBackendTest, ARateTypedOverIsStoredAndAHalfTypedOneIsRefused)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    DataGrid& currencies = grid(BaseCodeTab::Currencies);
    const QString code = currencies.text(2, 1);
    const auto storedRate = [&] {
        return column(QStringLiteral("SELECT exchange_rate FROM money_type WHERE money_code = '%1'").arg(code)).value(0);
    };
    const auto typeRate = [&](const QString& text) {
        currencies.view()->setFocus();
        currencies.setActiveCell(2, 3);
        QTest::keyClick(currencies.view(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        TypeText(editor, text);
        PressKeyInGrid(Qt::Key_Return);
    };
    typeRate(QStringLiteral("7.25"));
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'|').toStdString();
    EXPECT_EQ(storedRate().toDouble(), 7.25);

    for (const char* halfTyped : { ".", "12." }) {
        SCOPED_TRACE(halfTyped);
        messages.clearShown();
        typeRate(QString::fromLatin1(halfTyped));
        EXPECT_EQ(currencies.text(2, 3), QString::fromLatin1(halfTyped)) << "the cell keeps what was typed";
        EXPECT_EQ(currencies.view()->model()->index(1, 2).data().toString(), QString::fromLatin1(halfTyped))
            << "and shows it as typed, as the refusal names it";
        click(QStringLiteral("Save"));
        EXPECT_EQ(messages.texts(),
            QStringList { QStringLiteral("第2行“人民币汇率”“%1”不是完整的数字。").arg(QString::fromLatin1(halfTyped)) });
        EXPECT_EQ(storedRate().toDouble(), 7.25);
        EXPECT_EQ(currencies.activeRow(), 2);
        EXPECT_EQ(currencies.activeCol(), 3);
        EXPECT_EQ(buttonsOn(), (QStringList { "New", "Delete", "Save", "Cancel" }));
    }
}

// Tab and Shift+Tab leave a half-typed rate as Enter does: the cell keeps "12." and shows it so, and the
// value typed next goes into the cell the key went on to, never into the rate; the save refuses the rate.
TEST_P(BaseCodeBackendTest, TabAndShiftTabLeaveAHalfTypedRateAndTheNextValueGoesOn)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Currencies);
    DataGrid& currencies = grid(BaseCodeTab::Currencies);
    const QString code = currencies.text(2, 1);
    const QStringList stored = column(
        QStringLiteral("SELECT money_name || '|' || exchange_rate FROM money_type WHERE money_code = '%1'").arg(code));
    for (const Qt::Key leave : { Qt::Key_Tab, Qt::Key_Backtab }) {
        SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        currencies.view()->setFocus();
        currencies.setActiveCell(2, 3);
        QTest::keyClick(currencies.view(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        TypeText(editor, QStringLiteral("12."));
        QTest::keyClick(editor, leave, leave == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NE(QApplication::focusWidget(), editor) << "the key left the cell";
        EXPECT_NE(currencies.activeCol(), 3) << "on to another cell";
        if (leave == Qt::Key_Backtab) {
            for (const QChar ch : QStringLiteral("XB"))
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            PressKeyInGrid(Qt::Key_Return);
            EXPECT_EQ(currencies.text(2, 2), QStringLiteral("XB")) << "the next value went to the name";
        } else {
            for (const QChar ch : QStringLiteral("34"))
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        }
        EXPECT_EQ(currencies.text(2, 3), QStringLiteral("12.")) << "nothing typed next ran into the rate";
        EXPECT_EQ(currencies.view()->model()->index(1, 2).data().toString(), QStringLiteral("12."));
    }
    messages.clearShown();
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.texts(), QStringList { QStringLiteral("第2行“人民币汇率”“12.”不是完整的数字。") });
    EXPECT_EQ(column(QStringLiteral("SELECT money_name || '|' || exchange_rate FROM money_type WHERE money_code = '%1'")
                         .arg(code)),
        stored);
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
    ASSERT_EQ(database.setUpAsOwner(QStringLiteral("DROP TABLE carrier_code")), QString());
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(messages.argumentCodes(), (QStringList { "WCM001", "ECM012" }));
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

namespace {

class BaseCodeOnServerTest : public BaseCodeWindowTest
{
protected:
    BaseCodeOnServerTest()
        : BaseCodeWindowTest(TestBackend::Postgres)
    {
    }
};

} // namespace

// The server ends the session after the first row of the grid is written: no row is stored, the
// edits stay in the grid with Save on, and Save stores them after the reconnect.
TEST_F(BaseCodeOnServerTest, ASaveLostHalfWayStoresNoRowAndGoesThroughAfterTheReconnect)
{
    ScriptedMessages messages;
    open();
    showTab(BaseCodeTab::Carriers);
    DataGrid& carriers = grid(BaseCodeTab::Carriers);
    ASSERT_GE(carriers.maxRows(), 3);
    const QString first = carriers.text(1, 1);
    const QString third = carriers.text(3, 1);
    const QString before = storedName("carrier_code", "carrier_name", "carrier_code", first);
    rename(BaseCodeTab::Carriers, 1, QStringLiteral("一"));
    rename(BaseCodeTab::Carriers, 3, QStringLiteral("三"));
    ASSERT_TRUE(database.loseProgramConnectionAtWrite(QStringLiteral("carrier_code"), 1));
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Save"));
    EXPECT_EQ(messages.arguments(), (QStringList { "S网络非正常中断，重新连接数据库？", "I数据库连接成功！" }));
    EXPECT_EQ(storedName("carrier_code", "carrier_name", "carrier_code", first), before);
    EXPECT_EQ(carriers.text(1, 2), QStringLiteral("一"));
    EXPECT_TRUE(enabled(QStringLiteral("Save")));

    messages.clearShown();
    click(QStringLiteral("Save"));
    EXPECT_TRUE(messages.arguments().isEmpty());
    EXPECT_EQ(storedName("carrier_code", "carrier_name", "carrier_code", first), QStringLiteral("一"));
    EXPECT_EQ(storedName("carrier_code", "carrier_name", "carrier_code", third), QStringLiteral("三"));
}

// A name is stored as the grid shows it: trimmed and upper-cased, a quote kept; a name of blanks is
// stored as no name (NULL).
TEST_F(BaseCodeWindowTest, ANameIsStoredTrimmedAndUpperCased)
{
    ScriptedMessages messages;
    open();
    const QString code = grid(BaseCodeTab::DocTypes).text(1, 1);
    const QString stored
        = QStringLiteral("SELECT coalesce('[' || doc_type_name || ']', 'NULL') FROM doc_type_code WHERE "
                         "doc_type_code = '%1'")
              .arg(code);
    const struct
    {
        QString typed;
        QString stored;
    } cases[] = {
        { QStringLiteral(" o'neil "), QStringLiteral("[O'NEIL]") },
        { QStringLiteral("   "), QStringLiteral("NULL") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        rename(BaseCodeTab::DocTypes, 1, c.typed);
        click(QStringLiteral("Save"));
        EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
        EXPECT_EQ(column(stored), QStringList { c.stored });
    }
}
