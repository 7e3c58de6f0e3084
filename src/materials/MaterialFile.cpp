/*
 * Reads and writes the material parameters file, a fixed CP1251 header followed by one raw
 * MaterialParam block, and drives the dialogs around loading and saving it. ReadMaterialFile and
 * writeMaterialBytes do the byte work; LoadMaterialParamFile and SaveMaterialParamFile loop on the
 * file dialog until success, cancel or a final error. Both dialogs start in the folder stored
 * under Config/LastReadPath and store the chosen file's folder there. Loading fills the caller's
 * block only after a complete read, and saving goes through SafeFile so the target file is
 * replaced only by a complete write.
 */
#include "materials/MaterialFile.h"

#include "core/Cp1251.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "core/UserFolders.h"
#include "settings/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {
const QString kConfig = QStringLiteral("Config");
const QString kLastReadPath = QStringLiteral("LastReadPath");

// Every box shown here uses the warning icon; defaultButton None leaves the choice of default to
// the prompter.
PromptButton box(Prompter& prompter, const QString& text, const QString& caption, QList<PromptButton> buttons,
                 PromptButton defaultButton = PromptButton::None) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = std::move(buttons);
    request.icon = PromptIcon::Warning;
    request.defaultButton = defaultButton;
    return prompter.messageBox(request);
}

// LastReadPath when that folder exists, otherwise the program's folder; always with a final "/".
QString startFolder(const IniSettings* settings) {
    // A null settings pointer skips the stored folder and uses the user data folder.
    QString folder = settings ? settings->ReadString(kConfig, kLastReadPath, QString()) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = userDataFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void rememberFolder(IniSettings* settings, const QString& path) {
    // Stores the folder of the chosen file, not the file, so the next dialog of either kind opens
    // there.
    if (settings)
        settings->WriteString(kConfig, kLastReadPath, QFileInfo(path).absolutePath() + QLatin1Char('/'));
}

// Shared by open and save: only the title and suggested file name differ.
FileDialogRequest dialogRequest(const MaterialFileContext& context, const MsgPair& title,
                                const QString& name) {
    FileDialogRequest request;
    request.title = Msg(title);
    request.directory = startFolder(context.settings);
    request.fileName = name;
    request.filters = context.filters;
    return request;
}
} // namespace

const QByteArray& MaterialFileHeader() {
    // Built once on first use; its CP1251 bytes are exactly what files must start with.
    static const QByteArray header = unicodeToCp1251(QStringLiteral("Файл параметров материалов Талво-СБ.7.\n"
                                                                    "Materials parameters file Talvo-SB.7."));
    return header;
}

MaterialFileRead ReadMaterialFile(const QString& path, MaterialParam& block) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MaterialFileRead::OpenFailed;
    const QByteArray header = file.read(kMaterialFileHeaderSize);
    // A file shorter than the header is Short, checked before the content comparison.
    if (header.size() < kMaterialFileHeaderSize)
        return MaterialFileRead::Short;
    if (header != MaterialFileHeader())
        return MaterialFileRead::InvalidHeader;
    // Bytes after the block are not read and do not affect the result.
    const QByteArray bytes = file.read(kMaterialParamSize);
    if (bytes.size() < kMaterialParamSize)
        return MaterialFileRead::Short;
    // The caller's block is changed only here, after both reads succeeded; on any earlier return
    // it is left as it was.
    std::memcpy(&block, bytes.constData(), kMaterialParamSize);
    return MaterialFileRead::Ok;
}

namespace {
bool writeMaterialBytes(QIODevice* out, const MaterialParam& block) {
    const auto bytes = materialParamBytes(block);
    // Each write must report its full byte count; the block is not written when the header write
    // falls short.
    return out->write(MaterialFileHeader()) == kMaterialFileHeaderSize &&
           out->write(reinterpret_cast<const char*>(bytes.data()), kMaterialParamSize) == kMaterialParamSize;
}
} // namespace

FileResult WriteMaterialFile(const QString& path, const MaterialParam& block) {
    // WriteFileSafely receives the same byte writer the save dialog uses, so both produce
    // identical files.
    return WriteFileSafely(path, [&block](QIODevice* out) { return writeMaterialBytes(out, block); });
}

bool LoadMaterialParamFile(MaterialFileContext& context, MaterialParam& block) {
    Prompter& prompter = context.prompter;
    // Each pass opens the dialog again; the loop ends only by returning.
    for (;;) {
        const QString path = prompter.openFileName(
            dialogRequest(context, MaterialMsg::OpenTitle, QLatin1String(kMaterialFileName)));
        // An empty path means the dialog was cancelled: false, and block stays unchanged.
        if (path.isEmpty())
            return false;
        // Remembered before reading, so even a failed file's folder becomes the next start folder.
        rememberFolder(context.settings, path);

        // Reading into a copy keeps block intact when the read fails partway.
        MaterialParam read = block;
        MaterialFileRead result = ReadMaterialFile(path, read);
        if (result == MaterialFileRead::OpenFailed) {
            const PromptButton answer =
                box(prompter, Msg(MaterialMsg::CantOpen), Msg(MaterialMsg::ReadError),
                    {PromptButton::Abort, PromptButton::Retry, PromptButton::Ignore}, PromptButton::Retry);
            if (answer == PromptButton::Retry)
                continue;
            // Abort, or any answer other than Retry and Ignore, ends the load without another
            // message.
            if (answer != PromptButton::Ignore)
                return false;
            // Ignore on an unopenable file falls through to the read-error box below and still
            // returns false.
            result = MaterialFileRead::Short; // no file: nothing can be read from it
        }
        switch (result) {
        case MaterialFileRead::Short:
            box(prompter, Msg(MaterialMsg::ReadError), Msg(MaterialMsg::ReadError), {PromptButton::Ok});
            return false;
        case MaterialFileRead::InvalidHeader:
            box(prompter, Msg(MaterialMsg::InvalidData), Msg(MaterialMsg::ReadError), {PromptButton::Ok});
            return false;
        default:
            break;
        }
        // Only a complete read with a valid header reaches here.
        block = read;
        context.status.SetStatusBarGeneral(Msg(MaterialMsg::ReadFromFile) + QFileInfo(path).fileName() +
                                           QLatin1Char('"'));
        // A damaged block is shown as it is (the user may want to see or mend it), but never
        // without saying which part is damaged: writing it would store it with fresh checksums.
        const MaterialParamDamage damage = CheckMaterialParamCrcs(read);
        if (damage.any())
            box(prompter, MaterialDamageText(damage) + QLatin1Char('\n') + Msg(MaterialMsg::DamagedLoaded),
                ApplicationTitle, {PromptButton::Ok});
        return true;
    }
}

bool SaveMaterialParamFile(MaterialFileContext& context, const MaterialParam& block) {
    Prompter& prompter = context.prompter;
    // The first dialog suggests the default file name; later passes suggest the name adjusted
    // below.
    QString name = QLatin1String(kMaterialFileName);
    for (;;) {
        const QString path = prompter.saveFileName(dialogRequest(context, MaterialMsg::SaveTitle, name));
        if (path.isEmpty())
            return false;
        rememberFolder(context.settings, path);
        const QFileInfo info(path);
        // Suffix comparison is case-sensitive. Example: "params" is offered again as "params.bin",
        // "params.txt" as "params.txt.bin" and "params.BIN" as "params.BIN.bin".
        if (!info.fileName().contains(QLatin1Char('.')) || info.suffix() != QLatin1String("bin")) {
            name = path + QStringLiteral(".bin");
            continue; // the dialog again, with the name the file would get
        }

        // The file is written beside its final name and takes that name only when complete, so a
        // refused or short write leaves no partial file (and an older file stays as it was).
        SafeFile file(path);
        // The default answer here is Ignore, unlike Retry when loading.
        if (!file.open(QIODevice::WriteOnly)) {
            const PromptButton answer =
                box(prompter,
                    Msg(MaterialMsg::CantCreate) + QDir::toNativeSeparators(path) + QLatin1Char('"') +
                        QLatin1Char('\n') + file.result().reason,
                    ApplicationTitle, {PromptButton::Abort, PromptButton::Retry, PromptButton::Ignore},
                    PromptButton::Ignore);
            if (answer == PromptButton::Retry) {
                // Retry reopens the dialog with the same path suggested rather than retrying the
                // open directly.
                name = path;
                continue;
            }
            // Ignore continues with the file not open, which reaches the write-error box below and
            // returns false.
            if (answer != PromptButton::Ignore)
                return false;
        }
        const FileResult written =
            file.isOpen() && writeMaterialBytes(&file, block) ? file.commit() : file.result();
        if (!written) {
            box(prompter,
                Msg(MaterialMsg::WriteError) + QDir::toNativeSeparators(path) + QLatin1Char('"') +
                    QLatin1Char('\n') + file.result().reason,
                ApplicationTitle, {PromptButton::Ok});
            return false;
        }
        // The status shows only the file name, not the folder.
        context.status.SetStatusBarGeneral(Msg(MaterialMsg::WrittenToFile) + info.fileName() +
                                           QLatin1Char('"'));
        return true;
    }
}
