#include "platform/widgets/ElidedEntryTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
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
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
            return false;
        const QString text = index.data().toString();
        const QRect cell = m_view->visualRect(index);
        if (text.isEmpty() || !elided(index, cell))
            return false;
        QToolTip::showText(help->globalPos(), text, m_view->viewport(), cell);
        return true;
    }

private:
    bool elided(const QModelIndex& index, const QRect& cell) const
    {
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.font = m_view->font();
        option.rect = cell;
        option.decorationSize = m_view->iconSize();
        const QAbstractItemDelegate* delegate = m_view->itemDelegateForIndex(index);
        return delegate && delegate->sizeHint(option, index).width() > cell.width();
    }

    QAbstractItemView* m_view;
};

} // namespace

void ShowElidedEntriesAsTips(QAbstractItemView* view)
{
    if (view && !view->findChild<QObject*>(QString::fromLatin1(kTipsName), Qt::FindDirectChildrenOnly))
        new ElidedEntryTips(view);
}
