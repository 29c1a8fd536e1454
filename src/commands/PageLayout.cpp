/*
 * Works out the column widths, page texts and row distribution of a printed list as plain
 * arithmetic. FitColumnWidths tries its ways in turn: scaled screen widths, natural widths plus
 * spare room, widths between minimum and natural, and last the bare minimum. PaginateRows fills
 * the pages from top to bottom in one pass. The functions keep no state between calls.
 */
#include "commands/PageLayout.h"

#include <QtMath>

#include <algorithm>

int PrintableGridWidth(int pageWidth, int leftMargin, int rightMargin)
{
    return pageWidth - leftMargin - rightMargin - 100;
}

double ScaleColumnWidths(QVector<int>& widths, int oldWidth, int newWidth)
{
    if (oldWidth <= 0)
        return 0;
    const double ratio = double(newWidth) / oldWidth;
    // Each width is rounded alone, so the sum can miss newWidth: three columns of 100 scaled from
    // 300 to 200 become 67 each, 201 in all.
    for (int& width : widths)
        width = qRound(width * ratio);
    return ratio;
}

int SumOfNaturalWidths(const QVector<ColumnNeed>& needs)
{
    int sum = 0;
    for (const ColumnNeed& need : needs)
        sum += need.natural;
    return sum;
}

int SumOfMinimumWidths(const QVector<ColumnNeed>& needs)
{
    int sum = 0;
    for (const ColumnNeed& need : needs)
        sum += need.minimum;
    return sum;
}

QVector<int> FitColumnWidths(const QVector<ColumnNeed>& needs, const QVector<int>& shares, int width)
{
    QVector<int> widths;
    if (needs.isEmpty())
        return widths;
    const int natural = SumOfNaturalWidths(needs);
    const int minimum = SumOfMinimumWidths(needs);
    long long shareSum = 0;
    // value() gives 0 where a share is missing, and negative shares count as 0.
    for (int i = 0; i < needs.size(); ++i)
        shareSum += std::max(shares.value(i), 0);
    // The plain scaling of the screen's widths, where it gives every column what it needs.
    bool scaledFits = shareSum > 0;
    for (int i = 0; i < needs.size() && scaledFits; ++i) {
        widths.append(qRound(std::max(shares.value(i), 0) * double(width) / shareSum));
        scaledFits = widths.last() >= needs[i].natural;
    }
    if (scaledFits)
        return widths;
    widths.clear();
    if (natural <= width) {
        // Natural widths 300 and 100 with shares 100 and 300 in a width of 600: scaling would give
        // the first only 150, so the room of 200 is split 50 to 150 and the widths become 350 and
        // 250.
        const int room = width - natural;
        for (int i = 0; i < needs.size(); ++i) {
            const double part = shareSum > 0 ? double(std::max(shares.value(i), 0)) / shareSum : 1.0 / needs.size();
            widths.append(needs[i].natural + int(room * part));
        }
    } else if (minimum < width) {
        // Here natural > width > minimum, so the divisor is positive. Natural widths 400 and 200
        // with minimum widths 100 and 200 in a width of 450 keep half of the difference: 250 and
        // 200.
        const double kept = double(width - minimum) / (natural - minimum);
        for (const ColumnNeed& need : needs)
            widths.append(need.minimum + int((need.natural - need.minimum) * kept));
    } else {
        for (const ColumnNeed& need : needs)
            widths.append(need.minimum);
        return widths;
    }
    // Whole twips leave a little over: the last column takes it.
    int sum = 0;
    for (int w : widths)
        sum += w;
    widths.last() += width - sum;
    return widths;
}

PageTextParts SplitPageText(const QString& text, int page)
{
    QString filled = text;
    filled.replace(QLatin1String("%d"), QString::number(page));
    const QStringList parts = filled.split(QLatin1Char('|'));
    PageTextParts result { parts.value(0), parts.value(1), QString() };
    if (parts.size() > 2)
        result.right = parts.mid(2).join(QLatin1Char('|'));
    return result;
}

QList<QList<int>> PaginateRows(const QList<double>& heights, double firstPageSpace, double pageSpace, bool repeatHeader)
{
    QList<QList<int>> pages { {} };
    double free = firstPageSpace;
    bool onlyRepeatedHeader = false; // the page holds nothing but the header printed again
    for (int index = 0; index < heights.size(); ++index) {
        // The first row finds an empty page and stays there whatever its height. Heights 10, 40,
        // 40, 40 with 100 free on each page and a repeated header: rows 0 to 2 leave 10, so row 3
        // opens a second page, which lists 0 and 3.
        if (heights[index] > free && !pages.last().isEmpty() && !onlyRepeatedHeader) {
            pages.append(QList<int>());
            free = pageSpace;
            if (repeatHeader) {
                pages.last().append(0);
                free -= heights[0];
                onlyRepeatedHeader = true;
            }
        }
        pages.last().append(index);
        free -= heights[index];
        onlyRepeatedHeader = false;
    }
    return pages;
}
