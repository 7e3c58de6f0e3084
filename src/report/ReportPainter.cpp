/*
 * Paints one laid-out page on any QPainter, scaling the painter from layout units to device units,
 * then drawing the page's shapes, then its frames, and last its text runs, so texts lie over
 * frames and figures. The index overload checks the page index and passes the highlighted text
 * index on only for the matching page. Painter state is saved on entry and restored at the end, so
 * the caller gets its pen, brush, font and transform back. On a PDF engine, frames are drawn under
 * the unscaled device transform instead.
 */
#include "report/ReportPainter.h"

#include "report/ReportFonts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

void PaintReportPage(QPainter& painter, const PreparedReport& report, int pageIndex, double deviceDpi,
                     double scale, const ReportHighlight& highlight) {
    // An index outside the prepared pages draws nothing and leaves the painter untouched.
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return;
    PaintReportPage(painter, report.fonts, report.pages.at(pageIndex), deviceDpi, scale,
                    highlight.page == pageIndex ? highlight.textIndex : -1);
}

void PaintReportPage(QPainter& painter, const QList<ReportFont>& reportFonts, const ReportPage& page,
                     double deviceDpi, double scale, int highlightText) {
    painter.save();
    // Taken before scaling: the PDF branch returns to this transform to draw frames in device
    // units from the same origin.
    const QTransform deviceTransform = painter.worldTransform();
    // With scale 2, every coordinate, pen width and text covers twice as many device units in each
    // direction as with scale 1.
    const double unit = scale * deviceDpi / kReportUnitsPerInch; // device units per layout unit
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(unit, unit);
    // Font sizes are converted with the device's own resolution, before the painter's scaling.
    const double fontDpi = painter.device() ? painter.device()->logicalDpiY() : deviceDpi;

    // Figures first, smoothed; frames and texts over them.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ReportShape& shape : page.shapes) {
        // A pen width of zero or less turns the outline off. A fill whose alpha is zero leaves the
        // shape unfilled.
        QPen outline(QColor::fromRgba(shape.pen));
        outline.setWidthF(shape.penWidth);
        outline.setStyle(shape.penWidth <= 0 ? Qt::NoPen : shape.dashed ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(outline);
        painter.setBrush(qAlpha(shape.fill) ? QBrush(QColor::fromRgba(shape.fill)) : QBrush(Qt::NoBrush));
        switch (shape.kind) {
        case ReportShape::Kind::Line:
            painter.drawLine(shape.box.topLeft(), shape.box.bottomRight());
            break;
        case ReportShape::Kind::Rect:
            painter.drawRect(shape.box);
            break;
        case ReportShape::Kind::Ellipse:
            painter.drawEllipse(shape.box);
            break;
        }
    }
    // Frames and texts are drawn without antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The frame pen is one layout unit wide, and the painter scales it with the page.
    QPen pen(Qt::black);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const bool pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    if (pdf) {
        // A PDF strokes a pen natively only without scaling; a scaled pen is written as the
        // outline of each stroke, ten times the bytes to compress. The frames are given in device
        // units with a pen as wide as one layout unit: the same lines.
        painter.save();
        painter.setWorldTransform(deviceTransform);
        QPen devicePen(Qt::black);
        devicePen.setWidthF(unit);
        painter.setPen(devicePen);
        const auto toDevice = [unit](const QPointF& p) { return QPointF(p.x() * unit, p.y() * unit); };
        QList<QRectF> rects;
        QList<QLineF> lines;
        for (const ReportFrame& frame : page.frames) {
            // The world transform is back to the caller's, so the corners are multiplied by unit
            // here. Width and height follow from the two converted corners.
            const QRectF r(toDevice(frame.box.topLeft()), toDevice(frame.box.bottomRight()));
            if (frame.sides == FrameAll) {
                rects.append(r);
                continue;
            }
            if (frame.sides & FrameLeft)
                lines.append(QLineF(r.topLeft(), r.bottomLeft()));
            if (frame.sides & FrameTop)
                lines.append(QLineF(r.topLeft(), r.topRight()));
            if (frame.sides & FrameRight)
                lines.append(QLineF(r.topRight(), r.bottomRight()));
            if (frame.sides & FrameBottom)
                lines.append(QLineF(r.bottomLeft(), r.bottomRight()));
        }
        // All full boxes are drawn before the single sides.
        for (const QRectF& r : std::as_const(rects))
            painter.drawRect(r);
        for (const QLineF& line : std::as_const(lines))
            painter.drawLine(line);
        painter.restore();
    }
    // Other engines draw the same frames in layout units under the scaled painter. For a PDF the
    // loop ends at once, because its frames are already drawn.
    for (const ReportFrame& frame : page.frames) {
        if (pdf)
            break;
        const QRectF& r = frame.box;
        if (frame.sides == FrameAll) {
            painter.drawRect(r);
            continue;
        }
        if (frame.sides & FrameLeft)
            painter.drawLine(r.topLeft(), r.bottomLeft());
        if (frame.sides & FrameTop)
            painter.drawLine(r.topLeft(), r.topRight());
        if (frame.sides & FrameRight)
            painter.drawLine(r.topRight(), r.bottomRight());
        if (frame.sides & FrameBottom)
            painter.drawLine(r.bottomLeft(), r.bottomRight());
    }

    QList<QFont> fonts;
    for (const ReportFont& font : reportFonts)
        fonts.append(ReportQFont(font, fontDpi));
    int current = -1;
    for (qsizetype i = 0; i < page.texts.size(); ++i) {
        const ReportTextRun& run = page.texts.at(i);
        // The font is switched only when the run's index changes. An index past the font list
        // keeps the font last set, or the painter's own before any was set.
        if (run.font != current && run.font < fonts.size()) {
            current = run.font;
            painter.setFont(fonts.at(current));
        }
        // The highlight fills the run's box before the text is drawn, so the text stays on top of
        // it.
        if (highlightText == i)
            painter.fillRect(run.box, QColor(255, 230, 0));
        // Texts are centred vertically in their boxes and may spill past them. hAlign 1 centres, 2
        // aligns right, and any other value aligns left.
        const int align = Qt::AlignVCenter | Qt::TextDontClip |
                          (run.hAlign == 1   ? Qt::AlignHCenter
                           : run.hAlign == 2 ? Qt::AlignRight
                                             : Qt::AlignLeft);
        painter.drawText(run.box, align, run.text);
    }
    painter.restore();
}
