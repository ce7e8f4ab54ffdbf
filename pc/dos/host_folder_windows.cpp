// SPDX-License-Identifier: MIT
// The data folder on Windows: the same folder as on POSIX, made of Win32
// calls on wide-character paths. Windows itself finds names in any letter
// case; a replace is one MoveFileEx that writes through to the disk.
#include <windows.h>

#include <cerrno>

#include "pc/dos/host_folder.h"

namespace {

// Turns UTF-8 into UTF-16 in two calls: the first only measures, the second fills a string of that
// size. The length is passed explicitly because a string_view need not end in a zero, so no
// terminator is counted either. Empty input returns early, since MultiByteToWideChar treats a
// length of 0 as an error.
std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// Call it straight after the call that failed: another Win32 call in between may overwrite the
// thread's last error.
uint16_t LastError(DosOperation operation) {
    return DosErrorFromWindows(GetLastError(), operation);
}

// Owns the handle from construction on. INVALID_HANDLE_VALUE marks it as given back, which keeps
// the destructor from closing it again after Close.
class HostFile final : public DosFile {
  public:
    explicit HostFile(HANDLE handle) : handle_(handle) {}
    ~HostFile() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    // `got` is both the starting point and the result, so it must come in holding the bytes
    // already in the buffer, normally 0. With count 100 and 60 bytes left, the first pass gets 60,
    // the second gets 0 and ends the loop: got is 60 and the answer 0. On an error it still counts
    // what arrived before.
    uint16_t Read(void* buffer, uint32_t count, uint32_t& got) override {
        auto* out = static_cast<uint8_t*>(buffer);
        while (got < count) {
            DWORD n = 0;
            if (!ReadFile(handle_, out + got, count - got, &n, nullptr))
                return LastError(DosOperation::Read);
            if (n == 0) break;  // the end of the file: a short count, not an error
            got += n;
        }
        return 0;
    }

    uint16_t Write(const void* buffer, uint32_t count, uint32_t& written) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        while (written < count) {
            DWORD n = 0;
            if (!WriteFile(handle_, in + written, count - written, &n, nullptr))
                return LastError(DosOperation::Write);
            // A write that succeeds without taking a byte would keep this loop going forever, so
            // it is reported as a full disk.
            if (n == 0) return DosErrorFromWindows(ERROR_DISK_FULL, DosOperation::Write);
            written += n;
        }
        return 0;
    }

    uint16_t Seek(uint32_t position) override {
        LARGE_INTEGER to;
        // QuadPart is a signed 64-bit value, so positions from 0x80000000 up stay positive.
        to.QuadPart = position;
        if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN))
            return LastError(DosOperation::Other);
        return 0;
    }

    uint16_t Size(uint32_t& size) override {
        LARGE_INTEGER bytes;
        if (!GetFileSizeEx(handle_, &bytes)) return LastError(DosOperation::Other);
        // The size is reported in 32 bits: a 5 GB file answers 0xFFFFFFFF rather than the
        // remainder a plain cast would leave.
        size = bytes.QuadPart > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(bytes.QuadPart);
        return 0;
    }

    // FlushFileBuffers needs a handle opened with write access.
    uint16_t Commit() override {
        if (!FlushFileBuffers(handle_)) return LastError(DosOperation::Write);
        return 0;
    }

    uint16_t Close() override {
        const BOOL closed = CloseHandle(handle_);
        // Cleared whether or not the close worked, so the destructor never tries the same handle a
        // second time.
        handle_ = INVALID_HANDLE_VALUE;
        if (!closed) return LastError(DosOperation::Write);
        return 0;
    }

  private:
    HANDLE handle_;
};

// A folder cannot be opened as a file (without backup semantics CreateFile
// refuses one with "access denied", as DOS does).
uint16_t OpenIn(const std::wstring& folder, std::string_view name, DWORD access, DWORD creation,
                std::unique_ptr<DosFile>& file) {
    // An empty path stands for a folder that is not there. Without this check the name would be
    // looked up from the root of the current drive.
    if (folder.empty()) return PathNotFound;
    const std::wstring path = folder + L"\\" + Wide(name);
    // All three kinds of sharing are granted, so the file can be opened again, renamed or deleted
    // while this handle is held.
    HANDLE handle =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError(DosOperation::Open);
    // `file` is set only on success; after an error the caller's pointer is as it was.
    file = std::make_unique<HostFile>(handle);
    return 0;
}

// Folds only A to Z, whatever the locale: 'Q' becomes 'q', while the bytes of a non-ASCII UTF-8
// letter must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Holds paths, not an open folder, so each operation builds its full path anew from data_. The
// lock handle is the only state that changes after construction.
class HostFolder final : public DosFolder {
  public:
    HostFolder(std::wstring data, std::wstring shippedDir, std::vector<std::string> shipped)
        : data_(std::move(data)),
          shippedDir_(std::move(shippedDir)),
          shipped_(std::move(shipped)) {}
    ~HostFolder() override {
        if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
    }

    uint16_t Open(std::string_view name, DosAccess access,
                  std::unique_ptr<DosFile>& file) override {
        const DWORD rights = access == DosAccess::Read    ? GENERIC_READ
                             : access == DosAccess::Write ? GENERIC_WRITE
                                                          : GENERIC_READ | GENERIC_WRITE;
        uint16_t error = OpenIn(data_, name, rights, OPEN_EXISTING, file);
        // Only a missing file leads to the shipped copy. One that is there but refused keeps its
        // own error, so the player's file is never silently passed over.
        if (error == FileNotFound && access == DosAccess::Read && IsShipped(name))
            return OpenIn(shippedDir_, name, rights, OPEN_EXISTING, file);
        return error;
    }

    uint16_t Create(std::string_view name, std::unique_ptr<DosFile>& file) override {
        return OpenIn(data_, name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, file);
    }

    uint16_t CreateUnique(std::string_view stem, std::string& name,
                          std::unique_ptr<DosFile>& file) override {
        constexpr int Tries = 100;
        uint16_t error = 0;
        for (int i = 0; i < Tries; ++i) {
            name = UniqueDosName(stem, UniqueDosTag());
            // CREATE_NEW never opens what is there; a folder of that name
            // answers "access denied", so whether the name is taken is asked.
            error = OpenIn(data_, name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, file);
            if (error == 0) return 0;
            // Saved before GetFileAttributesW below, which sets a last error of its own.
            const DWORD why = GetLastError();
            const bool taken =
                why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS ||
                GetFileAttributesW((data_ + L"\\" + Wide(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
            // Any other failure would meet the next name too, so only a taken name is worth
            // another try. When all the tries are used up, the last error is the answer.
            if (!taken) break;
        }
        return error;
    }

    // A folder cannot be locked on Windows: a hidden file of the folder's
    // own is, open only while it is held. It is never removed (another game
    // may be waiting on it). Where it cannot be made (a read-only folder),
    // nothing is held.
    bool Lock() override {
        const std::wstring path = data_ + L"\\" + Wide(LockFileName);
        // Sharing is open to others on purpose: a second game must be able to open this file in
        // order to wait for the lock. Call Unlock before locking again, as lock_ holds a single
        // handle.
        lock_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (lock_ == INVALID_HANDLE_VALUE) return false;
        OVERLAPPED at{};
        // Locks one byte at offset 0, which works even while the file is empty. Without
        // LOCKFILE_FAIL_IMMEDIATELY the call waits until the other holder lets go.
        if (LockFileEx(lock_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return true;
        Unlock();
        return false;
    }

    void Unlock() override {
        if (lock_ == INVALID_HANDLE_VALUE) return;
        CloseHandle(lock_);  // which lets go of the lock
        lock_ = INVALID_HANDLE_VALUE;
    }

    // One step, and on the disk when it returns.
    uint16_t Replace(std::string_view from, std::string_view to) override {
        const std::wstring source = data_ + L"\\" + Wide(from), target = data_ + L"\\" + Wide(to);
        // MOVEFILE_COPY_ALLOWED is left out, so a move that cannot be done as a rename fails
        // instead of turning into a copy and a delete.
        if (!MoveFileExW(source.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return LastError(DosOperation::Other);
        return 0;
    }

    uint16_t Delete(std::string_view name) override {
        const std::wstring path = data_ + L"\\" + Wide(name);
        if (!DeleteFileW(path.c_str())) return LastError(DosOperation::Other);
        return 0;
    }

  private:
    // Guards the fallback in Open: a file in the shipped folder that is not on the list is never
    // served.
    bool IsShipped(std::string_view name) const {
        if (shippedDir_.empty()) return false;
        for (const std::string& shipped : shipped_)
            if (SameName(name, shipped)) return true;
        return false;
    }

    static constexpr char LockFileName[] = ".zelkaroo.lock";

    // shippedDir_ is empty when there is no shipped folder.
    std::wstring data_, shippedDir_;
    std::vector<std::string> shipped_;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the folder bit alone would also accept a path
    // that does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::string ShippedFilesFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return {};
        // When the path does not fit, the call returns the full buffer size, so only a smaller
        // result is complete. A 300-character path fills the first 260, then fits in 520.
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);  // a long path: try again with more room
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // Drops the program's name and the separator before it: C:\Games\zelkaroo.exe becomes
    // C:\Games.
    path.resize(slash);
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::unique_ptr<DosFolder> OpenHostFolder(const std::string& dataDir, const std::string& shippedDir,
                                          std::vector<std::string> shipped) {
    std::wstring data = Wide(dataDir);
    if (!IsFolder(data)) return nullptr;
    std::wstring shippedPath = Wide(shippedDir);
    // A missing shipped folder does not stop the game; clearing the path just turns the fallback
    // off.
    if (!shippedPath.empty() && !IsFolder(shippedPath)) shippedPath.clear();
    return std::make_unique<HostFolder>(std::move(data), std::move(shippedPath),
                                        std::move(shipped));
}

// Several Windows errors share one DOS number: a file held by another program (a sharing or lock
// violation) looks the same to the game as a write-protected one.
uint16_t DosErrorFromWindows(unsigned long error, DosOperation operation) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return FileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return PathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES:
            return TooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return FileAccessDenied;
        case ERROR_INVALID_HANDLE:
            return InvalidFileHandle;
        default:
            break;
    }
    return DosErrorOfOperation(operation);  // ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ...
}
