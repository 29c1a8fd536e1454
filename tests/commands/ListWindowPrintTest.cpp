// What a list window needs to print its list: the toolbar's Print reaches its subOperate, and from
// there the print preview prints its grid.
#include "MainWindowFixture.h"

#include "commands/frmNewPrint.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CommandBar.h"
#include "shell/WindowRegistry.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A list window as the list modules will have it: "Print" prints its grid through the preview,
// here at once into a PDF file.
class PrintingListWindow : public ModuleWindow
{
public:
    explicit PrintingListWindow(const QString& pdf)
        : ModuleWindow(CloseHandler::Consents)
        , m_pdf(pdf)
    {
        // The window is the grid's parent and deletes it, so the class needs no destructor.
        grid = new DataGrid(this);
        (new QVBoxLayout(this))->addWidget(grid);
        grid->setColumnCaptions({ QStringLiteral("计算机名"), QStringLiteral("馆藏地") });
        grid->setMaxRows(40);
        for (int row = 1; row <= 40; ++row) {
            grid->setText(row, 1, QStringLiteral("PC%1").arg(row));
            grid->setText(row, 2, QStringLiteral("书库"));
        }
    }

    // The toolbar passes its button's key here. Every key but "Print" is dropped, and the number
    // that comes with it is not used.
    void subOperate(const QString& key, short) override
    {
        if (key != QLatin1String("Print"))
            return;
        // The preview lives on the stack for this one call, so the header, the grid and the
        // printer must all be set before PrintAll.
        frmNewPrint preview(this);
        preview.lblHeader->setText(QStringLiteral("日期：2026-03-01"));
        preview.Spd702Flex(*grid, 1);
        // Writing PDF to a file keeps the test independent of any installed printer.
        preview.printer().setOutputFormat(QPrinter::PdfFormat);
        preview.printer().setOutputFileName(m_pdf);
        preview.m_iDrtPrint = 1;
        preview.PrintAll(QStringLiteral("|计算机管理"), QStringLiteral("||第%d页"), QString(), QString());
    }

    DataGrid* grid;

private:
    QString m_pdf;
};

} // namespace

TEST_F(MainWindowTest, ThePrintButtonReachesEveryListWindow)
{
    logIn(QStringLiteral("LIB1"), { "6000", "6001", "6007", "6008" });
    const QStringList lists { "Location", "Computer", "ReaderType", "GroupRule", "User", "RuleEdit", "Rule" };
    // Registered before the main window opens, so that each key has a recording window to open.
    for (const QString& key : lists)
        registerModule(key);
    frmMain& main = openMainWindow();
    for (const QString& key : lists) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(main.OpenModule(key));
        // Qt ignores mouse clicks on a disabled button, so the button is enabled after each
        // opening, just before the click.
        ModuleWindow::SetButtonEnabled(QStringLiteral("Print"), true);
        QCoreApplication::processEvents(); // the toolbar lays its items out
        // A real mouse click lands on the button's centre, which is why the layout has to be done
        // by now; the next test calls click() on the item instead.
        QTest::mouseClick(main.tbToolbar->widgetForItem(QStringLiteral("Print")), Qt::LeftButton);
        // The recorded form is key, slash, number. Comparing the whole list also fails if one
        // click arrives twice.
        EXPECT_EQ(module(key)->calls, QStringList { "Print/0" });
    }
}

TEST_F(MainWindowTest, AListWindowPrintsItsGridFromTheToolbar)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("computers.pdf"));
    logIn(QStringLiteral("LIB1"), { "6008" });
    // The path is captured by value because the registered function may outlive this test's local
    // variables.
    RegisterModuleWindow(QStringLiteral("Computer"), [pdf] { return new PrintingListWindow(pdf); });
    frmMain& main = openMainWindow();
    ASSERT_TRUE(main.OpenModule(QStringLiteral("Computer")));
    ModuleWindow::SetButtonEnabled(QStringLiteral("Print"), true);
    // Nothing waits after this click: the whole print has to finish inside it, since the next
    // lines open the file.
    main.tbToolbar->item(QStringLiteral("Print"))->click();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    // The size counts the whole file, not what is left after the five bytes read. It shows that
    // pages were written, not what they say.
    EXPECT_GT(file.size(), 1000);
}
