#pragma once
// The main window that also notes every general status-bar message it shows.
#include "app/FormMain.h"

#include <QStringList>

class NotingForm : public TForm1 {
public:
    using TForm1::TForm1;
    QStringList messages;
    void SetStatusBarGeneral(const QString& text) override {
        messages << text;
        TForm1::SetStatusBarGeneral(text);
    }
};
