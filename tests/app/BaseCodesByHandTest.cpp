// A librarian's first errands in the program as main() wires it: log in as ROOT, open an editor
// from the side bar, add codes, save them and find them after reopening.
#include "app/ProgramWiring.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "circulation/frmCircBase.h"
#include "core/LibDb.h"
#include "core/PasswordHash.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/NavigationTree.h"
#include "platform/widgets/SideBar.h"
#include "shell/ShellHooks.h"
#include "shell/Startup.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"
#include "shell/frmSysLogo.h"
#include "support/GridActions.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

frmSysLogo* loginWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* logo = qobject_cast<frmSysLogo*>(w); logo && logo->isVisible())
            return logo;
    return nullptr;
}

void typeAndEnter(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Opens the tree's group in the side bar and clicks the node.
void clickNode(NavigationTree* tree, const QString& key)
{
    QTreeWidgetItem* node = tree->node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    MainForm()->sbLeft->setCurrentWidget(tree->parentWidget());
    QCoreApplication::processEvents();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void clickButton(const QString& key)
{
    QTest::mouseClick(MainForm()->tbToolbar->widgetForItem(key), Qt::LeftButton);
}

QString storedValue(const QString& sql)
{
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << gErrDesc.toStdString();
    return result.text(0, 0);
}

} // namespace

// The program as main() starts it on a fresh database, ROOT logged in through the login window.
class ByHand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) "
                                                "VALUES ('ROOT', %1, '系统管理员', '1', '1')")
                                     .arg(QuoteSqlText(HashPassword(QStringLiteral("pw"))))),
            0);
        SetExitHandler([this](int code) { exits.push_back(code); });
        WireProgram();
        Main();

        frmSysLogo* logo = loginWindow();
        ASSERT_NE(logo, nullptr);
        logo->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(logo));
        typeAndEnter(QStringLiteral("root"));
        typeAndEnter(QStringLiteral("pw"));
        main = MainForm();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }

    void TearDown() override
    {
        EXPECT_TRUE(exits.empty());
        delete main;
        ClearWindowRegistry();
        SetMarcIndexParamsLoader({});
        SetMainWindowOpener({});
        SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
    }

    TestDatabase database;
    ScriptedMessages messages;
    std::vector<int> exits;
    frmMain* main = nullptr;
};

TEST_F(ByHand, ALibrarianAddsADocumentTypeAndSetsTheLibraryName)
{
    clickNode(main->tvBaseSet, QStringLiteral("SystemBaseCode"));
    auto* codes = qobject_cast<frmBaseCode*>(main->ActiveChildForm());
    ASSERT_NE(codes, nullptr);
    DataGrid* docTypes = codes->grid(0);
    clickButton(QStringLiteral("New"));
    const int row = docTypes->maxRows();
    const QString code = docTypes->text(row, 1);
    TypeIntoGridCell(*docTypes, row, 2, QStringLiteral("Maps"));
    PressKeyInGrid(Qt::Key_Return);
    clickButton(QStringLiteral("Save"));
    EXPECT_EQ(
        storedValue(QStringLiteral("SELECT doc_type_name FROM doc_type_code WHERE doc_type_code = '%1'").arg(code)),
        QStringLiteral("MAPS"));

    clickNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    auto* params = qobject_cast<frmBaseParam*>(main->ActiveChildForm());
    ASSERT_NE(params, nullptr);
    LibText* libraryName = params->txtBaseParam[1];
    libraryName->selectAll();
    QTest::keyClicks(libraryName, QStringLiteral("City Library"));
    clickButton(QStringLiteral("Save"));

    clickNode(main->tvBaseSet, QStringLiteral("SystemBaseCode"));
    ASSERT_EQ(main->ActiveChildForm(), codes);
    const int stored = int(GridCodes(*docTypes).indexOf(code)) + 1;
    ASSERT_GT(stored, 0);
    EXPECT_EQ(docTypes->text(stored, 2), QStringLiteral("MAPS"));
    clickNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    EXPECT_EQ(params->txtBaseParam[1]->text(), QStringLiteral("City Library"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}

TEST_F(ByHand, ALibrarianAddsACirculationTypeWithItsClassRangesAndADepartment)
{
    clickNode(main->tvRecycleParam, QStringLiteral("CirculateCircBase"));
    auto* circ = qobject_cast<frmCircBase*>(main->ActiveChildForm());
    ASSERT_NE(circ, nullptr);
    QTabBar* tabs = circ->sstCircBase->tabBar();
    const auto showTab = [&](int tab) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center()); };

    showTab(2);
    DataGrid* types = circ->grid(2);
    types->selectRow(1); // the reserved 00 stays
    clickButton(QStringLiteral("Delete"));
    EXPECT_EQ(GridCodes(*types), (QStringList { "00", "99" }));
    clickButton(QStringLiteral("New"));
    ASSERT_EQ(types->text(3, 1), QStringLiteral("01"));
    TypeIntoGridCell(*types, 3, 2, QStringLiteral("Fiction"));
    PressKeyInGrid(Qt::Key_Return);
    clickButton(QStringLiteral("Save"));

    showTab(4);
    DataGrid* departments = circ->grid(4);
    clickButton(QStringLiteral("New"));
    TypeIntoGridCell(*departments, 1, 1, QStringLiteral("cs"));
    PressKeyInGrid(Qt::Key_Return);
    TypeIntoGridCell(*departments, 1, 2, QStringLiteral("Computing"));
    PressKeyInGrid(Qt::Key_Return);
    clickButton(QStringLiteral("Save"));

    clickNode(main->tvRecycleParam, QStringLiteral("L4"));
    ASSERT_EQ(circ->sstCircBase->currentIndex(), 3);
    DataGrid* ranges = circ->spdCircSectionCode;
    ASSERT_EQ(GridCodes(*ranges), (QStringList { "00", "01", "99" }));
    TypeIntoGridCell(*ranges, 2, 3, QStringLiteral("I2"));
    PressKeyInGrid(Qt::Key_Return);
    clickButton(QStringLiteral("Save"));

    clickNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    clickNode(main->tvRecycleParam, QStringLiteral("CirculateCircBase"));
    ASSERT_EQ(main->ActiveChildForm(), circ);
    EXPECT_EQ(GridCodes(*types), (QStringList { "00", "01", "99" }));
    EXPECT_EQ(types->text(2, 2), QStringLiteral("FICTION"));
    EXPECT_EQ(GridCodes(*departments), QStringList { "CS" });
    clickNode(main->tvRecycleParam, QStringLiteral("L4"));
    EXPECT_EQ(ranges->text(2, 3), QStringLiteral("I2"));
    EXPECT_EQ(
        storedValue(QStringLiteral("SELECT class FROM circ_type_sort WHERE cls_id = '01' AND circ_type_code = '01'")),
        QStringLiteral("I2"));
    EXPECT_TRUE(messages.arguments().isEmpty());
}
