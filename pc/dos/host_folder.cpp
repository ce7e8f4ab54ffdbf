// SPDX-License-Identifier: MIT
// The data folder on the host: POSIX calls relative to the folder's
// descriptor, so a name can never leave it.
#include "pc/dos/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <span>

#include "pc/host_file.h"
#include "pc/terminal_text.h"

namespace {

// The name as it is in the folder: another letter case when only that exists.
std::string FindName(int dirFd, std::string_view name) {
    std::string found(name);
    struct stat st;
    if (fstatat(dirFd, found.c_str(), &st, 0) == 0) return found;
    int dupFd = dup(dirFd);
    if (dupFd < 0) return found;
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        close(dupFd);
        return found;
    }
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, found.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

class HostFile final : public DosFile {
  public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile() override {
        if (fd_ >= 0) close(fd_);
    }

    uint16_t Read(void* buffer, uint32_t count, uint32_t& got) override {
        auto* out = static_cast<uint8_t*>(buffer);
        while (got < count) {
            ssize_t n = read(fd_, out + got, count - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return DosErrorFromErrno(errno, DosOperation::Read);
            if (n == 0) break;  // the end of the file: a short count, not an error
            got += static_cast<uint32_t>(n);
        }
        return 0;
    }

    uint16_t Write(const void* buffer, uint32_t count, uint32_t& written) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        while (written < count) {
            ssize_t n = write(fd_, in + written, count - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return DosErrorFromErrno(errno, DosOperation::Write);
            if (n == 0) return DosErrorFromErrno(ENOSPC, DosOperation::Write);
            written += static_cast<uint32_t>(n);
        }
        return 0;
    }

    uint16_t Seek(uint32_t position) override {
        if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
            return DosErrorFromErrno(errno, DosOperation::Other);
        return 0;
    }

    uint16_t Size(uint32_t& size) override {
        struct stat st;
        if (fstat(fd_, &st) != 0) return DosErrorFromErrno(errno, DosOperation::Other);
        size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
        return 0;
    }

    uint16_t Commit() override {
        // Files that cannot be synced (EINVAL: a pipe or special file) have
        // nothing to commit.
        if (fsync(fd_) != 0 && errno != EINVAL)
            return DosErrorFromErrno(errno, DosOperation::Write);
        return 0;
    }

    uint16_t Close() override {
        int result = close(fd_);
        fd_ = -1;
        if (result != 0 && errno != EINTR) return DosErrorFromErrno(errno, DosOperation::Write);
        return 0;
    }

  private:
    int fd_;
};

// Says once per name that a data file is not a regular file (a named pipe,
// a device): the game is told it cannot be opened, as it is told of a folder.
void NoteNotRegular(const std::string& name) {
    static std::set<std::string> noted;
    if (noted.insert(name).second)
        std::fprintf(stderr, "zelkaroo: %s is not a regular file; the game cannot open it\n",
                     TerminalSafe(name).c_str());
}

uint16_t OpenAt(int dirFd, std::string_view name, int flags, std::unique_ptr<DosFile>& file) {
    if (dirFd < 0) return PathNotFound;
    std::string found = FindName(dirFd, name);
    // Not blocking: a named pipe would otherwise wait for a writer forever.
    int fd = openat(dirFd, found.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0 && errno == ENXIO) {  // a named pipe opened for writing with no reader
        NoteNotRegular(found);
        return FileAccessDenied;
    }
    if (fd < 0) return DosErrorFromErrno(errno, DosOperation::Open);
    struct stat st;
    // A folder cannot be opened as a file on DOS, nor can anything else that
    // is not a file.
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        if (!S_ISDIR(st.st_mode)) NoteNotRegular(found);
        close(fd);
        return FileAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = std::make_unique<HostFile>(fd);
    return 0;
}

// Creates `name` for reading and writing, emptying a file that is there as
// DOS does, but never through a symbolic link: a link of that name (planted,
// or left over) is removed and a new file made in its place, so whatever it
// points to stays as it was. Anything else that is not a file is refused.
uint16_t CreateAt(int dirFd, const std::string& name, std::unique_ptr<DosFile>& file) {
    constexpr int NewFile = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(dirFd, name.c_str(), NewFile, 0666);
    struct stat st;
    if (fd < 0 && errno == EEXIST && fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (unlinkat(dirFd, name.c_str(), 0) != 0)
                return DosErrorFromErrno(errno, DosOperation::Open);
            fd = openat(dirFd, name.c_str(), NewFile, 0666);
        } else if (S_ISREG(st.st_mode)) {
            fd = openat(dirFd, name.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        } else {
            if (!S_ISDIR(st.st_mode)) NoteNotRegular(name);
            return FileAccessDenied;
        }
    }
    if (fd < 0) return DosErrorFromErrno(errno, DosOperation::Open);
    file = std::make_unique<HostFile>(fd);
    return 0;
}

// `target` is a symbolic link (a player who keeps the scores on a shared
// drive): the file it points to is replaced, in one step in its own folder,
// and the link stays. The new content is copied beside that file first,
// since the two folders may lie on different disks.
uint16_t ReplaceLinked(int dirFd, const std::string& folder, const std::string& source,
                       const std::string& target) {
    int in = openat(dirFd, source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return DosErrorFromErrno(errno, DosOperation::Open);
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(in, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    int readErrno = errno;
    close(in);
    if (n < 0) return DosErrorFromErrno(readErrno, DosOperation::Read);
    std::string error;
    int writeErrno = 0;
    auto content = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!WriteHostFile(folder + "/" + target, content, error, &writeErrno))
        return DosErrorFromErrno(writeErrno, DosOperation::Write);
    unlinkat(dirFd, source.c_str(), 0);
    return 0;
}

class HostFolder final : public DosFolder {
  public:
    HostFolder(std::string dataDir, int dataFd, int shippedFd, std::vector<std::string> shipped)
        : dataDir_(std::move(dataDir)),
          dataFd_(dataFd),
          shippedFd_(shippedFd),
          shipped_(std::move(shipped)) {}
    ~HostFolder() override {
        close(dataFd_);
        if (shippedFd_ >= 0) close(shippedFd_);
    }

    uint16_t Open(std::string_view name, DosAccess access,
                  std::unique_ptr<DosFile>& file) override {
        int flags = access == DosAccess::Read    ? O_RDONLY
                    : access == DosAccess::Write ? O_WRONLY
                                                 : O_RDWR;
        uint16_t error = OpenAt(dataFd_, name, flags, file);
        if (error == FileNotFound && access == DosAccess::Read && IsShipped(name))
            return OpenAt(shippedFd_, name, flags, file);
        return error;
    }

    uint16_t Create(std::string_view name, std::unique_ptr<DosFile>& file) override {
        return CreateAt(dataFd_, FindName(dataFd_, name), file);
    }

    uint16_t CreateUnique(std::string_view stem, std::string& name,
                          std::unique_ptr<DosFile>& file) override {
        constexpr int Tries = 100;
        int fd = -1;
        for (int i = 0; i < Tries && fd < 0; ++i) {
            name = UniqueDosName(stem, UniqueDosTag());
            // Never an existing name, whatever it is (a file, a folder, a link).
            fd = openat(dataFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return DosErrorFromErrno(errno, DosOperation::Open);
        file = std::make_unique<HostFile>(fd);
        return 0;
    }

    // The folder itself is locked: the lock holds whatever happens to the
    // names in it (a replace makes a new file under an old name), needs no
    // file of its own, and asks for no more than reading the folder. Where
    // the file system cannot lock a folder (NFS), nothing is held.
    bool Lock() override {
        int result = 0;
        while ((result = flock(dataFd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

    void Unlock() override { flock(dataFd_, LOCK_UN); }

    uint16_t Replace(std::string_view from, std::string_view to) override {
        std::string source = FindName(dataFd_, from), target = FindName(dataFd_, to);
        struct stat st;
        if (fstatat(dataFd_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return ReplaceLinked(dataFd_, dataDir_, source, target);
        if (renameat(dataFd_, source.c_str(), dataFd_, target.c_str()) != 0)
            return DosErrorFromErrno(errno, DosOperation::Other);
        // The new name is on the disk only once the folder itself is.
        fsync(dataFd_);
        return 0;
    }

    uint16_t Delete(std::string_view name) override {
        if (unlinkat(dataFd_, FindName(dataFd_, name).c_str(), 0) != 0)
            return DosErrorFromErrno(errno, DosOperation::Other);
        return 0;
    }

  private:
    bool IsShipped(std::string_view name) const {
        if (shippedFd_ < 0) return false;
        for (const std::string& shipped : shipped_)
            if (strcasecmp(std::string(name).c_str(), shipped.c_str()) == 0) return true;
        return false;
    }

    std::string dataDir_;
    int dataFd_;
    int shippedFd_;
    std::vector<std::string> shipped_;
};

}  // namespace

std::string ShippedFilesFolder() {
    return ZELKAROO_DATA_DIR;
}

std::unique_ptr<DosFolder> OpenHostFolder(const std::string& dataDir, const std::string& shippedDir,
                                          std::vector<std::string> shipped) {
    int dataFd = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dataFd < 0) return nullptr;
    int shippedFd =
        shippedDir.empty() ? -1 : open(shippedDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return std::make_unique<HostFolder>(dataDir, dataFd, shippedFd, std::move(shipped));
}
