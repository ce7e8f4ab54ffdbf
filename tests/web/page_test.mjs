// SPDX-License-Identifier: MIT
// The browser build in a real headless Chromium: the page is served on
// 127.0.0.1 and played with keys as a player would, and what it shows is
// compared with the headless desktop build at the same moments of the game.
//
//   node page_test.mjs --page build-web --native build/zelkaroo \
//        --demos tests/demos --shots DIR
//
// Each step saves a screenshot of the page in DIR. Ends with one line
// "N passed, N failed".
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, servePage } from './page_support.mjs';
import { referenceScreens } from './reference.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => {
    if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
    return pairs;
  }, []));
for (const required of ['page', 'native', 'demos', 'shots']) {
  if (!args[required]) {
    console.error(`usage: node page_test.mjs --page DIR --native ZELKAROO --demos DIR --shots DIR`);
    process.exit(64);
  }
}
fs.mkdirSync(args.shots, { recursive: true });

let passed = 0, failed = 0;
async function step(name, body) {
  const started = Date.now();
  try {
    await body();
    ++passed;
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
function check(condition, what) {
  if (!condition) throw new Error(what);
}

const Seed = 62;  // without steering, crashes some 80 frames after Up with a score above 0
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelkaroo-page-'));
const reference = referenceScreens(args.native, args.page, work, Seed);
const server = await servePage(args.page, { '/demos/': args.demos });
const browser = await launchBrowser(path.join(work, 'profile'));
const consoleLines = [];
// A pad the test holds (navigator.getGamepads answers it once plugged in).
const FakePad = () => {
  const pad = { id: 'test pad', index: 0, connected: false, mapping: 'standard', timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0] };
  window.testPad = pad;
  navigator.getGamepads = () => [pad.connected ? pad : null, null, null, null];
};
// A full storage, on the test's word (sessionStorage 'test.storage-full'):
// every write transaction aborts with QuotaExceededError, as a full one
// does. (This Chromium does not hold IndexedDB to a quota set through the
// DevTools protocol, so the refusal is made here.)
const FullStorage = () => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    const request = put.apply(this, args);
    if (sessionStorage.getItem('test.storage-full')) {
      const transaction = this.transaction;
      Object.defineProperty(transaction, 'error', {
        get: () => new DOMException('The quota has been exceeded.', 'QuotaExceededError'),
      });
      transaction.abort();
    }
    return request;
  };
};
async function openPage(context, viewport) {
  const p = await context.newPage();
  await p.setViewport(viewport);
  await p.evaluateOnNewDocument(FakePad);
  await p.evaluateOnNewDocument(FullStorage);
  p.on('console', message => consoleLines.push(message.text()));
  p.on('pageerror', error => consoleLines.push('page error: ' + error.message));
  return p;
}
let page = await openPage(browser, { width: 1280, height: 1000 });

const sleep = ms => new Promise(done => setTimeout(done, ms));
let shot = 0;
async function screenshot(name) {
  const file = path.join(args.shots, `${String(++shot).padStart(2, '0')}-${name}.png`);
  await page.screenshot({ path: file });
}

// Waits until the canvas shows exactly the reference picture (RGBA): the
// picture the machine handed over, and what the canvas on the screen holds
// (drawn by a worker where the browser can).
async function waitForPicture(name, timeoutMs = 15000) {
  const expected = Buffer.from(reference[name]).toString('base64');
  const deadline = Date.now() + timeoutMs;
  let differing = -1;
  for (const what of ['pixels', 'drawn']) {
    for (let first = true; first || (differing !== 0 && Date.now() < deadline); first = false) {
      if (!first) await sleep(40);
      differing = await differingPixels(what, expected);
    }
    if (differing !== 0) {
      throw new Error(`the canvas (${what}) never showed the ${name} picture of the headless build ` +
                      `(last: ${differing} pixels differ)`);
    }
  }
}

async function differingPixels(what, expected) {
  return page.evaluate(async (what, expectedBase64) => {
    const image = await Zelkaroo.screen[what]();
    if (!image) return -1;
    const want = Uint8Array.from(atob(expectedBase64), c => c.charCodeAt(0));
    if (image.data.length !== want.length) return -2;
    let count = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (image.data[i] !== want[i] || image.data[i + 1] !== want[i + 1] ||
          image.data[i + 2] !== want[i + 2]) ++count;
    }
    return count;
  }, what, expected);
}

async function waitForState(state, timeoutMs) {
  await page.waitForFunction(s => document.body.dataset.state === s, { timeout: timeoutMs }, state);
}

async function tap(key, holdMs = 120) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

async function typeName(text) {
  for (const ch of text) {
    await tap(ch, 80);
    await sleep(80);
  }
}

async function pageFile(file) {
  return page.evaluate(f => {
    try {
      return Array.from(Module.FS.readFile(f));
    } catch (e) {
      return null;
    }
  }, file);
}

async function status() {
  return page.$eval('#status', e => e.textContent);
}

async function altX() {
  await page.keyboard.down('AltLeft');
  await tap('KeyX');
  await page.keyboard.up('AltLeft');
}

// Plays seed 62 from the title to its name entry (the worm crashes by itself).
async function toNameEntry() {
  await page.goto(playUrl);
  await waitForPicture('title');
  await page.click('#screen');
  await tap('Space');
  await waitForPicture('prompt');
  await tap('ArrowUp');
  await waitForPicture('name');
}

function nameAt(table, rank, speed = 2) {
  const at = 150 * rank + 15 * speed;
  return String.fromCharCode(...table.slice(at + 1, at + 1 + table[at]));
}

const base = `http://127.0.0.1:${server.address().port}/`;

const playUrl = `${base}?args=${encodeURIComponent(`--seed ${Seed} --trace /trace.csv`)}`;

await step('the title picture appears as on the desktop', async () => {
  await page.goto(playUrl);
  await waitForPicture('title');
  await screenshot('title');
});

await step('Space leads to the start prompt, as on the desktop', async () => {
  await page.click('#screen');
  await tap('Space');
  await waitForPicture('prompt');
  await screenshot('start-prompt');
});

await step('Up starts a game; its crash leads to name entry', async () => {
  await tap('ArrowUp');
  await sleep(600);
  await screenshot('play');
  await waitForPicture('name');
  await screenshot('name-entry');
});

await step('the typed name is saved and shown in the table', async () => {
  await typeName('WORM');
  await tap('Enter');
  await waitForPicture('newgame');
  await screenshot('new-game-prompt');
  const table = await pageFile('/data/zelkaroo.001');
  check(table && table.length === 1500, 'no high-score file in the data folder');
  // Rank 0 of speed level 2 (shown as 3) starts at byte 30.
  check(table[30] === 4 && String.fromCharCode(...table.slice(31, 35)) === 'WORM',
        'the name is not in rank 1 of speed 3');
});

await step('N ends the game through the farewell; the page offers a new start', async () => {
  await tap('KeyN');
  await waitForState('ended', 10000);
  await page.waitForSelector('#again:not([hidden])');
  await sleep(1500);  // the farewell fades in
  await screenshot('farewell');
  const code = await page.evaluate(() => document.body.dataset.exitCode);
  check(code === '0', `exit code ${code}`);
});

await step('after a reload the name is still in the table', async () => {
  await sleep(500);  // the storage is written after the last file closed
  await page.goto(playUrl);
  await waitForPicture('title');
  const table = await pageFile('/data/zelkaroo.001');
  check(table && table[30] === 4 && String.fromCharCode(...table.slice(31, 35)) === 'WORM',
        'the name is gone');
});

await step('a full storage ends a save as a full disk does: Runtime error 101, the old table kept', async () => {
  await toNameEntry();
  // The origin's storage is full from here on: the name's save cannot be kept.
  await page.evaluate(() => sessionStorage.setItem('test.storage-full', '1'));
  try {
    await typeName('FULL');
    await tap('Enter');
    await waitForState('ended', 20000);
    await screenshot('storage-full');
    const code = await page.evaluate(() => document.body.dataset.exitCode);
    check(code === '101', `exit code ${code}`);
    const line = await status();
    check(/^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\./.test(line) && !line.includes('\n'),
          `status: ${line}`);
    check(/full/.test(line), `the line does not say the storage is full: ${line}`);
    const left = await page.evaluate(() => Module.FS.readdir('/data'));
    check(!left.includes('zelkaroo.tmp'), `left in /data: ${left}`);
  } finally {
    await page.evaluate(() => sessionStorage.removeItem('test.storage-full'));
  }
  await page.goto(playUrl);
  await waitForPicture('title');
  const table = await pageFile('/data/zelkaroo.001');
  check(nameAt(table, 0) === 'WORM' && nameAt(table, 1) === '', `the table changed: ${nameAt(table, 0)}, ${nameAt(table, 1)}`);
  const stored = await page.evaluate(() => Module.FS.readdir('/data'));
  check(!stored.includes('zelkaroo.tmp'), `stored in /data: ${stored}`);
});

await step('the arrow keys steer the worm; Alt+X leaves at once', async () => {
  await page.click('#screen');
  await tap('Space');
  await waitForPicture('prompt');
  await tap('ArrowUp');
  await sleep(200);
  await page.keyboard.down('ArrowLeft');
  await sleep(400);
  await page.keyboard.up('ArrowLeft');
  await screenshot('steering');
  await page.keyboard.down('AltLeft');
  await tap('KeyX');
  await page.keyboard.up('AltLeft');
  await waitForState('ended', 10000);
  const trace = Buffer.from(await pageFile('/trace.csv')).toString().trim().split('\n').slice(1);
  const game = trace.map(line => line.split(','));
  const turning = game.filter(f => f[16] === '1');
  check(turning.length >= 10, `only ${turning.length} frames saw Left held`);
  const before = game[game.indexOf(turning[0]) - 1][9], after = turning[turning.length - 1][9];
  check(before !== after, 'the heading did not change while Left was held');
  await sleep(1500);  // the farewell fades in
  await screenshot('farewell-after-alt-x');
});

await step('on a touch screen a tap begins and the right half turns the worm', async () => {
  await page.goto(playUrl);
  await waitForPicture('title');
  await waitForPicture('prompt');  // the title's three seconds run out on their own
  const box = await page.$eval('#screen', e => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  await page.touchscreen.tap(box.x + box.w * 0.25, box.y + box.h / 2);
  await sleep(300);
  await page.touchscreen.touchStart(box.x + box.w * 0.75, box.y + box.h / 2);
  await sleep(400);
  await page.touchscreen.touchEnd();
  await page.keyboard.down('AltLeft');
  await tap('KeyX');
  await page.keyboard.up('AltLeft');
  await waitForState('ended', 10000);
  const trace = Buffer.from(await pageFile('/trace.csv')).toString().trim().split('\n').slice(1);
  const frames = trace.map(line => line.split(','));
  check(frames.length > 20, `the tap began no game (${frames.length} frames)`);
  const right = frames.filter(f => f[17] === '1').length;
  check(right >= 10, `only ${right} frames saw the right half held`);
});

await step('a bad high-score file is refused with one line; the table stays', async () => {
  const bad = path.join(work, 'zelkaroo.001');
  fs.writeFileSync(bad, Buffer.alloc(1499));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import-button')]);
  await chooser.accept([bad]);
  await page.waitForFunction(() => /not imported/.test(document.getElementById('status').textContent));
  const status = await page.$eval('#status', e => e.textContent);
  check(/1499 bytes/.test(status), `status: ${status}`);
  const table = await pageFile('/data/zelkaroo.001');
  check(String.fromCharCode(...table.slice(31, 35)) === 'WORM', 'the old table is gone');
  await screenshot('import-refused');
});

function demoHash(finalState, traceBytes) {
  return finalState + `trace ${createHash('sha256').update(Buffer.from(traceBytes)).digest('hex')}\n`;
}

await step('a stored demo replays in the page to the desktop\'s final state', async () => {
  await page.goto(`${base}?demo=demos/wave.zdm&args=${encodeURIComponent('--trace /demo.csv')}`);
  await waitForState('ended', 120000);
  await screenshot('demo-replayed');
  const state = await page.$eval('#final-state', e => e.textContent);
  const hash = demoHash(state, await pageFile('/demo.csv'));
  const want = fs.readFileSync(path.join(args.demos, 'wave.hash'), 'utf8');
  check(hash === want, `final state:\n${hash}\nexpected:\n${want}`);
});

for (const name of fs.readdirSync(args.demos).filter(f => f.endsWith('.zdm')).sort()) {
  const demo = name.replace(/\.zdm$/, '');
  await step(`?timedemo= replays ${demo} and shows its figure`, async () => {
    await page.goto(`${base}?timedemo=demos/${name}&args=${encodeURIComponent('--trace /demo.csv')}`);
    await waitForState('ended', 60000);
    const status = await page.$eval('#status', e => e.textContent);
    check(/^timedemo: \d+ frames of play in [\d.]+ s: [\d.]+ frames per second/.test(status),
          `status: ${status}`);
    const state = await page.$eval('#final-state', e => e.textContent);
    const hash = demoHash(state, await pageFile('/demo.csv'));
    const want = fs.readFileSync(path.join(args.demos, `${demo}.hash`), 'utf8');
    check(hash === want, `final state:\n${hash}\nexpected:\n${want}`);
    console.log(`     ${status}`);
    if (demo === 'circle') await screenshot('timedemo');
  });
}

// A WAVE file of `seconds` of a sine at `hz`, 22050 Hz stereo: the page
// must bring it to the drive's 44100 Hz.
function sineWave(seconds, hz) {
  const rate = 22050, frames = rate * seconds, data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    const v = Math.round(8000 * Math.sin(2 * Math.PI * hz * i / rate));
    data.writeInt16LE(v, 4 * i);
    data.writeInt16LE(v, 4 * i + 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(2, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

await step('a folder of tracks plays through the drive, and stays for the next visit', async () => {
  const music = path.join(work, 'music');
  fs.mkdirSync(music);
  fs.writeFileSync(path.join(music, 'track02.wav'), sineWave(6, 440));
  fs.writeFileSync(path.join(music, 'track03.wav'), sineWave(6, 660));
  await page.goto(base);
  await waitForState('running', 10000);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#music-button')]);
  // The page starts again with the disc in the drive.
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), chooser.accept([music])]);
  await waitForState('running', 20000);
  const sizes = await page.evaluate(() =>
    ['track02.raw', 'track03.raw'].map(n => Module.FS.stat(`/cd/${n}`).size));
  check(sizes.every(size => size === 6 * 44100 * 4), `decoded tracks of ${sizes} bytes`);
  // The game plays from a random track to the end of the disc; a play from
  // track 1 (the data track that stands in for the game's own, and the
  // pause after it) is 6 s of silence before the music. The drive's clock
  // is the sound taken from it, so up to 20 s of it are taken here.
  let level = 0;
  for (const deadline = Date.now() + 10000; Date.now() < deadline && level < 4000;) {
    await sleep(200);
    level = await page.evaluate(() => {
      let loudest = 0;
      for (let block = 0; block < 215 && loudest < 4000; ++block) {
        const frames = Module._WebAudioRender(4096);
        const at = Module._WebAudioBuffer() >> 1;
        let sum = 0;
        for (const v of Module.HEAP16.subarray(at, at + 2 * frames)) sum += v * v;
        loudest = Math.max(loudest, Math.sqrt(sum / (2 * frames)));
      }
      return loudest;
    });
  }
  check(level > 4000 && level < 7000, `the drive plays at a level of ${level.toFixed(0)}`);
  // And it reaches the sound device (an 8000 peak is 0.244 of full scale),
  // which starts at the player's first touch.
  await page.click('#screen');
  let played = 0;
  for (const deadline = Date.now() + 5000; Date.now() < deadline && played < 0.2;) {
    await sleep(100);
    played = await page.evaluate(() => Zelkaroo.soundLevel);
  }
  check(played > 0.2 && played < 0.3, `the sound device plays a peak of ${played.toFixed(3)}`);
  await page.reload();
  await waitForState('running', 20000);
  check(await page.evaluate(() => Module.FS.analyzePath('/cd/track03.raw').exists),
        'the tracks are gone after a reload');
  await screenshot('with-music');
});

await browser.close();
server.close();
if (failed > 0) {
  console.log('page console:\n  ' + consoleLines.slice(-40).join('\n  '));
  console.log(`files kept in ${work}`);
} else {
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
