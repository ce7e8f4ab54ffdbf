// SPDX-License-Identifier: MIT
// A JavaScript library of the program (--js-library): the mark the machine
// puts before a call that may wait for the page (pc/may_wait.h). It does
// nothing; the build lists it among the imports that may pause the program,
// so that every function on the way to such a call is made ready to pause.
mergeInto(LibraryManager.library, {
  zelkaroo_may_wait__sig: 'v',
  zelkaroo_may_wait: function () {},
});
