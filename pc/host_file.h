// SPDX-License-Identifier: MIT
// Whole host files that the port reads and writes beside the game (scripts,
// demos, CUE sheets, snapshots, recordings). Only regular files count: a
// named pipe, a device or a folder is refused at once, without blocking on
// it or replacing it. A file is written under a temporary name beside it and
// renamed over the old one only once it is complete, so a failure (a full
// disk, a broken device) leaves the old file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Reads the whole of a regular file of at most maxBytes. On failure `error`
// is "PATH: what is wrong".
bool ReadHostFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                  std::string& error);

// Makes `bytes` the whole content of path. The temporary file is PATH.part,
// created new (a stale regular one, or a link of that name, is removed
// first; nothing is written through a link). A path that is a symbolic link
// keeps the link: its target is replaced, in the target's folder. A path
// that exists and is not a regular file is refused. On failure `error` is
// "PATH: what is wrong" and nothing is left behind; *failedErrno (when
// given) is the host's error number (EISDIR for what is not a regular file).
// OnDisk waits until the new file and its name are on the disk (a demo, the
// high-score table); Written only until the system has it (a screenshot,
// which must not hold up the game while a busy disk catches up).
enum class HostFileSync : uint8_t { OnDisk, Written };
bool WriteHostFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                   int* failedErrno = nullptr, HostFileSync sync = HostFileSync::OnDisk);

// Whether WriteHostFile could write a file of `bytes` bytes to path now:
// tried with its temporary file, which is removed again. For outputs that
// are written only at the end of a run, so that a full disk or a device in
// the way is found before the game rather than after it.
bool CheckHostFileWritable(const std::string& path, uint64_t bytes, std::string& error);

#ifdef _WIN32
// The host error number (errno) for a Windows error (GetLastError), so that
// a failure is told in the same words as on POSIX.
int ErrnoFromWindows(unsigned long error);
#endif
