// SPDX-License-Identifier: MIT
#include "demo/demo_folder.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds a folder in memory from a demo's file list and serves opens, creates, renames and deletes
// from it. MakeDemoFolder hands out a MemoryFolder, whose entries pair a name with shared
// contents; opening or creating a file gives a MemoryFile that shares those contents but keeps its
// own position and access rights. Bytes written through one open file are therefore seen at once
// by the others on the same contents and by later opens. Results are DOS error numbers, with 0 for
// success.
struct Contents {
    uint16_t readError = 0;
    // Open for writing and Create on an existing name return this when it is not 0; Replace and
    // Delete do not look at it.
    uint16_t writeError = 0;
    std::vector<uint8_t> bytes;
};

struct Entry {
    std::string name;
    std::shared_ptr<Contents> contents;
};

// Shares its contents with the folder's entry, and keeps them alive after a
// delete or a rename, as an open file is on the disk. Reading a file opened
// only for writing, or the other way round, is what the host answers as a
// bad descriptor: DOS's invalid handle.
class MemoryFile final : public DosFile {
  public:
    MemoryFile(std::shared_ptr<Contents> contents, bool read, bool write)
        : contents_(std::move(contents)), read_(read), write_(write) {}

    uint16_t Read(void* buffer, uint32_t count, uint32_t& got) override {
        if (!read_) return InvalidFileHandle;
        const std::vector<uint8_t>& bytes = contents_->bytes;
        if (position_ < bytes.size()) {
            // Near the end the read comes up short: with 10 bytes, position 8 and count 5, got is
            // 2 and the position moves to 10.
            got = static_cast<uint32_t>(std::min<size_t>(count, bytes.size() - position_));
            std::memcpy(buffer, bytes.data() + position_, got);
            position_ += got;
        }
        return 0;
    }

    uint16_t Write(const void* buffer, uint32_t count, uint32_t& written) override {
        if (!write_) return InvalidFileHandle;
        std::vector<uint8_t>& bytes = contents_->bytes;
        size_t end = size_t{position_} + count;
        // A write past the end fills the gap with zeros: 10 bytes, position 12 and count 4 make 16
        // bytes, of which 10 and 11 are zero.
        if (end > bytes.size()) bytes.resize(end);
        // memcpy must not be given a null pointer even for no bytes, so a zero count skips it.
        if (count != 0) std::memcpy(bytes.data() + position_, buffer, count);
        position_ = static_cast<uint32_t>(end);
        written = count;
        return 0;
    }

    uint16_t Seek(uint32_t position) override {
        // A position past the end is accepted; the file grows only when something is written
        // there.
        position_ = position;
        return 0;
    }

    uint16_t Size(uint32_t& size) override {
        size = static_cast<uint32_t>(contents_->bytes.size());
        return 0;
    }

    // Writes land in the shared contents at once, so nothing waits to be flushed.
    uint16_t Commit() override { return 0; }
    uint16_t Close() override { return 0; }

  private:
    std::shared_ptr<Contents> contents_;
    uint32_t position_ = 0;
    bool read_;
    bool write_;
};

class MemoryFolder final : public DosFolder {
  public:
    explicit MemoryFolder(const Demo& demo) : createError_(demo.createError) {
        for (const DemoFile& f : demo.files) {
            // A file that was not there at the recording is not there now.
            if (f.readError == FileNotFound && f.writeError == FileNotFound) continue;
            // The bytes are copied, so the game's writes leave the demo itself unchanged.
            auto contents =
                std::make_shared<Contents>(Contents{f.readError, f.writeError, f.bytes});
            entries_.push_back(Entry{f.name, std::move(contents)});
        }
    }

    uint16_t Open(std::string_view name, DosAccess access,
                  std::unique_ptr<DosFile>& file) override {
        Entry* e = Find(name);
        if (!e) return FileNotFound;
        // Access that is neither Read nor Write alone sets both flags, and the read error is then
        // answered first.
        bool read = access != DosAccess::Write;
        bool write = access != DosAccess::Read;
        if (read && e->contents->readError) return e->contents->readError;
        if (write && e->contents->writeError) return e->contents->writeError;
        file = std::make_unique<MemoryFile>(e->contents, read, write);
        return 0;
    }

    uint16_t Create(std::string_view name, std::unique_ptr<DosFile>& file) override {
        if (Entry* e = Find(name)) {
            if (e->contents->writeError) return e->contents->writeError;
            // Emptied in place, so files already open on these contents see them empty too, with
            // their positions unchanged.
            e->contents->bytes.clear();
            file = std::make_unique<MemoryFile>(e->contents, true, true);
            return 0;
        }
        if (createError_) return createError_;
        auto contents = std::make_shared<Contents>();
        file = std::make_unique<MemoryFile>(contents, true, true);
        entries_.push_back(Entry{std::string(name), std::move(contents)});
        return 0;
    }

    // The names are counted, not drawn: a replay makes the same ones.
    uint16_t CreateUnique(std::string_view stem, std::string& name,
                          std::unique_ptr<DosFile>& file) override {
        // The count goes up before each try, so a name already in the folder is passed over.
        do name = UniqueDosName(stem, ++uniqueCount_);
        while (Find(name));
        if (createError_) return createError_;
        auto contents = std::make_shared<Contents>();
        file = std::make_unique<MemoryFile>(contents, true, true);
        entries_.push_back(Entry{name, std::move(contents)});
        return 0;
    }

    uint16_t Replace(std::string_view from, std::string_view to) override {
        Entry* source = Find(from);
        if (!source) return FileNotFound;
        std::shared_ptr<Contents> moved = source->contents;
        if (Entry* target = Find(to); target && target != source) {
            // The rename replaces the target in one step, whatever its own
            // permissions were (the folder decides, as on the disk).
            target->contents = moved;
            // Erased only after the target has its new contents: erasing entry 1 moves entry 3 to
            // 2, and the target pointer would no longer fit.
            entries_.erase(entries_.begin() + (source - entries_.data()));
        } else {
            // Also taken when both names find the same entry, so a rename that changes only letter
            // case just stores the new spelling.
            source->name = std::string(to);
        }
        return 0;
    }

    uint16_t Delete(std::string_view name) override {
        Entry* e = Find(name);
        if (!e) return FileNotFound;
        entries_.erase(entries_.begin() + (e - entries_.data()));
        return 0;
    }

  private:
    // The pointer holds only until entries_ next grows or shrinks. Sizes are compared first, or
    // "SAVE" would match the start of "SAVE.DAT".
    Entry* Find(std::string_view name) {
        for (Entry& e : entries_) {
            if (e.name.size() == name.size() &&
                strncasecmp(e.name.data(), name.data(), name.size()) == 0)
                return &e;
        }
        return nullptr;
    }

    uint16_t createError_;
    uint64_t uniqueCount_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<DosFolder> MakeDemoFolder(const Demo& demo) {
    return std::make_unique<MemoryFolder>(demo);
}
