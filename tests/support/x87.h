// SPDX-License-Identifier: MIT
// The x87's own extended type as a reference for the software one, where the
// compiler's long double is the x87's 80-bit format: both keep the same ten
// bytes in memory (the 64-bit mantissa, then sign and exponent).
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 64
#include <cstdint>
#include <cstring>

#include "numeric/extended.h"

inline long double ToX87(Extended x) {
    long double v = 0;
    const uint64_t m = x.Mantissa();
    const uint16_t se = x.SignExponent();
    std::memcpy(&v, &m, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
    return v;
}

inline Extended FromX87(long double v) {
    uint64_t m = 0;
    uint16_t se = 0;
    std::memcpy(&m, &v, 8);
    std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
    return Extended::FromBits(se, m);
}
#endif
