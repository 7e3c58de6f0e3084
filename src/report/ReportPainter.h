#pragma once
// Draws a prepared page with a QPainter: the preview, the printer, PDF and images all use it.
#include "report/ReportDocument.h"

class QPainter;

struct ReportHighlight {
    int page = -1;
    int textIndex = -1; // index into the page's texts
};

// Draws `page` with its top-left corner at the painter's origin. The painter's device has
// `deviceDpi` dots per inch; the page is scaled by scale * deviceDpi / 96 (scale 1: true size).
void PaintReportPage(QPainter& painter, const PreparedReport& report, int pageIndex, double deviceDpi,
                     double scale = 1.0, const ReportHighlight& highlight = {});
// The same for a page laid out on its own; `highlightText` is the index of a text run to mark (-1:
// none).
void PaintReportPage(QPainter& painter, const QList<ReportFont>& fonts, const ReportPage& page,
                     double deviceDpi, double scale = 1.0, int highlightText = -1);
