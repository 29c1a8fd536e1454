// A librarian's first errand in the program as main() wires it: log in as ROOT, open the base code
// editor from the side bar, add a document type, save it and find it after reopening; do the same
// for a system parameter.
#include "ByHandSupport.h"
#include "basecodes/CodeGrid.h"
#include "basecodes/frmBaseCode.h"
#include "basecodes/frmBaseParam.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/LibText.h"
#include "shell/frmMain.h"
#include "support/GridActions.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(BaseCodesByHand, ALibrarianAddsADocumentTypeAndSetsTheLibraryName)
{
    ProgramByHand program;
    frmMain* main = program.main();
    ASSERT_NE(main, nullptr);

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseCode"));
    auto* codes = qobject_cast<frmBaseCode*>(main->ActiveChildForm());
    ASSERT_NE(codes, nullptr);
    DataGrid* docTypes = codes->grid(0);
    ClickToolbarButton(QStringLiteral("New"));
    const int row = docTypes->maxRows();
    const QString code = docTypes->text(row, 1);
    TypeIntoGridCell(*docTypes, row, 2, QStringLiteral("Maps"));
    PressKeyInGrid(Qt::Key_Return);
    ClickToolbarButton(QStringLiteral("Save"));
    EXPECT_EQ(
        StoredValue(QStringLiteral("SELECT doc_type_name FROM doc_type_code WHERE doc_type_code = '%1'").arg(code)),
        QStringLiteral("MAPS"));

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    auto* params = qobject_cast<frmBaseParam*>(main->ActiveChildForm());
    ASSERT_NE(params, nullptr);
    LibText* libraryName = params->txtBaseParam[1];
    libraryName->selectAll();
    QTest::keyClicks(libraryName, QStringLiteral("City Library"));
    ClickToolbarButton(QStringLiteral("Save"));

    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseCode"));
    ASSERT_EQ(main->ActiveChildForm(), codes);
    const int stored = int(GridCodes(*docTypes).indexOf(code)) + 1;
    ASSERT_GT(stored, 0);
    EXPECT_EQ(docTypes->text(stored, 2), QStringLiteral("MAPS"));
    ClickSideBarNode(main->tvBaseSet, QStringLiteral("SystemBaseParam"));
    EXPECT_EQ(params->txtBaseParam[1]->text(), QStringLiteral("City Library"));
    EXPECT_TRUE(program.messages.arguments().isEmpty());
    EXPECT_TRUE(program.exits.empty());
}
