// The page's pace and cost, in Debian's headless Chromium: the interval of
// frames of play at speed 3 and speed 1 (each frame's trace line is written
// as the frame ends, and the page's file layer stamps it), against the model
// of 14 ms and 10 ms; and the timedemo of the longest stored demo in the page
// beside the native headless build's.
//
//   node bench/web_pace.mjs --page build-web --native build/zelkaroo --demos tests/demos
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
const server = await servePage(args.page, { '/demos/': args.demos });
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
// chooses, and answers the frame intervals in ms.
async function intervals(speedKey) {
  await page.goto(`${base}?args=${encodeURIComponent('--trace /trace.csv')}`);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.evaluate(() => {
    window.frameTimes = [];
    const write = Module.FS.write;
    Module.FS.write = (stream, ...rest) => {
      if (stream.path === '/trace.csv') window.frameTimes.push(performance.now());
      return write(stream, ...rest);
    };
  });
  await page.click('#screen');
  await sleep(1500);
  await tap('Space');
  await sleep(800);
  if (speedKey) await tap(speedKey);
  await sleep(300);
  await page.keyboard.down('ArrowLeft');
  await tap('ArrowUp');
  await sleep(playSeconds * 1000);
  const times = await page.evaluate(() => window.frameTimes);
  await page.keyboard.up('ArrowLeft');
  await tap('Escape');
  // The first second settles in; the header line is no frame.
  const gaps = [];
  for (let i = 2; i < times.length; ++i) gaps.push(times[i] - times[i - 1]);
  return gaps.slice(70).sort((a, b) => a - b);
}

for (const [label, key, model] of [['speed 3', null, 14], ['speed 1', 'Digit0', 10]]) {
  const gaps = await intervals(key);
  const median = quantile(gaps, 0.5);
  const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
  console.log(`${label}: ${gaps.length} frame intervals: median ${median.toFixed(3)} ms ` +
    `(model ${model} ms, ${((median / model - 1) * 100).toFixed(2)} %), mean ${mean.toFixed(3)} ms, ` +
    `p1 ${quantile(gaps, 0.01).toFixed(2)}, p99 ${quantile(gaps, 0.99).toFixed(2)}, ` +
    `max ${gaps[gaps.length - 1].toFixed(2)} ms`);
}

// The longest demo: the most frames of play.
const demos = fs.readdirSync(args.demos).filter(f => f.endsWith('.zdm'));
const nativeLines = demos.map(d => [d, execFileSync(args.native, ['--timedemo', path.join(args.demos, d), '--dir', work]).toString().trim()]);
const frames = line => Number(/timedemo: (\d+)/.exec(line)[1]);
const [demo, nativeLine] = nativeLines.sort((a, b) => frames(b[1]) - frames(a[1]))[0];
const runs = [];
for (let i = 0; i < 5; ++i) {
  await page.goto(`${base}?timedemo=demos/${demo}`);
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 60000 });
  runs.push(await page.$eval('#status', e => e.textContent));
}
const nativeRuns = [];
for (let i = 0; i < 5; ++i)
  nativeRuns.push(execFileSync(args.native, ['--timedemo', path.join(args.demos, demo), '--dir', work]).toString().trim());
const seconds = line => Number(/in ([\d.]+) s/.exec(line)[1]);
const mid = lines => lines.map(seconds).sort((a, b) => a - b)[2];
console.log(`timedemo ${demo}, median of 5: page ${mid(runs).toFixed(4)} s, native ${mid(nativeRuns).toFixed(4)} s, ` +
  `ratio ${(mid(runs) / mid(nativeRuns)).toFixed(2)}`);
console.log(`  page:   ${runs[0]}\n  native: ${nativeRuns[0]}`);
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
