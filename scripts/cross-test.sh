#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the game for each target given (default: both) and
# runs its tests under the target's emulator: every unit test, then the
# stored demos, the long runs and the golden game, each compared byte for
# byte with the results made on x86-64. For aarch64 the arm64 package is
# then made and checked as the amd64 one is (scripts/check-package.sh:
# lintian, the files in place, a replay, and its game's window showing the
# start prompt under qemu on a virtual X server); ZELKAROO_ARM64_SCREENSHOT
# names a file to keep the window's screenshot in.
# For windows, then the zip and the installer, installed and played under
# wine (scripts/check-windows.sh; ZELKAROO_WINDOWS_PACKAGE=0 leaves it out,
# ZELKAROO_WINDOWS_SCREENSHOTS names a folder for the window's screenshots).
#
#   scripts/cross-test.sh [aarch64] [windows]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(aarch64 windows)
# Tests left out under emulation, each for a reason of the host it runs on,
# not of the game: the real-time clock tests measure the host's wall clock,
# which qemu slows unevenly. Wine runs the program at the machine's own
# speed, so the Windows build runs every test; what is POSIX's alone (signals,
# mode bits, named pipes, links, a file-size limit for a full disk) is not
# compiled there (#ifndef _WIN32 in the tests, each with its reason).
# Under qemu-user a blocking flock on a folder that another thread of the
# same process holds is never woken when that thread lets go, so the test of
# a save waiting for another game's lock hangs there; it runs natively and
# under wine, and the two-game race runs natively.
skip_aarch64='^RealTimeClock\.|^HighScoreFile\.TheSaveWaitsForTheLockOfAnotherGame$'
skip_windows=''
for target in "${targets[@]}"; do
    echo "== cross build for $target"
    start=$SECONDS
    "$root/scripts/cross-build.sh" "$target"
    if [[ "$target" == windows ]]; then
        # One .exe that runs on any Windows: it may need Windows' own DLLs only.
        dlls="$(x86_64-w64-mingw32-objdump -p "$root/build-windows/zelkaroo.exe" |
            sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)"
        if grep -vxE 'KERNEL32\.DLL|ADVAPI32\.DLL|SHLWAPI\.DLL|MSVCRT\.DLL|USER32\.DLL|SHELL32\.DLL|WS2_32\.DLL|OLE32\.DLL' <<<"$dlls"; then
            echo "error: zelkaroo.exe needs the DLLs above, which Windows does not have" >&2
            exit 1
        fi
    fi
    echo "== $target: unit tests and replays under emulation (built in $((SECONDS - start)) s)"
    start=$SECONDS
    skip="skip_$target"
    options=()
    [[ -n "${!skip}" ]] && options=(-E "${!skip}")
    if [[ "$target" == windows ]]; then
        # One wine server for the whole run, not one started (and raced for)
        # by whichever tests come first after a pause. Wine has been seen,
        # once in about two thousand starts, to end a program before its first
        # line with no word why: a test gets one more try; one that fails
        # twice fails.
        export WINEPREFIX="$root/build-windows/wine"
        wineserver -p
        # One program first, alone, before hundreds start side by side: in the
        # runs where tests started in parallel on a fresh server, one hung or
        # ended at once, now and then; with this they have not.
        WINEDEBUG=-all "$root/build-windows/zelkaroo-emulated" --version >/dev/null
        trap 'WINEPREFIX="$root/build-windows/wine" wineserver -k || true' EXIT
        options+=(--repeat until-pass:2)
    fi
    ctest --test-dir "$root/build-$target" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "${options[@]}"
    if [[ "$target" == windows ]]; then
        wineserver -k || true
        trap - EXIT
        unset WINEPREFIX
    fi
    echo "== $target: tests passed in $((SECONDS - start)) s"
    if [[ "$target" == aarch64 ]]; then
        echo "== aarch64: the arm64 package"
        start=$SECONDS
        ZELKAROO_WERROR=ON "$root/scripts/package.sh" arm64
        echo "== aarch64: package made in $((SECONDS - start)) s; its checks, the window under qemu"
        start=$SECONDS
        "$root/scripts/check-package.sh" "$(ls "$root"/build-deb-arm64/package/*_arm64.deb)" "$root" \
            ${ZELKAROO_ARM64_SCREENSHOT:+"$ZELKAROO_ARM64_SCREENSHOT"}
        echo "== aarch64: package checked in $((SECONDS - start)) s"
    fi
    if [[ "$target" == windows && "${ZELKAROO_WINDOWS_PACKAGE:-1}" == 1 ]]; then
        # What a Windows player downloads: the zip and the installer, then
        # the installer and the installed game played under wine
        # (ZELKAROO_WINDOWS_PACKAGE=0 leaves this out).
        echo "== windows: the zip and the installer"
        start=$SECONDS
        setup="$(ZELKAROO_WERROR=ON "$root/scripts/package.sh" windows | grep -- '-setup\.exe$')"
        echo "== windows: packaged in $((SECONDS - start)) s"
        start=$SECONDS
        "$root/scripts/check-windows.sh" "$setup" ${ZELKAROO_WINDOWS_SCREENSHOTS:+"$ZELKAROO_WINDOWS_SCREENSHOTS"}
        echo "== windows: installed, played and uninstalled in $((SECONDS - start)) s"
    fi
done
