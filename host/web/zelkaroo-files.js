// SPDX-License-Identifier: MIT
// The page's files. The game's data folder (/data) lives in the browser's
// storage (IndexedDB), so the high-score file survives reloads and closing
// the tab; it is written back after every file the game replaces or closes.
// The high-score file can be exported and imported. A folder of CD tracks
// dropped on the page is kept there too (/music, as the files came), and
// decoded by the browser into the drive's format (/cd) when the page starts.
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});

(function () {
  const DataDir = '/data', MusicDir = '/music', CdDir = '/cd';
  const ScoreFile = 'zelkaroo.001', ScoreBytes = 1500, ScoreNameMax = 12;
  let FS = null;
  let syncing = false, syncAgain = false;

  function syncToStorage() {
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, error => {
      syncing = false;
      if (error) Zelkaroo.say('The high scores could not be stored in this browser: ' + error);
      if (syncAgain) {
        syncAgain = false;
        syncToStorage();
      }
    });
  }

  function inData(path) {
    return path.startsWith(DataDir + '/') || path.startsWith(MusicDir + '/');
  }

  // Mounts the stored data folder; `done` runs when its files are loaded.
  function mount(fs, idbfs, done) {
    FS = fs;
    for (const dir of [DataDir, MusicDir]) {
      FS.mkdir(dir);
      FS.mount(idbfs, {}, dir);
    }
    // The program's file calls reach these three; each change of the data
    // folder is written back to the storage.
    const rename = FS.rename, close = FS.close, unlink = FS.unlink;
    FS.rename = (from, to) => {
      rename(from, to);
      if (inData(from) || inData(to)) syncToStorage();
    };
    FS.close = stream => {
      const path = stream.path || '';
      close(stream);
      if (inData(path)) syncToStorage();
    };
    FS.unlink = path => {
      unlink(path);
      if (inData(path)) syncToStorage();
    };
    FS.syncfs(true, error => {
      if (error) Zelkaroo.say('This browser keeps no files for the page; scores last until it closes');
      done();
    });
  }

  function readScores() {
    try {
      return FS.readFile(DataDir + '/' + ScoreFile);
    } catch (e) {
      return null;
    }
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function exportScores() {
    const bytes = readScores();
    if (!bytes) {
      Zelkaroo.say('No high-score file yet: the game makes it after the first game');
      return;
    }
    download(bytes, ScoreFile);
  }

  // What is wrong with a high-score file, or '' when nothing is. Every name
  // length fits its entry and every speed level's scores fall rank by rank.
  function scoreFileProblem(bytes) {
    if (bytes.length !== ScoreBytes)
      return `it has ${bytes.length} bytes; a high-score file has exactly ${ScoreBytes}`;
    for (let speed = 0; speed < 10; ++speed) {
      let previous = Infinity;
      for (let rank = 0; rank < 10; ++rank) {
        const at = 150 * rank + 15 * speed;
        if (bytes[at] > ScoreNameMax)
          return `rank ${rank + 1} at speed ${speed + 1} has a name of ${bytes[at]} characters`;
        const score = bytes[at + 13] | (bytes[at + 14] << 8);
        if (score > previous)
          return `the scores at speed ${speed + 1} are not in order`;
        previous = score;
      }
    }
    return '';
  }

  async function importScores(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = scoreFileProblem(bytes);
    if (problem) {
      Zelkaroo.say(`${file.name} was not imported: ${problem}. The old table stays.`);
      return;
    }
    FS.writeFile(DataDir + '/' + ScoreFile, bytes);
    syncToStorage();
    Zelkaroo.say(`High scores imported from ${file.name}; the game shows them after the next game`);
  }

  // -------------------------------------------------------------------------
  // Music: trackNN.*, track_NN.* or NN.* with an audio file's extension, as
  // the desktop reads a folder of tracks.

  const AudioExtensions = ['wav', 'flac', 'ogg', 'oga', 'opus', 'mp3', 'aif', 'aiff'];

  function trackNumber(name) {
    const m = /^(?:track_|track)?(\d{1,3})\.([a-z0-9]+)$/.exec(name.toLowerCase());
    if (!m || !AudioExtensions.includes(m[2])) return 0;
    const n = Number(m[1]);
    return n >= 1 && n <= 99 ? n : 0;
  }

  // 44100 Hz stereo signed 16-bit little-endian frames, as on the disc.
  function toCdSamples(buffer) {
    const left = buffer.getChannelData(0);
    const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
    const out = new Int16Array(buffer.length * 2);
    for (let i = 0; i < buffer.length; ++i) {
      out[2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32767)));
      out[2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32767)));
    }
    return new Uint8Array(out.buffer);
  }

  function clearFolder(dir) {
    for (const name of FS.readdir(dir)) if (name !== '.' && name !== '..') FS.unlink(`${dir}/${name}`);
  }

  // Keeps the track files among `files` for the drive; answers how many
  // there are, or 0 (with one line said, and the old tracks kept) when none
  // is usable.
  async function storeTracks(files) {
    const tracks = new Map();
    for (const file of files) {
      const n = trackNumber(file.name);
      if (!n) continue;
      if (tracks.has(n)) {
        Zelkaroo.say(`Two files for track ${n}: ${tracks.get(n).name} and ${file.name}`);
        return 0;
      }
      tracks.set(n, file);
    }
    if (tracks.size === 0) {
      Zelkaroo.say('No track files there (trackNN, track_NN or NN, e.g. track02.flac)');
      return 0;
    }
    const contents = [];
    for (const [n, file] of tracks) contents.push([file.name, new Uint8Array(await file.arrayBuffer())]);
    clearFolder(MusicDir);
    for (const [name, bytes] of contents) FS.writeFile(`${MusicDir}/${name}`, bytes);
    await new Promise(done => FS.syncfs(false, done));
    return tracks.size;
  }

  // Decodes the kept tracks into the drive's folder; answers how many tracks
  // the drive has (0: none, or one that this browser cannot decode, said).
  async function decodeTracks() {
    const names = FS.readdir(MusicDir).filter(name => trackNumber(name));
    if (names.length === 0) return 0;
    names.sort((a, b) => trackNumber(a) - trackNumber(b));
    const decoder = new OfflineAudioContext(2, 1, 44100);
    FS.mkdir(CdDir);
    for (const name of names) {
      Zelkaroo.say(`Decoding ${name}…`);
      try {
        const bytes = FS.readFile(`${MusicDir}/${name}`);
        const buffer = await decoder.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
        const n = String(trackNumber(name)).padStart(2, '0');
        FS.writeFile(`${CdDir}/track${n}.raw`, toCdSamples(buffer));
      } catch (e) {
        Zelkaroo.say(`${name} cannot be decoded by this browser; the drive stays empty`);
        clearFolder(CdDir);
        return 0;
      }
    }
    return names.length;
  }

  // The files of a dropped folder (or of dropped files).
  async function droppedFiles(dataTransfer) {
    const files = [];
    const readEntry = async entry => {
      if (entry.isFile) {
        files.push(await new Promise((ok, fail) => entry.file(ok, fail)));
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (batch.length === 0) break;
          for (const child of batch) await readEntry(child);
        }
      }
    };
    const entries = [...dataTransfer.items].map(item => item.webkitGetAsEntry && item.webkitGetAsEntry());
    if (entries.every(Boolean)) {
      for (const entry of entries) await readEntry(entry);
    } else {
      files.push(...dataTransfer.files);
    }
    return files;
  }

  Zelkaroo.files = {
    DataDir, MusicDir, CdDir,
    mount,
    exportScores,
    importScores,
    scoreFileProblem,
    readScores,
    download,
    storeTracks,
    decodeTracks,
    droppedFiles,
    trackNumber,
  };
})();
