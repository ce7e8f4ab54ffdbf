// SPDX-License-Identifier: MIT
// The page's keyboard and touch screen, as the PC's keyboard controller
// would send them: each key by its place on the keyboard (KeyboardEvent.code,
// which is positional like a PC scan code) to its set-1 make code. Keys of the
// enhanced keyboard that copy older ones send the same code after E0h.
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});

(function () {
  const plain = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
    Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
    KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a,
    BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d,
    KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
    Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
    CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
    Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b, Numpad5: 0x4c,
    Numpad6: 0x4d, NumpadAdd: 0x4e, Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51,
    Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
  };
  const extended = {
    NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47,
    ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5b,
    MetaRight: 0x5c, ContextMenu: 0x5d,
  };
  const Extended = 0x100, Down = 0x200;

  // The key's code for the machine (make code, Extended), or -1.
  function codeOf(code) {
    if (Object.prototype.hasOwnProperty.call(plain, code)) return plain[code];
    if (Object.prototype.hasOwnProperty.call(extended, code)) return extended[code] | Extended;
    return -1;
  }

  // The browser keeps its own shortcuts: anything with Ctrl or the system
  // key, the function keys (reload, fullscreen, developer tools) and Tab
  // (moving between the page's controls). The game reads none of them.
  function browserKey(event) {
    return event.ctrlKey || event.metaKey || /^F\d+$/.test(event.code) || event.code === 'Tab' ||
      event.code.startsWith('Meta') || event.code === 'ContextMenu';
  }

  const queue = [];
  const held = new Set();
  let focusLost = false;

  function send(code, down) {
    if (down) held.add(code); else held.delete(code);
    queue.push(code | (down ? Down : 0));
  }

  // Keys meant for the page's own controls (a button pressed with Enter or
  // Space, a field, an open dialog) stay with them; the game gets the keys
  // typed on the picture or on the page at large.
  function forControl(target) {
    if (!target || target.id === 'screen' || !target.closest) return false;
    return Boolean(target.closest('button, a, input, select, textarea, label, dialog, [tabindex]'));
  }

  function onKey(event) {
    if (forControl(event.target)) return;
    if (browserKey(event)) return;
    const code = codeOf(event.code);
    if (code < 0) return;
    event.preventDefault();
    Zelkaroo.focusScreen();
    const down = event.type === 'keydown';
    // A key the machine never saw go down has nothing to let go.
    if (!down && !held.has(code)) return;
    // A held key repeats its make code, as the keyboard's typematic does.
    send(code, down);
    Zelkaroo.userGesture();
  }

  function releaseAll() {
    if (held.size === 0) return;
    held.clear();
    focusLost = true;
  }

  // ---------------------------------------------------------------------
  // Keys pressed for the player (a tap, the phone's keyboard): one after
  // another, each held long enough for any prompt of the game to see it (its
  // longest wait between looks is a frame, 14 ms at speed 3) and let go
  // before the next, as the name entry takes one character per press.

  const PressMs = 60, GapMs = 30;
  const presses = [];
  function pressNext() {
    const codes = presses[0];
    for (const code of codes) send(code, true);
    setTimeout(() => {
      for (const code of codes) send(code, false);
      setTimeout(() => {
        presses.shift();
        if (presses.length) pressNext();
      }, GapMs);
    }, PressMs);
  }
  // Presses the keys of `codes` together.
  function press(...codes) {
    presses.push(codes);
    if (presses.length === 1) pressNext();
  }

  // ---------------------------------------------------------------------
  // The game's stage (GameStage of the program), which the page's taps fit.
  const Stage = { Other: 0, Title: 1, Prompt: 2, Play: 3, DeathFlash: 4, NameEntry: 5 };
  let stage = Stage.Other;

  // ---------------------------------------------------------------------
  // Touch: the left and right halves of the picture turn the worm while
  // touched; a short tap is also the key a prompt waits for (Up to begin,
  // Y at the new-game prompt; each key is ignored where the other counts).
  // In the name entry a tap types nothing: it opens the phone's keyboard.

  const TapMs = 250;
  const touches = new Map();  // pointer id -> {code, start}
  const Left = extended.ArrowLeft | Extended, Right = extended.ArrowRight | Extended;
  const Up = extended.ArrowUp | Extended, Yes = plain.KeyY;

  function onPointerDown(event) {
    // A finger in the name entry leaves the keys with the phone's keyboard.
    if (event.pointerType !== 'touch' || stage !== Stage.NameEntry) Zelkaroo.focusScreen();
    Zelkaroo.userGesture();
    if (event.pointerType !== 'touch') return;
    event.preventDefault();
    const rect = event.currentTarget.getBoundingClientRect();
    const code = event.clientX - rect.left < rect.width / 2 ? Left : Right;
    touches.set(event.pointerId, { code, start: performance.now() });
    send(code, true);
  }

  function onPointerUp(event) {
    const touch = touches.get(event.pointerId);
    if (!touch) return;
    touches.delete(event.pointerId);
    const stillHeld = [...touches.values()].some(t => t.code === touch.code);
    if (!stillHeld) send(touch.code, false);
    if (event.type !== 'pointerup' || performance.now() - touch.start >= TapMs) return;
    if (stage === Stage.NameEntry) openKeyboard();
    else if (stage !== Stage.Play) press(Up, Yes);
  }

  // ---------------------------------------------------------------------
  // The phone's keyboard, for typing a name: a field that holds the name as
  // the game took it. What the player changes in it (a character added,
  // Backspace, a word the phone put in at once) is pressed key by key, and
  // the field then shows the game's name again.

  const NameMax = 11;
  // The characters a name can hold, with their keys.
  function keyOfCharacter(ch) {
    if (ch >= 'A' && ch <= 'Z') return plain['Key' + ch];
    if (ch >= '0' && ch <= '9') return plain['Digit' + ch];
    return { ' ': plain.Space, '-': plain.Minus, '/': plain.Slash, ',': plain.Comma, '.': plain.Period }[ch] ?? -1;
  }

  let typed = '';  // the name as the game has it
  let typing = null, typingLabel = null;

  function typeCharacter(ch) {
    const code = keyOfCharacter(ch.toUpperCase());
    if (code < 0) return;
    press(code);
    // Beyond the last place, a character replaces the last one.
    typed = typed.length < NameMax ? typed + ch.toUpperCase() : typed.slice(0, NameMax - 1) + ch.toUpperCase();
  }

  function onTyping() {
    const now = typing.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same].toUpperCase()) ++same;
    for (let i = typed.length; i > same; --i) {
      press(plain.Backspace);
      typed = typed.slice(0, -1);
    }
    for (const ch of now.slice(same)) typeCharacter(ch);
    typing.value = typed;
  }

  function openKeyboard() {
    typingLabel.hidden = false;
    typing.value = typed;
    typing.focus({ preventScroll: true });
  }

  function closeKeyboard() {
    if (document.activeElement === typing) Zelkaroo.focusScreen();
    typingLabel.hidden = true;
  }

  function stageBegins(next) {
    stage = next;
    if (stage === Stage.NameEntry) {
      typed = '';
      if (typing) typing.value = '';
      if (window.matchMedia('(pointer: coarse)').matches) typingLabel.hidden = false;
    } else if (typingLabel && !typingLabel.hidden) {
      closeKeyboard();
    }
  }

  // ---------------------------------------------------------------------
  // Gamepads (the Gamepad API's standard mapping): the program maps them
  // as the desktop does; here each pad's buttons and axes are read for it.
  function readPads(heap, at, pads, ints) {
    const list = navigator.getGamepads ? navigator.getGamepads() : [];
    for (let p = 0; p < pads; ++p) {
      const pad = list[p];
      const base = at + p * ints;
      heap.fill(0, base, base + ints);
      if (!pad || !pad.connected) continue;
      heap[base] = 1;
      for (let b = 0; b < 17 && b < pad.buttons.length; ++b) {
        const button = pad.buttons[b];
        // The triggers by how far they are pulled, the others pressed or not.
        heap[base + 1 + b] = b === 6 || b === 7 ? Math.round(button.value * 32767) : button.pressed ? 1 : 0;
      }
      for (let a = 0; a < 4 && a < pad.axes.length; ++a)
        heap[base + 18 + a] = Math.round(Math.max(-1, Math.min(1, pad.axes[a])) * 32767);
    }
  }

  Zelkaroo.keys = {
    codeOf,
    takeKey: () => (queue.length ? queue.shift() : -1),
    takeFocusLost() {
      const lost = focusLost;
      focusLost = false;
      return lost;
    },
    stageBegins,
    readPads,
    // The stage, for tests.
    stage: () => stage,
    install(canvas) {
      window.addEventListener('keydown', onKey);
      window.addEventListener('keyup', onKey);
      window.addEventListener('blur', releaseAll);
      document.addEventListener('visibilitychange', () => {
        if (document.hidden) releaseAll();
      });
      canvas.addEventListener('pointerdown', onPointerDown);
      canvas.addEventListener('pointerup', onPointerUp);
      canvas.addEventListener('pointercancel', onPointerUp);
      typing = document.getElementById('typing');
      typingLabel = document.getElementById('typing-label');
      typing.addEventListener('input', onTyping);
      typing.addEventListener('keydown', event => {
        if (event.key === 'Enter') {
          event.preventDefault();
          press(plain.Enter);
        } else if (event.key === 'Backspace' && typing.value === '' && typed === '') {
          // Nothing to delete in the field; the game still sees the key.
          press(plain.Backspace);
        }
      });
      const keyboard = document.getElementById('keyboard');
      if (window.matchMedia('(pointer: coarse)').matches) keyboard.hidden = false;
      keyboard.addEventListener('click', openKeyboard);
    },
  };
})();
