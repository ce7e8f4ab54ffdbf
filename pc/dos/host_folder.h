// SPDX-License-Identifier: MIT
// The host's data folder (--dir) as a DOS folder: files by bare name,
// found regardless of letter case, so data files copied from a DOS disk in
// capitals work. Host errors become DOS error numbers in one place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/dos/folder.h"

// shippedDir: where an installed game keeps the files named in `shipped`
// (its title picture and font). Only those are ever looked up there, and
// only for reading when the data folder has none of its own ("": none).
// nullptr when the data folder cannot be opened.
std::unique_ptr<DosFolder> OpenHostFolder(const std::string& dataDir,
                                          const std::string& shippedDir = {},
                                          std::vector<std::string> shipped = {});

// Where the installed game's shipped files are: the folder compiled in
// (<prefix>/share/zelkaroo) on POSIX, the program's own folder on Windows,
// where the zip and the installer put them beside zelkaroo.exe.
std::string ShippedFilesFolder();

enum class DosOperation : uint8_t { Open, Read, Write, Other };
// The one place where host errors become DOS error numbers.
uint16_t DosErrorFromErrno(int error, DosOperation operation);
#ifdef _WIN32
// The same for the errors of the Windows calls (GetLastError).
uint16_t DosErrorFromWindows(unsigned long error, DosOperation operation);
#endif
// A host error neither table names: a read or a write error for those, else
// access denied (a full disk, a failing device, ...).
uint16_t DosErrorOfOperation(DosOperation operation);
