#pragma once
// Built-in message pairs: Russian first, English second, picked by LanguageIndex.
#include <QString>

// 0 Russian, 1 English.
extern int LanguageIndex;

struct MsgPair {
    const char* ru; // UTF-8
    const char* en; // UTF-8
};

inline QString Msg(const MsgPair& pair) {
    return QString::fromUtf8(LanguageIndex == 0 ? pair.ru : pair.en);
}

// The program's own texts used by several parts.
inline constexpr MsgPair MsgCantCreateFolder{"Не могу создать папку ", "Can't create folder "};
