// SPDX-License-Identifier: MIT
// The demo reader on arbitrary bytes: it must refuse or accept without
// reading out of bounds, and what it accepts must encode back to a file that
// decodes to the same demo. Each input is tried as it is, and once more with
// its length and checksum made right, so that the fields behind the checksum
// get fuzzed too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"

namespace {

void Try(std::span<const uint8_t> bytes) {
    std::string error;
    std::optional<Demo> demo = DecodeDemo(bytes, error);
    if (!demo) {
        if (error.empty()) std::abort();
        return;
    }
    std::optional<Demo> again = DecodeDemo(EncodeDemo(*demo), error);
    if (!again || !(*again == *demo)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Try(std::span(data, size));
    if (size < 20) return 0;
    std::vector<uint8_t> sealed(data, data + size);
    uint32_t body = static_cast<uint32_t>(size - 20);
    for (int i = 0; i < 4; ++i) sealed[12 + i] = static_cast<uint8_t>(body >> (8 * i));
    uint32_t crc = DemoChecksum(std::span(sealed).first(size - 4));
    for (int i = 0; i < 4; ++i) sealed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    Try(sealed);
    return 0;
}
