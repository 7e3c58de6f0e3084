#pragma once
// The message-history window clings to the main window. These are the rules as functions of
// frame rectangles (screen coordinates; left, top, width, height as the window reports them).
//
// Dock state: 0 free; 128 above, 129 below, 130 left, 131 right of the main window;
// + 4 near edges aligned (left edges above/below, top edges left/right);
// + 8 far edges aligned (right edges above/below, bottom edges left/right).
#include <QRect>

namespace Dock {
inline constexpr int Free = 0;
inline constexpr int Above = 128;
inline constexpr int Below = 129;
inline constexpr int Left = 130;
inline constexpr int Right = 131;
inline constexpr int NearAligned = 4;
inline constexpr int FarAligned = 8;
inline constexpr int SnapDistance = 10; // "near" means closer than this
inline constexpr int TimerIntervalMs = 1000;
} // namespace Dock

// CheckDockedState: the dock state of history against main (the timer restart is the window's).
int CheckDockedState(const QRect& history, const QRect& main);

// TimerSaveFormParamTimer: where the history window goes for its dock state (unchanged when free).
QRect dockedGeometry(int dockState, const QRect& history, const QRect& main);

// sbStatusClick when the history window is hidden: room below -> 141 at the main window's left
// directly below it; else room above -> 140 directly above; else 0 where it was. The geometry is
// already passed through dockedGeometry (so 140/141 take the main window's width).
struct HistoryPlacement {
    int dockState;
    QRect geometry;
};
HistoryPlacement placeHistoryOnOpen(const QRect& history, const QRect& main, int screenHeight);

// Main window moved from mainOld to mainNew: a free history window gets its state checked
// against the new place; an attached one travels by the same amount.
HistoryPlacement followMainWindowMove(int dockState, const QRect& history, const QRect& mainOld,
                                      const QRect& mainNew);

// Status bar layout (resize handler): widths and places of the controls laid over the bar.
struct StatusBarLayout {
    int panel0Width;
    QRect sbStatus;
    QRect progressBar;
    int shapeLinkLeft;
};
StatusBarLayout statusBarLayout(int barWidth, int barHeight, int panel1Width, int panel2Width);
