// SPDX-License-Identifier: MIT
// DOS file services: one handle table over the mounted folder. DOS checks
// the names and the handles here, once for every folder; the folder finds
// and changes the files. Handles are 5 and up (0..4 are the standard
// devices), and with FILES=20 a program can have 15 files open.
#include <array>
#include <memory>
#include <random>
#include <string>

#include "pc/dos/folder.h"
#include "pc/may_wait.h"

namespace {

constexpr DosHandle FirstHandle = 5;
constexpr size_t MaxOpenFiles = 15;

struct FilesState {
    std::unique_ptr<DosFolder> folder;
    std::array<std::unique_ptr<DosFile>, MaxOpenFiles> open;
    std::array<std::string, MaxOpenFiles> names;
    ShortRead shortRead;  // what the last read came up short on, if it did
    bool locked = false;  // the folder's lock is held
};
FilesState Files;

// 0 for a name a folder may look up, else DOS's answer to it.
uint16_t CheckName(std::string_view name) {
    if (name.empty()) return FileNotFound;
    if (!IsBareDosName(name) || !Files.folder) return PathNotFound;
    return 0;
}

DosFile* FileOf(DosHandle handle) {
    if (handle < FirstHandle || handle >= FirstHandle + MaxOpenFiles) return nullptr;
    return Files.open[handle - FirstHandle].get();
}

// The first free slot, or MaxOpenFiles when every one is taken.
size_t FreeSlot() {
    size_t slot = 0;
    while (slot < MaxOpenFiles && Files.open[slot]) ++slot;
    return slot;
}

template <typename OpenFunction>
uint16_t OpenInSlot(std::string_view name, DosHandle& handle, OpenFunction open) {
    if (uint16_t error = CheckName(name)) return error;
    size_t slot = FreeSlot();
    if (slot == MaxOpenFiles) return TooManyOpenFiles;
    std::unique_ptr<DosFile> file;
    if (uint16_t error = open(file)) return error;
    Files.open[slot] = std::move(file);
    Files.names[slot] = name;
    handle = static_cast<DosHandle>(FirstHandle + slot);
    return 0;
}

}  // namespace

bool IsBareDosName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string UniqueDosName(std::string_view stem, uint64_t tag) {
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // (Appended piece by piece: GCC 12 at -O3 for mingw wrongly sees an
    // overlapping copy in "." + std::string(...).)
    std::string name = ".";
    name.append(stem).append(".");
    for (int i = 0; i < 8; ++i, tag /= 36) name += Digits[tag % 36];
    return name;
}

uint64_t UniqueDosTag() {
    static std::random_device device;
    return uint64_t{device()} << 32 | device();
}

void MountFolder(std::unique_ptr<DosFolder> folder) {
    CloseAllFiles();
    Files.folder = std::move(folder);
}

void CloseAllFiles() {
    for (std::unique_ptr<DosFile>& file : Files.open) {
        if (file) file->Close();
        file.reset();
    }
    // A program that stops while it holds the lock (a failed save) lets go.
    DosUnlockFolder();
}

uint16_t DosOpen(std::string_view name, DosAccess access, DosHandle& handle) {
    return OpenInSlot(name, handle, [&](std::unique_ptr<DosFile>& file) {
        return Files.folder->Open(name, access, file);
    });
}

uint16_t DosCreate(std::string_view name, DosHandle& handle) {
    return OpenInSlot(name, handle, [&](std::unique_ptr<DosFile>& file) {
        return Files.folder->Create(name, file);
    });
}

uint16_t DosCreateUnique(std::string_view stem, std::string& name, DosHandle& handle) {
    if (uint16_t error = CheckName(stem)) return error;
    std::string made;
    const uint16_t error = OpenInSlot(stem, handle, [&](std::unique_ptr<DosFile>& file) {
        return Files.folder->CreateUnique(stem, made, file);
    });
    if (error != 0) return error;
    Files.names[handle - FirstHandle] = made;
    name = made;
    return 0;
}

void DosLockFolder() {
    if (Files.folder && !Files.locked) Files.locked = Files.folder->Lock();
}

void DosUnlockFolder() {
    if (Files.folder && Files.locked) Files.folder->Unlock();
    Files.locked = false;
}

uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    uint16_t error = file->Read(buffer, count, got);
    Files.shortRead = ShortRead{};
    uint32_t size = 0;
    if (error == 0 && got < count && file->Size(size) == 0)
        Files.shortRead = ShortRead{Files.names[handle - FirstHandle], size, count};
    return error;
}

ShortRead LastShortRead() {
    return Files.shortRead;
}

uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    return file->Write(buffer, count, written);
}

uint16_t DosSeek(DosHandle handle, uint32_t position) {
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    return file->Seek(position);
}

uint16_t DosFileSize(DosHandle handle, uint32_t& size) {
    size = 0;
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    return file->Size(size);
}

// A commit and a replace wait for the disk, in the page for the browser's
// storage (pc/may_wait.h).
ZELKAROO_PREPARED_FOR_WAITS uint16_t DosCommit(DosHandle handle) {
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    MayWait();
    return file->Commit();
}

uint16_t DosClose(DosHandle handle) {
    DosFile* file = FileOf(handle);
    if (!file) return InvalidFileHandle;
    uint16_t error = file->Close();
    Files.open[handle - FirstHandle].reset();
    return error;
}

ZELKAROO_PREPARED_FOR_WAITS uint16_t DosReplace(std::string_view from, std::string_view to) {
    if (uint16_t error = CheckName(from)) return error;
    if (uint16_t error = CheckName(to)) return error;
    MayWait();
    return Files.folder->Replace(from, to);
}

uint16_t DosDelete(std::string_view name) {
    if (uint16_t error = CheckName(name)) return error;
    return Files.folder->Delete(name);
}
