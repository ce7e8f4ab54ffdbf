// SPDX-License-Identifier: MIT
// The hall of fame's page in Debian's Chromium, headless: zelkaroo-board on a
// free loopback port with a scratch SQLite database and the browser build
// under /play/; two stored runs are sent, then the tables show what the game
// scored, a name sent with markup in it stays text, an entry's "watch"
// link plays its demo in the page to the desktop's final state, and a game
// played in the page is sent with "Send to the hall of fame" and listed.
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

await step('a game played in the page is sent with its button and listed as the game scored it', async () => {
  const sleep = ms => new Promise(done => setTimeout(done, ms));
  const tap = async key => {
    await page.keyboard.down(key);
    await sleep(120);
    await page.keyboard.up(key);
    await sleep(150);
  };
  // The page served here sends to this server, though it was built with none.
  await page.goto(`${base}play/index.html?args=${encodeURIComponent('--seed 62')}`);
  await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 20000 });
  check(await page.$eval('#send-run', e => e.hidden), 'the button shows before the game has ended');
  await page.click('#screen');
  await sleep(4000);
  await tap('Space');
  await sleep(1500);
  await tap('ArrowUp');
  await sleep(6000);
  for (const key of ['KeyS', 'KeyE', 'KeyN', 'KeyT', 'Enter']) await tap(key);
  await sleep(3000);
  await tap('KeyN');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 30000 });
  check(await page.$eval('body', b => b.dataset.exitCode) === '0', 'the game did not reach the farewell');
  // Nothing is sent until the player asks.
  const before = await (await fetch(`${base}api/tables?speed=3`)).json();
  check(!before.entries.some(e => e.name === 'SENT'), 'the run was sent before the button was pressed');
  check(await page.$eval('#send-run', e => !e.hidden), 'no button to send the run');
  await page.click('#send-run');
  await page.waitForFunction(() => /took the run|refused|could not/.test(document.getElementById('board-answer').textContent),
    { timeout: 60000 });
  const said = await page.$eval('#board-answer', e => e.textContent);
  check(/took the run \(run \d+\)\. Listed: speed 3: \d+ SENT\./.test(said), `the answer shown: ${said}`);
  check(await page.$eval('#board-answer', e => e.children.length) === 0, 'the answer became markup');
  check(await page.$eval('#send-run', e => e.disabled), 'the button can send the same run again');
  const after = await (await fetch(`${base}api/tables?speed=3`)).json();
  const entry = after.entries.find(e => e.name === 'SENT');
  check(entry && entry.score > 0 && said.includes(`speed 3: ${entry.score} SENT`), `tables: ${JSON.stringify(after)}`);
  // Its demo is the page's own recording, as the desktop replays it.
  const demo = Buffer.from(await (await fetch(`${base}api/runs/${entry.run}/demo`)).arrayBuffer());
  const recorded = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/run.zdm'))));
  check(demo.equals(recorded), 'the stored demo is not the one the page recorded');
});

await browser.close();
board.kill('SIGTERM');
fs.rmSync(work, { recursive: true, force: true });
if (failed) {
  console.log(`board page: ${failed} step(s) failed`);
  process.exit(1);
}
console.log('board page: every step passed');
