// The project file as it comes from disk: the format reader, the block check, the comment
// decoding, and opening it into a workspace as the Open command does.
#include "FuzzSupport.h"

#include "core/Prompter.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileFormat.h"
#include "project/Workspace.h"

#include <QBuffer>

namespace {
class Quiet final : public Prompter {
public:
    PromptButton messageBox(const MessageBoxRequest& request) override {
        return request.buttons.contains(PromptButton::No) ? PromptButton::No : PromptButton::Cancel;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return -1; }
    void showReadSummary(int, int, int) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray input = fuzz::bytes(data, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    ProjectFileData parsed;
    if (ReadProjectFileData(&buffer, parsed) == ProjectFileStatus::Ok)
        DecodeCommentBlock(parsed.comment);

    static Quiet quiet;
    static Project project; // one workspace for the whole run, as the program has
    qint64 ignored = 0;
    if (project.OpenProjectFile(fuzz::inputFile(data, size, "p.talvoprj"), quiet, SystemClock::instance(),
                                &ignored))
        project.SaveProjectFile(fuzz::scratchFolder() + QStringLiteral("/saved.talvoprj"), quiet);
    return 0;
}
