/*
 * Fills a Retry/Cancel question box and lets the given prompter show it.
 */
#include "core/Prompter.h"

PromptButton askRetryCancel(Prompter& prompter, const QString& text, const QString& caption) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = {PromptButton::Retry, PromptButton::Cancel};
    request.icon = PromptIcon::Question;
    request.defaultButton = PromptButton::Cancel;
    return prompter.messageBox(request);
}
