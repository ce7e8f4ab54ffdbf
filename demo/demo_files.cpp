// The data folder of a replay: the demo's copies of the game's files, in
// memory. It answers the DOS file services the way the data folder does
// (names in any letter case, handles from 5, the same error numbers), so the
// game cannot tell; what it writes stays here and is gone at the end of the
// run. A file that could not be opened at the recording (a folder of that
// name, no permission) keeps answering the same error.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "demo/demo_run.h"
#include "pc/machine_internal.h"

namespace {

constexpr uint16_t ErrNotFound = 2, ErrPathNotFound = 3, ErrTooManyFiles = 4, ErrInvalidHandle = 6;

struct Contents {
    uint16_t readError = 0;
    uint16_t writeError = 0;
    std::vector<uint8_t> bytes;
};

struct Entry {
    std::string name;
    std::shared_ptr<Contents> contents;
};

struct OpenFile {
    // Shared with the folder's entry, and kept alive by the handle after a
    // delete or a rename, as an open file is on the disk.
    std::shared_ptr<Contents> contents;
    uint32_t position = 0;
    bool read = false;
    bool write = false;
};

constexpr DosHandle FirstHandle = 5;
constexpr size_t MaxOpenFiles = 15;

bool Active = false;
uint16_t CreateError = 0;
std::vector<Entry> Folder;
std::array<OpenFile, MaxOpenFiles> Handles;

uint16_t CheckName(std::string_view name) {
    if (name.empty()) return ErrNotFound;
    if (!IsBareDosName(name)) return ErrPathNotFound;
    return 0;
}

Entry* Find(std::string_view name) {
    for (Entry& e : Folder) {
        if (e.name.size() == name.size() &&
            strncasecmp(e.name.data(), name.data(), name.size()) == 0)
            return &e;
    }
    return nullptr;
}

OpenFile* HandleOf(DosHandle handle) {
    if (handle < FirstHandle || handle >= FirstHandle + MaxOpenFiles) return nullptr;
    OpenFile& f = Handles[handle - FirstHandle];
    return f.contents ? &f : nullptr;
}

uint16_t OpenContents(std::shared_ptr<Contents> contents, bool read, bool write,
                      DosHandle& handle) {
    for (size_t slot = 0; slot < MaxOpenFiles; ++slot) {
        if (Handles[slot].contents) continue;
        Handles[slot] = OpenFile{std::move(contents), 0, read, write};
        handle = static_cast<DosHandle>(FirstHandle + slot);
        return 0;
    }
    return ErrTooManyFiles;
}

}  // namespace

void DemoFolderReset(const Demo& demo) {
    DemoCloseAllFiles();
    Folder.clear();
    for (const DemoFile& f : demo.files) {
        // A file that was not there at the recording is not there now.
        if (f.readError == ErrNotFound && f.writeError == ErrNotFound) continue;
        auto contents = std::make_shared<Contents>(Contents{f.readError, f.writeError, f.bytes});
        Folder.push_back(Entry{f.name, std::move(contents)});
    }
    CreateError = demo.createError;
    Active = true;
}

void DemoFolderOff() {
    DemoCloseAllFiles();
    Folder.clear();
    Active = false;
}

bool DemoServesFiles() {
    return Active;
}

void DemoCloseAllFiles() {
    for (OpenFile& f : Handles) f = OpenFile{};
}

uint16_t DemoDosOpen(std::string_view name, DosAccess access, DosHandle& handle) {
    if (uint16_t error = CheckName(name)) return error;
    Entry* e = Find(name);
    if (!e) return ErrNotFound;
    bool read = access != DosAccess::Write;
    bool write = access != DosAccess::Read;
    if (read && e->contents->readError) return e->contents->readError;
    if (write && e->contents->writeError) return e->contents->writeError;
    return OpenContents(e->contents, read, write, handle);
}

uint16_t DemoDosCreate(std::string_view name, DosHandle& handle) {
    if (uint16_t error = CheckName(name)) return error;
    Entry* e = Find(name);
    if (e) {
        if (e->contents->writeError) return e->contents->writeError;
        e->contents->bytes.clear();
        return OpenContents(e->contents, true, true, handle);
    }
    if (CreateError) return CreateError;
    auto contents = std::make_shared<Contents>();
    uint16_t error = OpenContents(contents, true, true, handle);
    if (error == 0) Folder.push_back(Entry{std::string(name), std::move(contents)});
    return error;
}

// Reading a handle opened only for writing, or the other way round, is what
// the host answers as a bad descriptor: DOS's invalid handle.
uint16_t DemoDosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    OpenFile* f = HandleOf(handle);
    if (!f || !f->read) return ErrInvalidHandle;
    const std::vector<uint8_t>& bytes = f->contents->bytes;
    if (f->position < bytes.size()) {
        got = static_cast<uint32_t>(std::min<size_t>(count, bytes.size() - f->position));
        std::memcpy(buffer, bytes.data() + f->position, got);
        f->position += got;
    }
    return 0;
}

uint16_t DemoDosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    OpenFile* f = HandleOf(handle);
    if (!f || !f->write) return ErrInvalidHandle;
    std::vector<uint8_t>& bytes = f->contents->bytes;
    size_t end = size_t{f->position} + count;
    if (end > bytes.size()) bytes.resize(end);
    if (count != 0) std::memcpy(bytes.data() + f->position, buffer, count);
    f->position = static_cast<uint32_t>(end);
    written = count;
    return 0;
}

uint16_t DemoDosSeek(DosHandle handle, uint32_t position) {
    OpenFile* f = HandleOf(handle);
    if (!f) return ErrInvalidHandle;
    f->position = position;
    return 0;
}

uint16_t DemoDosFileSize(DosHandle handle, uint32_t& size) {
    size = 0;
    OpenFile* f = HandleOf(handle);
    if (!f) return ErrInvalidHandle;
    size = static_cast<uint32_t>(f->contents->bytes.size());
    return 0;
}

uint16_t DemoDosCommit(DosHandle handle) {
    return HandleOf(handle) ? 0 : ErrInvalidHandle;
}

uint16_t DemoDosClose(DosHandle handle) {
    OpenFile* f = HandleOf(handle);
    if (!f) return ErrInvalidHandle;
    *f = OpenFile{};
    return 0;
}

uint16_t DemoDosReplace(std::string_view from, std::string_view to) {
    if (uint16_t error = CheckName(from)) return error;
    if (uint16_t error = CheckName(to)) return error;
    Entry* source = Find(from);
    if (!source) return ErrNotFound;
    std::shared_ptr<Contents> moved = source->contents;
    if (Entry* target = Find(to); target && target != source) {
        // The rename replaces the target in one step, whatever its own
        // permissions were (the folder decides, as on the disk).
        target->contents = moved;
        Folder.erase(Folder.begin() + (source - Folder.data()));
    } else {
        source->name = std::string(to);
    }
    return 0;
}

uint16_t DemoDosDelete(std::string_view name) {
    if (uint16_t error = CheckName(name)) return error;
    Entry* e = Find(name);
    if (!e) return ErrNotFound;
    Folder.erase(Folder.begin() + (e - Folder.data()));
    return 0;
}
