// SPDX-License-Identifier: MIT
// The page: starts the program with a command line made from the page's
// address, gives the machine the page's event loop while it waits, plays the
// drive's sound through WebAudio and offers a new start after the farewell.
//
//   index.html                  play; the high scores stay in this browser
//   index.html?demo=URL         replay a demo file at the game's pace
//   index.html?timedemo=URL     replay it as fast as possible and show the figure
//   index.html?replay=play|time replay the demo the player opened from the disk
//   index.html?args=WORDS       words for the game's own command line (only
//                               what a link may safely carry, see SafeOptions):
//                               ?args=--scaler+crt for the CRT look
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});
// The program's module (zelkaroo.js) takes its settings from here.
var Module = window.Module || (window.Module = {});

(function () {
  const params = new URLSearchParams(location.search);
  const statusElement = document.getElementById('status');
  const canvas = document.getElementById('screen');
  const RecordPath = '/run.zdm', DemoPath = '/demo.zdm', FinalStatePath = '/final-state';
  const ShippedDir = '/shipped', ShippedFiles = ['zelkaroo.002', 'zelkaroo.003'];
  // A demo opened from the player's disk waits here for the page that
  // replays it (this tab only).
  const DiskDemoKey = 'zelkaroo.disk-demo';
  const DiskDemoMaxBytes = 4 << 20;

  const replay = params.has('demo') || params.has('timedemo') || params.has('replay');
  const timing = params.has('timedemo') || params.get('replay') === 'time';
  let running = false, haveDisc = false, restartWhenEnded = false, quitWanted = false;
  let afterEnd = null;  // where the page goes once the program has ended
  let timedemoLine = '', programLine = '', demoName = '';

  Zelkaroo.say = text => {
    statusElement.textContent = text;
  };
  // A problem of the page's own: said unless the program's own line about
  // its end is showing, which tells more.
  Zelkaroo.sayProblem = text => {
    if (!programLine) Zelkaroo.say(text);
  };
  Zelkaroo.focusScreen = () => {
    if (document.activeElement !== canvas) canvas.focus({ preventScroll: true });
  };

  // ---------------------------------------------------------------------
  // Waiting: the machine gives the page its turn. A message to ourselves
  // comes back at once, unlike a chain of timers, which browsers slow to
  // 4 ms a step; the timer for longer waits is set from that message, so it
  // is never part of a chain and keeps its millisecond.

  const channel = new MessageChannel();
  let nextTask = [];
  channel.port1.onmessage = () => {
    const tasks = nextTask;
    nextTask = [];
    for (const task of tasks) task();
  };
  function afterEvents(task) {
    nextTask.push(task);
    if (nextTask.length === 1) channel.port2.postMessage(0);
  }
  // The last millisecond of a long wait is waited in short turns, because a
  // timer may come late by about that much.
  // A wait for a picture to show ends early at the browser's next frame.
  function wait(ms, untilFrame) {
    return new Promise(resolve => afterEvents(() => {
      const timer = ms >= 3 ? Math.floor(ms) - 1 : ms >= 1 ? Math.floor(ms) : 0;
      if (timer <= 0) {
        resolve();
        return;
      }
      const id = setTimeout(resolve, timer);
      if (untilFrame) Zelkaroo.screen.onNextFrame(() => {
        clearTimeout(id);
        resolve();
      });
    }));
  }

  // ---------------------------------------------------------------------
  // Sound: the drive's 44100 Hz stereo. Where the browser has audio
  // worklets (a page from https or from this machine), the page renders it a
  // block at a time, about a tenth of a second ahead, and posts it to the
  // audio thread (zelkaroo-sound.js); elsewhere a ScriptProcessor pulls it a
  // buffer at a time. Browsers start sound only after the player has
  // touched the page.

  const AheadFrames = 4096, BlockFrames = 1024;
  let audio = null;
  // The loudest sample the audio thread played of late (0..1), for tests.
  Zelkaroo.soundLevel = 0;

  // `frames` stereo frames of the drive into `put(i, left, right)`; false
  // while there is nothing to play.
  function renderSound(frames, put) {
    if (!running || !haveDisc) return false;
    const got = Module._WebAudioRender(frames);
    const samples = Module.HEAP16.subarray(Module._WebAudioBuffer() >> 1);
    for (let i = 0; i < got; ++i) put(i, samples[2 * i] / 32768, samples[2 * i + 1] / 32768);
    return got;
  }

  function startScriptProcessor() {
    const node = audio.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = event => {
      const out = event.outputBuffer;
      const left = out.getChannelData(0), right = out.getChannelData(1);
      left.fill(0);
      right.fill(0);
      renderSound(out.length, (i, l, r) => {
        left[i] = l;
        right[i] = r;
      });
    };
    node.connect(audio.destination);
  }

  async function startWorklet() {
    await audio.audioWorklet.addModule('zelkaroo-sound.js');
    const node = new AudioWorkletNode(audio, 'zelkaroo-sound', { numberOfInputs: 0, outputChannelCount: [2] });
    let queued = 0;
    node.port.onmessage = ({ data }) => {
      queued -= data.taken;
      Zelkaroo.soundLevel = data.loudest;
    };
    node.connect(audio.destination);
    setInterval(() => {
      while (queued < AheadFrames) {
        const block = new Float32Array(2 * BlockFrames);
        const got = renderSound(BlockFrames, (i, l, r) => {
          block[2 * i] = l;
          block[2 * i + 1] = r;
        });
        if (!got) return;
        node.port.postMessage(block.subarray(0, 2 * got));
        queued += got;
      }
    }, 10);
  }

  // Out of sight the game is paused (web_host.cpp): the music waits with it.
  let suspendedHidden = false;
  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden && audio.state === 'running') {
      suspendedHidden = true;
      audio.suspend().catch(() => {});
    } else if (!document.hidden && suspendedHidden) {
      suspendedHidden = false;
      audio.resume().catch(() => {});
    }
  });

  Zelkaroo.userGesture = () => {
    if (audio || !window.AudioContext) {
      if (audio && audio.state === 'suspended') audio.resume();
      return;
    }
    audio = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
    if (!audio.audioWorklet) {
      startScriptProcessor();
      return;
    }
    startWorklet().catch(e => {
      console.warn(`sound through a ScriptProcessor: ${e.message}`);
      startScriptProcessor();
    });
  };

  // ---------------------------------------------------------------------
  // What the program calls (host/web/*.cpp).

  Module.zelkaroo = {
    takeKey: () => Zelkaroo.keys.takeKey(),
    useScaler: name => Zelkaroo.screen.useScaler(name),
    takeFocusLost: () => Zelkaroo.keys.takeFocusLost(),
    frameDue: () => Zelkaroo.screen.frameDue(),
    showPicture: (pointer, width, height) =>
      Zelkaroo.screen.show(Module.HEAPU8, pointer, width, height),
    wait,
    stageBegins: stage => Zelkaroo.keys.stageBegins(stage),
    readPads: (pointer, pads, ints) => Zelkaroo.keys.readPads(Module.HEAP32, pointer >> 2, pads, ints),
    // The page wants the run to end (the game leaves through its farewell,
    // as after Alt+X).
    quitRequested: () => restartWhenEnded || quitWanted || afterEnd !== null,
    ended,
  };

  // Console lines of the program: kept off the page except the timedemo's
  // figure, a run-time error and the program's own complaints.
  function stripColours(text) {
    return text.replace(/\x1b\[[0-9;]*m/g, '');
  }
  function programSays(text) {
    if (demoName) text = text.split(DemoPath).join(demoName);
    programLine = text;
    Zelkaroo.say(text);
  }
  Module.print = text => {
    text = stripColours(text);
    if (text.startsWith('timedemo:')) timedemoLine = text;
    if (/^Runtime error \d+/.test(text)) programSays(text);
    console.log(text);
  };
  Module.printErr = text => {
    console.warn(text);
    if (text.startsWith('zelkaroo:')) programSays(text);
  };

  // ---------------------------------------------------------------------
  // What a link may carry in ?args=: the options that change how the game
  // runs without touching the player's files, and outputs into the page's
  // memory. The page's own options (the data folder, the recording, the
  // drive, the replays) and whatever would run the machine another way are
  // the page's to give.
  const SafeOptions = new Set(['--seed', '--mem', '--frame-cost', '--music-volume', '--cd-door',
    '--cd-addressing', '--verbose', '--scaler']);
  const OutputOptions = new Set(['--trace', '--final-state', '--pace-report', '--cd-log']);
  // Folders whose files are the player's, the page's or the drive's.
  const ProtectedDirs = ['/data', '/music', '/cd', ShippedDir];
  const PageFiles = [RecordPath, DemoPath, FinalStatePath];

  // `path` as the program would open it, from the root: "." and ".." and
  // doubled slashes resolved, a relative path from "/".
  function absolutePath(path) {
    const parts = [];
    for (const part of path.split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop(); else parts.push(part);
    }
    return '/' + parts.join('/');
  }

  // Why an output may not go to `path`, or ''.
  function outputProblem(option, path) {
    const where = absolutePath(path);
    for (const dir of ProtectedDirs) {
      if (where === dir || where.startsWith(dir + '/'))
        return `${option} may not write into ${dir}, which holds the page's own files`;
    }
    if (PageFiles.includes(where) || where === '/') return `${option} may not write over ${where}, which the page uses`;
    return '';
  }

  // The words of ?args=, or a one-line reason to refuse the link.
  function linkWords() {
    const words = (params.get('args') || '').split(/\s+/).filter(Boolean);
    for (let i = 0; i < words.length; ++i) {
      const word = words[i];
      if (!word.startsWith('-')) continue;  // the game's own words
      const [option, inline] = word.includes('=') ? [word.slice(0, word.indexOf('=')), word.slice(word.indexOf('=') + 1)] : [word, null];
      if (SafeOptions.has(option)) {
        if (inline === null && option !== '--verbose') ++i;
        continue;
      }
      if (OutputOptions.has(option)) {
        const path = inline !== null ? inline : words[++i];
        if (path === undefined) return { problem: `${option} needs a file name` };
        const problem = outputProblem(option, path);
        if (problem) return { problem };
        continue;
      }
      return { problem: `${option} cannot be given in the page's address (options it may carry: ${[...SafeOptions, ...OutputOptions].join(' ')})` };
    }
    return { words };
  }

  // ---------------------------------------------------------------------
  // Starting and ending.

  async function fetchInto(url, path) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    Module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
  }

  async function shippedFiles() {
    Module.FS.mkdir(ShippedDir);
    for (const name of ShippedFiles) {
      try {
        await fetchInto(name, `${ShippedDir}/${name}`);
      } catch (e) {
        console.warn(`${name} is not beside the page; the game goes without it`);
      }
    }
  }

  function commandLine(words) {
    const args = ['--dir', Zelkaroo.files.DataDir];
    if (replay) {
      args.push(timing ? '--timedemo' : '--playdemo', DemoPath, '--final-state', FinalStatePath);
    } else {
      args.push('--record', RecordPath);
      if (haveDisc) args.push('--cd', Zelkaroo.files.CdDir);
    }
    return args.concat(words);
  }

  // Each run is a fresh program, as each start of the game was on DOS: a
  // new start loads the page again (the files stay in the browser).
  function restart() {
    location.reload();
  }

  // The page without a replay: a game of the player's own.
  function playUrl() {
    const next = new URLSearchParams(params);
    for (const name of ['demo', 'timedemo', 'replay']) next.delete(name);
    const query = next.toString();
    return location.pathname + (query ? `?${query}` : '');
  }

  // Goes to `url` once the program has left (at once when it is not running).
  function leaveFor(url) {
    if (running) afterEnd = url; else location.href = url;
  }

  function start(words) {
    document.getElementById('again').hidden = true;
    timedemoLine = '';
    running = true;
    Zelkaroo.say(timing ? 'Timing the demo…' : replay ? `Replaying ${demoName}` : 'Playing');
    document.body.dataset.state = 'running';
    document.getElementById('quit').disabled = false;
    // Later than the first key so that nothing of it is lost, and drawn on
    // the screen within the program's first waits.
    setTimeout(() => Module.callMain(commandLine(words)), 0);
  }

  function fileText(path) {
    try {
      return new TextDecoder().decode(Module.FS.readFile(path));
    } catch (e) {
      return '';
    }
  }

  // A run-time error of the table's file, with what the page knows of it.
  function explainRunError(code) {
    if (code !== 101 || !programLine.startsWith('Runtime error')) return;
    const problem = Zelkaroo.files.lastProblem();
    if (problem) programSays(`${programLine} The high scores could not be saved: ${problem}; the old table stays.`);
  }

  function ended(code) {
    running = false;
    document.body.dataset.state = 'ended';
    document.body.dataset.exitCode = String(code);
    document.getElementById('quit').disabled = true;
    const finalState = fileText(FinalStatePath);
    const pre = document.getElementById('final-state');
    pre.textContent = finalState;
    explainRunError(code);
    if (timedemoLine) {
      Zelkaroo.say(timedemoLine);
    } else if (programLine) {
      // the program's own line stands
    } else if (replay) {
      Zelkaroo.say(code === 0 ? 'The demo ended where its recording did' : `The demo left its recording (exit ${code})`);
    } else if (code !== 0) {
      Zelkaroo.say(`The game ended with exit code ${code}`);
    } else {
      Zelkaroo.say('Ended');
    }
    if (afterEnd !== null) {
      location.href = afterEnd;
      return;
    }
    if (restartWhenEnded) {
      restart();
      return;
    }
    const recorded = !replay && Module.FS.analyzePath(RecordPath).exists;
    document.getElementById('save-demo').hidden = !recorded;
    // Only a run that reached the farewell is one the hall of fame can prove.
    const send = document.getElementById('send-run');
    send.hidden = !(recorded && code === 0 && boardEndpoint());
    send.disabled = false;
    document.getElementById('board-answer').hidden = true;
    document.getElementById('again-text').textContent = replay ?
      `The replay of ${demoName} has ended.` : 'The game has ended.';
    document.getElementById('restart').textContent = replay ? 'Play the game' : 'Play again';
    document.getElementById('replay-again').hidden = !replay;
    document.getElementById('again').hidden = false;
    document.getElementById('restart').focus();
  }

  // ---------------------------------------------------------------------
  // The hall of fame the page was built with (zelkaroo-board.js): the run's
  // demo goes there only when the player presses the button, and what the
  // server answers is shown as text.

  function boardEndpoint() {
    if (!Zelkaroo.boardUrl) return '';
    try {
      const url = new URL(Zelkaroo.boardUrl, location.href);
      if (url.protocol !== 'http:' && url.protocol !== 'https:') return '';
      url.search = url.hash = '';
      if (!url.pathname.endsWith('/api/runs')) url.pathname = url.pathname.replace(/\/*$/, '/api/runs');
      return url.href;
    } catch (e) {
      return '';
    }
  }

  function describeEntries(entries) {
    return entries.map(e => `speed ${e.speed}: ${e.score}${e.name ? ' ' + e.name : ''}`).join('; ');
  }

  // The server's answer in a line: taken (and what it lists) or why not.
  function describeAnswer(status, text, where) {
    let answer = null;
    try {
      answer = JSON.parse(text);
    } catch (e) {
      // not the board's JSON: said by its status below
    }
    if ((status === 200 || status === 201) && answer && Number.isSafeInteger(answer.run)) {
      const entries = Array.isArray(answer.entries) ? answer.entries : [];
      return `${where} ${status === 200 ? 'already had this run' : 'took the run'} (run ${answer.run})` +
        (answer.challenge === true ? ', in today\'s challenge too' : '') + '. ' +
        (entries.length ? `Listed: ${describeEntries(entries)}.` : 'No game of it scored, so none is listed.');
    }
    const reason = answer && typeof answer.error === 'string' ? answer.error :
      status === 413 ? 'the demo is larger than the server takes' : `it answered ${status} without a reason`;
    return `${where} refused the run: ${reason}`;
  }

  async function sendRun() {
    const button = document.getElementById('send-run');
    const said = document.getElementById('board-answer');
    const endpoint = boardEndpoint();
    const where = endpoint.slice(0, -'api/runs'.length);
    button.disabled = true;
    said.hidden = false;
    said.textContent = `Sending the run to ${where}…`;
    try {
      const answer = await fetch(endpoint, {
        method: 'POST', headers: { 'Content-Type': 'application/octet-stream' },
        body: Module.FS.readFile(RecordPath), credentials: 'omit',
      });
      said.textContent = describeAnswer(answer.status, await answer.text(), where);
    } catch (e) {
      said.textContent = `The run could not be sent to ${where}: ${e.message}`;
      button.disabled = false;  // another try may reach it
    }
  }

  function failed(text) {
    Zelkaroo.say(text);
    document.body.dataset.state = 'failed';
  }

  // The demo the page replays, into DemoPath; false (said) when there is none.
  async function loadDemo() {
    if (params.has('replay')) {
      let kept = null;
      try {
        kept = JSON.parse(sessionStorage.getItem(DiskDemoKey) || 'null');
      } catch (e) {
        kept = null;
      }
      if (!kept) {
        failed('No demo to replay: open one from the disk again (Open a demo)');
        return false;
      }
      demoName = kept.name;
      Module.FS.writeFile(DemoPath, Uint8Array.from(atob(kept.data), c => c.charCodeAt(0)));
      return true;
    }
    const url = params.get('timedemo') || params.get('demo');
    demoName = decodeURIComponent(url.split('/').pop() || url);
    try {
      await fetchInto(url, DemoPath);
      return true;
    } catch (e) {
      failed(`The demo could not be loaded: ${e.message}`);
      return false;
    }
  }

  function offerTrackRemoval(name) {
    Zelkaroo.say(`${name} cannot be decoded by this browser; the drive stays empty`);
    const remove = document.getElementById('remove-tracks');
    remove.hidden = false;
    remove.onclick = async () => {
      remove.hidden = true;
      try {
        await Zelkaroo.files.removeTracks();
        Zelkaroo.say('The tracks are removed from this browser');
      } catch (e) {
        Zelkaroo.say(`The tracks could not be removed: ${e.message}`);
      }
      Zelkaroo.focusScreen();
    };
  }

  async function boot() {
    Zelkaroo.say('Loading…');
    const link = linkWords();
    if (link.problem) {
      failed(`This address was not followed: ${link.problem}.`);
      return;
    }
    await shippedFiles();
    if (replay && !(await loadDemo())) return;
    await Zelkaroo.files.mount(Module.FS, Module.IDBFS);
    const tracks = replay ? { count: 0 } : await Zelkaroo.files.decodeTracks();
    haveDisc = tracks.count > 0;
    start(link.words);
    if (tracks.undecodable) offerTrackRemoval(tracks.undecodable);
  }

  async function takeTracks(files) {
    if (replay) return;
    const count = await Zelkaroo.files.storeTracks(files);
    if (!count) return;
    Zelkaroo.say(`${count} track${count === 1 ? '' : 's'} for the drive; the game starts again with the disc`);
    if (running) restartWhenEnded = true; else restart();
  }

  // ---------------------------------------------------------------------
  // Dialogs: an import of high scores, a demo from the disk.

  function entryText(level) {
    if (!level.entries.length) return '–';
    const best = level.entries[0];
    const more = level.entries.length - 1;
    return `${best.name || '(no name)'} ${best.score}` + (more ? ` and ${more} more` : '');
  }

  // Shows what the file would replace and asks; resolves to true for Replace.
  function askImport(name, bytes) {
    const dialog = document.getElementById('import-dialog');
    document.getElementById('import-name').textContent = name;
    const body = document.getElementById('import-table');
    body.replaceChildren();
    const now = Zelkaroo.files.readScores();
    const kept = now ? Zelkaroo.files.tableEntries(now) : null;
    const coming = Zelkaroo.files.tableEntries(bytes);
    for (let speed = 0; speed < 10; ++speed) {
      const row = document.createElement('tr');
      for (const text of [String(speed + 1), kept ? entryText(kept[speed]) : '–', entryText(coming[speed])]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.appendChild(cell);
      }
      body.appendChild(row);
    }
    return new Promise(answer => {
      dialog.onclose = () => answer(dialog.returnValue === 'replace');
      dialog.returnValue = '';
      dialog.showModal();
      document.getElementById('import-keep').focus();
    });
  }

  async function takeImport(file) {
    const offered = await Zelkaroo.files.readImport(file);
    if (offered.problem) {
      Zelkaroo.say(`${file.name} was not imported: ${offered.problem}. The old table stays.`);
      return;
    }
    if (!(await askImport(file.name, offered.bytes))) {
      Zelkaroo.say(`${file.name} was not imported; the old table stays`);
      return;
    }
    if (!(await Zelkaroo.files.importScores(offered.bytes))) return;
    Zelkaroo.say(`High scores imported from ${file.name}; the game starts again with them`);
    if (running) restartWhenEnded = true; else restart();
  }

  function isDemoFile(file) {
    return /\.zdm$/i.test(file.name);
  }

  // Keeps `file` for the replaying page and asks how to replay it.
  async function takeDemo(file) {
    if (file.size > DiskDemoMaxBytes) {
      Zelkaroo.say(`${file.name} is too large to be a demo of this game (${file.size} bytes)`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    const dialog = document.getElementById('demo-dialog');
    document.getElementById('demo-name').textContent = file.name;
    dialog.returnValue = '';
    dialog.onclose = () => {
      const mode = dialog.returnValue;
      if (mode !== 'play' && mode !== 'time') {
        Zelkaroo.focusScreen();
        return;
      }
      try {
        sessionStorage.setItem(DiskDemoKey, JSON.stringify({ name: file.name, data: btoa(text) }));
      } catch (e) {
        Zelkaroo.say(`${file.name} could not be kept for the replay: ${e.message}`);
        return;
      }
      Zelkaroo.say(`Replaying ${file.name}…`);
      leaveFor(`${location.pathname}?replay=${mode}`);
    };
    dialog.showModal();
    document.getElementById('demo-play').focus();
  }

  // ---------------------------------------------------------------------
  // The first visit on a touch screen: how to play there.

  const HintKey = 'zelkaroo.touch-hint-seen';
  function showTouchHint() {
    if (!window.matchMedia('(pointer: coarse)').matches) return;
    try {
      if (localStorage.getItem(HintKey)) return;
    } catch (e) {
      // no storage: the hint every time
    }
    const hint = document.getElementById('touch-hint');
    hint.hidden = false;
    document.getElementById('touch-hint-ok').addEventListener('click', () => {
      hint.hidden = true;
      try {
        localStorage.setItem(HintKey, '1');
      } catch (e) {
        // shown again next time
      }
      Zelkaroo.focusScreen();
    });
  }

  function installControls() {
    document.getElementById('restart').addEventListener('click', () => {
      if (replay) location.href = playUrl(); else restart();
    });
    document.getElementById('replay-again').addEventListener('click', restart);
    document.getElementById('save-demo').addEventListener('click', () =>
      Zelkaroo.files.download(Module.FS.readFile(RecordPath), 'zelkaroo.zdm'));
    document.getElementById('send-run').addEventListener('click', sendRun);
    document.getElementById('fullscreen').addEventListener('click', () => {
      const stage = document.documentElement;
      if (document.fullscreenElement) document.exitFullscreen();
      else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
      Zelkaroo.focusScreen();
    });
    document.getElementById('export').addEventListener('click', () => {
      Zelkaroo.files.exportScores();
      Zelkaroo.focusScreen();
    });
    document.getElementById('quit').addEventListener('click', () => {
      if (running) quitWanted = true;
      Zelkaroo.focusScreen();
    });
    // A file input of its own, opened by its button (a button can be
    // reached and pressed with the keyboard; the input stays out of sight).
    const chooser = (button, input, take) => {
      document.getElementById(button).addEventListener('click', () => document.getElementById(input).click());
      const element = document.getElementById(input);
      element.addEventListener('change', () => {
        const files = [...element.files];
        element.value = '';
        if (files.length) take(files);
      });
    };
    chooser('import-button', 'import', files => takeImport(files[0]));
    chooser('music-button', 'music', takeTracks);
    chooser('demo-button', 'demo-file', files => takeDemo(files[0]));
    const hint = document.getElementById('drop-hint');
    window.addEventListener('dragover', event => {
      event.preventDefault();
      hint.hidden = false;
    });
    window.addEventListener('dragleave', () => {
      hint.hidden = true;
    });
    window.addEventListener('drop', async event => {
      event.preventDefault();
      hint.hidden = true;
      const files = await Zelkaroo.files.droppedFiles(event.dataTransfer);
      const demo = files.find(isDemoFile);
      if (demo && files.length === 1) takeDemo(demo); else takeTracks(files);
    });
    // A tap that opened the phone's keyboard leaves the keys with it.
    canvas.addEventListener('click', () => {
      if (document.activeElement.id !== 'typing') Zelkaroo.focusScreen();
    });
  }

  Module.noInitialRun = true;
  Module.onRuntimeInitialized = () => {
    boot();
  };
  Zelkaroo.screen.install(canvas);
  Zelkaroo.keys.install(canvas);
  installControls();
  showTouchHint();
  Zelkaroo.focusScreen();
})();
