#pragma once
// The main window on a first start (no size saved yet): the results page, wide enough for the
// titles of all twelve grid columns in full (at most the screen's free area), centred on it.
#include <QRect>

class QHeaderView;
class TForm1;

// The frame place for the grid's column titles on the screen area `available`.
QRect FirstStartGeometry(const QHeaderView& header, const QRect& available);
void PlaceOnFirstStart(TForm1& form);
