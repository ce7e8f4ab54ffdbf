// SPDX-License-Identifier: MIT
// memcmp for the page. The browser build's C library compares byte by byte
// unless both sides happen to be 4-aligned; the score's glow compares its
// 46-byte rows with the last frame's every frame, and rows of the picture
// are not aligned. WebAssembly loads at any address, so this one compares
// eight bytes at a time. (Compiled without the compiler's idea of memcmp,
// so that it does not become a call to itself.)
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

extern "C" int memcmp(const void* left, const void* right, size_t n) {
    const auto* l = static_cast<const unsigned char*>(left);
    const auto* r = static_cast<const unsigned char*>(right);
    // Whole words while they are equal; the first word that differs is
    // taken apart byte by byte below.
    for (; n >= 8 && Load8(l) == Load8(r); n -= 8, l += 8, r += 8) {
    }
    for (; n > 0; --n, ++l, ++r) {
        if (*l != *r) return *l - *r;
    }
    return 0;
}
