// The find dialog on the real main window: Ctrl+F opens it over the open module window, and the
// area "所有窗体(&A)" holds the program's open windows in the order they were opened.
#include "MainWindowFixture.h"

#include "commands/MainWindowFindSource.h"
#include "commands/frmFindText.h"
#include "platform/grid/DataGrid.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A grid of 3 rows and 3 columns holding "r<row>c<col>", with word in cell (2, 3).
void fillGrid(DataGrid& grid, const QString& word)
{
    grid.setColumnCaptions({ "c1", "c2", "c3" });
    grid.setMaxRows(3);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col)
            grid.setText(row, col, QStringLiteral("r%1c%2").arg(row).arg(col));
    grid.setText(2, 3, word);
}

void activate(QWidget* window)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
}

class MainWindowFindTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterMenuCommand(QStringLiteral("mnuFindText"), ShowFindTextOverMainWindow);
        registerModule(QStringLiteral("BaseCode"), ModuleWindow::CloseHandler::AsksWhenUnsaved, 0,
            [](RecordingModuleWindow& window) {
                auto* layout = new QVBoxLayout(&window);
                auto* grid = new DataGrid(&window);
                fillGrid(*grid, QStringLiteral("中文图书"));
                layout->addWidget(grid);
            });
        openMainWindow();
        ASSERT_TRUE(window->OpenModule(QStringLiteral("BaseCode")));
        moduleGrid = module(QStringLiteral("BaseCode"))->findChild<DataGrid*>();
    }

    void TearDown() override
    {
        other.reset();
        MainWindowTest::TearDown();
    }

    // Ctrl+F on the main window, as the operator presses it.
    frmFindText* pressCtrlF()
    {
        activate(window.get());
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        frmFindText* dialog = frmFindText::instance();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        }
        return dialog;
    }

    // The operator turns to the main window and back: the dialog reads its area again.
    void turnAwayAndBack(frmFindText* dialog)
    {
        activate(window.get());
        activate(dialog);
    }

    // A window of its own (a tool beside the main window) holding a grid.
    DataGrid* openOtherWindow(const QString& word)
    {
        other = std::make_unique<QWidget>();
        other->setObjectName(QStringLiteral("other"));
        auto* grid = new DataGrid(other.get());
        fillGrid(*grid, word);
        (new QVBoxLayout(other.get()))->addWidget(grid);
        other->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        return grid;
    }

    DataGrid* moduleGrid = nullptr;
    std::unique_ptr<QWidget> other;
};

} // namespace

TEST_F(MainWindowFindTest, CtrlFFindsATextInTheGridOfTheModuleWindow)
{
    ASSERT_NE(moduleGrid, nullptr);
    moduleGrid->view()->setFocus();
    frmFindText* dialog = pressCtrlF();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_TRUE(dialog->optSearch[0]->isChecked());
    EXPECT_EQ(dialog->targets(), QList<QWidget*> { moduleGrid }) << "the focused grid of the module window";

    dialog->cmbValue->setEditText(QStringLiteral("图书"));
    ScriptedMessages messages;
    dialog->cmdFind->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(moduleGrid->activeRow(), 2);
    EXPECT_EQ(moduleGrid->activeCol(), 3);
    dialog->cmdFind->click();
    EXPECT_EQ(messages.texts(), QStringList { "已搜索指定区域！" });

    // Pressing Ctrl+F again shows the same dialog, with the module window's grids as its area.
    dialog->optSearch[1]->setChecked(true);
    dialog->cmdCancel->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(pressCtrlF(), dialog);
    EXPECT_EQ(dialog->targets(), QList<QWidget*> { moduleGrid });
}

// In a list (whole rows selected) the text found highlights its row, the row the list's commands take, as
// in a grid of cells it marks the cell.
TEST_F(MainWindowFindTest, InAListTheTextFoundHighlightsItsRow)
{
    ASSERT_NE(moduleGrid, nullptr);
    for (const GridMode mode : { GridMode::SingleRow, GridMode::ExtendedRows, GridMode::Normal }) {
        SCOPED_TRACE(int(mode));
        moduleGrid->setMode(mode);
        moduleGrid->selectCell(1, 1);
        moduleGrid->view()->setFocus();
        frmFindText* dialog = pressCtrlF();
        ASSERT_NE(dialog, nullptr);
        dialog->cmbValue->setEditText(QStringLiteral("图书"));
        ScriptedMessages messages;
        QTest::mouseClick(dialog->cmdFind, Qt::LeftButton);
        EXPECT_EQ(moduleGrid->activeRow(), 2);
        EXPECT_EQ(moduleGrid->activeCol(), 3);
        const bool list = mode != GridMode::Normal;
        EXPECT_EQ(moduleGrid->selectedRows(), QList<int> { 2 });
        EXPECT_EQ(moduleGrid->view()->selectionModel()->isRowSelected(1, QModelIndex()), list) << "the whole row";
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    }
}

TEST_F(MainWindowFindTest, AllWindowsAreTheOpenWindowsInTheOrderTheyWereOpened)
{
    DataGrid* otherGrid = openOtherWindow(QStringLiteral("期刊"));
    frmFindText* dialog = pressCtrlF();
    ASSERT_NE(dialog, nullptr);
    dialog->optSearch[2]->setChecked(true);
    turnAwayAndBack(dialog);
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { moduleGrid, otherGrid }));

    dialog->cmbValue->setEditText(QStringLiteral("期刊"));
    ScriptedMessages messages;
    dialog->cmdFind->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(otherGrid->activeRow(), 2);
    EXPECT_EQ(otherGrid->activeCol(), 3);

    // Opening the module again puts it behind the other window.
    ASSERT_TRUE(window->OpenModule(QStringLiteral("BaseCode")));
    EXPECT_EQ(pressCtrlF(), dialog);
    EXPECT_TRUE(dialog->optSearch[2]->isChecked());
    EXPECT_EQ(dialog->targets(), (QList<QWidget*> { otherGrid, moduleGrid }));

    // A window closed since leaves the area at the next reading.
    other->close();
    turnAwayAndBack(dialog);
    EXPECT_EQ(dialog->targets(), QList<QWidget*> { moduleGrid });
}

TEST_F(MainWindowFindTest, TheSearchedWindowIsTheOpenModuleWindowOrTheToolPanel)
{
    MainWindowFindSource& source = MainWindowFindSource::of(*window);
    EXPECT_EQ(&MainWindowFindSource::of(*window), &source);
    EXPECT_EQ(source.activeModuleWindow(), module(QStringLiteral("BaseCode")));
    EXPECT_EQ(source.openWindows(), (QList<QWidget*> { window.get(), module(QStringLiteral("BaseCode")) }));

    registerToolPanel();
    window->OpenToolGroup(1);
    EXPECT_EQ(source.activeModuleWindow(), toolPanel());
    EXPECT_EQ(source.openWindows(), (QList<QWidget*> { window.get(), toolPanel() }));

    frmFindText* dialog = pressCtrlF();
    ASSERT_NE(dialog, nullptr);
    dialog->optSearch[1]->setChecked(true);
    turnAwayAndBack(dialog);
    EXPECT_TRUE(dialog->targets().isEmpty()) << "the tool panel holds no grid";
}
