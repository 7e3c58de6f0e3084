// talvosb7-cli screen: the instrument's display as a framed picture file, read through the same
// exchange thread and drawn as the program's screen window draws it.
#include "tools/cli/CliCommand.h"
#include "tools/cli/DeviceSession.h"

#include "core/Messages.h"
#include "screen/ScreenPicture.h"

#include <QFileInfo>
#include <QImageWriter>

namespace cli {

const char* const kScreenHelp =
    "Usage: talvosb7-cli screen OUT [--double] [--ink RRGGBB] [--background RRGGBB]\n"
    "                           [--wait SECONDS]\n"
    "\n"
    "Reads the display of the connected Talvo-SB.7 and writes it to the picture file OUT as\n"
    "the program's screen window shows it: 132 x 68 pixels, the 128 x 64 display inside a\n"
    "ring of background and an outer ring of ink. The format follows the extension of OUT\n"
    "(.bmp, .png, ...). A reply shorter than the display shows its missing part as\n"
    "background.\n"
    "\n"
    "  --double             double size: 264 x 136 pixels\n"
    "  --ink RRGGBB         colour of the set pixels and the outer ring (default FFFF00)\n"
    "  --background RRGGBB  colour of the other pixels (default 000000)\n"
    "  --wait SECONDS       how long to wait for the instrument to appear on the USB bus\n"
    "                       (default 10)\n"
    "\n"
    "The status messages of the exchange go to standard error. The instrument's clock is set\n"
    "to the computer's time, as on every exchange.\n"
    "\n"
    "Environment: TALVOSB7_USB_LIBRARY names the libusb 0.1 library to load (default\n"
    "libusb-0.1.so.4).\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 OUT cannot be written, 3 the instrument was\n"
    "not found within the wait, 4 the exchange failed or the instrument sent no image. OUT\n"
    "is written only after a complete read.\n";

namespace {

// waitSeconds keeps kDefaultWaitSeconds unless takeWaitOption changes it. colours.penColor and
// colours.backgroundColor are overwritten only by --ink and --background.
struct ScreenOptions {
    QString out;
    bool doubleSize = false;
    ScreenshotOptions colours;
    double waitSeconds = kDefaultWaitSeconds;
};

// "RRGGBB" (or "#RRGGBB") as 0x00BBGGRR.
bool parseColour(const QString& text, uint32_t& colorRef) {
    // Takes an optional leading '#', then exactly six hex digits. For example, "FF8000" reads as
    // 0xFF8000 before ArgbToColorRef converts it, while "FFF" or "GG0000" fails and leaves
    // colorRef unchanged.
    QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (hex.size() != 6)
        return false;
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok)
        return false;
    colorRef = ArgbToColorRef(rgb);
    return true;
}

// takeWaitOption is tried first. When it returns true it has handled the argument, possibly
// together with its value, and a non-empty error means the value was bad. A lone "-" is not an
// option, so it is taken as the picture file name.
QString parseScreenArgs(const QStringList& args, ScreenOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        QString error;
        if (takeWaitOption(args, i, options.waitSeconds, error)) {
            if (!error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--double")) {
            options.doubleSize = true;
        } else if (arg == QLatin1String("--ink") || arg == QLatin1String("--background")) {
            if (i + 1 >= args.size())
                return QStringLiteral("option '%1' needs a value").arg(arg);
            const QString value = args.at(++i);
            // A reference to the colour field the option names, so one parse serves both options;
            // a later repeat of the same option overwrites an earlier one.
            uint32_t& colour =
                arg == QLatin1String("--ink") ? options.colours.penColor : options.colours.backgroundColor;
            if (!parseColour(value, colour))
                return QStringLiteral("%1: '%2' is not a colour RRGGBB").arg(arg, value);
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return QStringLiteral("unknown option '%1'").arg(arg);
        } else if (!options.out.isEmpty()) {
            return QStringLiteral("more than one picture file given");
        } else {
            options.out = arg;
        }
    }
    if (options.out.isEmpty())
        return QStringLiteral("screen: no picture file given");
    const QByteArray suffix = QFileInfo(options.out).suffix().toLower().toLatin1();
    // The suffix must be one that this build's QImageWriter can write. For example, shot.PNG gives
    // "png", and a name with no extension is rejected.
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix))
        return QStringLiteral("screen: '%1' does not name a picture format (.bmp, .png, ...)")
            .arg(options.out);
    return {};
}

} // namespace

int runScreen(const QStringList& args) {
    ScreenOptions options;
    const QString error = parseScreenArgs(args, options);
    if (!error.isEmpty())
        return usageError(error);
    // Sets the shared language index to 1, the value that languageOption uses for English.
    LanguageIndex = 1;

    StderrStatus status;
    ScreenBuffer buffer; // the thread's until the session has ended
    DeviceOutcome outcome;
    {
        DeviceSession session(status);
        session.start().setScreenBuffer(&buffer);
        outcome = session.run(DeviceRequest::ScreenRead, options.waitSeconds);
        // Returning from inside the block still ends the session first; failureExit turns the
        // outcome into the exit status.
        if (outcome != DeviceOutcome::Done)
            return session.failureExit(outcome);
    }
    // A length of 0 means no image arrived even though the exchange finished.
    if (buffer.length == 0) {
        status.print(QStringLiteral("talvosb7-cli: the instrument sent no image"));
        return ExitDeviceFailed;
    }

    const ScreenPixels pixels = ScreenPixels::fromBuffer(buffer.image);
    const QImage picture =
        ScreenPicture(pixels, options.doubleSize, options.colours.penColor, options.colours.backgroundColor);
    QString writeError;
    if (!SaveScreenPicture(picture, options.out, &writeError)) {
        return fileError(options.out, writeError);
    }
    // Reports the file and the size of the picture written, for example "shot.png (132 x 68)", or
    // 264 x 136 with --double.
    if (!writeOut(QStringLiteral("%1 (%2 x %3)\n")
                      .arg(options.out)
                      .arg(picture.width())
                      .arg(picture.height())
                      .toUtf8())) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli
