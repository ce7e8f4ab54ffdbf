// SPDX-License-Identifier: MIT
// Whole host files on Windows (host_file.h): the same rules with Win32
// calls. Only regular files count (a folder or a device such as NUL or COM1
// is refused); the new content goes to PATH.part, is flushed and then
// replaces the old file in one MoveFileEx that writes through.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/host_file.h"

namespace {

int LastErrno = 0;  // of the last failure, for WriteHostFile's caller

std::wstring Wide(const std::string& utf8) {
    std::wstring wide(utf8.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

std::string Why(const std::string& path, int error) {
    LastErrno = error;
    return path + ": " + std::strerror(error);
}

std::string LastWhy(const std::string& path) {
    return Why(path, ErrnoFromWindows(GetLastError()));
}

std::string NotRegular(const std::string& path) {
    LastErrno = EISDIR;
    return path + ": is not a regular file";
}

// A regular disk file: not a folder, not a device.
bool IsRegular(HANDLE file) {
    return GetFileType(file) == FILE_TYPE_DISK;
}

// The target must be a regular file or not there at all.
bool CheckTarget(const std::string& path, std::string& error) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
        error = LastWhy(path);
        return false;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        error = NotRegular(path);
        return false;
    }
    return true;
}

bool WriteAll(HANDLE file, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!WriteFile(file, data, chunk, &n, nullptr)) return false;
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Writes PATH.part whole (zeros when data is null) and flushes it; true with
// the file still there, or false with it removed and `error` set.
bool WriteTemporary(const std::string& path, const uint8_t* data, uint64_t size, bool sync,
                    std::string& error) {
    const std::wstring temporary = Wide(path + ".part");
    // Left by a run that did not finish: removed, never written through.
    DeleteFileW(temporary.c_str());
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastWhy(path + ".part");
        return false;
    }
    bool ok = true;
    if (data) {
        ok = WriteAll(file, data, size);
    } else {
        std::vector<uint8_t> zeros(65536);
        for (uint64_t left = size; ok && left > 0; left -= std::min<uint64_t>(left, zeros.size()))
            ok = WriteAll(file, zeros.data(), std::min<uint64_t>(left, zeros.size()));
    }
    if (ok && sync && !FlushFileBuffers(file)) ok = false;
    const DWORD saved = GetLastError();
    if (!CloseHandle(file) && ok) ok = false;
    if (!ok) {
        DeleteFileW(temporary.c_str());
        error = Why(path, ErrnoFromWindows(saved));
    }
    return ok;
}

}  // namespace

bool ReadHostFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                  std::string& error) {
    bytes.clear();
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder cannot be opened this way: say what it is.
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = path + ": is not a regular file";
        } else {
            error = LastWhy(path);
        }
        return false;
    }
    LARGE_INTEGER size{};
    if (!IsRegular(file)) {
        error = path + ": is not a regular file";
    } else if (!GetFileSizeEx(file, &size)) {
        error = LastWhy(path);
    } else if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
        error = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        error.clear();
    }
    if (!error.empty()) {
        CloseHandle(file);
        return false;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            error = LastWhy(path);
            CloseHandle(file);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) {  // it grew while being read
            error = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
            CloseHandle(file);
            return false;
        }
    }
    CloseHandle(file);
    return true;
}

bool WriteHostFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                   int* failedErrno, HostFileSync sync) {
    static const uint8_t nothing = 0;
    const bool onDisk = sync == HostFileSync::OnDisk;
    bool ok =
        CheckTarget(path, error) &&
        WriteTemporary(path, bytes.empty() ? &nothing : bytes.data(), bytes.size(), onDisk, error);
    if (ok && !MoveFileExW(Wide(path + ".part").c_str(), Wide(path).c_str(),
                           MOVEFILE_REPLACE_EXISTING | (onDisk ? MOVEFILE_WRITE_THROUGH : 0))) {
        error = LastWhy(path);
        DeleteFileW(Wide(path + ".part").c_str());
        ok = false;
    }
    if (!ok && failedErrno) *failedErrno = LastErrno;
    return ok;
}

bool CheckHostFileWritable(const std::string& path, uint64_t bytes, std::string& error) {
    if (!CheckTarget(path, error)) return false;
    if (!WriteTemporary(path, nullptr, bytes, true, error)) return false;
    DeleteFileW(Wide(path + ".part").c_str());
    return true;
}

int ErrnoFromWindows(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        default:
            return EIO;
    }
}
