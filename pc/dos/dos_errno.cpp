// SPDX-License-Identifier: MIT
// The C library's errors as DOS error numbers, for the data folder on every
// host (on Windows the C library's errors mean what they mean on POSIX; the
// Windows calls' own errors are turned into DOS numbers in
// host_folder_windows.cpp).
#include <cerrno>

#include "pc/dos/host_folder.h"

uint16_t DosErrorFromErrno(int error, DosOperation operation) {
    switch (error) {
        case ENOENT:
            return FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return PathNotFound;
        case EMFILE:
        case ENFILE:
            return TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return FileAccessDenied;
        case EBADF:
            return InvalidFileHandle;
        default:
            break;
    }
    return DosErrorOfOperation(operation);  // ENOSPC, EIO, EFBIG, ...
}

uint16_t DosErrorOfOperation(DosOperation operation) {
    switch (operation) {
        case DosOperation::Read:
            return DiskReadError;
        case DosOperation::Write:
            return DiskWriteError;
        default:
            return FileAccessDenied;
    }
}
