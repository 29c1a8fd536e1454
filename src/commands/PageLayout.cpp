#include "commands/PageLayout.h"

#include <QtMath>

int PrintableGridWidth(int pageWidth, int leftMargin, int rightMargin)
{
    return pageWidth - leftMargin - rightMargin - 100;
}

double ScaleColumnWidths(QVector<int>& widths, int oldWidth, int newWidth)
{
    if (oldWidth <= 0)
        return 0;
    const double ratio = double(newWidth) / oldWidth;
    for (int& width : widths)
        width = qRound(width * ratio);
    return ratio;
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
