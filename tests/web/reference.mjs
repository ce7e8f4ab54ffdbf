// SPDX-License-Identifier: MIT
// The desktop build's pictures at the moments the page test looks at: the
// headless game plays the same keys on virtual time and dumps display memory
// and the DAC, which become the RGBA pixels the canvas must show.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const Moments = ['title', 'prompt', 'name', 'newgame'];

function dacTo8Bit(v) {
  return (v << 2) | (v >> 4);
}

function rgbaOfDump(dump) {
  const memory = dump.subarray(0, 64000), dac = dump.subarray(64000, 64000 + 768);
  const out = new Uint8Array(64000 * 4);
  for (let i = 0; i < 64000; ++i) {
    const c = memory[i] * 3;
    out.set([dacTo8Bit(dac[c]), dacTo8Bit(dac[c + 1]), dacTo8Bit(dac[c + 2]), 255], i * 4);
  }
  return out;
}

export function referenceScreens(native, pageDir, work, seed) {
  const dir = path.join(work, 'reference');
  const data = path.join(dir, 'data');
  fs.mkdirSync(data, { recursive: true });
  for (const f of ['zelkaroo.002', 'zelkaroo.003']) fs.copyFileSync(path.join(pageDir, f), path.join(data, f));
  const dump = m => path.join(dir, `${m}.dump`);
  const script = `wait 1500\ndump ${dump('title')}\ntap Space\nwait 1000\ndump ${dump('prompt')}\n` +
    `tap Up\nwait 5000\ndump ${dump('name')}\ntype WORM\ntap Enter\nwait 2000\n` +
    `dump ${dump('newgame')}\ntap N\nwait 1000\n`;
  fs.writeFileSync(path.join(dir, 'keys.txt'), script);
  execFileSync(native, ['--headless', '--dir', data, '--seed', String(seed), '--script',
    path.join(dir, 'keys.txt'), '--timeout', '60000'], { stdio: ['ignore', 'ignore', 'inherit'] });
  return Object.fromEntries(Moments.map(m => [m, rgbaOfDump(fs.readFileSync(dump(m)))]));
}
