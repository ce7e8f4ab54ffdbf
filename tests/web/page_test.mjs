// SPDX-License-Identifier: MIT
// The browser build in a real headless Chromium: the page is served on
// 127.0.0.1 and played with keys as a player would, and what it shows is
// compared with the headless desktop build at the same moments of the game.
//
//   node page_test.mjs --page build-web --native build/zelkaroo \
//        --demos tests/expected/demos --shots DIR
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
  // Built without a hall of fame: nothing to send a run to, no button.
  check(await page.$eval('#send-run', e => e.hidden), 'a page built without a board offers to send');
});

await step('after a reload the name is still in the table', async () => {
  await sleep(500);  // the storage is written after the last file closed
  await page.goto(playUrl);
  await waitForPicture('title');
  const table = await pageFile('/data/zelkaroo.001');
  check(table && table[30] === 4 && String.fromCharCode(...table.slice(31, 35)) === 'WORM',
        'the name is gone');
});

await step('a hidden page holds the game; seen again, it goes on', async () => {
  await page.goto(playUrl);
  await waitForPicture('title');
  await page.click('#screen');
  await tap('Space');
  await waitForPicture('prompt');
  await tap('ArrowUp');
  await sleep(300);
  // A hash of the picture the machine handed over last.
  const picture = () => page.evaluate(() => {
    const image = Zelkaroo.screen.pixels();
    if (!image) return '';
    let h = 2166136261;
    for (const byte of image.data) h = Math.imul(h ^ byte, 16777619) >>> 0;
    return `${image.width}x${image.height}:${h}`;
  });
  // What a browser says of a tab behind another one.
  const hide = hidden => page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await hide(true);
  try {
    await sleep(300);
    const first = await picture();
    await sleep(1500);
    check(first !== '' && (await picture()) === first, 'the picture changed while the page was hidden');
  } finally {
    await hide(false);
  }
  await waitForPicture('name');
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
    // Nothing half-written beside the table.
    const left = await page.evaluate(() => Module.FS.readdir('/data').filter(n => n[0] !== '.'));
    check(left.join() === 'zelkaroo.001', `left in /data: ${left}`);
  } finally {
    await page.evaluate(() => sessionStorage.removeItem('test.storage-full'));
  }
  await page.goto(playUrl);
  await waitForPicture('title');
  const table = await pageFile('/data/zelkaroo.001');
  check(nameAt(table, 0) === 'WORM' && nameAt(table, 1) === '', `the table changed: ${nameAt(table, 0)}, ${nameAt(table, 1)}`);
  const stored = await page.evaluate(() => Module.FS.readdir('/data').filter(n => n[0] !== '.'));
  check(stored.join() === 'zelkaroo.001', `stored in /data: ${stored}`);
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

// The canvas's scanlines and mask: the light of the target rows at the
// top edges of picture rows over those at their middles, and the red of
// every third column over the next one's.
async function crtLook(pictureHeight) {
  return page.evaluate(async rows => {
    const { width, height, data } = await Zelkaroo.screen.drawnWhole();
    const light = y => {
      let sum = 0;
      for (let i = y * width * 4; i < (y + 1) * width * 4; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
      return sum;
    };
    let edge = 0, middle = 0;
    for (let j = 1; j < rows - 1; ++j) {
      edge += light(Math.floor(j * height / rows));
      middle += light(Math.floor((j + 0.5) * height / rows));
    }
    const red = [0, 0, 0];
    for (let y = 0; y < height; y += 5)
      for (let x = 0; x < width; ++x) red[x % 3] += data[(y * width + x) * 4];
    return { width, height, scanlines: edge / middle, mask: red[0] / red[1] };
  }, pictureHeight);
}

await step('?args=--scaler crt shows the CRT look over the same picture', async () => {
  await page.goto(`${base}?args=${encodeURIComponent(`--seed ${Seed} --scaler crt`)}`);
  const expected = Buffer.from(reference.title).toString('base64');
  const deadline = Date.now() + 15000;
  while (await differingPixels('pixels', expected) !== 0) {
    check(Date.now() < deadline, 'the machine never handed over the title picture');
    await sleep(40);
  }
  await sleep(300);  // the worker's drawing
  const box = await page.$eval('#screen', e => ({ width: e.getBoundingClientRect().width, height: e.getBoundingClientRect().height }));
  const look = await crtLook(200);
  await screenshot('crt-title');
  check(look.width === Math.round(box.width) && look.height === Math.round(box.height),
        `the CRT look is drawn in ${look.width}x${look.height}, not in the box's ${box.width}x${box.height} pixels`);
  check(look.scanlines < 0.8, `no scanlines: the rows where two picture rows meet have ${look.scanlines.toFixed(2)} of the light in their middles`);
  check(look.mask > 1.1, `no mask: every third column's red is ${look.mask.toFixed(2)} of the next one's`);
  const sharp = await (async () => {
    await page.goto(playUrl);
    const deadlineSharp = Date.now() + 15000;
    while (await differingPixels('pixels', expected) !== 0) {
      check(Date.now() < deadlineSharp, 'the machine never handed over the title picture');
      await sleep(40);
    }
    await sleep(300);
    return crtLook(200);
  })();
  check(sharp.scanlines > 0.9 && sharp.mask < 1.05, `the sharp picture has the look too (${JSON.stringify(sharp)})`);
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

await step('an import larger than a high-score file is refused before it is read', async () => {
  const huge = path.join(work, 'huge.001');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 300 * 1024 * 1024);  // sparse: 300 MB that take no room
  await page.evaluate(() => {
    window.testReads = 0;
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function () {
      ++window.testReads;
      return read.call(this);
    };
  });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import-button')]);
  await chooser.accept([huge]);
  await page.waitForFunction(() => /not imported/.test(document.getElementById('status').textContent));
  const line = await status();
  check(/314572800 bytes/.test(line), `status: ${line}`);
  check(await page.evaluate(() => window.testReads) === 0, 'the file was read');
  fs.rmSync(huge);
});

// A table with one entry: `name` with `score` at rank 1 of speed 3.
function oneEntryTable(name, score) {
  const table = Buffer.alloc(1500);
  table[30] = name.length;
  table.write(name, 31, 'latin1');
  table.writeUInt16LE(score, 43);
  return table;
}

await step('an import shows what it replaces and asks; the new table is in force at once', async () => {
  const file = path.join(work, 'imported.001');
  fs.writeFileSync(file, oneEntryTable('IMPORTED', 900));
  const offer = async () => {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#import-button')]);
    await chooser.accept([file]);
    await page.waitForSelector('#import-dialog[open]');
  };
  await offer();
  const shown = await page.$eval('#import-dialog', e => e.textContent);
  check(/imported\.001/.test(shown) && /IMPORTED 900/.test(shown) && /WORM/.test(shown),
        `the question shows: ${shown.replace(/\s+/g, ' ')}`);
  await screenshot('import-asks');
  await page.click('#import-keep');
  await page.waitForFunction(() => /not imported/.test(document.getElementById('status').textContent));
  check(nameAt(await pageFile('/data/zelkaroo.001'), 0) === 'WORM', 'Keep replaced the table');
  await offer();
  // The game starts again with the new table.
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), page.click('#import-dialog button[value=replace]')]);
  await waitForState('running', 20000);
  await waitForPicture('title');
  const table = await pageFile('/data/zelkaroo.001');
  check(nameAt(table, 0) === 'IMPORTED' && (table[43] | (table[44] << 8)) === 900,
        'the imported table is not in force');
  // The game reads it: Esc at the start prompt ends a game without a place,
  // and the new-game screen shows the table the game holds.
  await page.click('#screen');
  await tap('Space');
  await waitForPicture('prompt');
  await tap('Escape');
  await sleep(1500);
  await screenshot('imported-table-shown');
  await altX();
  await waitForState('ended', 10000);
});

// ?args= of a link that names the page's own files for an output.
const HostileArgs = [
  '--final-state /data/zelkaroo.001',
  '--trace=data/zelkaroo.001',
  '--pace-report /tmp/../data/zelkaroo.001',
  '--cd-log /music/track02.flac',
  '--record /data/zelkaroo.001',
  '--dir /tmp',
];

await step('?args= never writes onto the page\'s files: refused in one line, the table untouched', async () => {
  const before = await pageFile('/data/zelkaroo.001');
  for (const words of HostileArgs) {
    await page.goto(`${base}?args=${encodeURIComponent(words)}`);
    await page.waitForFunction(() => ['failed', 'running', 'ended'].includes(document.body.dataset.state));
    await sleep(300);
    const state = await page.evaluate(() => document.body.dataset.state);
    const line = await status();
    check(state === 'failed', `${words}: the page went on (${state}; ${line})`);
    check(!line.includes('\n') && /not followed/.test(line), `${words}: status: ${line}`);
  }
  await screenshot('hostile-link-refused');
  await page.goto(playUrl);
  await waitForPicture('title');
  const after = await pageFile('/data/zelkaroo.001');
  check(Buffer.from(after).equals(Buffer.from(before)), 'the table changed');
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
  // The words after it say it was a replay and offer a game.
  const words = await page.$eval('#again', e => e.textContent.replace(/\s+/g, ' '));
  const offer = await page.$eval('#restart', e => e.textContent);
  check(/replay of wave\.zdm/i.test(words) && offer === 'Play the game', `the page says: ${words}`);
});

await step('?demo= of a file that is not a demo shows the program\'s one-line reason', async () => {
  for (const url of ['index.html', 'demos/nothing.zdm']) {
    await page.goto(`${base}?demo=${url}`);
    await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state), { timeout: 20000 });
    const line = await status();
    check(!/exit 65/.test(line) && !line.includes('\n'), `${url}: ${line}`);
    if (url === 'index.html') {
      check(/^zelkaroo: index\.html: /.test(line), `${url}: ${line}`);
      await screenshot('not-a-demo');
    }
  }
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

await step('a demo from the disk replays as a timedemo; the page then offers a game', async () => {
  await page.goto(playUrl);
  await waitForState('running', 20000);
  // Dropped on the page, a demo file is offered for a replay too.
  const bytes = [...fs.readFileSync(path.join(args.demos, 'wave.zdm'))];
  await page.evaluate(content => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(content)], 'wave.zdm'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
  }, bytes);
  await page.waitForSelector('#demo-dialog[open]');
  check(/wave\.zdm/.test(await page.$eval('#demo-name', e => e.textContent)), 'the dropped demo is not offered');
  await page.click('#demo-dialog button[value=cancel]');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#demo-button')]);
  await chooser.accept([path.join(args.demos, 'circle.zdm')]);
  await page.waitForSelector('#demo-dialog[open]');
  await screenshot('demo-from-disk');
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), page.click('#demo-dialog button[value=time]')]);
  await waitForState('ended', 60000);
  const line = await status();
  check(/^timedemo: 2618 frames of play/.test(line), `status: ${line}`);
  const state = await page.$eval('#final-state', e => e.textContent);
  const want = fs.readFileSync(path.join(args.demos, 'circle.hash'), 'utf8').replace(/^trace .*\n/m, '');
  check(state === want, `final state:\n${state}\nexpected:\n${want}`);
  const words = await page.$eval('#again', e => e.textContent.replace(/\s+/g, ' '));
  check(/replay of circle\.zdm/.test(words), `the page says: ${words}`);
  await screenshot('demo-from-disk-ended');
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  await waitForState('running', 20000);
  check(!new URL(page.url()).searchParams.has('replay'), `Play the game went to ${page.url()}`);
  await waitForPicture('title');
});

await step('a gamepad begins the game and steers with the desktop\'s mapping', async () => {
  await page.goto(playUrl);
  await waitForPicture('title');
  await waitForPicture('prompt');
  const hold = (button, down) => page.evaluate((b, d) => {
    window.testPad.connected = true;
    window.testPad.buttons[b].pressed = d;
    window.testPad.buttons[b].value = d ? 1 : 0;
  }, button, down);
  await hold(0, true);  // A: Up
  await sleep(120);
  await hold(0, false);
  await sleep(200);
  await hold(14, true);  // the D-pad's left
  await sleep(400);
  await hold(14, false);
  await screenshot('gamepad');
  await altX();
  await waitForState('ended', 10000);
  const trace = Buffer.from(await pageFile('/trace.csv')).toString().trim().split('\n').slice(1);
  const frames = trace.map(line => line.split(','));
  check(frames.length > 20, `A began no game (${frames.length} frames)`);
  const left = frames.filter(f => f[16] === '1').length;
  check(left >= 10, `only ${left} frames saw the D-pad's left`);
});

// The WCAG 2.0 and 2.1 A and AA rules of axe-core, on the page as it is.
async function accessibilityViolations() {
  await page.addScriptTag({ path: path.join(path.dirname(new URL(import.meta.url).pathname), 'node_modules/axe-core/axe.min.js') });
  return page.evaluate(async () => {
    const result = await axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
    return result.violations.map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`);
  });
}

await step('every control is reached with Tab and used with the keyboard; the canvas shows its focus', async () => {
  await page.goto(playUrl);
  await waitForState('running', 20000);
  await page.focus('#screen');
  const ring = await page.$eval('#screen', e => {
    const style = getComputedStyle(e);
    return { style: style.outlineStyle, width: parseFloat(style.outlineWidth) };
  });
  check(ring.style !== 'none' && ring.width >= 2, `the canvas's focus shows as ${JSON.stringify(ring)}`);
  const reached = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim());
    if (id === 'screen' || reached.includes(id)) break;
    reached.push(id);
  }
  const controls = await page.$$eval('#bar button, #bar a, #bar input',
    all => all.filter(e => e.offsetParent !== null && !e.disabled).map(e => e.id || e.textContent.trim()));
  const missed = controls.filter(c => !reached.includes(c));
  check(missed.length === 0, `Tab never reaches ${missed} (reached ${reached})`);
  for (const id of ['import-button', 'music-button', 'demo-button', 'quit'])
    check(controls.includes(id), `no control ${id} to reach`);
  // Enter on the focused Import scores opens the file chooser.
  await page.focus('#import-button');
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), page.keyboard.press('Enter')]);
  await chooser.cancel();
  await page.focus('#screen');
  await screenshot('focus-ring');
  const violations = await accessibilityViolations();
  check(violations.length === 0, `axe-core: ${violations.join('; ')}`);
});

await step('the page ships its licences, a favicon and its README, and links them', async () => {
  await page.goto(playUrl);
  await waitForState('running', 20000);
  const links = await page.$$eval('a[href]', all => all.map(a => a.getAttribute('href')));
  check(links.includes('licences.html') && links.includes('readme.html'), `links: ${links}`);
  const icons = await page.$$eval('link[rel=icon]', all => all.map(l => l.href));
  check(icons.length > 0, 'no favicon');
  const licences = await page.goto(`${base}licences.html`);
  check(licences.ok(), 'no licences.html');
  const named = await page.$$eval('a[href^="licences/"]', all => all.map(a => a.href));
  for (const url of [...named, ...icons, `${base}readme.html`]) {
    const response = await fetch(url);
    check(response.ok, `${url}: ${response.status}`);
    if (url.endsWith('cli11.txt')) check(/BSD-3-clause/i.test(await response.text()), 'CLI11\'s notice is not BSD');
  }
  for (const want of ['zelkaroo.txt', 'rom-font.txt', 'zlib.txt', 'cli11.txt', 'emscripten.txt'])
    check(named.some(u => u.endsWith(want)), `licences.html does not link ${want}`);
  await screenshot('licences');
});

await step('a track the browser cannot decode is offered for removal', async () => {
  const music = path.join(work, 'bad-music');
  fs.mkdirSync(music);
  fs.writeFileSync(path.join(music, 'track02.flac'), Buffer.from('not a sound at all'));
  await page.goto(base);
  await waitForState('running', 10000);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#music-button')]);
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), chooser.accept([music])]);
  await waitForState('running', 20000);
  await page.waitForSelector('#remove-tracks:not([hidden])', { timeout: 10000 });
  check(/cannot be decoded/.test(await status()), `status: ${await status()}`);
  await screenshot('undecodable-track');
  await page.click('#remove-tracks');
  await page.waitForFunction(() => /removed/.test(document.getElementById('status').textContent));
  await page.reload();
  await waitForState('running', 20000);
  check(!/cannot be decoded/.test(await status()), `after a reload: ${await status()}`);
  check(await page.evaluate(() => Module.FS.readdir('/music').length) === 2, 'the track is still kept');
});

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

// ---------------------------------------------------------------------------
// A phone: a first visit (a browser profile of its own), touch only.

const phoneContext = await browser.createBrowserContext();
const desktopPage = page;
page = await openPage(phoneContext, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });

async function tapScreen(x = 0.5) {
  const box = await page.$eval('#screen', e => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  await page.touchscreen.tap(box.x + box.w * x, box.y + box.h / 2);
}

await step('phone: a first visit says how to play by touch; every button is at least 44 px', async () => {
  await page.goto(playUrl);
  await waitForPicture('title');
  await page.waitForSelector('#touch-hint:not([hidden])', { timeout: 5000 });
  await screenshot('phone-first-visit');
  const small = await page.$$eval('button, .button, input', all => all
    .filter(e => e.offsetParent !== null)
    .map(e => [e.id || e.textContent.trim(), e.getBoundingClientRect()])
    .filter(([, r]) => r.width < 44 || r.height < 44)
    .map(([name, r]) => `${name} ${r.width.toFixed(0)}x${r.height.toFixed(0)}`));
  check(small.length === 0, `smaller than 44 px: ${small.join(', ')}`);
  const violations = await accessibilityViolations();
  check(violations.length === 0, `axe-core: ${violations.join('; ')}`);
  await page.tap('#touch-hint-ok');
  await page.reload();
  await waitForPicture('title');
  check(await page.$eval('#touch-hint', e => e.hidden), 'the hint comes again');
});

await step('phone: a tap begins; in the name entry a tap types nothing', async () => {
  await waitForPicture('prompt');
  await tapScreen(0.25);
  await waitForPicture('name');
  await tapScreen(0.25);  // no Y in the name, the phone's keyboard opens instead
  await sleep(400);
  await waitForPicture('name');
  check(await page.evaluate(() => document.activeElement.id) === 'typing', 'the tap opened no keyboard');
  await screenshot('phone-name-entry');
});

await step('phone: the Keyboard field takes Backspace and every character of a name', async () => {
  await page.type('#typing', 'ab/c,d.-9 x', { delay: 30 });
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace', { delay: 30 });
  await page.type('#typing', 'z', { delay: 30 });
  await sleep(300);
  await screenshot('phone-name-typed');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Zelkaroo.keys.stage() !== 5, { timeout: 10000 });
  await sleep(1500);  // the save and the new-game screen
  const table = await pageFile('/data/zelkaroo.001');
  check(table && nameAt(table, 0) === 'AB/C,D.-Z', `the stored name is ${table && nameAt(table, 0)}`);
});

await step('phone: Quit leaves the game by touch', async () => {
  await page.tap('#quit');
  await waitForState('ended', 10000);
  const code = await page.evaluate(() => document.body.dataset.exitCode);
  check(code === '0', `exit code ${code}`);
  await sleep(1000);
  await screenshot('phone-quit');
});

await phoneContext.close();
page = desktopPage;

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
