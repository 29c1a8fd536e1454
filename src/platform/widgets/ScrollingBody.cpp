/*
 * Wraps a dialog body in a scroll area whose size hints follow the body, so the layout offers the
 * full size but may go lower. A change in the scroll bar's range makes the layout ask for the
 * hints again.
 */
#include "platform/widgets/ScrollingBody.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

class BodyScrollArea : public QScrollArea
{
public:
    BodyScrollArea()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // Tab goes from box to box inside, never to the pane itself.
        setFocusPolicy(Qt::NoFocus);
        // The scroll bar coming or going changes the width the body needs.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::sizeHint();
        // Replaces QScrollArea's own hint, which is capped and would open a large body already
        // scrolled.
        const QSize whole = body->sizeHint().expandedTo(body->minimumSizeHint());
        return QSize(
            std::max(whole.width() + 2 * frameWidth(), minimumSizeHint().width()), whole.height() + 2 * frameWidth());
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* body = widget();
        if (!body)
            return QScrollArea::minimumSizeHint();
        // A maximum above 0 means the body is scrolling. A body 300 wide with a 14 pixel bar and
        // no frame then needs 314.
        const int bar = verticalScrollBar()->maximum() > 0
            ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
            : 0;
        return QSize(body->minimumSizeHint().width() + 2 * frameWidth() + bar, QScrollArea::minimumSizeHint().height());
    }
};

} // namespace

QScrollArea* ScrollWhenTooLarge(QWidget* body)
{
    auto* area = new BodyScrollArea;
    area->setObjectName(body->objectName() + QStringLiteral("Scroll"));
    // The area takes ownership of the body.
    area->setWidget(body);
    return area;
}
