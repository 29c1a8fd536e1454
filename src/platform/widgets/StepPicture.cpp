/*
 * Paints a tall picture for a sequence of steps: a gradient, a stack of cards, an arrow, and the
 * step number with a row of marks. Sizes come from the given rectangle, so the drawing scales with
 * it. The widget only stores step and count; setStep asks for a repaint, and paintEvent hands both
 * to DrawStepPicture.
 */
#include "platform/widgets/StepPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kTop(34, 74, 128);
const QColor kBottom(120, 168, 214);
const QColor kCard(250, 250, 244);
const QColor kCardEdge(70, 90, 120);
const QColor kArrow(255, 196, 60);

// One record card: a sheet with a heading bar and a few text lines.
void DrawCard(QPainter& painter, const QRectF& card)
{
    painter.setPen(QPen(kCardEdge, 1));
    painter.setBrush(kCard);
    painter.drawRoundedRect(card, 3, 3);
    const qreal margin = card.width() * 0.12;
    // Keeps the lines visible on a very small card.
    const qreal lineHeight = std::max<qreal>(1.5, card.height() * 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTop);
    painter.drawRect(QRectF(card.left() + margin, card.top() + margin, card.width() * 0.45, lineHeight * 1.6));
    painter.setBrush(QColor(150, 160, 175));
    for (int line = 0; line < 4; ++line) {
        const qreal y = card.top() + margin * 2.2 + lineHeight * 1.6 + line * lineHeight * 2.4;
        // Lines that would run into the lower margin are left out. In a picture of 110 by 160 the
        // card is 48 high: the fourth line would end at 42.7, past the limit of 41.4, so three are
        // drawn.
        if (y + lineHeight > card.bottom() - margin)
            break;
        const qreal width = (card.width() - 2 * margin) * (line % 2 ? 0.7 : 1.0);
        painter.drawRect(QRectF(card.left() + margin, y, width, lineHeight));
    }
}

// A right-pointing arrow filling box.
void DrawArrow(QPainter& painter, const QRectF& box)
{
    // The shaft takes 36% of the height, centred, and the head the last 40% of the width.
    const qreal shaft = box.height() * 0.36;
    const qreal headStart = box.left() + box.width() * 0.6;
    QPainterPath path;
    path.moveTo(box.left(), box.center().y() - shaft / 2);
    path.lineTo(headStart, box.center().y() - shaft / 2);
    path.lineTo(headStart, box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(headStart, box.bottom());
    path.lineTo(headStart, box.center().y() + shaft / 2);
    path.lineTo(box.left(), box.center().y() + shaft / 2);
    path.closeSubpath();
    painter.setPen(QPen(kCardEdge, 1));
    painter.setBrush(kArrow);
    painter.drawPath(path);
}

} // namespace

void DrawStepPicture(QPainter& painter, const QRect& rect, int step, int count)
{
    // Paired with restore at the end, so the caller's painter gets back its pen, brush, font and
    // hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    sky.setColorAt(0, kTop);
    sky.setColorAt(1, kBottom);
    painter.fillRect(rect, sky);

    const qreal w = rect.width();
    const qreal h = rect.height();
    // The stack: three cards, each a little lower and to the right of the one behind it.
    const QSizeF card(w * 0.5, std::min(h * 0.3, w * 0.65));
    const QPointF stackAt(rect.left() + w * 0.12, rect.top() + h * 0.1);
    // Drawn from back to front, so each card covers part of the one before.
    for (int i = 0; i < 3; ++i)
        DrawCard(painter, QRectF(stackAt + QPointF(i * w * 0.07, i * w * 0.07), card));
    // Starts below the lowest card, which is shifted down by 2 * 0.07 of the width. For 110 by 240
    // that is 24 + 71.5 + 15.4 + 12 = 122.9 below the top; the arrow ends at 151.7, above the
    // number at 163.2.
    const qreal arrowTop = stackAt.y() + card.height() + 2 * w * 0.07 + h * 0.05;
    DrawArrow(painter, QRectF(rect.left() + w * 0.18, arrowTop, w * 0.64, std::min(h * 0.12, w * 0.4)));

    // A step outside 1 to count leaves out the number and the marks. This also keeps a count of 0
    // away from the division below.
    if (count > 0 && step >= 1 && step <= count) {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(10, int(std::min(w * 0.3, h * 0.12))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRectF numberBox(rect.left(), rect.top() + h * 0.68, w, h * 0.16);
        painter.drawText(numberBox, Qt::AlignCenter, QStringLiteral("%1 / %2").arg(step).arg(count));
        // One mark per step, the steps done and the current one filled.
        const qreal gap = std::min(w * 0.8 / count, h * 0.05);
        const qreal dot = gap * 0.6;
        // Centres the row. With 4 steps at 110 by 240, gap is 12 and dot 7.2, so the first mark
        // starts 31 + 2.4 = 33.4 from the left edge.
        const qreal left = rect.left() + (w - gap * count) / 2 + (gap - dot) / 2;
        const qreal y = rect.top() + h * 0.88;
        painter.setPen(QPen(Qt::white, 1));
        for (int i = 1; i <= count; ++i) {
            painter.setBrush(i <= step ? QBrush(kArrow) : QBrush(Qt::NoBrush));
            painter.drawEllipse(QRectF(left + (i - 1) * gap, y, dot, dot));
        }
    }
    painter.restore();
}

StepPicture::StepPicture(QWidget* parent)
    : QWidget(parent)
{
    // The layout keeps the hinted width and lets only the height grow.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void StepPicture::setStep(int step, int count)
{
    m_step = step;
    m_count = count;
    // Schedules a repaint; several calls in a row may be drawn as one.
    update();
}

QSize StepPicture::sizeHint() const
{
    return { 110, 240 };
}

QSize StepPicture::minimumSizeHint() const
{
    return { 110, 160 };
}

void StepPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawStepPicture(painter, rect(), m_step, m_count);
}
