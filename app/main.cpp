// SPDX-License-Identifier: MIT
// The program's entry point: the PC is set up on the window backend (or
// headless, when asked; a build without the window runs only with
// --headless) and runs the game's main sequence. On Linux the window is a
// module loaded only when it opens (app/modules.h).
#include "app/run.h"
#include "app/zelkaroo.h"
#include "program/game/game.h"

#if defined(ZELKAROO_WINDOW_MODULE)
// The window is a module of its own, loaded only when a window opens.
#include "app/modules.h"
constexpr WindowHostFactory Window = LoadWindowHost;
#elif defined(ZELKAROO_HAVE_WINDOW)
#include "host/sdl/window.h"
constexpr WindowHostFactory Window = [](const HostOptions& options, std::string&) {
    return CreateWindowHost(options);
};
#else
constexpr WindowHostFactory Window = nullptr;
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

// The window build is a program of the Windows subsystem: started from
// Explorer or the Start menu it gets no console, and none opens beside the
// window. Started from a terminal (cmd, PowerShell, Windows Terminal) it
// writes its console text there all the same: an output that is not a file
// or a pipe already goes to the console of the program that started it, or,
// without one, to NUL, so that nothing it writes fails. (cmd and PowerShell
// do not wait for such a program; `start /wait zelkaroo` does.)
void AttachParentConsole() {
#ifdef ZELKAROO_GUI_PROGRAM
    struct Output {
        DWORD which;
        int fd;
    };
    const Output outputs[] = {{STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}};
    bool needed = false;
    for (const Output& output : outputs) {
        HANDLE handle = GetStdHandle(output.which);
        needed |= handle == nullptr || handle == INVALID_HANDLE_VALUE;
    }
    if (!needed) return;
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    for (const Output& output : outputs) {
        HANDLE handle = GetStdHandle(output.which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;  // a file or a pipe
        HANDLE target =
            CreateFileW(attached ? L"CONOUT$" : L"NUL", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (target == INVALID_HANDLE_VALUE) continue;
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(target), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(target);
            continue;
        }
        // The C library's descriptor 1 or 2 (stdout and stderr write there)
        // and the process's own handle name the console now.
        if (fd != output.fd) {
            _dup2(fd, output.fd);
            _close(fd);
        }
        SetStdHandle(output.which, reinterpret_cast<HANDLE>(_get_osfhandle(output.fd)));
    }
#endif
}

// Standard output and error carry exactly the bytes written (no CR before
// each LF, so the console text and the replays' output are those of every
// other machine), the console shows them as UTF-8 (the DOS console's CP437
// arrives converted) and understands the ANSI colours.
void PrepareConsole() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE console = GetStdHandle(which);
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode))
            SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}
#else
void AttachParentConsole() {}
void PrepareConsole() {}
#endif

int main(int argc, char** argv) {
    AttachParentConsole();
    PrepareConsole();
    SetProgramFacts(ZelkarooFacts());
    return RunMachine(argc, argv, ZelkarooMain, Window);
}
