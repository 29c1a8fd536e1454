/*
 * Writes a text into the body of an item view that has no rows. The text is a property of the
 * view, and one filter object on its viewport reads it afresh at each paint, so a new word needs a
 * repaint but no new filter.
 */
#include "platform/widgets/EmptyListWord.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

namespace {

constexpr char kEmptyWordProperty[] = "ostrelEmptyListWord";
constexpr char kPainterName[] = "ostrelEmptyListWordPainter";

// Paints the word on the viewport before the view paints its (no) entries over it.
class EmptyWordPainter : public QObject
{
public:
    explicit EmptyWordPainter(QAbstractItemView* view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QString::fromLatin1(kPainterName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != m_view->viewport())
            return false;
        const QString word = EmptyListWord(m_view);
        const QAbstractItemModel* model = m_view->model();
        // Rows are counted under the view's root index, so a view rooted at an inner node is
        // judged by that node's children.
        if (word.isEmpty() || !model || model->rowCount(m_view->rootIndex()) > 0)
            return false;
        // A local object, so it is finished before the view opens its own painter on the same
        // viewport; returning false then lets that normal painting go ahead.
        QPainter painter(m_view->viewport());
        painter.setPen(m_view->palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(m_view->viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, word);
        return false;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void SayWhenEmpty(QAbstractItemView* view, const QString& word)
{
    // Without this check by name, each call would add another filter and the word would be painted
    // several times over.
    if (!view->findChild<QObject*>(QString::fromLatin1(kPainterName), Qt::FindDirectChildrenOnly))
        view->viewport()->installEventFilter(new EmptyWordPainter(view));
    view->setProperty(kEmptyWordProperty, word);
    // Setting the property repaints nothing by itself.
    view->viewport()->update();
}

QString EmptyListWord(const QAbstractItemView* view)
{
    return view->property(kEmptyWordProperty).toString();
}
