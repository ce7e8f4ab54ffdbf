// SPDX-License-Identifier: MIT
// Every exit code the port itself ends with. The program's own are 0 after
// the farewell, 1 when memory is too short at start-up, and the number of a
// run-time error (RunErrorCode in pc.h). The port's follow sysexits.h where
// one fits, and the shell's habits for a time-out and a signal.
#pragma once

inline constexpr int ExitBadUsage = 64;        // a bad command line or input script
inline constexpr int ExitBadDemo = 65;         // a demo that cannot be replayed, or leaves its demo
inline constexpr int ExitNoWindow = 69;        // no window could be opened
inline constexpr int ExitDemoNotWritten = 73;  // the recording cannot be written
inline constexpr int ExitCannotWrite = 74;     // a snapshot, dump or captured frame
inline constexpr int ExitNotSubmitted = 75;    // --submit: not sent, or the server did not take it
inline constexpr int ExitTimedOut = 124;       // a headless run reached --timeout
inline constexpr int ExitSignalBase = 128;     // + the number of the signal that stopped it
