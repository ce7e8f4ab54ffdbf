// SPDX-License-Identifier: MIT
// The page's build can pause the machine while the browser has the turn
// (ASYNCIFY), but only in the functions it has prepared for that: those that
// call an import that may pause, and their callers, found through direct
// calls. A host's wait and a file's commit are virtual calls, which it does
// not follow; so the function that makes one announces it first with
// MayWait, and the page's build prepares that function for its virtual
// calls too (ASYNCIFY_ADD in host/web/web.cmake lists each). Everywhere else
// MayWait is nothing.
#pragma once

#ifdef __EMSCRIPTEN__
// Marks a function that the page's build prepares by name: it stays a
// function of its own (an export), never merged into its callers.
#define ZELKAROO_PREPARED_FOR_WAITS [[gnu::noinline, gnu::used]]
// host/web/zelkaroo-waits.js: returns at once; the build counts it as an
// import that may pause.
extern "C" void zelkaroo_may_wait();
inline void MayWait() {
    zelkaroo_may_wait();
}
#else
#define ZELKAROO_PREPARED_FOR_WAITS
inline void MayWait() {}
#endif
