#pragma once
// Which window texts come from which language key. The window applies the rows generically:
// it finds each target by its object name and sets the property to the key's text.
#include <QList>
#include <QString>
#include <functional>
#include <span>

enum class MenuFillProperty {
    Caption,   // menu item / action text, tab caption, window caption
    Hint,      // action hint (status tip and tool tip)
    GridTitle, // title cell of a results grid column (column field)
};

struct MenuFillRow {
    const char* key;
    const char* target; // object name: itm..., Action..., TabSheet..., StringGridOS, frmStatus
    MenuFillProperty property;
    int column = -1; // GridTitle only
};

// The fixed rows (grid columns 4 and 5 and the history caption are added by menuFillTexts).
// Rows whose hint or second caption "equals that caption" carry the same key.
std::span<const MenuFillRow> MenuFillTable();

struct MenuFillText {
    QString target;
    MenuFillProperty property;
    int column;
    QString text;
};

// Every text of one fill, each key looked up once through lookup (normally GetLangMessage):
// the table rows; column 0 "№" (no lookup); column 4 "Fkn"/"Fkgs" by forceInKilonewtons; column 5
// "Rmpa"/"Rkgscm" by strengthInMegapascals; "frmStatusCaption" for frmStatus only when the history
// window exists. The window title ("Title") is renewed by the window itself before these.
QList<MenuFillText> menuFillTexts(bool forceInKilonewtons, bool strengthInMegapascals,
                                  bool historyWindowExists,
                                  const std::function<QString(const QString& key)>& lookup);
