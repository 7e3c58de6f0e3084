/*
 * Checks the pure docking geometry of the history window beside the main window. It covers which
 * side and edges a free window snaps to, where a docked state places it, how it is placed when
 * opened from the status bar, how it follows a moved or resized main window, and the status bar
 * layout. Every function takes plain rectangles and returns a state or geometry, so no widget is
 * needed.
 */
#include "status/DockRules.h"

#include <gtest/gtest.h>

namespace {

// Main window: left 100, top 100, 600 x 400 (right 700, bottom 500).
const QRect Main(100, 100, 600, 400);

TEST(DockRulesTest, CheckDockedStateFindsSideAndAlignedEdges) {
    struct Case {
        const char* name;
        QRect history;
        int state;
    };
    // By the case names, a state is a side (128 above, 129 below, 130 left, 131 right) plus 4 when
    // the near edges line up and 8 when the far edges do, with 0 for free. A gap or overlap of 9
    // pixels snaps and 10 does not, and the spans must at least touch. A corner touch picks below,
    // and above wins over left.
    const Case cases[] = {
        {"9 pixels right of the main window docks", {709, 150, 300, 100}, 131},
        {"10 pixels right stays free", {710, 150, 300, 100}, 0},
        {"9 pixels overlapping on the right docks", {691, 150, 300, 100}, 131},
        {"9 pixels left of the main window docks", {-209, 150, 300, 100}, 130},
        {"10 pixels left stays free", {-210, 150, 300, 100}, 0},
        {"below with both edges aligned", {100, 500, 600, 150}, 141},
        {"below with near edge aligned", {105, 505, 300, 150}, 133},
        {"above with far edge aligned", {400, -50, 300, 150}, 136},
        {"above, nothing aligned", {300, -50, 200, 150}, 128},
        {"right with tops and bottoms aligned", {700, 100, 300, 400}, 143},
        {"left with bottoms aligned", {-200, 395, 300, 100}, 138},
        {"right edge near but wholly above", {-200, -200, 300, 100}, 0},
        {"right side but wholly below", {705, 520, 300, 100}, 0},
        {"below but wholly to the right", {701, 500, 200, 100}, 0},
        {"touching the corner still counts", {700, 500, 200, 100}, 129},
        {"above is tested before left", {-200, 0, 300, 100}, 128},
        {"far away", {1000, 1000, 200, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDockedState(c.history, Main), c.state);
    }
}

TEST(DockRulesTest, TimerPlacesTheWindowOnItsEdge) {
    const QRect h(10, 20, 300, 100);
    struct Case {
        int state;
        QRect placed;
    };
    // Each state puts the window flush on its side: above at y = 100 - 100 = 0, left at x = 100 -
    // 300 = -200; the far-edge bit lines up the far edges, e.g. x = 700 - 300 = 400 below.
    const Case cases[] = {
        {0, h},
        {128, {10, 0, 300, 100}},
        {129, {10, 500, 300, 100}},
        {130, {-200, 20, 300, 100}},
        {131, {700, 20, 300, 100}},
        {128 + 4, {100, 0, 300, 100}},
        {129 + 8, {400, 500, 300, 100}},
        {129 + 12, {100, 500, 600, 100}}, // takes the main window's width
        {130 + 4, {-200, 100, 300, 100}},
        {131 + 8, {700, 400, 300, 100}},
        {131 + 12, {700, 100, 300, 400}}, // takes the main window's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(dockedGeometry(c.state, h, Main), c.placed);
    }
}

TEST(DockRulesTest, OpeningFromTheStatusBarPrefersBelowThenAbove) {
    struct Case {
        const char* name;
        QRect main;
        int historyHeight;
        int state;
        QRect placed;
    };
    const int screenHeight = 1080;
    // Below is tried first, then above. A window ending exactly at the screen height (930 + 150 =
    // 1080) does not fit below, and one starting at 0 above (150 - 150) does not fit either, so
    // the stored geometry stays with state 0.
    const Case cases[] = {
        {"room below", {100, 100, 600, 400}, 150, 141, {100, 500, 600, 150}},
        {"near the bottom: above", {100, 900, 600, 150}, 150, 140, {100, 750, 600, 150}},
        {"exactly the room below does not fit", {100, 200, 600, 730}, 150, 140, {100, 50, 600, 150}},
        {"no room either side: free", {100, 150, 600, 800}, 150, 0, {5, 6, 622, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryPlacement p =
            placeHistoryOnOpen(QRect(5, 6, 622, c.historyHeight), c.main, screenHeight);
        EXPECT_EQ(p.dockState, c.state);
        EXPECT_EQ(p.geometry, c.placed);
    }
}

TEST(DockRulesTest, AttachedWindowTravelsWithTheMainWindowAndAFreeOneIsChecked) {
    const QRect below(100, 500, 600, 150);
    const QRect moved(150, 80, 600, 400);
    HistoryPlacement p = followMainWindowMove(141, below, Main, moved);
    EXPECT_EQ(p.dockState, 141);
    EXPECT_EQ(p.geometry, QRect(150, 480, 600, 150));

    // A free window that the main window is moved up to becomes attached.
    const QRect free(150, 485, 600, 150);
    // A free window is checked against the moved main window: its top at 485 is 5 pixels from the
    // new bottom at 480, so it attaches without moving; with the main window at y 0 the gap is 85
    // and it stays free.
    p = followMainWindowMove(0, free, Main, moved);
    EXPECT_EQ(p.dockState, 141);
    EXPECT_EQ(p.geometry, free);
    EXPECT_EQ(followMainWindowMove(0, free, Main, QRect(150, 0, 600, 400)).dockState, 0);

    // Resizing the main window: an attached window with both edges aligned keeps its width.
    EXPECT_EQ(dockedGeometry(141, below, QRect(100, 100, 800, 300)), QRect(100, 400, 800, 150));
}

TEST(DockRulesTest, StatusBarLayout) {
    const StatusBarLayout l = statusBarLayout(596, 23, 140, 20);
    EXPECT_EQ(l.panel0Width, 416);
    EXPECT_EQ(l.sbStatus, QRect(1, 3, 414, 19));
    EXPECT_EQ(l.progressBar, QRect(419, 4, 135, 17));
    EXPECT_EQ(l.shapeLinkLeft, 562);
}

} // namespace
