// SPDX-License-Identifier: MIT
// Whole host files, read and written safely (host_file.h).
#include "pc/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

int LastErrno = 0;  // of the last failure, for WriteHostFile's caller

std::string Why(const std::string& path, int error) {
    LastErrno = error;
    return path + ": " + std::strerror(error);
}

std::string NotRegular(const std::string& path) {
    LastErrno = EISDIR;
    return path + ": is not a regular file";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write to path really goes: through any symbolic links, to the
// file they end at (which need not exist yet).
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT) return true;
            error = Why(path, errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode)) return true;
            error = NotRegular(path);
            return false;
        }
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            error = Why(path, n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string next(link.data(), static_cast<size_t>(n));
        target = next.front() == '/' ? next : FolderOf(target) + "/" + next;
    }
    error = Why(path, ELOOP);
    return false;
}

// Creates TARGET.part new for writing; -1 with `error` set on failure.
int CreateTemporary(const std::string& temporary, std::string& error) {
    struct stat st;
    if (lstat(temporary.c_str(), &st) == 0) {
        // Left by a run that did not finish, or planted: either way it is
        // removed, never written through.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            error = NotRegular(temporary);
            return -1;
        }
        if (unlink(temporary.c_str()) != 0) {
            error = Why(temporary, errno);
            return -1;
        }
    }
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) error = Why(temporary, errno);
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Writes the temporary file of target whole (zeros when data is null) and
// flushes it to the disk; true with the file still there, or false with it
// removed and `error` set.
bool WriteTemporary(const std::string& target, const uint8_t* data, uint64_t size, bool sync,
                    std::string& error) {
    std::string temporary = target + ".part";
    int fd = CreateTemporary(temporary, error);
    if (fd < 0) return false;
    bool ok = true;
    if (data) {
        ok = WriteAll(fd, data, size);
    } else {
        std::vector<uint8_t> zeros(65536);
        for (uint64_t left = size; ok && left > 0; left -= std::min<uint64_t>(left, zeros.size()))
            ok = WriteAll(fd, zeros.data(), std::min<uint64_t>(left, zeros.size()));
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat st;
    if (ok && data && stat(target.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    if (ok && sync && fsync(fd) != 0 && errno != EINVAL) ok = false;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = Why(target, saved);
    }
    return ok;
}

void SyncFolder(const std::string& file) {
    int fd = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool ReadHostFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                  std::string& error) {
    bytes.clear();
    // Not blocking: a named pipe would otherwise wait for a writer forever.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Why(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = Why(path, errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = path + ": is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        error = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        error.clear();
    }
    if (!error.empty()) {
        close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Why(path, errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) {  // it grew while being read
            error = path + ": is larger than " + std::to_string(maxBytes) + " bytes";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool WriteHostFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                   int* failedErrno, HostFileSync sync) {
    std::string target;
    static const uint8_t nothing = 0;
    bool ok = FollowLinks(path, target, error) &&
              WriteTemporary(target, bytes.empty() ? &nothing : bytes.data(), bytes.size(),
                             sync == HostFileSync::OnDisk, error);
    if (ok && rename((target + ".part").c_str(), target.c_str()) != 0) {
        error = Why(path, errno);
        unlink((target + ".part").c_str());
        ok = false;
    }
    if (ok && sync == HostFileSync::OnDisk) SyncFolder(target);
    if (!ok && failedErrno) *failedErrno = LastErrno;
    return ok;
}

bool CheckHostFileWritable(const std::string& path, uint64_t bytes, std::string& error) {
    std::string target;
    if (!FollowLinks(path, target, error)) return false;
    if (!WriteTemporary(target, nullptr, bytes, true, error)) return false;
    unlink((target + ".part").c_str());
    return true;
}
