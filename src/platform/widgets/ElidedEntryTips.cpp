/*
 * Lets item views cut long entries short without losing their text. A filter on the viewport
 * answers tool tip requests with the full text when a plain delegate would want more width than
 * the cell has. A list can also get a delegate that caps its entries at the viewport's width, or a
 * minimum width worked out from its widest entry. ElideEntriesToListWidth installs the tip filter
 * as well, while WidenListToEntries leaves that to its caller.
 */
#include "platform/widgets/ElidedEntryTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QListView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

const char* const kTipsName = "ostrelElidedEntryTips";

class ElidedEntryTips : public QObject
{
public:
    explicit ElidedEntryTips(QAbstractItemView* view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QString::fromLatin1(kTipsName));
        // Tool tip events reach the viewport, not the view, and their positions are in the
        // viewport's coordinates, which indexAt and visualRect use too.
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        // False passes the event on to the view, which then shows the model's own tip.
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
            return false;
        const QString text = index.data().toString();
        const QRect cell = m_view->visualRect(index);
        if (text.isEmpty() || !elided(index, cell))
            return false;
        // The cell is given as the area the tip belongs to, so it goes once the pointer leaves
        // that entry.
        QToolTip::showText(help->globalPos(), text, m_view->viewport(), cell);
        return true;
    }

private:
    // Whether the entry needs more room than the cell gives, measured as a plain delegate lays it
    // out (the view's own may keep to the cell).
    bool elided(const QModelIndex& index, const QRect& cell) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.font = m_view->font();
        option.rect = cell;
        option.decorationSize = m_view->iconSize();
        static const QStyledItemDelegate plain;
        // An entry that wants 240 pixels in a cell of 180 counts as elided; one that wants exactly
        // 180 does not.
        return plain.sizeHint(option, index).width() > cell.width();
    }

    QAbstractItemView* m_view;
};

// Lays each entry out no wider than the list's viewport, so the view elides what does not fit.
class ListWidthDelegate : public QStyledItemDelegate
{
public:
    explicit ListWidthDelegate(QListView* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With a viewport of 200 pixels, an entry of 300 reports 200 and one of 120 keeps its 120.
        size.setWidth(std::min(size.width(), m_list->viewport()->width()));
        return size;
    }

private:
    QListView* m_list;
};

} // namespace

void ElideEntriesToListWidth(QListView* list)
{
    if (!list)
        return;
    // A view does not own the delegate set on it; here the list deletes it as its parent.
    list->setItemDelegate(new ListWidthDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    // Lays the entries out again when the list is resized, so the capped widths follow the new
    // viewport.
    list->setResizeMode(QListView::Adjust);
    ShowElidedEntriesAsTips(list);
}

void ShowElidedEntriesAsTips(QAbstractItemView* view)
{
    // The filter is a direct child of the view under a fixed name, so a repeated call finds it and
    // adds no second one.
    if (view && !view->findChild<QObject*>(QString::fromLatin1(kTipsName), Qt::FindDirectChildrenOnly))
        new ElidedEntryTips(view);
}

void WidenListToEntries(QListView* list, int mostWidth)
{
    const QAbstractItemModel* model = list ? list->model() : nullptr;
    if (!model)
        return;
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.decorationSize = list->iconSize();
    static const QStyledItemDelegate plain;
    int widest = 0;
    // Measures the first column of each row under the list's root, so the time taken grows with
    // the number of rows.
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        widest = std::max(widest, plain.sizeHint(option, model->index(row, 0, list->rootIndex())).width());
    // Room beside the entry: frame and spacing on both sides, and the vertical scroll bar even
    // while it is hidden, so that its appearance does not elide the widest entry. Frame 1, spacing
    // 2 and a bar of 16 make 2 * 3 + 16 = 22.
    const int around = 2 * (list->frameWidth() + list->spacing()) + list->verticalScrollBar()->sizeHint().width();
    // A widest entry of 200 with those 22 asks for 222, but a mostWidth of 210 holds it at 210.
    // Without rows the list asks for the surrounding room alone.
    list->setMinimumWidth(std::min(widest + around, mostWidth));
}
