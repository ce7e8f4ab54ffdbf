// The 6-byte real and the game's rounding rules.
//
// The x87 extended format is taken apart by its bits: a 64-bit mantissa with
// an explicit leading 1, a 15-bit exponent with bias 16383 and the sign. A
// Real48 keeps the top 40 mantissa bits (the leading 1 is hidden in storage)
// and an 8-bit exponent with bias 129.
#include "game/real48.h"

#include <cmath>
#include <cstring>

#include "pc/pc.h"

namespace {

constexpr int ExtendedBias = 16383;
constexpr int Real48Bias = 129;
constexpr uint64_t FractionMask = (uint64_t{1} << 39) - 1;

struct ExtendedParts {
    uint64_t mantissa;
    int exponent;  // biased, 0..32767
    bool negative;
};

ExtendedParts Split(Extended value) {
    uint8_t raw[sizeof(Extended)] = {};
    std::memcpy(raw, &value, sizeof value);
    ExtendedParts parts{};
    std::memcpy(&parts.mantissa, raw, 8);
    const uint16_t top = static_cast<uint16_t>(raw[8] | (raw[9] << 8));
    parts.exponent = top & 0x7FFF;
    parts.negative = (top & 0x8000) != 0;
    return parts;
}

}  // namespace

Real48 Real48::Store(Extended value) {
    Real48 result;
    if (std::isnan(value) || std::isinf(value)) RunError(FloatOverflowError);
    const ExtendedParts parts = Split(value);
    // Zero and the denormals: far below anything a Real48 can hold.
    if (parts.exponent == 0 || (parts.mantissa >> 63) == 0) return result;

    // Cut to 40 bits; the first dropped bit rounds the magnitude up, so
    // halves go away from zero. A carry out of 40 bits is 2^40: the mantissa
    // becomes 1.0 again and the exponent goes up by one.
    uint64_t kept = parts.mantissa >> 24;
    kept += (parts.mantissa >> 23) & 1;
    int exponent = parts.exponent - ExtendedBias + Real48Bias;
    if (kept >> 40) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent <= 0) return result;  // underflow: exactly 0.0
    if (exponent > 255) RunError(FloatOverflowError);

    uint64_t low = kept & FractionMask;
    if (parts.negative) low |= uint64_t{1} << 39;
    result.bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 1; i <= 5; ++i) result.bytes[i] = static_cast<uint8_t>(low >> (8 * (i - 1)));
    return result;
}

// Put together bit by bit: the extended format holds every Real48 exactly.
Extended Real48::Value() const {
    if (bytes[0] == 0) return 0.0L;
    uint64_t low = 0;
    for (int i = 5; i >= 1; --i) low = (low << 8) | bytes[i];
    const bool negative = (low >> 39) & 1;
    const uint64_t mantissa = (uint64_t{1} << 63) | ((low & FractionMask) << 24);
    const auto top =
        static_cast<uint16_t>((bytes[0] - Real48Bias + ExtendedBias) | (negative ? 0x8000 : 0));
    uint8_t raw[sizeof(Extended)] = {};
    std::memcpy(raw, &mantissa, 8);
    raw[8] = static_cast<uint8_t>(top);
    raw[9] = static_cast<uint8_t>(top >> 8);
    Extended value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// The program never changes the rounding mode, so the current mode is the
// default one: to the nearest, ties to even.
int32_t RoundToInt(Extended value) {
    return static_cast<int32_t>(std::lrint(value));
}

float StoreSingle(Extended value) {
    return static_cast<float>(value);
}
