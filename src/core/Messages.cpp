/*
 * Defines the global language choice; it starts at 0, Russian.
 */
#include "core/Messages.h"

int LanguageIndex = 0;
