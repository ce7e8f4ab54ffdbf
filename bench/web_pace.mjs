// SPDX-License-Identifier: MIT
// The page's pace and cost, in Debian's headless Chromium: the pacing report
// (--pace-report) of a game at speed 3 and one at speed 1, against the model
// of 14 ms and 10 ms a frame; and the timedemo of every stored demo and long
// run in the page beside the native headless build's (medians of 11 runs).
//
//   node bench/web_pace.mjs --page build-web[,OTHER-PAGE...] --native build/zelkaroo --demos tests/expected/demos \
//        [--long tests/expected/long] [--demo circle,long-1] [--runs 11] \
//        [--seconds 20] [--part pace|cost]   (default: both) [--isolated 1]
//
// --isolated serves the page cross-origin isolated, so that its clock has
// 5 us steps: without, the browser's clock moves in 100 us steps, and every
// interval of the report is a multiple of 0.1 ms.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, servePage } from '../tests/web/page_support.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
  return pairs;
}, []));
const playSeconds = Number(args.seconds || 20);
const sleep = ms => new Promise(done => setTimeout(done, ms));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelkaroo-pace-'));
// --page A,B,...: the cost of each page, in the same run (A at /, B at /page1/, ...).
const pages = args.page.split(',');
const longDir = args.long || path.join(args.demos, '..', 'long');
const mounts = Object.fromEntries(pages.slice(1).map((dir, i) => [`/page${i + 1}/`, dir]));
const server = await servePage(pages[0], { '/demos/': args.demos, '/long/': longDir, ...mounts }, { isolated: 'isolated' in args });
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser(path.join(work, 'profile'));
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 1000 });

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function tap(key, ms = 100) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Plays one game holding Left (the worm circles) at the speed the digit key
// chooses, leaves through the farewell and answers the pacing report.
async function paceReport(speedKey) {
  await page.goto(`${base}?args=${encodeURIComponent('--pace-report /pace.txt')}`);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.click('#screen');
  await sleep(5000);  // the whole title, as a player sees it, and its fade
  await tap('Space');
  await sleep(1000);
  if (speedKey) await tap(speedKey);
  await sleep(300);
  await page.keyboard.down('ArrowLeft');
  await tap('ArrowUp');
  await sleep(playSeconds * 1000);
  await page.keyboard.up('ArrowLeft');
  await tap('Escape');
  await sleep(1500);
  await tap('KeyN');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 20000 });
  return page.evaluate(() => new TextDecoder().decode(Module.FS.readFile('/pace.txt')));
}

function field(line, name) {
  const m = new RegExp(` ${name}=([\\d.]+)`).exec(line);
  return m ? Number(m[1]) : NaN;
}

const part = args.part || 'both';
async function pace() {
  for (const [label, key, model] of [['speed 3', null, 14], ['speed 1', 'Digit0', 10]]) {
    const report = await paceReport(key);
    const play = report.split('\n').find(line => line.startsWith('stage=play')) || '';
    const title = report.split('\n').find(line => line.startsWith('stage=title')) || '';
    const median = field(play, 'wall_median_ms');
    console.log(`${label}: play ${field(play, 'frames')} frames, median interval ${median.toFixed(3)} ms ` +
      `(model ${model} ms, ${((median / model - 1) * 100).toFixed(2)} %), p1 ${field(play, 'wall_p1_ms')}, ` +
      `p99 ${field(play, 'wall_p99_ms')}, max ${field(play, 'wall_max_ms')}, ` +
      `presents ${field(play, 'presents')} (median ${field(play, 'present_median_ms')} ms), ` +
      `never shown ${field(play, 'never_shown')}, key to picture ${field(play, 'key_median_ms')} ms, ` +
      `re-anchors ${field(play, 'reanchors')}; title ${(field(title, 'time_wall_ms') / 1000).toFixed(3)} s`);
  }
}

// The timedemo of each stored demo and long run in the page (or in each of
// the pages, --page A,B) and in the native build, one after the other
// (pages, native, next demo, ...), --runs times over (11 by default). A frame's cost is taken from the
// frames-per-second figure, which keeps more digits than the seconds; "in
// all" adds the prompts and everything else of the run. Each ratio is of the
// two medians; the last line has their geometric means and the size of the
// page's program.
async function cost() {
  const runsWanted = Number(args.runs || 11);
  const timedemo = file =>
    execFileSync(args.native, ['--timedemo', file, '--dir', work]).toString().trim();
  const folders = [args.demos, longDir].filter(d => fs.existsSync(d));
  const demos = folders.flatMap(dir => fs.readdirSync(dir).filter(f => f.endsWith('.zdm')).sort()
    .map(f => ({ name: f.replace(/\.zdm$/, ''), file: path.join(dir, f), url: `/${dir === args.demos ? 'demos' : 'long'}/${f}` })))
    .filter(d => !args.demo || args.demo.split(',').includes(d.name));
  const runs = new Map(demos.map(d => [d.name, { native: [], pages: pages.map(() => []) }]));
  for (let i = 0; i < runsWanted; ++i) {
    for (const demo of demos) {
      for (let p = 0; p < pages.length; ++p) {
        await page.goto(`${base}${p ? `page${p}/` : ''}?timedemo=${demo.url}`);
        await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 60000 });
        runs.get(demo.name).pages[p].push(await page.$eval('#status', e => e.textContent));
      }
      runs.get(demo.name).native.push(timedemo(demo.file));
    }
  }
  const frameUs = line => 1e6 / Number(/s: ([\d.]+) frames per second/.exec(line)[1]);
  const allSeconds = line => Number(/\(([\d.]+) s in all/.exec(line)[1]);
  const median = (lines, of) => lines.map(of).sort((a, b) => a - b)[Math.floor(lines.length / 2)];
  const geomean = v => Math.exp(v.reduce((sum, x) => sum + Math.log(x), 0) / v.length);
  console.log(`timedemo, median of ${runsWanted}: a frame of play (us) and the whole run (s), ` +
    `${pages.length > 1 ? 'each page' : 'the page'} ÷ native`);
  pages.forEach((dir, p) => {
    const frameRatios = [], allRatios = [];
    console.log(`${dir}:`);
    for (const demo of demos) {
      const r = runs.get(demo.name);
      const pf = median(r.pages[p], frameUs), nf = median(r.native, frameUs);
      const pa = median(r.pages[p], allSeconds), na = median(r.native, allSeconds);
      frameRatios.push(pf / nf);
      allRatios.push(pa / na);
      console.log(`  ${demo.name.padEnd(7)} frame ${pf.toFixed(2)} / ${nf.toFixed(2)} us = ${(pf / nf).toFixed(2)}; ` +
        `in all ${pa.toFixed(3)} / ${na.toFixed(3)} s = ${(pa / na).toFixed(2)}`);
    }
    const wasm = fs.readFileSync(path.join(dir, 'zelkaroo.wasm'));
    console.log(`  geometric mean: frame ${geomean(frameRatios).toFixed(2)}, in all ${geomean(allRatios).toFixed(2)}; ` +
      `zelkaroo.wasm ${wasm.length} bytes, ${zlib.gzipSync(wasm, { level: 9 }).length} gzipped`);
  });
}

if (part !== 'cost') await pace();
if (part !== 'pace') await cost();
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
