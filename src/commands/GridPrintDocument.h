#pragma once

#include <QFont>
#include <QString>

#include <functional>

class PrintBufferGrid;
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

// Draws the list onto the printer's pages (a preview's printer, a PDF file or a real printer): the
// title, the grid's rows that are not hidden in its columns that are not hidden, each row at least
// 300 twips high and as high as its wrapped text needs, the header row again at the top of every
// further page, and the closing paragraph. pageDone is asked after each page and ends the printing
// (aborting the job) when it answers false. Returns the number of pages drawn, 0 when the printer
// could not be started.
int PrintGridDocument(QPrinter& printer, const GridPrintSetup& setup, const std::function<bool(int)>& pageDone = {});
