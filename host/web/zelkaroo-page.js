// SPDX-License-Identifier: MIT
// The page: starts the program with a command line made from the page's
// address, gives the machine the page's event loop while it waits, plays the
// drive's sound through WebAudio and offers a new start after the farewell.
//
//   index.html                  play; the high scores stay in this browser
//   index.html?demo=URL         replay a demo file at the game's pace
//   index.html?timedemo=URL     replay it as fast as possible and show the figure
//   index.html?args=WORDS       words for the game's own command line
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

  let running = false, haveDisc = false, restartWhenEnded = false;
  let timedemoLine = '';

  Zelkaroo.say = text => {
    statusElement.textContent = text;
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
    takeFocusLost: () => Zelkaroo.keys.takeFocusLost(),
    frameDue: () => Zelkaroo.screen.frameDue(),
    showPicture: (pointer, width, height) =>
      Zelkaroo.screen.show(Module.HEAPU8, pointer, width, height),
    wait,
    // The page wants the run to end (the game leaves through its farewell).
    quitRequested: () => restartWhenEnded,
    ended,
  };

  // Console lines of the program: kept off the page except the timedemo's
  // figure and the machine's own complaints.
  function stripColours(text) {
    return text.replace(/\x1b\[[0-9;]*m/g, '');
  }
  Module.print = text => {
    text = stripColours(text);
    if (text.startsWith('timedemo:')) timedemoLine = text;
    console.log(text);
  };
  Module.printErr = text => {
    console.warn(text);
    if (text.startsWith('zelkaroo:')) Zelkaroo.say(text);
  };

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

  function demoUrl() {
    return params.get('timedemo') || params.get('demo');
  }

  function commandLine() {
    const args = ['--dir', Zelkaroo.files.DataDir];
    if (params.has('timedemo')) {
      args.push('--timedemo', DemoPath, '--final-state', FinalStatePath);
    } else if (params.has('demo')) {
      args.push('--playdemo', DemoPath, '--final-state', FinalStatePath);
    } else {
      args.push('--record', RecordPath);
      if (haveDisc) args.push('--cd', Zelkaroo.files.CdDir);
    }
    const words = (params.get('args') || '').split(/\s+/).filter(Boolean);
    return args.concat(words);
  }

  // Each run is a fresh program, as each start of the game was on DOS: a
  // new start loads the page again (the files stay in the browser).
  function restart() {
    location.reload();
  }

  function start() {
    document.getElementById('again').hidden = true;
    timedemoLine = '';
    running = true;
    Zelkaroo.say(params.has('timedemo') ? 'Timing the demo…' : params.has('demo') ? 'Replaying the demo' : 'Playing');
    document.body.dataset.state = 'running';
    // Later than the first key so that nothing of it is lost, and drawn on
    // the screen within the program's first waits.
    setTimeout(() => Module.callMain(commandLine()), 0);
  }

  function fileText(path) {
    try {
      return new TextDecoder().decode(Module.FS.readFile(path));
    } catch (e) {
      return '';
    }
  }

  function ended(code) {
    running = false;
    document.body.dataset.state = 'ended';
    document.body.dataset.exitCode = String(code);
    const finalState = fileText(FinalStatePath);
    const pre = document.getElementById('final-state');
    pre.textContent = finalState;
    if (timedemoLine) {
      Zelkaroo.say(timedemoLine);
    } else if (params.has('demo')) {
      Zelkaroo.say(code === 0 ? 'The demo ended where its recording did' : `The demo left its recording (exit ${code})`);
    } else if (code !== 0 && !statusElement.textContent.startsWith('zelkaroo:')) {
      Zelkaroo.say(`The game ended with exit code ${code}`);
    } else if (code === 0) {
      Zelkaroo.say('Ended');
    }
    if (restartWhenEnded) {
      restart();
      return;
    }
    const recorded = !params.has('demo') && !params.has('timedemo') && Module.FS.analyzePath(RecordPath).exists;
    document.getElementById('save-demo').hidden = !recorded;
    document.getElementById('again').hidden = false;
    document.getElementById('restart').focus();
  }

  async function boot() {
    Zelkaroo.say('Loading…');
    await shippedFiles();
    const url = demoUrl();
    if (url) {
      try {
        await fetchInto(url, DemoPath);
      } catch (e) {
        Zelkaroo.say(`The demo could not be loaded: ${e.message}`);
        document.body.dataset.state = 'failed';
        return;
      }
    }
    Zelkaroo.files.mount(Module.FS, Module.IDBFS, async () => {
      if (!params.has('demo') && !params.has('timedemo'))
        haveDisc = (await Zelkaroo.files.decodeTracks()) > 0;
      start();
    });
  }

  async function takeTracks(files) {
    if (params.has('demo') || params.has('timedemo')) return;
    const count = await Zelkaroo.files.storeTracks(files);
    if (!count) return;
    Zelkaroo.say(`${count} track${count === 1 ? '' : 's'} for the drive; the game starts again with the disc`);
    if (running) restartWhenEnded = true; else restart();
  }

  function installControls() {
    document.getElementById('restart').addEventListener('click', restart);
    document.getElementById('save-demo').addEventListener('click', () =>
      Zelkaroo.files.download(Module.FS.readFile(RecordPath), 'zelkaroo.zdm'));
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
    const importInput = document.getElementById('import');
    importInput.addEventListener('change', () => {
      if (importInput.files.length) Zelkaroo.files.importScores(importInput.files[0]);
      importInput.value = '';
      Zelkaroo.focusScreen();
    });
    const music = document.getElementById('music');
    music.addEventListener('change', () => {
      takeTracks([...music.files]);
      music.value = '';
    });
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
      takeTracks(await Zelkaroo.files.droppedFiles(event.dataTransfer));
    });
    canvas.addEventListener('click', Zelkaroo.focusScreen);
  }

  Module.noInitialRun = true;
  Module.onRuntimeInitialized = () => {
    boot();
  };
  Zelkaroo.screen.install(canvas);
  Zelkaroo.keys.install(canvas);
  installControls();
  Zelkaroo.focusScreen();
})();
