#include "report/ReportPainter.h"

#include "report/ReportFonts.h"

#include <QPaintDevice>
#include <QPainter>

void PaintReportPage(QPainter& painter, const PreparedReport& report, int pageIndex, double deviceDpi,
                     double scale, const ReportHighlight& highlight) {
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return;
    PaintReportPage(painter, report.fonts, report.pages.at(pageIndex), deviceDpi, scale,
                    highlight.page == pageIndex ? highlight.textIndex : -1);
}

void PaintReportPage(QPainter& painter, const QList<ReportFont>& reportFonts, const ReportPage& page,
                     double deviceDpi, double scale, int highlightText) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale * deviceDpi / kReportUnitsPerInch, scale * deviceDpi / kReportUnitsPerInch);
    // Font sizes are converted with the device's own resolution, before the painter's scaling.
    const double fontDpi = painter.device() ? painter.device()->logicalDpiY() : deviceDpi;

    // Figures first, smoothed; frames and texts over them.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const ReportShape& shape : page.shapes) {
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
    painter.setRenderHint(QPainter::Antialiasing, false);

    QPen pen(Qt::black);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const ReportFrame& frame : page.frames) {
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
        if (run.font != current && run.font < fonts.size()) {
            current = run.font;
            painter.setFont(fonts.at(current));
        }
        if (highlightText == i)
            painter.fillRect(run.box, QColor(255, 230, 0));
        const int align = Qt::AlignVCenter | Qt::TextDontClip |
                          (run.hAlign == 1   ? Qt::AlignHCenter
                           : run.hAlign == 2 ? Qt::AlignRight
                                             : Qt::AlignLeft);
        painter.drawText(run.box, align, run.text);
    }
    painter.restore();
}
