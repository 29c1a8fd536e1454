#pragma once

#include "commands/PageLayout.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class PrintBufferGrid;
class QPaintDevice;
class QPrinter;

// A paragraph of the printed list: the title above the grid or the closing text below it. An empty
// text prints nothing, not even its spacing.
struct PrintParagraph
{
    QString text;
    QFont font;
};

// What one printed list is made of. Page header and footer texts are split at "|" into a left, a
// centre and a right part, with the page number in place of "%d"; the header is drawn in the top
// margin, the footer in the bottom margin. Margins are in twips.
struct GridPrintSetup
{
    int leftMargin = 680;
    int rightMargin = 680;
    int topMargin = 1080;
    int bottomMargin = 1080;
    QString pageHeader;
    QString pageFooter;
    QFont headerFont;
    QFont footerFont;
    PrintParagraph title; // 200 twips of space follow it
    PrintParagraph closing; // 200 twips of space precede it
    const PrintBufferGrid* grid = nullptr;
};

// The width of the printer's page in twips, as its current paper and orientation give it.
int PageWidthTwips(const QPrinter& printer);

// The columns of the grid that print: those neither hidden nor 0 twips wide.
QList<int> PrintedColumns(const PrintBufferGrid& grid);

// What each of the columns needs in twips to print its cells in the font on the device, room on
// either side of the text included (see ColumnNeed).
QVector<ColumnNeed> MeasurePrintedColumns(
    const PrintBufferGrid& grid, const QList<int>& cols, const QFont& font, QPaintDevice& device);

// Draws the list onto the printer's pages (a preview's printer, a PDF file or a real printer): the
// title, the grid's rows that are not hidden in its columns that print, each row at least 300 twips
// high and as high as its wrapped text needs, the header row again at the top of every further page,
// and the closing paragraph. A text cell wraps at the places where a line may break; a number is
// never wrapped. pageDone is asked after each page and ends the printing (aborting the job) when it
// answers false. Returns the number of pages drawn, 0 when the printer could not be started.
int PrintGridDocument(QPrinter& printer, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone = {});

// The same onto any paint device whose pages the caller turns: `page` is the whole page in device
// units, `resolution` the device units per inch; newPage starts the next page and abort ends the job
// early.
struct PrintSurface
{
    QPaintDevice* device = nullptr;
    QRectF page;
    int resolution = 0;
    std::function<void()> newPage;
    std::function<void()> abort;
};
int PaintGridDocument(
    const PrintSurface& surface, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone = {});
