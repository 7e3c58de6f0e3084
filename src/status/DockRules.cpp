/*
 * Holds the geometry rules for docking the history window to the main window, and the layout of
 * the status bar. CheckDockedState classifies a history rectangle h against the main rectangle m
 * as free, or as a side plus NearAligned and FarAligned flags. dockedGeometry reads the low two
 * bits of that code as the side (0 above, 1 below, 2 left, 3 right) and rebuilds a rectangle from
 * it. placeHistoryOnOpen picks a first docked place, and followMainWindowMove carries a docked
 * window along with the main window or checks a free one again.
 */
#include "status/DockRules.h"

#include <cstdlib>

namespace {
// Edges of a frame rectangle as the window reports them: right = left + width, bottom = top + height.
int rightOf(const QRect& r) {
    return r.x() + r.width();
}
int bottomOf(const QRect& r) {
    return r.y() + r.height();
}
bool near(int a, int b) {
    return std::abs(a - b) < Dock::SnapDistance;
}
} // namespace

int CheckDockedState(const QRect& h, const QRect& m) {
    int state;
    // The first matching edge wins, in the order above, below, left, right.
    if (near(bottomOf(h), m.y()))
        state = Dock::Above;
    else if (near(h.y(), bottomOf(m)))
        state = Dock::Below;
    else if (near(rightOf(h), m.x()))
        state = Dock::Left;
    else if (near(h.x(), rightOf(m)))
        state = Dock::Right;
    else
        return Dock::Free;

    if (state & 2) { // left or right
        // When the vertical spans are separated, with h wholly above or wholly below m, a side
        // contact does not count as docking.
        if (h.y() < m.y() - h.height() || bottomOf(m) < h.y())
            return Dock::Free;
        // Near alignment means the top edges lie within SnapDistance of each other, and far
        // alignment means the bottom edges do.
        if (near(h.y(), m.y()))
            state += Dock::NearAligned;
        if (near(bottomOf(h), bottomOf(m)))
            state += Dock::FarAligned;
    } else { // above or below
        if (h.x() < m.x() - h.width() || rightOf(m) < h.x())
            return Dock::Free;
        if (near(h.x(), m.x()))
            state += Dock::NearAligned;
        if (near(rightOf(h), rightOf(m)))
            state += Dock::FarAligned;
    }
    return state;
}

QRect dockedGeometry(int dockState, const QRect& history, const QRect& m) {
    if (dockState == Dock::Free)
        return history;
    QRect h = history;
    // The side moves h along one axis only; the alignment flags then fix the other axis.
    switch (dockState & 3) {
    case 0:
        h.moveTop(m.y() - h.height());
        break;
    case 1:
        h.moveTop(bottomOf(m));
        break;
    case 2:
        h.moveLeft(m.x() - h.width());
        break;
    case 3:
        h.moveLeft(rightOf(m));
        break;
    }
    const bool nearBit = dockState & Dock::NearAligned;
    const bool farBit = dockState & Dock::FarAligned;
    if (dockState & 2) {
        if (nearBit) {
            h.moveTop(m.y());
            // With both flags set, h also takes m's full height, and the top-and-bottom case below
            // takes m's full width.
            if (farBit)
                h.setHeight(m.height());
        } else if (farBit) {
            h.moveTop(bottomOf(m) - h.height());
        }
    } else {
        if (nearBit) {
            h.moveLeft(m.x());
            if (farBit)
                h.setWidth(m.width());
        } else if (farBit) {
            h.moveLeft(rightOf(m) - h.width());
        }
    }
    return h;
}

HistoryPlacement placeHistoryOnOpen(const QRect& history, const QRect& m, int screenHeight) {
    QRect h = history;
    int state = Dock::Free;
    // Below is preferred when the space under m fits the history's height, and above is the second
    // choice; otherwise the window stays free where it was. For example, with a screen height of
    // 1080 and m at top 100 with height 600, there are 380 pixels below, so a history 300 high
    // docks below.
    if (h.height() < screenHeight - m.y() - m.height()) {
        h.moveTopLeft({m.x(), bottomOf(m)});
        state = Dock::Below + Dock::NearAligned + Dock::FarAligned;
    } else if (h.height() < m.y()) {
        h.moveTopLeft({m.x(), m.y() - h.height()});
        state = Dock::Above + Dock::NearAligned + Dock::FarAligned;
    }
    return {state, dockedGeometry(state, h, m)};
}

HistoryPlacement followMainWindowMove(int dockState, const QRect& history, const QRect& mainOld,
                                      const QRect& mainNew) {
    if (dockState == Dock::Free)
        return {CheckDockedState(history, mainNew), history};
    // A docked window keeps its state and moves by the main window's offset, without being checked
    // again.
    return {dockState, history.translated(mainNew.x() - mainOld.x(), mainNew.y() - mainOld.y())};
}

StatusBarLayout statusBarLayout(int barWidth, int barHeight, int panel1Width, int panel2Width) {
    StatusBarLayout l;
    // Panel 0 takes the width that panels 1 and 2 and 20 more pixels leave free: with a bar of 800
    // and panels of 150 and 100, panel 0 is 530 wide and the status rectangle 528.
    l.panel0Width = barWidth - panel1Width - panel2Width - 20;
    l.sbStatus = QRect(1, 3, l.panel0Width - 2, barHeight - 4);
    l.progressBar = QRect(l.panel0Width + 3, 4, panel1Width - 5, barHeight - 6);
    l.shapeLinkLeft = barWidth - 34;
    return l;
}
