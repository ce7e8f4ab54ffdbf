// SPDX-License-Identifier: MIT
// The folder the DOS file services work on. DOS itself keeps the handle
// table and checks names and handles; a folder only finds, opens and
// changes files. The machine mounts the host's data folder (host_folder.h);
// a demo being replayed mounts its own copy of the files in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/pc.h"

// One open file. Every call answers 0 or a DOS error number (pc.h).
class DosFile {
  public:
    virtual ~DosFile() = default;
    // A short count at the end of the file is no error.
    virtual uint16_t Read(void* buffer, uint32_t count, uint32_t& got) = 0;
    virtual uint16_t Write(const void* buffer, uint32_t count, uint32_t& written) = 0;
    virtual uint16_t Seek(uint32_t position) = 0;
    virtual uint16_t Size(uint32_t& size) = 0;
    virtual uint16_t Commit() = 0;
    // The handle is gone afterwards whatever the answer.
    virtual uint16_t Close() = 0;
};

// Files by bare name, found regardless of letter case as on DOS. The names
// that reach a folder are never empty and name no path (IsBareDosName).
class DosFolder {
  public:
    virtual ~DosFolder() = default;
    virtual uint16_t Open(std::string_view name, DosAccess access,
                          std::unique_ptr<DosFile>& file) = 0;
    // Creates the file or empties an existing one, open for reading and writing.
    virtual uint16_t Create(std::string_view name, std::unique_ptr<DosFile>& file) = 0;
    // Creates a new file, open for reading and writing, under a name made
    // from `stem` that no file in the folder has (nothing there is ever
    // emptied or replaced) and that no other program gets; `name` receives it.
    virtual uint16_t CreateUnique(std::string_view stem, std::string& name,
                                  std::unique_ptr<DosFile>& file) = 0;
    // Renames `from` over `to`, replacing it in one step.
    virtual uint16_t Replace(std::string_view from, std::string_view to) = 0;
    virtual uint16_t Delete(std::string_view name) = 0;
    // The folder's lock, shared by every program that uses the folder: Lock
    // waits while another holds it. False when the folder cannot be locked
    // (it then holds nothing); a folder no other program sees has nothing to
    // lock.
    virtual bool Lock() { return false; }
    virtual void Unlock() {}
};

// A bare file name: no path, drive or "..".
bool IsBareDosName(std::string_view name);

// The name CreateUnique tries for `stem` with a tag: hidden where the host
// hides names that begin with a dot, and unlike any name a player gives.
std::string UniqueDosName(std::string_view stem, uint64_t tag);
// A tag no other program is likely to draw (the pick is still made with
// the host's create-new, so a clash only means another try).
uint64_t UniqueDosTag();

// The folder the DOS services use from now on (nullptr: none, every name is
// a path that does not exist). Files open in the old one are closed.
void MountFolder(std::unique_ptr<DosFolder> folder);
// Closes every handle (the machine's stop; a new mount).
void CloseAllFiles();
// The last read, when it came up short at the end of its file (for the note
// beside a disk read error); an empty name otherwise.
struct ShortRead {
    std::string name;
    uint32_t size = 0;   // of the file
    uint32_t asked = 0;  // bytes the read asked for
};
ShortRead LastShortRead();
