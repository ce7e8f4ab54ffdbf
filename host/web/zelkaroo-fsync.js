// SPDX-License-Identifier: MIT
// A JavaScript library of the program (--js-library): fsync on the page.
//
// The data folder lives in the browser's storage; a file is on the "disk"
// only once the storage has taken it. fsync therefore waits (the program's
// waits are asynchronous) until the page's store has written the folder's
// changes, and answers EIO when the storage refused them: a full storage is
// then the game's full disk. The toolchain's own fsync answers 0 even when
// the storage failed, so the program would take a lost save for a kept one.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS', '$Asyncify'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);  // a folder only in memory: nothing to wait for
        return;
      }
      var answered = false;
      mount.type.syncfs(mount, false, function (error) {
        if (answered) return;
        answered = true;
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});
