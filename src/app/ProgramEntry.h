#pragma once
// Program entry: the application object with our visual style, the main window (its start-up runs
// before it is shown), the hidden message-history window and the message loop. Exceptions that
// escape an event handler are shown and the program goes on; one that escapes the whole run is
// shown and the program ends with 0.
#include <QApplication>
#include <functional>
#include <optional>

class TForm1;

// An application object that shows an exception escaping an event handler (the standard
// exception display) instead of ending the process.
class TalvoApplication : public QApplication {
public:
    TalvoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard exception display: an error box with the application title; an empty text for an
// exception that is not a standard one.
void ShowException(const QString& text);

// Fusion with the program's own palette.
void ApplyVisualStyle(QApplication& app);

// "--help" (also -h, -?, --help-all) and "--version" (also -v): the text to print on standard
// output, or nothing when the arguments ask for neither (the window then starts). The arguments
// start with the program's path, as argv does.
std::optional<QString> ProgramInfoText(const QStringList& arguments);

// Runs the program. `beforeLoop` (may be empty) is called with the shown main window just before
// the message loop starts.
int RunProgram(int argc, char** argv, const std::function<void(TForm1&)>& beforeLoop = {});

// The simulated instrument of "--demo" relative to the program's folder: the library path (empty
// when there is none) and its demonstration scenario in `scenario` (empty when none was found).
QString demoLibraryBeside(const QString& executableDir, QString* scenario);
// "--demo" among `arguments`: the program talks to the simulated instrument found from
// executableDir (TALVOSB7_USB_LIBRARY). Its scenario goes in TALVOSB7_SIM_DEMO_SCENARIO, not in the
// user's TALVOSB7_SIM_SCENARIO (which, when set, the simulator still prefers): the simulator
// honours a trace file only in a scenario the user named.
void ApplyDemoOption(const QStringList& arguments, const QString& executableDir);
