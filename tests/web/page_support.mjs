// SPDX-License-Identifier: MIT
// A static server for the page and the test's own files, and Debian's
// Chromium started headless through puppeteer-core (which brings no browser
// of its own).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const Types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// Serves `root` at / and each folder of `mounts` at its prefix, on
// 127.0.0.1 and a free port. `isolated` adds the headers that make the page
// cross-origin isolated, which gives its clock 5 us steps instead of 100 us
// (for measuring; the page itself needs no such headers).
export function servePage(root, mounts = {}, { isolated = false } = {}) {
  const isolation = isolated ?
    { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let folder = root, rest = url.pathname;
    for (const [prefix, dir] of Object.entries(mounts)) {
      if (rest.startsWith(prefix)) {
        folder = dir;
        rest = rest.slice(prefix.length - 1);
      }
    }
    if (rest.endsWith('/')) rest += 'index.html';
    const file = path.join(folder, path.normalize(decodeURIComponent(rest)).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream', ...isolation });
      response.end(data);
    });
  });
  return new Promise(ready => server.listen(0, '127.0.0.1', () => ready(server)));
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

export function launchBrowser(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}
