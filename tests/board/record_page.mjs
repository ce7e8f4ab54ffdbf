// SPDX-License-Identifier: MIT
// Records tests/board/page.zdm anew, only on purpose: one game played in the
// browser build in Debian's Chromium (seed 62: Up, the crash, the name PAGE,
// N), its demo taken as "Download the demo of this run" gives it.
//
//   node tests/board/record_page.mjs BUILD-WEB OUT.zdm    (from tests/web, after npm ci)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, servePage } from '../web/page_support.mjs';

const [web, out] = process.argv.slice(2);
const sleep = ms => new Promise(done => setTimeout(done, ms));
const server = await servePage(web);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelkaroo-record-'));
const browser = await launchBrowser(path.join(work, 'profile'));
const page = await browser.newPage();
const tap = async key => {
  await page.keyboard.down(key);
  await sleep(120);
  await page.keyboard.up(key);
  await sleep(150);
};
await page.goto(`http://127.0.0.1:${server.address().port}/?args=${encodeURIComponent('--seed 62')}`);
await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 20000 });
await page.click('#screen');
await sleep(4000);
await tap('Space');
await sleep(1500);
await tap('ArrowUp');
await sleep(6000);
for (const key of ['KeyP', 'KeyA', 'KeyG', 'KeyE', 'Enter']) await tap(key);
await sleep(3000);
await tap('KeyN');
await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 20000 });
const bytes = await page.evaluate(() => Array.from(Module.FS.readFile('/run.zdm')));
fs.writeFileSync(out, Buffer.from(bytes));
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`${out}: ${bytes.length} bytes`);
