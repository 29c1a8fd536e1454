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

// What a printed column needs: `natural` shows every cell on a line of its own and the caption on at
// most two, `minimum` breaks text only where a line may break (or inside a very long word) and never
// a number.
struct ColumnNeed
{
    int natural = 0;
    int minimum = 0;
};

// Widths for the printed columns that add up to `width`. The shares (the widths the columns had on
// the screen) are scaled to the width when that gives every column its natural width. Otherwise
// each column gets its natural width and the room left goes by the shares; when the natural widths
// do not fit, each column gives up room between its natural and its minimum width in proportion to
// what it can give. When even the minimum widths do not fit, they are the answer (the caller prints
// smaller first).
QVector<int> FitColumnWidths(const QVector<ColumnNeed>& needs, const QVector<int>& shares, int width);
int SumOfNaturalWidths(const QVector<ColumnNeed>& needs);
int SumOfMinimumWidths(const QVector<ColumnNeed>& needs);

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
