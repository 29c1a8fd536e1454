#include "platform/grid/LastColumnFit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

LastColumnFit::LastColumnFit(QTableView* view)
    : QObject(view)
    , m_view(view)
{
    QHeaderView* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        if (m_fitting)
            return;
        m_wanted.insert(col, width);
        // A caption edge dragged by hand: the operator chose that width, room or not.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            return;
        fit();
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { m_wanted.clear(); });
}

void LastColumnFit::fit()
{
    const int col = lastShownColumn();
    if (col < 0 || m_fitting)
        return;
    const QHeaderView* header = m_view->horizontalHeader();
    const int own = m_wanted.value(col, header->sectionSize(col));
    const int start = header->sectionPosition(col);
    const int room = m_view->viewport()->width() - start;
    const int width = room > 0 && room < own && room >= captionWidth(col) ? room : own;
    if (width == header->sectionSize(col))
        return;
    m_fitting = true;
    m_view->setColumnWidth(col, width);
    m_fitting = false;
}

int LastColumnFit::lastShownColumn() const
{
    const QHeaderView* header = m_view->horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int col = header->logicalIndex(visual);
        if (!header->isSectionHidden(col) && header->sectionSize(col) > 0)
            return col;
    }
    return -1;
}

int LastColumnFit::captionWidth(int col) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = 0;
    const QString caption = m_view->model()->headerData(col, Qt::Horizontal).toString();
    for (const QString& line : caption.split(QLatin1Char('\n')))
        width = std::max(width, header->fontMetrics().horizontalAdvance(line) + 2 * margin);
    return width + (m_view->showGrid() ? 1 : 0);
}
