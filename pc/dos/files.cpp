// DOS file services on the data folder (--dir). Names are bare file names;
// anything that names a path (a separator, a drive, "..") is refused as DOS
// refuses a path that does not exist. Names are found regardless of letter
// case, as on DOS, so data files copied from a DOS disk in capitals work.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "demo/demo_run.h"
#include "pc/machine_internal.h"

namespace {

int DataDirFd = -1;
// The folder where an installed game keeps its shipped title picture and
// font (-1: none). Only those two are ever looked up there, and only for
// reading when the data folder has none of its own.
int ShippedDirFd = -1;
constexpr std::string_view ShippedFiles[] = {"zelkaroo.002", "zelkaroo.003"};

// DOS hands out handles 5 and up (0..4 are the standard devices); with
// FILES=20 a program can have 15 files open.
constexpr DosHandle FirstHandle = 5;
constexpr size_t MaxOpenFiles = 15;
std::array<int, MaxOpenFiles> OpenFds = [] {
    std::array<int, MaxOpenFiles> fds;
    fds.fill(-1);
    return fds;
}();

constexpr uint16_t ErrNotFound = 2, ErrPathNotFound = 3, ErrTooManyFiles = 4, ErrAccessDenied = 5,
                   ErrInvalidHandle = 6;

// 0 with the name as it is in the folder (another letter case when only
// that exists), or a DOS error.
uint16_t ResolveName(int dirFd, std::string_view name, std::string& found) {
    if (name.empty()) return ErrNotFound;
    if (!IsBareDosName(name)) return ErrPathNotFound;
    if (dirFd < 0) return ErrPathNotFound;
    found.assign(name);
    struct stat st;
    if (fstatat(dirFd, found.c_str(), &st, 0) == 0) return 0;
    int dupFd = dup(dirFd);
    if (dupFd < 0) return 0;
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        close(dupFd);
        return 0;
    }
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, found.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return 0;
}

int* FdOf(DosHandle handle) {
    if (handle < FirstHandle || handle >= FirstHandle + MaxOpenFiles) return nullptr;
    int* fd = &OpenFds[handle - FirstHandle];
    return *fd >= 0 ? fd : nullptr;
}

uint16_t OpenAt(int dirFd, std::string_view name, int flags, DosHandle& handle) {
    std::string found;
    if (uint16_t error = ResolveName(dirFd, name, found)) return error;
    size_t slot = 0;
    while (slot < MaxOpenFiles && OpenFds[slot] >= 0) ++slot;
    if (slot == MaxOpenFiles) return ErrTooManyFiles;
    int fd = openat(dirFd, found.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return DosErrorFromErrno(errno, DosOperation::Open);
    struct stat st;
    // A folder cannot be opened as a file on DOS.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return ErrAccessDenied;
    }
    OpenFds[slot] = fd;
    handle = static_cast<DosHandle>(FirstHandle + slot);
    return 0;
}

}  // namespace

bool IsBareDosName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

uint16_t DosErrorFromErrno(int error, DosOperation operation) {
    switch (error) {
        case ENOENT:
            return ErrNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return ErrTooManyFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return ErrAccessDenied;
        case EBADF:
            return ErrInvalidHandle;
        default:
            break;
    }
    switch (operation) {
        case DosOperation::Read:
            return 100;  // disk read error
        case DosOperation::Write:
            return 101;  // disk write error (ENOSPC, EIO, EFBIG, ...)
        default:
            return ErrAccessDenied;
    }
}

bool ResetFiles(const std::string& dataDir, const std::string& shippedDir) {
    CloseAllFiles();
    if (DataDirFd >= 0) close(DataDirFd);
    if (ShippedDirFd >= 0) close(ShippedDirFd);
    DataDirFd = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ShippedDirFd =
        shippedDir.empty() ? -1 : open(shippedDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return DataDirFd >= 0;
}

void CloseAllFiles() {
    DemoCloseAllFiles();
    for (int& fd : OpenFds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

uint16_t DosOpen(std::string_view name, DosAccess access, DosHandle& handle) {
    if (DemoServesFiles()) return DemoDosOpen(name, access, handle);
    int flags = access == DosAccess::Read    ? O_RDONLY
                : access == DosAccess::Write ? O_WRONLY
                                             : O_RDWR;
    uint16_t error = OpenAt(DataDirFd, name, flags, handle);
    if (error == ErrNotFound && access == DosAccess::Read && ShippedDirFd >= 0) {
        for (std::string_view shipped : ShippedFiles) {
            if (strcasecmp(std::string(name).c_str(), std::string(shipped).c_str()) == 0)
                return OpenAt(ShippedDirFd, name, flags, handle);
        }
    }
    return error;
}

uint16_t DosCreate(std::string_view name, DosHandle& handle) {
    if (DemoServesFiles()) return DemoDosCreate(name, handle);
    return OpenAt(DataDirFd, name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    if (DemoServesFiles()) return DemoDosRead(handle, buffer, count, got);
    got = 0;
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < count) {
        ssize_t n = read(*fd, out + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DosErrorFromErrno(errno, DosOperation::Read);
        if (n == 0) break;  // the end of the file: a short count, not an error
        got += static_cast<uint32_t>(n);
    }
    return 0;
}

uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    if (DemoServesFiles()) return DemoDosWrite(handle, buffer, count, written);
    written = 0;
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (written < count) {
        ssize_t n = write(*fd, in + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DosErrorFromErrno(errno, DosOperation::Write);
        if (n == 0) return DosErrorFromErrno(ENOSPC, DosOperation::Write);
        written += static_cast<uint32_t>(n);
    }
    return 0;
}

uint16_t DosSeek(DosHandle handle, uint32_t position) {
    if (DemoServesFiles()) return DemoDosSeek(handle, position);
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    if (lseek(*fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return DosErrorFromErrno(errno, DosOperation::Other);
    return 0;
}

uint16_t DosFileSize(DosHandle handle, uint32_t& size) {
    if (DemoServesFiles()) return DemoDosFileSize(handle, size);
    size = 0;
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    struct stat st;
    if (fstat(*fd, &st) != 0) return DosErrorFromErrno(errno, DosOperation::Other);
    size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    return 0;
}

uint16_t DosCommit(DosHandle handle) {
    if (DemoServesFiles()) return DemoDosCommit(handle);
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    // Files that cannot be synced (EINVAL: a pipe or special file) have
    // nothing to commit.
    if (fsync(*fd) != 0 && errno != EINVAL) return DosErrorFromErrno(errno, DosOperation::Write);
    return 0;
}

uint16_t DosClose(DosHandle handle) {
    if (DemoServesFiles()) return DemoDosClose(handle);
    int* fd = FdOf(handle);
    if (!fd) return ErrInvalidHandle;
    int result = close(*fd);
    *fd = -1;
    if (result != 0 && errno != EINTR) return DosErrorFromErrno(errno, DosOperation::Write);
    return 0;
}

uint16_t DosReplace(std::string_view from, std::string_view to) {
    if (DemoServesFiles()) return DemoDosReplace(from, to);
    std::string source, target;
    if (uint16_t error = ResolveName(DataDirFd, from, source)) return error;
    if (uint16_t error = ResolveName(DataDirFd, to, target)) return error;
    if (renameat(DataDirFd, source.c_str(), DataDirFd, target.c_str()) != 0)
        return DosErrorFromErrno(errno, DosOperation::Other);
    // The new name is on the disk only once the folder itself is.
    fsync(DataDirFd);
    return 0;
}

uint16_t DosDelete(std::string_view name) {
    if (DemoServesFiles()) return DemoDosDelete(name);
    std::string found;
    if (uint16_t error = ResolveName(DataDirFd, name, found)) return error;
    if (unlinkat(DataDirFd, found.c_str(), 0) != 0)
        return DosErrorFromErrno(errno, DosOperation::Other);
    return 0;
}
