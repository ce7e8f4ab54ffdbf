// SPDX-License-Identifier: MIT
// Linked after the program's own JavaScript (--post-js).
//
// ASYNCIFY wraps every export of the program in a function that keeps a
// stack of the exports running, so that an unwound program can be rewound
// from the bottom one. Only main ever waits: every other export (the
// indirect calls that exceptions go through, the stack helpers, the sound
// buffer) runs above main or from the page and returns without waiting, so
// their wrappers only cost time: they were a third of the time of a replay.
// Those exports are used as the program gives them. Export names are
// shortened in a release build; main's is read from its stand-in, which
// names it. Should that ever fail, everything stays wrapped, which is only
// slower.
(function () {
  var instrument = Asyncify.instrumentWasmExports;
  Asyncify.instrumentWasmExports = function (exports) {
    var wrapped = instrument(exports);
    var named = /Module\["asm"\]\["(\w+)"\]/.exec(String(Module['_main']));
    if (!named || !(named[1] in exports)) return wrapped;
    for (var name in exports) {
      if (name !== named[1]) wrapped[name] = exports[name];
    }
    return wrapped;
  };
})();
