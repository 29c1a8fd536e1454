/*
 * Paints the login background and the window icon with QPainter, from shapes and gradients instead
 * of image files. The background is built in layers: the login panel, then the emblem panel, then
 * the status band, each later one covering what spills into its area. drawBook serves both
 * pictures, scaling its shapes from the width it is given. The layout constants are shared by the
 * three panel painters, so changing one moves the gradients and fills together, while the text
 * positions stay fixed.
 */
#include "shell/ProgramArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 230;
// The two splits leave the login panel 420 - 172 = 248 wide and 182 high, and the band 230 - 182 =
// 48 high.
constexpr int kPanelWidth = 172; // the emblem's panel on the left
constexpr int kBandTop = 182; // the status band at the bottom

const QColor kDeepBlue(22, 64, 120);
const QColor kBlue(38, 110, 178);
const QColor kNavy(16, 38, 72);

QFont artFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif") });
    // Sized in pixels, not points, so the text keeps fitting the fixed pixel rectangles whatever
    // the screen resolution.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// An open book seen from the front, centred on centre, width w.
void drawBook(QPainter& p, QPointF centre, qreal w, const QColor& pages, const QColor& lines)
{
    const qreal h = w * 0.42;
    QPainterPath left;
    left.moveTo(centre.x(), centre.y() - h * 0.35);
    left.cubicTo(centre.x() - w * 0.2, centre.y() - h * 0.6, centre.x() - w * 0.38, centre.y() - h * 0.55,
        centre.x() - w / 2, centre.y() - h * 0.45);
    left.lineTo(centre.x() - w / 2, centre.y() + h * 0.5);
    left.cubicTo(centre.x() - w * 0.38, centre.y() + h * 0.4, centre.x() - w * 0.2, centre.y() + h * 0.45, centre.x(),
        centre.y() + h * 0.65);
    left.closeSubpath();
    // The scale acts on a point before the translation, so x becomes 2 * centre.x() - x and the
    // right page mirrors the left about the spine. With centre x 86 and w 84, the outer edge at 44
    // lands on 128.
    QTransform mirror;
    mirror.translate(centre.x() * 2, 0);
    mirror.scale(-1, 1);
    const QPainterPath right = mirror.map(left);

    p.setPen(Qt::NoPen);
    p.setBrush(pages);
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(lines, 1.2));
    for (int i = 1; i <= 3; ++i) {
        // For w = 84, h is 35.28 and the three base heights lie about 2.5 above, 3.9 below and
        // 10.2 below the centre.
        const qreal y = centre.y() - h * 0.25 + i * h * 0.18;
        p.drawLine(QPointF(centre.x() - w * 0.4, y - h * 0.05), QPointF(centre.x() - w * 0.1, y + h * 0.02));
        p.drawLine(QPointF(centre.x() + w * 0.1, y + h * 0.02), QPointF(centre.x() + w * 0.4, y - h * 0.05));
    }
    p.setPen(QPen(lines, 1.6));
    p.drawLine(QPointF(centre.x(), centre.y() - h * 0.35), QPointF(centre.x(), centre.y() + h * 0.65));
}

void drawEmblemPanel(QPainter& p)
{
    QLinearGradient panel(0, 0, kPanelWidth, kBandTop);
    panel.setColorAt(0, kBlue);
    panel.setColorAt(1, kDeepBlue);
    p.fillRect(QRect(0, 0, kPanelWidth, kBandTop), panel);

    QRadialGradient glow(QPointF(kPanelWidth / 2.0, 62), 70);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    // Beyond its radius the gradient keeps its last, fully transparent colour, so filling the
    // whole panel brightens only the circle.
    p.fillRect(QRect(0, 0, kPanelWidth, kBandTop), glow);

    drawBook(p, QPointF(kPanelWidth / 2.0, 58), 84, QColor(250, 252, 255), kBlue);

    p.setPen(Qt::white);
    p.setFont(artFont(26, true));
    p.drawText(QRect(0, 96, kPanelWidth, 34), Qt::AlignCenter, QStringLiteral("Ostrel"));
    p.setFont(artFont(12, false));
    p.setPen(QColor(214, 230, 248));
    p.drawText(QRect(0, 130, kPanelWidth, 18), Qt::AlignCenter, QStringLiteral("图书馆自动化集成系统"));
    p.setFont(artFont(15, true));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 150, kPanelWidth, 24), Qt::AlignCenter, QStringLiteral("系统管理"));
}

void drawLoginPanel(QPainter& p)
{
    QLinearGradient panel(0, 0, 0, kBandTop);
    panel.setColorAt(0, QColor(250, 252, 255));
    panel.setColorAt(1, QColor(221, 233, 247));
    p.fillRect(QRect(kPanelWidth, 0, kWidth - kPanelWidth, kBandTop), panel);

    // Faint rings behind the boxes.
    p.setPen(QPen(QColor(38, 110, 178, 26), 10));
    p.setBrush(Qt::NoBrush);
    // Reaches below kBandTop, where the status band painted later hides it. Its left edge, 410 -
    // 120 - 5 = 285, stays clear of the emblem panel.
    p.drawEllipse(QPointF(kWidth - 10, kBandTop - 6), 120, 120);
    p.setPen(QPen(QColor(38, 110, 178, 18), 6));
    p.drawEllipse(QPointF(kWidth - 10, kBandTop - 6), 82, 82);

    // A shadow line where the emblem panel meets the login panel.
    QLinearGradient shade(kPanelWidth, 0, kPanelWidth + 8, 0);
    shade.setColorAt(0, QColor(0, 0, 0, 50));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(kPanelWidth, 0, 8, kBandTop), shade);
}

void drawStatusBand(QPainter& p)
{
    QLinearGradient band(0, kBandTop, 0, kHeight);
    band.setColorAt(0, kDeepBlue);
    band.setColorAt(1, kNavy);
    p.fillRect(QRect(0, kBandTop, kWidth, kHeight - kBandTop), band);
    p.setPen(QPen(QColor(110, 170, 230), 2));
    // Centred one pixel down, the 2-pixel line lies wholly inside the band.
    p.drawLine(QPoint(0, kBandTop + 1), QPoint(kWidth, kBandTop + 1));
}

QPixmap drawEmblemIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, and the rounded square leaves the corners unpainted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    drawBook(p, QPointF(size / 2.0, size / 2.0), size * 0.78, Qt::white, kBlue);
    return pixmap;
}

} // namespace

QPixmap DrawLoginBackground()
{
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The three fills together cover every pixel, so the pixmap needs no clearing first.
    drawLoginPanel(p);
    drawEmblemPanel(p);
    drawStatusBand(p);
    return pixmap;
}

QIcon ProgramWindowIcon()
{
    QIcon drawn;
    for (int size : { 16, 24, 32, 48 })
        drawn.addPixmap(drawEmblemIcon(size));
    return QIcon::fromTheme(QStringLiteral("preferences-system"), drawn);
}
