// SPDX-License-Identifier: MIT
// The page's pace and cost, in Debian's headless Chromium: the pacing report
// (--pace-report) of a game at speed 3 and one at speed 1, against the model
// of 14 ms and 10 ms a frame; and the timedemo of the longest stored demo in
// the page beside the native headless build's (median of 11 runs each).
//
//   node bench/web_pace.mjs --page build-web --native build/zelkaroo --demos tests/expected/demos \
//        [--seconds 20] [--part pace|cost]   (default: both) [--isolated 1]
//
// --isolated serves the page cross-origin isolated, so that its clock has
// 5 us steps: without, the browser's clock moves in 100 us steps, and every
// interval of the report is a multiple of 0.1 ms.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, servePage } from '../tests/web/page_support.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, arg, i, all) => {
  if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
  return pairs;
}, []));
const playSeconds = Number(args.seconds || 20);
const sleep = ms => new Promise(done => setTimeout(done, ms));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelkaroo-pace-'));
const server = await servePage(args.page, { '/demos/': args.demos }, { isolated: 'isolated' in args });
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

// The timedemo of the longest demo (the most frames of play) in the page and
// in the native build, one after the other, 11 times each. A frame's cost is
// taken from the frames-per-second figure, which keeps more digits than the
// seconds; "in all" adds the prompts, which spin on the key table.
async function cost() {
  const timedemo = file =>
    execFileSync(args.native, ['--timedemo', path.join(args.demos, file), '--dir', work]).toString().trim();
  const frames = line => Number(/timedemo: (\d+)/.exec(line)[1]);
  const demo = fs.readdirSync(args.demos).filter(f => f.endsWith('.zdm'))
    .map(file => [file, frames(timedemo(file))]).sort((a, b) => b[1] - a[1])[0][0];
  const runs = { page: [], native: [] };
  for (let i = 0; i < 11; ++i) {
    await page.goto(`${base}?timedemo=demos/${demo}`);
    await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 60000 });
    runs.page.push(await page.$eval('#status', e => e.textContent));
    runs.native.push(timedemo(demo));
  }
  const frameUs = line => 1e6 / Number(/s: ([\d.]+) frames per second/.exec(line)[1]);
  const allSeconds = line => Number(/\(([\d.]+) s in all/.exec(line)[1]);
  const median = (lines, of) => lines.map(of).sort((a, b) => a - b)[Math.floor(lines.length / 2)];
  const page_ = median(runs.page, frameUs), native = median(runs.native, frameUs);
  const pageAll = median(runs.page, allSeconds), nativeAll = median(runs.native, allSeconds);
  console.log(`timedemo ${demo}, median of 11: a frame of play ${page_.toFixed(2)} us in the page, ` +
    `${native.toFixed(2)} us native, ratio ${(page_ / native).toFixed(2)}; in all ${pageAll.toFixed(3)} s ` +
    `against ${nativeAll.toFixed(3)} s, ratio ${(pageAll / nativeAll).toFixed(2)}`);
  console.log(`  page:   ${runs.page.map(frameUs).map(v => v.toFixed(2)).join(' ')} us\n` +
    `  native: ${runs.native.map(frameUs).map(v => v.toFixed(2)).join(' ')} us`);
}

if (part !== 'cost') await pace();
if (part !== 'pace') await cost();
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
