#pragma once
// Bytes the C library's heap holds for the program now (glibc), to measure memory per result.
#include <malloc.h>

#include <cstddef>

inline size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
