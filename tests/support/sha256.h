// SPDX-License-Identifier: MIT
// SHA-256 of a text in lowercase hex, as sha256sum prints it (the stored
// demos' .hash files keep their traces' hashes so). From Debian's nettle,
// where the build found it (ZELKAROO_HAVE_NETTLE).
#pragma once

#include <string>

#ifdef ZELKAROO_HAVE_NETTLE
#include <nettle/sha2.h>

inline std::string Sha256Hex(const std::string& text) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char Hex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex += Hex[byte >> 4];
        hex += Hex[byte & 15];
    }
    return hex;
}
#endif
