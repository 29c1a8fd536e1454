#pragma once

#include <QList>
#include <QString>
#include <QVector>

// The arithmetic of the printed list, apart from any painting. Lengths are in twips (1/1440 inch)
// unless a name says otherwise.

constexpr int kTwipsPerInch = 1440;
constexpr int kTwipsPerPoint = 20;

// The width the buffer is fitted to: the page width less both margins and a 100-twip allowance.
int PrintableGridWidth(int pageWidth, int leftMargin, int rightMargin);

// Scales every column by newWidth / oldWidth, keeping whole twips, and returns that ratio. A grid
// of width 0 or less cannot be scaled: nothing changes and the ratio is 0.
double ScaleColumnWidths(QVector<int>& widths, int oldWidth, int newWidth);

// A page header or footer text split at "|" into its left, centre and right parts, with the page
// number in place of every "%d". Text after a third "|" stays in the right part.
struct PageTextParts
{
    QString left;
    QString centre;
    QString right;
};
PageTextParts SplitPageText(const QString& text, int page);

// Which rows go on which page. Heights are the printed rows in order; the first page has
// firstPageSpace free (below the title paragraph), every further page pageSpace. With repeatHeader
// the first row is the header row and is printed again at the top of every further page. A row that
// does not fit on an empty page gets a page of its own. Each page lists the indexes it prints.
QList<QList<int>> PaginateRows(
    const QList<double>& heights, double firstPageSpace, double pageSpace, bool repeatHeader);
