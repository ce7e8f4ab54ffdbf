// SPDX-License-Identifier: MIT
// The hall of fame's page in Debian's Chromium, headless: zelkaroo-board on a
// free loopback port with a scratch SQLite database and the browser build
// under /play/; two stored runs are sent, then the tables show what the game
// scored, a name sent with markup in it stays text, and an entry's "watch"
// link plays its demo in the page to the desktop's final state.
//
//   node board_page_test.mjs --board ZELKAROO-BOARD --game ZELKAROO --web BUILD-WEB --root SOURCE
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from './page_support.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => {
    if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
    return pairs;
  }, []));
for (const required of ['board', 'game', 'web', 'root']) {
  if (!args[required]) {
    console.error('usage: node board_page_test.mjs --board ZELKAROO-BOARD --game ZELKAROO --web DIR --root DIR');
    process.exit(64);
  }
}

let failed = 0;
async function step(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
function check(condition, what) {
  if (!condition) throw new Error(what);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelkaroo-board-page-'));
const board = spawn(args.board, ['--listen', '127.0.0.1:0', '--database', path.join(work, 'board.sqlite'),
  '--game', args.game, '--web', args.web, '--submits-per-minute', '1000'],
{ stdio: ['ignore', 'pipe', 'inherit'] });
process.on('exit', () => board.kill('SIGKILL'));
const base = await new Promise((resolve, reject) => {
  let out = '';
  board.stdout.on('data', chunk => {
    out += chunk;
    const m = /serving (http:\/\/\S+\/)\n/.exec(out);
    if (m) resolve(m[1]);
  });
  board.on('exit', code => reject(new Error(`zelkaroo-board ended with ${code}`)));
});

async function submit(file, name) {
  const answer = await fetch(`${base}api/runs?name=${encodeURIComponent(name)}`, {
    method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body: fs.readFileSync(file),
  });
  const text = await answer.text();
  check(answer.status === 201, `${path.basename(file)}: ${answer.status} ${text}`);
  return JSON.parse(text).run;
}

// wave.zdm: one game, WAVY 30 at speed 3; tests/board/unnamed.zdm: a game of
// 35 at speed 3 that earned no place in a full table, so typed no name and
// carries the one sent with the run.
const Markup = '<i>BAD</i>';
const waveRun = await submit(path.join(args.root, 'tests/expected/demos/wave.zdm'), 'ANYONE');
await submit(path.join(args.root, 'tests/board/unnamed.zdm'), Markup);

const browser = await launchBrowser(path.join(work, 'profile'));
const page = await browser.newPage();
page.on('pageerror', e => console.log(`page error: ${e.message}`));

const rows = () => page.$$eval('#table tbody tr', trs => trs.map(tr =>
  [...tr.querySelectorAll('td')].map(td => td.textContent)));

await step('the table of speed 3 shows the proven scores, best first', async () => {
  await page.goto(`${base}?speed=3`);
  await page.waitForFunction(() => document.querySelectorAll('#table tbody tr').length > 0, { timeout: 20000 });
  const shown = await rows();
  check(JSON.stringify(shown.map(r => r.slice(0, 3))) ===
        JSON.stringify([['1', Markup, '35'], ['2', 'WAVY', '30']]), `rows: ${JSON.stringify(shown)}`);
  check(await page.$eval('#title', e => e.textContent) === 'Speed 3', 'the title');
  // Another level, chosen with its button: no run played there.
  await page.click('#speeds button[data-speed="5"]');
  await page.waitForFunction(() => /No proven score/.test(document.getElementById('status').textContent));
});

await step('a name with markup in it is shown as text', async () => {
  await page.goto(`${base}?speed=3`);
  await page.waitForFunction(() => document.querySelectorAll('#table tbody tr').length === 2);
  check((await rows())[0][1] === Markup, 'the name is not shown as sent');
  check(await page.$$eval('#table tbody i', e => e.length) === 0, 'the name became markup');
});

await step('an entry\'s demo plays in the page to the desktop\'s final state', async () => {
  await page.goto(`${base}?speed=3`);
  await page.waitForFunction(() => document.querySelectorAll('#table tbody tr').length === 2);
  const href = await page.$$eval('#table tbody tr', (trs, name) => {
    const row = trs.find(tr => tr.querySelectorAll('td')[1].textContent === name);
    return row && row.querySelector('a').getAttribute('href');
  }, 'WAVY');
  check(href === `/play/index.html?demo=${encodeURIComponent(`/api/runs/${waveRun}/demo`)}`, `link: ${href}`);
  await Promise.all([page.waitForNavigation(), page.click(`a[href="${href}"]`)]);
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 120000 });
  const state = await page.$eval('#final-state', e => e.textContent);
  const want = fs.readFileSync(path.join(args.root, 'tests/expected/demos/wave.hash'), 'utf8').replace(/^trace .*\n/m, '');
  check(state === want, `final state:\n${state}\nexpected:\n${want}`);
});

await browser.close();
board.kill('SIGTERM');
fs.rmSync(work, { recursive: true, force: true });
if (failed) {
  console.log(`board page: ${failed} step(s) failed`);
  process.exit(1);
}
console.log('board page: every step passed');
