// The list printed for real: offscreen into PDF files that poppler's tools read back, and the
// modal preview.
#include "commands/PageLayout.h"
#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"
#include "platform/grid/DataGrid.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs a poppler tool and gives what it wrote to its output.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, as pdftotext lays it out. The embedded CJK font shares some glyphs between
// an ideograph and its radical, and pdftotext reads them as the radical: they are read back here as
// the ideographs the list holds.
// Texts are compared in their compatibility form (a full-width colon as ":").
QString readable(QString text)
{
    // Form KC also changes full-width punctuation, so an expected text that contains any has to go
    // through this function too before it is compared.
    text = text.normalized(QString::NormalizationForm_KC);
    // These two radicals have no compatibility mapping, so the normalization above leaves them and
    // they are replaced by hand.
    text.replace(QChar(0x2EDA), QChar(0x9875)); // 页
    text.replace(QChar(0x2ED3), QChar(0x957F)); // 长
    return text;
}

QStringList pageTexts(const QString& pdf)
{
    const QString text
        = readable(runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") }));
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page. Dropping it keeps the list size equal to the page count; a failed tool gives an empty
    // list.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

class PrintDocumentTest : public ::testing::Test
{
public:
    // The widths are pixels of the view, whose columns count from 0, while setText in fillRows
    // counts them from 1.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        list.setColumnCaptions({ QStringLiteral("代码"), QStringLiteral("馆藏地名称"), QStringLiteral("备注") });
        list.view()->setColumnWidth(0, 60);
        list.view()->setColumnWidth(1, 200);
        list.view()->setColumnWidth(2, 150);
    }

    void fillRows(int rows)
    {
        list.setMaxRows(rows);
        for (int row = 1; row <= rows; ++row) {
            // Codes are padded to three digits, so L001 is not found inside another code. The
            // names are not padded: 书库1 is also part of 书库10.
            list.setText(row, 1, QStringLiteral("L%1").arg(row, 3, 10, QLatin1Char('0')));
            list.setText(row, 2, QStringLiteral("书库%1").arg(row));
            // Each tenth row gets a remark too long for its column, so that rows of different
            // heights have to be paginated.
            list.setText(row, 3,
                row % 10 == 0 ? QStringLiteral("逢十的行有一段较长的备注文字，在打印时折成几行显示") : QString());
        }
    }

    // Prints the list at once into a PDF file of A4 pages.
    QString printToPdf(frmNewPrint& print, const QString& name)
    {
        const QString pdf = dir.filePath(name);
        print.printer().setOutputFormat(QPrinter::PdfFormat);
        print.printer().setOutputFileName(pdf);
        print.printer().setPageSize(QPageSize(QPageSize::A4));
        // 1 makes PrintAll print straight away; with 0 it opens the modal preview, which would
        // wait for someone to close it.
        print.m_iDrtPrint = 1;
        return pdf;
    }

    // The directory and the PDF files in it are deleted with the fixture.
    QTemporaryDir dir;
    DataGrid list;
};

} // namespace

// The title, the page number and the header row come on each page, while the text of lblHeader
// comes once, above the list on page 1.
TEST_F(PrintDocumentTest, AListOfThreePagesPrintsToPdfWithTitleAndPageNumbers)
{
    fillRows(120);
    frmNewPrint print;
    print.lblHeader->setText(QStringLiteral("日期：2026-03-01"));
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    const QString pdf = printToPdf(print, QStringLiteral("locations.pdf"));
    print.PrintAll(QStringLiteral("|馆藏地管理"), QStringLiteral("||第%d页"), QStringLiteral("馆藏地"), QString());

    const QStringList pages = pageTexts(pdf);
    // A fatal check, because pages[0] and pages[1] are read below.
    ASSERT_GE(pages.size(), 3);
    for (int page = 1; page <= pages.size(); ++page) {
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("馆藏地管理"))) << "the title on page " << page;
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("第%1页").arg(page))) << page;
        EXPECT_TRUE(pages[page - 1].contains(QStringLiteral("馆藏地名称"))) << "the header row on page " << page;
    }
    // The expected text holds a full-width colon, so it is brought into the same form as the page
    // text.
    EXPECT_TRUE(pages[0].contains(readable(QStringLiteral("日期：2026-03-01"))));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("日期")));
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("L120")));

    // Every page turns into a picture with something drawn on it.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // At 60 dots per inch an A4 page is about 496 by 702 pixels, enough to count dark ones without
    // large files.
    runTool(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix });
    const QStringList pictures = QDir(dir.path()).entryList({ QStringLiteral("page*.png") }, QDir::Files, QDir::Name);
    // One picture per page is expected; the pixels are then examined on the first.
    ASSERT_EQ(pictures.size(), pages.size());
    const QImage first(dir.filePath(pictures.first()));
    ASSERT_FALSE(first.isNull());
    EXPECT_LT(first.width(), first.height()) << "an upright page";
    int dark = 0;
    // Pixels darker than mid-grey are counted. More than 1000 of some 348,000 shows that text was
    // drawn, without depending on exact glyph shapes.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 128;
    EXPECT_GT(dark, 1000);
    // Setting the variable to a file path keeps the PDF after the temporary directory is gone.
    // QFile::copy does not overwrite, so the target must not exist yet.
    if (!qEnvironmentVariableIsEmpty("OSTREL_KEEP_PRINT"))
        QFile::copy(pdf, qEnvironmentVariable("OSTREL_KEEP_PRINT"));
}

// PrintAll fits the buffer's own columns, so the widths change in place and the next fit starts
// from them. Upright gives 10446 twips; turning the paper gives 15378 and a ratio of 15378 /
// 10446, about 1.47, not one against the width first loaded.
TEST_F(PrintDocumentTest, TheListIsFittedToThePrintableWidthAndRefittedAfterAPaperChange)
{
    fillRows(3);
    frmNewPrint print;
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    // Both widths must be read before PrintAll overwrites them.
    const int before = print.vsfBuf->widthTwips();
    const int name = print.vsfBuf->columnWidthTwips(2);
    printToPdf(print, QStringLiteral("fit.pdf"));
    print.PrintAll(QStringLiteral("|馆藏地管理"), QString(), QString(), QString());
    const int upright = PrintableGridWidth(11906, 680, 680);
    EXPECT_EQ(print.vsfBuf->widthTwips(), upright);
    EXPECT_DOUBLE_EQ(print.fitRatio(), double(upright) / before);
    EXPECT_EQ(print.vsfBuf->columnWidthTwips(2), qRound(name * print.fitRatio()));
    // Printing shades the header row grey; the data rows keep no background of their own.
    EXPECT_EQ(print.vsfBuf->cellBackground(0, 1), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_FALSE(print.vsfBuf->cellBackground(1, 1).isValid());

    const int fitted = print.vsfBuf->columnWidthTwips(2);
    print.printer().setPageOrientation(QPageLayout::Landscape);
    // Changing the orientation does not alter the buffer by itself; this call measures the page
    // again and fits the columns to it.
    print.RefitAndRender();
    const int across = PrintableGridWidth(16838, 680, 680);
    EXPECT_EQ(print.vsfBuf->widthTwips(), across);
    EXPECT_DOUBLE_EQ(print.fitRatio(), double(across) / upright) << "measured from the last fit";
    EXPECT_EQ(print.vsfBuf->columnWidthTwips(2), qRound(fitted * print.fitRatio()));
}

// The arguments are first row, first column, last row, last column, so this prints rows 2 to 4 of
// columns 1 and 2. The rest is hidden in the buffer, not removed, and that includes the caption
// row and the row headers.
TEST_F(PrintDocumentTest, ABlockPrintsItsRowsAndColumnsOnlyAtItsFittedWidths)
{
    fillRows(6);
    frmNewPrint print;
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    const QString pdf = printToPdf(print, QStringLiteral("block.pdf"));
    print.PrintSel(2, 1, 4, 2, QString(), QString(), QString(), QString());

    for (int row = 0; row <= 6; ++row)
        EXPECT_EQ(print.vsfBuf->isRowHidden(row), row < 2 || row > 4) << row;
    EXPECT_TRUE(print.vsfBuf->isColumnHidden(0));
    EXPECT_TRUE(print.vsfBuf->isColumnHidden(3));
    const QString text = pageTexts(pdf).join(QString());
    for (const char* shown : { "L002", "书库4" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : { "L001", "L005", "馆藏地名称", "书库5" })
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
}

// The text of lblFooter is printed once after the last row, apart from the page footer given to
// PrintAll. A missing paragraph would give index -1 and fail the comparison.
TEST_F(PrintDocumentTest, AClosingParagraphFollowsTheList)
{
    fillRows(2);
    frmNewPrint print;
    print.lblFooter->setText(QStringLiteral("制表人：ROOT"));
    ASSERT_TRUE(print.Spd702Flex(list, 0));
    const QString pdf = printToPdf(print, QStringLiteral("closing.pdf"));
    print.PrintAll(QString(), QStringLiteral("第%d页||"), QString(), QString());
    const QStringList pages = pageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_GT(pages[0].indexOf(readable(QStringLiteral("制表人：ROOT"))), pages[0].indexOf(QStringLiteral("书库2")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("第1页")));
}

// The 0 given to Flex2Flex lets only column 0 merge. 甲类 stands in three cells: two neighbours in
// column 0 print as one, and the one in column 1 prints by itself, which makes 2.
TEST_F(PrintDocumentTest, EqualNeighboursOfAGroupedColumnPrintOnce)
{
    QTableWidget table(4, 2);
    const char* texts[][2] = { { "类别", "书名" }, { "甲类", "一" }, { "甲类", "二" }, { "乙类", "甲类" } };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            table.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(texts[r][c])));
    table.setColumnWidth(0, 100);
    table.setColumnWidth(1, 100);
    frmNewPrint print;
    ASSERT_TRUE(print.Flex2Flex(table, 0));
    const QString pdf = printToPdf(print, QStringLiteral("grouped.pdf"));
    print.PrintAll(QString(), QString(), QString(), QString());
    const QString text = pageTexts(pdf).join(QString());
    EXPECT_EQ(text.count(QStringLiteral("甲类")), 2) << "once for the group, once in the column without merging";
    EXPECT_EQ(text.count(QStringLiteral("乙类")), 1);
    if (!qEnvironmentVariableIsEmpty("OSTREL_KEEP_PRINT"))
        QFile::copy(pdf, qEnvironmentVariable("OSTREL_KEEP_PRINT"));
}

// Column 0, the row headers, has to be hidden as well, or the buffer would still have a width.
// PrintAll then returns early in both modes: no file when printing at once, no window for the
// preview.
TEST_F(PrintDocumentTest, ABufferOfWidthZeroPrintsAndShowsNothing)
{
    fillRows(2);
    list.setColumnHidden(0, true);
    for (int col = 1; col <= 3; ++col)
        list.setColumnHidden(col, true);
    frmNewPrint print;
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    ASSERT_EQ(print.vsfBuf->widthTwips(), 0);
    const QString pdf = printToPdf(print, QStringLiteral("nothing.pdf"));
    print.PrintAll(QStringLiteral("|x"), QString(), QString(), QString());
    EXPECT_FALSE(QFile::exists(pdf));

    print.m_iDrtPrint = 0;
    bool shown = false;
    QTimer watch;
    watch.setSingleShot(true);
    // The timer can fire only if PrintAll runs an event loop. If a preview did open, this records
    // it and closes it, so the test fails instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, &print, [&] {
        shown = print.isVisible();
        print.reject();
    });
    watch.start(0);
    print.PrintAll(QStringLiteral("|x"), QString(), QString(), QString());
    EXPECT_FALSE(shown);
}

// Every command of the preview is reached by a key of its own, from wherever the focus is in it: the pages
// turn with Page Down and Page Up, the zoom follows Ctrl++ and Ctrl+-.
TEST_F(PrintDocumentTest, EveryCommandOfThePreviewIsReachedByItsKey)
{
    // Enough rows for several pages, since Page Down needs a next page to turn to.
    fillRows(120);
    frmNewPrint print;
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    print.printer().setPageSize(QPageSize(QPageSize::A4));
    // PrintAll blocks while the preview is open, so the checks are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, &print, [&] {
        print.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&print));
        QList<QKeySequence> keys;
        for (QAction* action : print.findChildren<QAction*>()) {
            // Separators and actions without a text are not commands and need no key.
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            SCOPED_TRACE(action->text().toStdString());
            EXPECT_FALSE(action->shortcut().isEmpty());
            // The keys seen so far are collected, so two commands sharing one would be caught; Qt
            // treats such a shortcut as ambiguous and triggers neither.
            EXPECT_FALSE(keys.contains(action->shortcut()));
            keys << action->shortcut();
        }
        EXPECT_GE(keys.size(), 9);
        // Keys go to the widget that has the focus, as they would from a user, or to the window if
        // none has it.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &print;
        const int first = print.vsp->currentPage();
        QTest::keyClick(focus, Qt::Key_PageDown);
        EXPECT_EQ(print.vsp->currentPage(), first + 1);
        QTest::keyClick(focus, Qt::Key_PageUp);
        EXPECT_EQ(print.vsp->currentPage(), first);
        const qreal zoom = print.vsp->zoomFactor();
        QTest::keySequence(focus, QKeySequence::ZoomOut);
        EXPECT_LT(print.vsp->zoomFactor(), zoom);
        QTest::keySequence(focus, QKeySequence::ZoomIn);
        // Zooming in must undo zooming out; the comparison allows for rounding in the factors.
        EXPECT_DOUBLE_EQ(print.vsp->zoomFactor(), zoom);
        // Closing the preview is what lets PrintAll return, so it comes last.
        print.reject();
    });
    print.PrintAll(QStringLiteral("|馆藏地管理"), QStringLiteral("||第%d页"), QString(), QString());
}

TEST_F(PrintDocumentTest, ThePreviewIsShownModallyAndMaximized)
{
    fillRows(120);
    frmNewPrint print;
    print.lblHeader->setText(QStringLiteral("日期：2026-03-01"));
    ASSERT_TRUE(print.Spd702Flex(list, 1));
    print.printer().setPageSize(QPageSize(QPageSize::A4));
    int pages = 0;
    bool modal = false;
    bool maximized = false;
    // The state is read while the preview is open, because after reject the window is no longer
    // visible. The values are checked once PrintAll has returned.
    QTimer::singleShot(0, &print, [&] {
        pages = print.vsp->pageCount();
        modal = print.isModal() && print.isVisible();
        maximized = print.isMaximized();
        EXPECT_EQ(print.vsp->zoomFactor(), 1.0);
        // The tips name the buttons' keys.
        EXPECT_EQ(print.picBtn->toolTip(),
            QStringLiteral("打印设置 (%1)")
                .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText)));
        EXPECT_EQ(print.picBtn2->toolTip(),
            QStringLiteral("导出文件 (%1)").arg(QKeySequence(Qt::CTRL | Qt::Key_E).toString(QKeySequence::NativeText)));
        print.reject();
    });
    print.PrintAll(QStringLiteral("|馆藏地管理"), QStringLiteral("||第%d页"), QString(), QString());
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(maximized);
    // The title remains set after the window has closed.
    EXPECT_EQ(print.windowTitle(), QStringLiteral("打印预览"));
}
