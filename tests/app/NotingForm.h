#pragma once
// The main window that also notes every general status-bar message it shows.
#include "app/FormMain.h"

#include <QStringList>

class NotingForm : public TForm1 {
public:
    explicit NotingForm(Prompter& prompter) : TForm1(prompter) {
        connect(StatusBar1, &StatusBarPanels::generalMessage, this,
                [this](const QString& text) { messages << text; });
    }
    QStringList messages;
};
