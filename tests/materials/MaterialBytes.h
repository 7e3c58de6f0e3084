#pragma once
// The raw bytes of a material block, for comparing blocks byte for byte.
#include "materials/MaterialParam.h"

#include <QByteArray>

inline QByteArray bytesOf(const MaterialParam& block) {
    return QByteArray(reinterpret_cast<const char*>(&block), int(sizeof block));
}
