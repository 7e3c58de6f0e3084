/*
 * Maps language keys to window objects and produces the complete list of texts for one fill of the
 * window. The static Rows table names a key, a target object name, the property to set and, for
 * grid titles, a column. menuFillTexts walks Rows in order, then appends the grid columns whose
 * key depends on the unit settings (0, 4, 5) and the optional history window caption. Key texts
 * are fetched through the caller's lookup function and cached, so a key shared by a caption and a
 * hint costs one lookup.
 */
#include "lang/MenuFillTable.h"

#include <QHash>
#include <array>

namespace {
using P = MenuFillProperty;
// Grid columns 1 to 3 and 6 to 11 are fixed here; columns 0, 4 and 5 are added by menuFillTexts
// because their text depends on settings.
constexpr auto Rows = std::to_array<MenuFillRow>({
    {"File", "itmFile", P::Caption},
    {"NewProj", "itmNewFile", P::Caption},
    {"NewProj", "ActionNewFile", P::Hint},
    {"Open", "itmOpen", P::Caption},
    {"Open", "ActionOpen", P::Hint},
    {"Reopen", "itmLastOpened", P::Caption},
    {"ClrLast", "ActionHistoryClear", P::Caption},
    {"Save", "itmSave", P::Caption},
    {"Save", "ActionSave", P::Hint},
    {"SaveAs", "itmSaveAs", P::Caption},
    {"Close", "itmClose", P::Caption},
    {"Close", "ActionClose", P::Hint},
    {"DelProj", "itmDeleteProject", P::Caption},
    {"DelProj", "ActionDeleteProject", P::Caption},
    {"Report", "itmReport", P::Caption},
    {"Report", "ActionReport", P::Hint},
    {"Exit", "itmExit", P::Caption},
    {"Exit", "ActionExit", P::Hint},
    {"Device", "itmDevice", P::Caption},
    {"GaugeRd", "itmGaugeRead", P::Caption},
    {"GaugeRd", "ActionGaugeRead", P::Hint},
    {"Screenshot", "itmScreenshot", P::Caption},
    {"Screenshot", "ActionScreenshot", P::Hint},
    {"MaterialParamEdit", "ActionMaterialParamEdit", P::Caption},
    {"EEPROMRead", "ActionEEPROMRead", P::Caption},
    {"Edit", "itmEdit", P::Caption},
    {"Undo", "itmUndo", P::Caption},
    {"Redo", "itmRedo", P::Caption},
    {"UndoHint", "ActionUndo", P::Hint},
    {"RedoHint", "ActionRedo", P::Hint},
    {"Param", "itmParam", P::Caption},
    {"RepParam", "itmReportParam", P::Caption},
    {"AddProjCmnt", "itmConfReportAddProjComment", P::Caption},
    {"AddCmnts", "itmConfReportAddComments", P::Caption},
    {"AutoWidth", "itmConfReportAutoWidth", P::Caption},
    {"AutoWidth", "itmConfAutoWidth", P::Caption},
    {"Language", "itmLanguage", P::Caption},
    {"LangRus", "itmLangRus", P::Caption},
    {"LangEng", "itmLangEng", P::Caption},
    {"Help", "itmHelp", P::Caption},
    {"HelpChm", "itmHelpChm", P::Caption},
    {"HelpChm", "ActionHelpChm", P::Hint},
    {"About", "ActionAbout", P::Caption},
    {"CopyAll", "ActionCopyAll", P::Caption},
    {"CopySel", "ActionCopySelect", P::Caption},
    {"SortUp", "ActionSortUp", P::Caption},
    {"SortDn", "ActionSortDn", P::Caption},
    {"SortBlUp", "ActionSortBlockUp", P::Caption},
    {"SortBlDn", "ActionSortBlockDn", P::Caption},
    {"DelLines", "ActionDeleteSelect", P::Caption},
    {"TabComment", "TabSheetComment", P::Caption},
    {"TabOS", "TabSheetOS", P::Caption},
    {"Date", "StringGridOS", P::GridTitle, 1},
    {"Time", "StringGridOS", P::GridTitle, 2},
    {"Material", "StringGridOS", P::GridTitle, 3},
    {"Bx", "StringGridOS", P::GridTitle, 6},
    {"Slip", "StringGridOS", P::GridTitle, 7},
    {"Anchor", "StringGridOS", P::GridTitle, 8},
    {"Hardening", "StringGridOS", P::GridTitle, 9},
    {"HardClass", "StringGridOS", P::GridTitle, 10},
    {"CrushStone", "StringGridOS", P::GridTitle, 11},
});
} // namespace

// The span views the static array and is valid for the whole run.
std::span<const MenuFillRow> MenuFillTable() {
    return Rows;
}

QList<MenuFillText> menuFillTexts(bool forceInKilonewtons, bool strengthInMegapascals,
                                  bool historyWindowExists,
                                  const std::function<QString(const QString& key)>& lookup) {
    // Local to one call: a second fill looks every key up again and so picks up a changed language
    // file.
    QHash<QString, QString> texts; // one lookup per key and fill
    // On a cache miss the lookup runs once and its result, even an empty one, is stored. Example:
    // "NewProj" serves itmNewFile and ActionNewFile with a single lookup.
    auto text = [&](const char* key) {
        const QString k = QString::fromLatin1(key);
        auto it = texts.constFind(k);
        if (it == texts.constEnd())
            it = texts.insert(k, lookup(k));
        return *it;
    };
    QList<MenuFillText> out;
    for (const MenuFillRow& row : Rows)
        out.append({QString::fromLatin1(row.target), row.property, row.column, text(row.key)});
    const QString grid = QStringLiteral("StringGridOS");
    // Column 0 is a fixed symbol and does not go through lookup.
    out.append({grid, P::GridTitle, 0, QStringLiteral("№")});
    // Example: forceInKilonewtons true gives column 4 the text of "Fkn" ("F, kN" in English),
    // false gives "Fkgs".
    out.append({grid, P::GridTitle, 4, text(forceInKilonewtons ? "Fkn" : "Fkgs")});
    out.append({grid, P::GridTitle, 5, text(strengthInMegapascals ? "Rmpa" : "Rkgscm")});
    if (historyWindowExists)
        out.append({QStringLiteral("frmStatus"), P::Caption, -1, text("frmStatusCaption")});
    return out;
}
