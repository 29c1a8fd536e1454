#include "platform/grid/LastColumnFit.h"

#include <algorithm>
#include <functional>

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
    // A list not on the screen has no room to fit: its viewport's width means nothing yet.
    if (m_fitting || !m_view->isVisible())
        return;
    const QList<int> columns = shownColumns();
    if (columns.isEmpty())
        return;
    const int last = columns.last();
    QHash<int, int> width;
    int start = 0;
    for (int col : columns) {
        width.insert(col, ownWidth(col));
        if (col != last)
            start += width.value(col);
    }
    const int room = m_view->viewport()->width() - start;
    const int own = width.value(last);
    const int caption = captionWidth(last);
    if (room > 0 && room < own) {
        if (room >= caption) {
            width.insert(last, room);
        } else {
            // The earlier columns' spare width, largest first: each keeps its caption whole and three
            // quarters of its own width, so that a code or a number in it stays readable.
            QList<std::pair<int, int>> spare;
            int spareTotal = 0;
            for (int col : columns) {
                const int kept = std::max(captionWidth(col), width.value(col) * 3 / 4);
                if (col != last && width.value(col) > kept) {
                    spare.append({ width.value(col) - kept, col });
                    spareTotal += width.value(col) - kept;
                }
            }
            int need = std::min(caption, own) - room;
            if (spareTotal >= need) {
                std::sort(spare.begin(), spare.end(), std::greater<>());
                for (const auto& [free, col] : spare) {
                    const int take = std::min(free, need);
                    width[col] -= take;
                    need -= take;
                }
                width.insert(last, std::min(caption, own));
            }
        }
    }
    m_fitting = true;
    for (int col : columns) {
        if (m_view->horizontalHeader()->sectionSize(col) == width.value(col))
            continue;
        // A column narrowed for the first time keeps the width it had as its own.
        if (!m_wanted.contains(col))
            m_wanted.insert(col, m_view->horizontalHeader()->sectionSize(col));
        m_view->setColumnWidth(col, width.value(col));
    }
    m_fitting = false;
}

// The columns in the order they are shown, a hidden or zero-wide one left out.
QList<int> LastColumnFit::shownColumns() const
{
    const QHeaderView* header = m_view->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int col = header->logicalIndex(visual);
        if (!header->isSectionHidden(col) && ownWidth(col) > 0)
            columns.append(col);
    }
    return columns;
}

int LastColumnFit::ownWidth(int col) const
{
    return m_wanted.value(col, m_view->horizontalHeader()->sectionSize(col));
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
