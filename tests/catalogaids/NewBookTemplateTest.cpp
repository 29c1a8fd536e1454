// The new-book classification template and its sub-class dialog on the real main window, on both
// backends: the grid as the stored rows make it, New, Modify and Delete through the dialog, each
// written whole or not at all.
#include "catalogaids/CatalogAidRules.h"
#include "catalogaids/CatalogAidWindows.h"
#include "catalogaids/frmNewBook.h"
#include "catalogaids/frmNewClsComp.h"
#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/HelpPanel.h"
#include "platform/widgets/LibText.h"
#include "platform/widgets/NavigationTree.h"
#include "support/DialogPlayer.h"
#include "support/GridActions.h"
#include "support/MainWindowHands.h"
#include "support/ModuleWindowTest.h"
#include "support/RefuseRows.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

const QString kClc = QStringLiteral("中国图书馆分类法"); // scheme 01, in use
const QString kSci = QStringLiteral("中国科学院图书馆图书分类法"); // scheme 02, in use

struct DialogRow
{
    QString scheme;
    QString codes;
};

class NewBookTemplateTest : public ModuleWindowTest, public ::testing::WithParamInterface<TestBackend>
{
protected:
    NewBookTemplateTest()
        : ModuleWindowTest(GetParam())
    {
    }

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped())
            return;
        RegisterCatalogAidWindows();
    }

    frmNewBook* open()
    {
        ClickSideBarNode(mainWindow().tvBaseSet, QStringLiteral("SystemNewBook"));
        return qobject_cast<frmNewBook*>(mainWindow().ActiveChildForm());
    }

    void addSubClass(const QString& code, const QString& name, const QString& inUse = QStringLiteral("1"))
    {
        execute(QStringLiteral("INSERT INTO stat_type_detl (stat_type_code, sub_stat_code, sub_stat_name, "
                               "code_use_flag) VALUES ('N01', %1, %2, %3)")
                    .arg(QuoteSqlText(code), QuoteSqlText(name), QuoteSqlText(inUse)));
    }
    void addCodes(const QString& code, const QString& clsId, const QString& codes)
    {
        execute(QStringLiteral("INSERT INTO stat_cls_comp (stat_type_code, sub_stat_code, cls_id, comp_cls) "
                               "VALUES ('N01', %1, %2, %3)")
                    .arg(QuoteSqlText(code), QuoteSqlText(clsId), QuoteSqlText(codes)));
    }
    QStringList subClasses()
    {
        return column(QStringLiteral("SELECT sub_stat_code || '|' || sub_stat_name || '|' || code_use_flag "
                                     "FROM stat_type_detl WHERE stat_type_code = 'N01' ORDER BY sub_stat_code"));
    }
    QStringList codes()
    {
        return column(QStringLiteral("SELECT sub_stat_code || '|' || cls_id || '|' || comp_cls FROM stat_cls_comp "
                                     "WHERE stat_type_code = 'N01' ORDER BY sub_stat_code, cls_id, comp_cls"));
    }

    // Makes a statement on the table fail for the rows the condition names (NEW or OLD).
    void refuse(const QString& table, const QString& operation, const QString& condition)
    {
        for (const QString& sql : RefuseRowsSql(GetParam(), table, operation, condition))
            ASSERT_EQ(database.setUpAsOwner(sql), QString());
    }

    // The grid as the operator reads it: each shown row's heading and cells, and the captions.
    static QStringList shownRows(const frmNewBook& window)
    {
        const DataGrid& grid = *window.spdTemplate;
        QStringList rows;
        QStringList captions;
        for (int col = 1; col <= grid.maxCols(); ++col)
            captions << grid.columnCaption(col);
        rows << captions.join(u'|');
        for (int row = 1; row <= grid.maxRows(); ++row) {
            if (grid.isRowHidden(row))
                continue;
            QStringList cells { grid.text(row, 0) };
            for (int col = 1; col <= grid.maxCols(); ++col) {
                QStringList joined = grid.text(row, col).split(u',');
                joined.sort(); // the rows of one cell come in no set order
                cells << joined.join(u',');
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Types the name and rows into the dialog (rows beyond the first are added with 新增) and
    // clicks OK.
    static void enter(frmNewClsComp& dialog, const QString& name, const QList<DialogRow>& rows)
    {
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
        dialog.txtName->clear();
        TypeText(dialog.txtName, name);
        DataGrid& grid = *dialog.spdTmpSetTemplate;
        for (int i = 0; i < rows.size(); ++i) {
            if (i + 1 > grid.maxRows())
                dialog.cmdNew->click();
            if (!rows[i].scheme.isEmpty()) {
                EXPECT_TRUE(ChooseGridItem(grid, i + 1, 1, rows[i].scheme));
            }
            grid.setText(i + 1, 2, QString());
            TypeIntoGridCell(grid, i + 1, 2, rows[i].codes);
            PressKeyInGrid(Qt::Key_Return);
        }
        dialog.cmdOK->click();
    }

    void newSubClass(frmNewBook& window, const QString& name, const QList<DialogRow>& rows)
    {
        PlayNextDialog<frmNewClsComp>([&](frmNewClsComp& dialog) { enter(dialog, name, rows); });
        click(QStringLiteral("New"));
        EXPECT_EQ(window.selectedRow(), 0);
    }
};

} // namespace

TEST_P(NewBookTemplateTest, TheGridShowsTheSubClassesInUseWithTheirCodesPerScheme)
{
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("新书分类模板管理"));
    EXPECT_EQ(shownRows(*window), (QStringList { "子类名称|" + kClc + "|" + kSci }))
        << "an empty template shows a column per scheme in use";
    EXPECT_TRUE(window->picHelp->text().endsWith(QStringLiteral("目前没有分类模板！")));
    EXPECT_TRUE(enabled(QStringLiteral("New")));
    EXPECT_FALSE(enabled(QStringLiteral("Modify")));
    EXPECT_FALSE(enabled(QStringLiteral("Delete")));

    addSubClass(QStringLiteral("01"), QStringLiteral("文学"));
    addSubClass(QStringLiteral("02"), QStringLiteral("科技"));
    addSubClass(QStringLiteral("03"), QStringLiteral("旧类"), QStringLiteral("0"));
    addCodes(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("I2"));
    addCodes(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("I3-I7"));
    addCodes(QStringLiteral("02"), QStringLiteral("02"), QStringLiteral("TP"));
    addCodes(QStringLiteral("03"), QStringLiteral("01"), QStringLiteral("X"));
    window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(
        shownRows(*window), (QStringList { "子类名称|" + kClc + "|" + kSci, "01|文学|I2,I3-I7|", "02|科技||TP" }));
    EXPECT_TRUE(window->picHelp->text().endsWith(QStringLiteral("当前模板共有子类 2 个！")));

    ClickGridCell(*window->spdTemplate, 2, 1); // a click on a cell highlights its row
    EXPECT_EQ(window->selectedRow(), 2);
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));
    EXPECT_TRUE(enabled(QStringLiteral("New"))) << "New needs no row";
    ClickRowHeader(*window->spdTemplate, 3);
    EXPECT_EQ(window->selectedRow(), 3);
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
}

// Modify, Delete and Enter act on the highlighted sub-class, however the highlight got there: a
// heading clicked and the arrow moved on, a cell of another row clicked, the keyboard alone.
TEST_P(NewBookTemplateTest, TheHighlightedRowIsTheOneDeletedOrOpened)
{
    addSubClass(QStringLiteral("01"), QStringLiteral("Alpha"));
    addSubClass(QStringLiteral("02"), QStringLiteral("Beta"));
    addSubClass(QStringLiteral("03"), QStringLiteral("Gamma"));
    addSubClass(QStringLiteral("04"), QStringLiteral("Delta"));
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    DataGrid& grid = *window->spdTemplate;
    QWidget* list = grid.view();
    const auto names = [this] {
        return column(QStringLiteral("SELECT sub_stat_name FROM stat_type_detl WHERE stat_type_code = 'N01' "
                                     "ORDER BY sub_stat_code"));
    };
    const auto focusList = [&] {
        mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
        list->setFocus();
    };
    ScriptedMessages messages;

    // The heading of Alpha clicked, Down, Del, OK: Beta goes.
    focusList();
    ClickRowHeader(grid, 2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(window->selectedRow(), 3);
    messages.answer(PromptAnswer::Ok);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(messages.argumentCodes(), QStringList { "QCM003" });
    EXPECT_EQ(names(), (QStringList { "Alpha", "Gamma", "Delta" }));
    EXPECT_EQ(window->selectedRow(), 3) << "the row that took the deleted one's place is highlighted";
    EXPECT_EQ(grid.text(window->selectedRow(), 1), QStringLiteral("Gamma"));
    EXPECT_TRUE(enabled(QStringLiteral("Delete")));

    // A click on a cell of another row after a heading: that row goes, by the toolbar's button.
    ClickRowHeader(grid, 2);
    ClickGridCell(grid, 4, 1);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(names(), (QStringList { "Alpha", "Gamma" }));

    // The keyboard alone: into the list, Down to Gamma, Enter opens it; Cancel in the dialog writes
    // nothing. Then Up to Alpha and Del.
    focusList();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(window->selectedRow(), 3);
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));
    QString opened;
    PlayNextDialog<frmNewClsComp>([&opened](frmNewClsComp& dialog) {
        opened = dialog.txtName->text();
        dialog.cmdCancel->click();
    });
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("Gamma"));
    focusList();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(window->selectedRow(), 2);
    messages.answer(PromptAnswer::Ok);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList { "Gamma" });
}

TEST_P(NewBookTemplateTest, NewAddsASubClassWithTheNextCodeOrJoinsTheOneOfThatName)
{
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    ScriptedMessages messages;
    newSubClass(*window, QStringLiteral("文学"), { { kClc, QStringLiteral("i2") }, { kSci, QStringLiteral("  ") } });
    EXPECT_EQ(subClasses(), QStringList { "01|文学|1" });
    EXPECT_EQ(codes(), QStringList { "01|01|I2" }) << "codes upper-cased, a blank row not written";

    // A second New under the same name joins it; an identical row is not written twice, and a row
    // whose scheme was never chosen is not written.
    newSubClass(*window, QStringLiteral("文学"),
        { { kClc, QStringLiteral("I2") }, { kSci, QStringLiteral("I") }, { QString(), QStringLiteral("Z") } });
    EXPECT_EQ(subClasses(), QStringList { "01|文学|1" });
    EXPECT_EQ(codes(), (QStringList { "01|01|I2", "01|02|I" }));
    EXPECT_EQ(shownRows(*window), (QStringList { "子类名称|" + kClc + "|" + kSci, "01|文学|I2|I" }));

    // Two sub-classes of one name: a new code. Codes 01 to 09 (one not in use) give 10.
    for (int code = 2; code <= 9; ++code)
        addSubClass(QStringLiteral("0%1").arg(code), code < 4 ? QStringLiteral("科技") : QStringLiteral("其他"),
            code == 9 ? QStringLiteral("0") : QStringLiteral("1"));
    newSubClass(*window, QStringLiteral("科技"), { { kSci, QStringLiteral("TP") } });
    EXPECT_EQ(subClasses().last(), QStringLiteral("10|科技|1"));
    EXPECT_EQ(codes().last(), QStringLiteral("10|02|TP"));

    // Cancel writes nothing; the grid is loaded again anyway.
    const QStringList before = codes();
    PlayNextDialog<frmNewClsComp>([](frmNewClsComp& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
        dialog.txtName->clear();
        TypeText(dialog.txtName, QStringLiteral("艺术"));
        TypeIntoGridCell(*dialog.spdTmpSetTemplate, 1, 2, QStringLiteral("J"));
        PressKeyInGrid(Qt::Key_Return);
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("New"));
    EXPECT_EQ(subClasses().size(), 10);
    EXPECT_EQ(codes(), before);
    EXPECT_EQ(shownRows(*window).size(), 10) << "the captions and the nine sub-classes in use";
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
}

// After a stored code of ten nines the next code would not fit its column (one database would store it,
// the other refuse it in its own words): the new sub-class is refused, naming the code, and nothing is
// written; a New under a stored name still joins it.
TEST_P(NewBookTemplateTest, NoCodeIsGivenPastTheWidthOfTheCodeColumn)
{
    addSubClass(QStringLiteral("9999999999"), QStringLiteral("文学"));
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    ScriptedMessages messages;
    newSubClass(*window, QStringLiteral("科技"), { { kSci, QStringLiteral("TP") } });
    EXPECT_EQ(messages.arguments(),
        QStringList { "E“子类代码”的值10000000000超出了它能保存的范围（01～9999999999），子类没有保存。" });
    EXPECT_EQ(subClasses(), QStringList { "9999999999|文学|1" });
    EXPECT_TRUE(codes().isEmpty());

    messages.clearShown();
    newSubClass(*window, QStringLiteral("文学"), { { kClc, QStringLiteral("I") } });
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u' ').toStdString();
    EXPECT_EQ(codes(), QStringList { "9999999999|01|I" });
}

TEST_P(NewBookTemplateTest, ModifyReplacesTheCodesOfSchemesInUseAndKeepsTheOthers)
{
    addSubClass(QStringLiteral("01"), QStringLiteral("文学"));
    addSubClass(QStringLiteral("02"), QStringLiteral("空类"));
    addCodes(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("I2,I3"));
    addCodes(QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("OLD")); // a scheme no longer in use
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->spdTemplate->columnCaption(3), QStringLiteral("03"));
    ScriptedMessages messages;

    ClickRowHeader(*window->spdTemplate, 2);
    PlayNextDialog<frmNewClsComp>([](frmNewClsComp& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新书分类模板管理-修改"));
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("文学"));
        DataGrid& grid = *dialog.spdTmpSetTemplate;
        ASSERT_EQ(grid.maxRows(), 1) << "one row per scheme in use with codes";
        EXPECT_EQ(grid.text(1, 1), kClc);
        EXPECT_EQ(grid.text(1, 2), QStringLiteral("I2,I3"));
        dialog.cmdNew->click();
        dialog.cmdNew->click();
        EXPECT_TRUE(ChooseGridItem(grid, 2, 1, kSci));
        TypeIntoGridCell(grid, 2, 2, QStringLiteral("tp3"));
        PressKeyInGrid(Qt::Key_Return);
        EXPECT_TRUE(ChooseGridItem(grid, 3, 1, kSci)); // its codes stay blank: dropped
        dialog.txtName->clear();
        TypeText(dialog.txtName, QStringLiteral("文学艺术"));
        dialog.cmdOK->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(subClasses(), (QStringList { "01|文学艺术|1", "02|空类|1" }));
    EXPECT_EQ(codes(), (QStringList { "01|01|I2,I3", "01|02|TP3", "01|03|OLD" }));
    EXPECT_EQ(window->selectedRow(), 2) << "the saved sub-class stays highlighted";
    EXPECT_TRUE(enabled(QStringLiteral("Modify")));

    // A sub-class without codes shows its name and one empty row; a name of blanks is refused and
    // the current name comes back.
    ClickRowHeader(*window->spdTemplate, 3);
    PlayNextDialog<frmNewClsComp>([&messages](frmNewClsComp& dialog) {
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("空类"));
        EXPECT_EQ(dialog.spdTmpSetTemplate->maxRows(), 1);
        EXPECT_EQ(dialog.spdTmpSetTemplate->text(1, 2), QString());
        dialog.txtName->clear();
        TypeText(dialog.txtName, QStringLiteral("   "));
        dialog.cmdOK->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages.arguments().value(0), QStringLiteral("I分类名称不能为空!"));
        EXPECT_EQ(dialog.txtName->text(), QStringLiteral("空类"));
        EXPECT_EQ(dialog.txtName->selectedText(), QStringLiteral("空类"));
        dialog.cmdCancel->click();
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(subClasses().last(), QStringLiteral("02|空类|1"));
}

TEST_P(NewBookTemplateTest, ASaveOrADeleteThatFailsPartWayWritesNothing)
{
    addSubClass(QStringLiteral("01"), QStringLiteral("文学"));
    addSubClass(QStringLiteral("02"), QStringLiteral("科技"));
    addCodes(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("I2"));
    addCodes(QStringLiteral("02"), QStringLiteral("02"), QStringLiteral("TP"));
    refuse(QStringLiteral("stat_cls_comp"), QStringLiteral("INSERT"), QStringLiteral("NEW.comp_cls = 'BAD'"));
    refuse(QStringLiteral("stat_type_detl"), QStringLiteral("DELETE"), QStringLiteral("OLD.sub_stat_code = '02'"));
    frmNewBook* window = open();
    ASSERT_NE(window, nullptr);
    const QStringList subs = subClasses();
    const QStringList stored = codes();
    ScriptedMessages messages;

    newSubClass(*window, QStringLiteral("艺术"), { { kClc, QStringLiteral("J") }, { kSci, QStringLiteral("bad") } });
    ClickRowHeader(*window->spdTemplate, 2);
    PlayNextDialog<frmNewClsComp>([](frmNewClsComp& dialog) {
        enter(dialog, QStringLiteral("文学二"), { { kClc, QStringLiteral("I7") }, { kSci, QStringLiteral("BAD") } });
    });
    click(QStringLiteral("Modify"));
    EXPECT_EQ(subClasses(), subs);
    EXPECT_EQ(codes(), stored) << "neither the new sub-class nor the name or the codes' deletion stays";

    messages.answer(PromptAnswer::Cancel);
    ClickRowHeader(*window->spdTemplate, 3);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(window->selectedRow(), 3) << "Cancel at QCM003 keeps the window as it was";
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(codes(), stored) << "the codes' deletion is rolled back with the sub-class's";
    EXPECT_EQ(subClasses(), subs);
    EXPECT_EQ(messages.count(), 5) << messages.argumentCodes().join(u' ').toStdString(); // 2 failures, 2 QCM003, 1

    ClickRowHeader(*window->spdTemplate, 2);
    messages.answer(PromptAnswer::Ok);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(subClasses(), QStringList { "02|科技|1" });
    EXPECT_EQ(codes(), QStringList { "02|02|TP" });
}

TEST_P(NewBookTemplateTest, TheDialogsRowDeleteMovesTheRowsUp)
{
    frmNewClsComp dialog;
    dialog.m_intOperMode = frmNewClsComp::kNew;
    dialog.Form_Load();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新书分类模板管理-新增"));
    EXPECT_EQ(dialog.txtName->text(), QStringLiteral("新建类型"));
    DataGrid& grid = *dialog.spdTmpSetTemplate;
    EXPECT_EQ(grid.columnItems(1), (QStringList { kClc, kSci }));
    EXPECT_EQ(grid.text(1, 1), kClc);
    ScriptedMessages messages;
    dialog.cmdNew->click();
    dialog.cmdNew->click();
    for (int row = 1; row <= 3; ++row)
        grid.setText(row, 2, QStringLiteral("C%1").arg(row));
    const auto codesShown = [&grid] { return GridColumnTexts(grid, 2); };
    ClickRowHeader(grid, 2);
    dialog.cmdDelete->click();
    EXPECT_EQ(codesShown(), (QStringList { "C1", "C3" }));
    dialog.cmdDelete->click(); // the row that moved into the highlighted place
    EXPECT_EQ(codesShown(), QStringList { "C1" });
    dialog.cmdDelete->click(); // the highlight moved to the last row: it goes
    EXPECT_EQ(grid.maxRows(), 0);
    EXPECT_EQ(dialog.selectedRow(), 0);
    dialog.cmdNew->click();
    dialog.cmdDelete->click(); // nothing highlighted: nothing happens
    EXPECT_EQ(grid.maxRows(), 1);
    grid.setMaxRows(0);

    // The row highlighted by the arrow keys (or a click on one of its cells) is the one that goes,
    // whatever heading was clicked before.
    for (int row = 1; row <= 3; ++row) {
        dialog.cmdNew->click();
        grid.setText(row, 2, QStringLiteral("K%1").arg(row));
    }
    ClickRowHeader(grid, 1);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    EXPECT_EQ(dialog.selectedRow(), 3);
    dialog.cmdDelete->click();
    EXPECT_EQ(codesShown(), (QStringList { "K1", "K2" }));
    ClickRowHeader(grid, 2);
    ClickGridCell(grid, 1, 2);
    dialog.cmdDelete->click();
    EXPECT_EQ(codesShown(), QStringList { "K2" });
    grid.setText(1, 2, QString()); // one row with blank codes, as New and Delete left it above

    // Leaving a row with blank codes warns and lets the cursor go; an empty name gets the new
    // sub-class's name back.
    dialog.cmdNew->click();
    ClickGridCell(grid, 1, 2);
    ClickGridCell(grid, 2, 2);
    EXPECT_EQ(messages.arguments(), QStringList { "E分类代码不能为空!" });
    EXPECT_EQ(grid.activeRow(), 2);
    dialog.txtName->clear();
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.txtName->text(), QStringLiteral("新建类型"));
    EXPECT_TRUE(dialog.isVisible());
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(gDialogOK);
}

TEST(NewBookRules, TheNextSubClassCodeFollowsTheHighestNumber)
{
    const struct
    {
        QStringList stored;
        const char* next;
    } cases[] = {
        { {}, "01" },
        { { "01", "02" }, "03" },
        { { "01", "02", "03", "04", "05", "06", "07", "08", "09" }, "10" },
        { { "9", "A1", "" }, "10" },
        { { "099", "7" }, "100" },
        { { "XY" }, "01" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextSubClassCode(c.stored), QString::fromLatin1(c.next)) << c.stored.join(u',').toStdString();
}

OSTREL_BOTH_BACKENDS(NewBookTemplateTest);
