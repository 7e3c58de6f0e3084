#pragma once
// Rows of the results grid: the texts of one result record, adding a row, filling the grid from
// the archive file, and the column titles.
#include "model/ResultRecord.h"
#include "table/GridFormat.h"
#include "table/ResultGrid.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Units of the force and strength columns. Both true (kN, MPa); no command changes them.
extern bool ForceInKilonewtons;
extern bool StrengthInMegapascals;

// The results grid of the main window; set by the window while it lives, else null.
extern ResultGrid* StringGridOS;

// Appends a row for the record; the first result of an empty grid goes into row 1. archiveIndex:
// where the record stands in the archive (-1: in none).
void StringGridOSAddLine(ResultGrid& grid, const ResultRecord& record, const GridFormat& format,
                         int archiveIndex = -1);
// The same on StringGridOS with GridFormat::current(); nothing when there is no grid.
void StringGridOSAddLine(const ResultRecord& record);

// Adds a row for the record when its CRC over the 14 words is intact (the number is not
// tested). False, and nothing added, for a damaged record.
bool AddIntactRecord(ResultGrid& grid, const ResultRecord& record, const GridFormat& format);

// Adds a row for every record of the archive whose CRC is intact, counting each in readCount;
// each row keeps the record's place in the archive. Damaged records get no row and stay where
// they are in the archive; `damaged` (when given) receives their number. Reads until a short
// read. Does not clear the grid first. The first block of records is added while the grid is
// hidden (one reset for the view), every later block as one insertion, and `pause` (when given)
// runs between blocks, so that a window can paint while a large archive fills it. False (grid
// unchanged) when the file cannot be opened.
bool FillStringGridOS(ResultGrid& grid, const QString& archivePath, uint32_t& readCount,
                      const GridFormat& format, const std::function<void()>& pause = {},
                      uint32_t* damaged = nullptr);

// Language keys of the title cells: "" for column 0 (always "№"), then "Date", "Time",
// "Material", "Fkn"/"Fkgs", "Rmpa"/"Rkgscm", "Bx", "Slip", "Anchor", "Hardening", "HardClass",
// "CrushStone".
QStringList GridTitleKeys(bool forceInKilonewtons, bool strengthInMegapascals);
// The 12 titles with every key looked up (column 0 is "№").
QStringList GridTitles(const std::function<QString(const QString&)>& lookup, bool forceInKilonewtons,
                       bool strengthInMegapascals);
