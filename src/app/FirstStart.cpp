#include "app/FirstStart.h"

#include "app/FormMain.h"
#include "table/ColumnLayout.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {
// Beside the columns: the frame, the vertical scroll bar and the window's own edges.
constexpr int kWindowAllowance = 48;
constexpr int kFirstStartHeight = 620;
} // namespace

QRect FirstStartGeometry(const QHeaderView& header, const QRect& available) {
    // Automatic widths share the grid by ColumnWeights: the grid is as wide as the column whose
    // title needs the most room for its share.
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) + 8;
    double client = 0;
    const QAbstractItemModel* model = header.model();
    const int columns = model ? std::min(model->columnCount(), 12) : 0;
    for (int c = 0; c < columns; ++c) {
        int need = 0;
        for (const QString& line : model->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            need = std::max(need, header.fontMetrics().horizontalAdvance(line));
        client = std::max(client, double(need + margins + 1) * kColumnWeightSum / ColumnWeights[c]);
    }
    const int width = std::min(std::max(int(std::ceil(client)) + kWindowAllowance, 500), available.width());
    const int height = std::min(kFirstStartHeight, available.height());
    return QRect(available.x() + (available.width() - width) / 2,
                 available.y() + (available.height() - height) / 2, width, height);
}

void PlaceOnFirstStart(TForm1& form) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect place = FirstStartGeometry(*form.StringGridOSView->horizontalHeader(), available);
    form.resize(place.size());
    form.move(place.topLeft());
    form.PageControl1->setCurrentWidget(form.TabSheetOS);
}
