// A librarian's first errand in the program as main() wires it: log in as ROOT, open the base code
// editor from the side bar, add a document type, save it and find it after reopening; do the same
// for a system parameter.
#include "app/ProgramWiring.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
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

TEST(BaseCodesByHand, ALibrarianAddsADocumentTypeAndSetsTheLibraryName)
{
    TestDatabase database;
    ASSERT_TRUE(database.connectProgram()) << gErrDesc.toStdString();
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_name, code2, wkr_flag) "
                                            "VALUES ('ROOT', %1, '系统管理员', '1', '1')")
                                 .arg(QuoteSqlText(HashPassword(QStringLiteral("pw"))))),
        0);
    std::vector<int> exits;
    SetExitHandler([&](int code) { exits.push_back(code); });
    WireProgram();
    ScriptedMessages messages;
    Main();

    frmSysLogo* logo = loginWindow();
    ASSERT_NE(logo, nullptr);
    logo->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(logo));
    typeAndEnter(QStringLiteral("root"));
    typeAndEnter(QStringLiteral("pw"));
    frmMain* main = MainForm();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));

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
    EXPECT_TRUE(exits.empty());

    delete main;
    ClearWindowRegistry();
    SetMarcIndexParamsLoader({});
    SetMainWindowOpener({});
    SetExitHandler([](int) { ADD_FAILURE() << "the program ended outside a test"; });
}
