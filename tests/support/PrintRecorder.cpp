/*
 * Stands in for a printer and keeps the outlined rectangles and the texts painted on it, each with
 * its page and place, instead of drawing them. QPainter hands the drawing to Engine, which appends
 * to the recorder's lists, while surface() counts the pages through its newPage call.
 * RecordPreview() paints a preview's document this way at its printer's resolution and page size,
 * and CellsThatDoNotFit() then holds the recording against the grid's cells.
 */
#include "support/PrintRecorder.h"

#include "commands/PrintBufferGrid.h"
#include "commands/frmNewPrint.h"

#include <QPaintEngine>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>

#include <climits>

class PrintRecorder::Engine : public QPaintEngine
{
public:
    // With AllFeatures claimed, QPainter passes pens, transforms and texts on as they are instead
    // of emulating them with simpler drawing.
    explicit Engine(PrintRecorder& device)
        : QPaintEngine(AllFeatures)
        , m_device(device)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override
    {
        // The state comes with flags for what changed, so the pen is read only when it did, and
        // m_framing holds until the next change.
        if (state.state() & DirtyPen)
            m_framing = state.pen().style() != Qt::NoPen;
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawRects(const QRectF* rects, int count) override
    {
        // A rectangle drawn without a pen is a mere fill and frames no cell.
        if (!m_framing)
            return;
        for (int i = 0; i < count; ++i)
            m_device.frames.append({ m_device.pages, rects[i].normalized() });
    }
    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        m_device.texts.append(
            { m_device.pages, position, item.text(), item.width(), item.ascent(), item.descent() });
    }

private:
    PrintRecorder& m_device;
    bool m_framing = true;
};

PrintRecorder::PrintRecorder(int dpi, const QSizeF& pageMillimetres)
    : m_dpi(dpi)
    , m_pageMillimetres(pageMillimetres)
    , m_engine(std::make_unique<Engine>(*this))
{
}

PrintRecorder::~PrintRecorder() = default;

QPaintEngine* PrintRecorder::paintEngine() const
{
    return m_engine.get();
}

int PrintRecorder::metric(PaintDeviceMetric metric) const
{
    // At 254 dpi this is 10, so a page 210 mm wide measures 2100 dots.
    const double dotsPerMillimetre = m_dpi / 25.4;
    switch (metric) {
    case PdmWidth:
        return qRound(m_pageMillimetres.width() * dotsPerMillimetre);
    case PdmHeight:
        return qRound(m_pageMillimetres.height() * dotsPerMillimetre);
    case PdmWidthMM:
        return qRound(m_pageMillimetres.width());
    case PdmHeightMM:
        return qRound(m_pageMillimetres.height());
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt wants the ratio of 1 here as a fixed-point number, multiplied by its own scale.
        return int(devicePixelRatioFScale());
    }
    return 0;
}

PrintSurface PrintRecorder::surface()
{
    PrintSurface surface;
    surface.device = this;
    surface.resolution = m_dpi;
    surface.page = QRectF(0, 0, width(), height());
    // Captures the recorder, so the surface must not be used after the recorder is gone.
    surface.newPage = [this] { ++pages; };
    surface.abort = [] { };
    return surface;
}

std::unique_ptr<PrintRecorder> PrintRecorder::RecordPreview(frmNewPrint& preview)
{
    QPrinter& printer = preview.printer();
    // The whole sheet with its margins, not just the printable part.
    const QSizeF page = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    auto recorder = std::make_unique<PrintRecorder>(printer.resolution(), page);
    PaintGridDocument(recorder->surface(), preview.documentSetup());
    return recorder;
}

namespace {

// A little over what rounding the places of the text may give (in device units).
constexpr double kTolerance = 0.5;

QString withoutBlanks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

// Makes two checks: each text must stay inside the frame it begins in, and each printed cell's
// text must be found whole in some frame. An empty list means that both hold.
QStringList CellsThatDoNotFit(const PrintRecorder& recording, const PrintBufferGrid& buffer)
{
    QStringList faults;
    QSet<QString> shown; // what each frame shows, its lines joined without blanks
    for (const PrintRecorder::Frame& frame : recording.frames) {
        QString joined;
        for (const PrintRecorder::Text& text : recording.texts) {
            const QPointF& at = text.baseline;
            // A text belongs to the frame where its baseline starts. The right edge is excluded,
            // so with frames from 0 to 100 and from 100 to 200 a text starting at 100 goes to the
            // second alone.
            if (text.page != frame.page || at.x() < frame.rect.left() - kTolerance || at.x() >= frame.rect.right()
                || at.y() < frame.rect.top() || at.y() > frame.rect.bottom())
                continue;
            joined += text.text;
            // With a right edge at 100, a text from 90 that is 10.4 wide ends at 100.4 and passes;
            // one 11 wide ends at 101 and is reported.
            const bool inside = at.x() + text.width <= frame.rect.right() + kTolerance
                && at.y() - text.ascent >= frame.rect.top() - kTolerance
                && at.y() + text.descent <= frame.rect.bottom() + kTolerance;
            if (!inside)
                faults
                    << QStringLiteral("\"%1\" crosses its cell on page %2").arg(text.text, QString::number(text.page));
        }
        // Wrapping drops the blank at a line's end, so blanks are taken out on both sides: "New
        // York" printed on two lines gives "NewYork", as the cell's own text does. A frame without
        // text adds "", which an empty cell then finds.
        shown.insert(withoutBlanks(joined));
    }
    for (int row = 0; row < buffer.rowCount(); ++row) {
        if (buffer.isRowHidden(row))
            continue;
        for (int col : PrintedColumns(buffer)) {
            const QString text = withoutBlanks(buffer.cellText(row, col));
            // Compared by text alone, without regard to which frame shows it.
            if (!shown.contains(text))
                faults << QStringLiteral("\"%1\" (row %2, column %3) is not printed whole")
                              .arg(buffer.cellText(row, col), QString::number(row), QString::number(col));
        }
    }
    return faults;
}
