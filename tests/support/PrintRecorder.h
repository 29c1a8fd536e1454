#pragma once

#include "commands/GridPrintDocument.h"

#include <QList>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class PrintBufferGrid;
class frmNewPrint;

// A paint device that keeps what a printed list draws on it, page by page and in device units: the
// framed rectangles (the cells) and each line of text as it was laid out.
class PrintRecorder : public QPaintDevice
{
public:
    struct Text
    {
        int page;
        QPointF baseline; // the left end of the base line
        QString text;
        double width;
        double ascent;
        double descent;
    };
    struct Frame
    {
        int page;
        QRectF rect;
    };

    // A page of the size, in millimetres, at the resolution in dots per inch.
    PrintRecorder(int dpi, const QSizeF& pageMillimetres);
    ~PrintRecorder() override;

    // The surface to paint a list on; its pages count from 1.
    PrintSurface surface();
    // Draws the document the preview shows, on pages of its printer's size and orientation.
    static std::unique_ptr<PrintRecorder> RecordPreview(frmNewPrint& preview);

    QList<Text> texts;
    QList<Frame> frames;
    int pages = 1;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    int m_dpi;
    QSizeF m_pageMillimetres;
    std::unique_ptr<Engine> m_engine;
};

// What does not print whole in a recorded list: every line of text that crosses the frame of the
// cell it starts in, and every text of a printed cell of the buffer (its blanks aside) that no cell
// shows whole. Empty when every cell's text fits its column.
QStringList CellsThatDoNotFit(const PrintRecorder& recording, const PrintBufferGrid& buffer);
