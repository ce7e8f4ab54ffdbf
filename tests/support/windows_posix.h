// SPDX-License-Identifier: MIT
// The few POSIX calls the tests use for their scratch folders and
// environment, on Windows (force-included there by tests/CMakeLists.txt).
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

// A new folder from a template ending in XXXXXX, as mkdtemp makes it.
inline char* mkdtemp(char* path) {
    const size_t length = std::strlen(path);
    if (_mktemp_s(path, length + 1) != 0) return nullptr;
    return _mkdir(path) == 0 ? path : nullptr;
}

// Nobody is the superuser here.
inline int geteuid() {
    return 1000;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif
