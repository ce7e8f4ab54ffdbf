// SPDX-License-Identifier: MIT
// The few POSIX calls the tests use for their scratch folders and
// environment, on Windows (force-included there by tests/CMakeLists.txt).
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// A new folder from a template ending in XXXXXX, as mkdtemp makes it.
inline char* mkdtemp(char* path) {
    const size_t length = std::strlen(path);
    if (_mktemp_s(path, length + 1) != 0) return nullptr;
    return _mkdir(path) == 0 ? path : nullptr;
}

// Windows has no superuser id. What the tests ask is whether this user
// writes through read-only files (wine run by root does, as root does on
// Linux), so that is what is tried, once: 0 when it does.
inline int geteuid() {
    static const int id = [] {
        const std::filesystem::path probe = std::filesystem::temp_directory_path() /
                                            ("zelkaroo-read-only-" + std::to_string(_getpid()));
        std::FILE* f = std::fopen(probe.string().c_str(), "wb");
        if (f == nullptr) return 1000;
        std::fclose(f);
        _chmod(probe.string().c_str(), _S_IREAD);
        f = std::fopen(probe.string().c_str(), "r+b");
        if (f) std::fclose(f);
        _chmod(probe.string().c_str(), _S_IREAD | _S_IWRITE);
        std::remove(probe.string().c_str());
        return f ? 0 : 1000;
    }();
    return id;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif
