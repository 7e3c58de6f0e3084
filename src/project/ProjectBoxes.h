#pragma once
// The message boxes of the project commands. Caption: the application title.
#include "core/Paths.h"
#include "core/Prompter.h"

namespace project_boxes {

inline PromptButton show(Prompter& prompter, const QString& text, QList<PromptButton> buttons,
                         PromptIcon icon, PromptButton defaultButton = PromptButton::None) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = ApplicationTitle;
    request.buttons = std::move(buttons);
    request.icon = icon;
    request.defaultButton = defaultButton;
    return prompter.messageBox(request);
}

// Button OK, no icon.
inline void plain(Prompter& prompter, const QString& text) {
    show(prompter, text, {PromptButton::Ok}, PromptIcon::None);
}
// Button OK, question icon.
inline void notice(Prompter& prompter, const QString& text) {
    show(prompter, text, {PromptButton::Ok}, PromptIcon::Question);
}
// Button OK, exclamation icon.
inline void error(Prompter& prompter, const QString& text) {
    show(prompter, text, {PromptButton::Ok}, PromptIcon::Warning);
}
// Yes, No and Cancel; anything but Yes or No counts as Cancel.
inline PromptButton question(Prompter& prompter, const QString& text,
                             PromptIcon icon = PromptIcon::Question) {
    const PromptButton answer =
        show(prompter, text, {PromptButton::Yes, PromptButton::No, PromptButton::Cancel}, icon);
    return answer == PromptButton::Yes || answer == PromptButton::No ? answer : PromptButton::Cancel;
}

} // namespace project_boxes
