// talvosb7-cli materials: the instrument's table of materials to and from material parameter
// files, through the same exchange thread and block as the program's materials window.
#include "tools/cli/CliCommand.h"
#include "tools/cli/DeviceSession.h"

#include "core/ControlText.h"
#include "core/Messages.h"
#include "device/USBThread.h"
#include "materials/MaterialFile.h"
#include "materials/MaterialParam.h"

#include <QFileInfo>

namespace cli {

// Moves the instrument's material table between the device and material parameter files, and
// prints it. runMaterials parses the arguments into MaterialsOptions and sets the global
// LanguageIndex. It then runs one of three paths. read: a device exchange, then WriteMaterialFile.
// write: readFile, a checksum check, fresh checksums, then a device exchange. show: the table from
// the device or a file, printed by tableText. exchange works on a copy of the block inside a
// DeviceSession, so the caller's block, and any file written from it, changes only after the
// exchange ends with Done.
const char* const kMaterialsHelp =
    "Usage: talvosb7-cli materials read FILE [--wait SECONDS]\n"
    "       talvosb7-cli materials write FILE [--force] [--wait SECONDS]\n"
    "       talvosb7-cli materials show [FILE] [--wait SECONDS]\n"
    "\n"
    "The connected Talvo-SB.7 keeps a table of eight materials, each with a name and the\n"
    "coefficients A0, A1, A2 of its calibration curve.\n"
    "\n"
    "  read FILE   reads the table from the instrument into the material parameter file\n"
    "              FILE (348 bytes, as the program's \"To file\" writes it); FILE is\n"
    "              replaced only after a complete read\n"
    "  write FILE  sends the table of such a file to the instrument (its checksums\n"
    "              computed afresh, as the program's \"To device\" does); a file whose\n"
    "              checksums do not match its content is refused (exit status 2)\n"
    "  show [FILE] prints the eight materials (name, A0, A1, A2, separated by tabs) from\n"
    "              FILE, or from the instrument when no file is given; a control\n"
    "              character of a name (a TAB) is shown as \\xHH\n"
    "\n"
    "  --force         write: send a file whose checksums do not match all the same\n"
    "  --wait SECONDS  how long to wait for the instrument to appear on the USB bus\n"
    "                  (default 10)\n"
    "\n"
    "Status messages of the exchange go to standard error. Before a read the instrument's\n"
    "clock is set to the computer's time, as on every exchange.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 FILE cannot be read, is not a material\n"
    "parameter file, is damaged (write without --force) or cannot be written, 3 the\n"
    "instrument was not found within the wait,\n"
    "4 the exchange failed or the instrument refused the table, 5 standard output cannot be\n"
    "written.\n";

namespace {

// waitSeconds goes to the device session as the wait for the instrument on the USB bus.
struct MaterialsOptions {
    QString action;
    QString file;
    double waitSeconds = kDefaultWaitSeconds;
    bool force = false;
};

// Words may come in any order: the first word that is neither --wait nor --force is the action,
// and the next is the file. A word starting with '-' that comes before the action is taken as the
// action, so "--x read" gives "unknown action '--x'".
QString parseMaterialsArgs(const QStringList& args, MaterialsOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString error;
        // A true return means the word was --wait; an error left by takeWaitOption ends the parse.
        if (takeWaitOption(args, i, options.waitSeconds, error)) {
            if (!error.isEmpty())
                return error;
        } else if (args.at(i) == QLatin1String("--force")) {
            options.force = true;
        } else if (options.action.isEmpty()) {
            options.action = args.at(i);
            if (options.action != QLatin1String("read") && options.action != QLatin1String("write") &&
                options.action != QLatin1String("show"))
                return QStringLiteral("materials: unknown action '%1'").arg(options.action);
        } else if (args.at(i).startsWith(QLatin1Char('-')) && args.at(i) != QLatin1String("-")) {
            return QStringLiteral("unknown option '%1'").arg(args.at(i));
        } else if (!options.file.isEmpty()) {
            return QStringLiteral("more than one file given");
        } else {
            options.file = args.at(i);
        }
    }
    if (options.action.isEmpty())
        return QStringLiteral("materials: no action given (read, write or show)");
    // Only show may lack a file; then it reads from the instrument.
    if (options.file.isEmpty() && options.action != QLatin1String("show"))
        return QStringLiteral("materials %1: no file given").arg(options.action);
    // --force is refused with read and show, not silently ignored.
    if (options.force && options.action != QLatin1String("write"))
        return QStringLiteral("materials %1: --force applies to write only").arg(options.action);
    return {};
}

// Maps each result of ReadMaterialFile to an exit code, using fileError's return for the three
// failures; the last return covers any value outside the listed cases.
int readFile(const QString& path, MaterialParam& block) {
    switch (ReadMaterialFile(path, block)) {
    case MaterialFileRead::Ok:
        return ExitOk;
    case MaterialFileRead::OpenFailed:
        return fileError(path, QStringLiteral("cannot open the file"));
    case MaterialFileRead::Short:
        return fileError(path, Msg(MaterialMsg::ReadError));
    case MaterialFileRead::InvalidHeader:
        return fileError(path, Msg(MaterialMsg::InvalidData));
    }
    return ExitBadFile;
}

// The block from or to the instrument.
int exchange(DeviceRequest kind, MaterialParam& block, double waitSeconds) {
    StderrStatus status;
    DeviceSession session(status);
    // The session works on buffer's bytes. On any outcome other than Done, block keeps its
    // previous content, so a failed read writes no file.
    MaterialParam buffer = block; // the block changes only after a complete read
    session.start().setMaterialParamBlock(materialParamBytes(buffer));
    const DeviceOutcome outcome = session.run(kind, waitSeconds);
    if (outcome != DeviceOutcome::Done)
        return session.failureExit(outcome);
    block = buffer;
    return ExitOk;
}

// Formats one line per material: the name, then three tab-separated coefficients in the C locale,
// so the decimal separator does not depend on the system locale.
QByteArray tableText(const MaterialParam& block) {
    // The file's block as the window would show it; the name text as stored.
    QByteArray text;
    const QLocale c = QLocale::c();
    for (int k = 0; k < kMaterialCount; ++k) {
        // A TAB or line break of a name would split the columns: every control character as \xHH.
        QString line = EscapeControlCharacters(ReadShortText(block.names[k], kMaterialNameCapacity));
        for (int column = 0; column < 3; ++column)
            line += QLatin1Char('\t') + FormatCoefficient(block.coefficients[k][column], c);
        text += line.toUtf8() + '\n';
    }
    return text;
}

} // namespace

int runMaterials(const QStringList& args) {
    MaterialsOptions options;
    const QString error = parseMaterialsArgs(args, options);
    if (!error.isEmpty())
        return usageError(error);
    // The global language index is set before any Msg text is built, so messages come out in one
    // fixed language.
    LanguageIndex = 1;

    // Zero-initialised, so a read starts from an empty table.
    MaterialParam block{};
    if (options.action == QLatin1String("read")) {
        if (const int code = exchange(DeviceRequest::MaterialsRead, block, options.waitSeconds))
            return code;
        // The file is written only after a complete exchange; a failed write gives ExitBadFile
        // through fileError.
        if (const FileResult written = WriteMaterialFile(options.file, block); !written)
            return fileError(options.file, QStringLiteral("cannot write the file: ") + written.reason);
        return ExitOk;
    }
    if (options.action == QLatin1String("write")) {
        if (const int code = readFile(options.file, block))
            return code;
        // Fresh checksums would make a damaged file a valid calibration in the instrument.
        const MaterialParamDamage damage = CheckMaterialParamCrcs(block);
        // Damage found before the fresh checksums is the only check; with --force the file is
        // still sent.
        if (damage.any() && !options.force)
            return fileError(options.file,
                             MaterialDamageText(damage) +
                                 QStringLiteral(" Nothing was sent; --force sends it all the same."));
        // The table of the file as the window builds it before a write: both checksums afresh.
        MaterialParamUpdateCrcs(block);
        // The exit code of the write is that of the exchange.
        return exchange(DeviceRequest::MaterialsWrite, block, options.waitSeconds);
    }
    // show
    if (options.file.isEmpty()) {
        if (const int code = exchange(DeviceRequest::MaterialsRead, block, options.waitSeconds))
            return code;
    } else if (const int code = readFile(options.file, block)) {
        return code;
    } else if (const QString damage = MaterialDamageText(CheckMaterialParamCrcs(block)); !damage.isEmpty()) {
        writeErr(QStringLiteral("talvosb7-cli: \"%1\": warning: %2\n").arg(options.file, damage));
    }
    // Output failure gives ExitOutputFailed, even after a successful device read.
    if (!writeOut(tableText(block))) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli
