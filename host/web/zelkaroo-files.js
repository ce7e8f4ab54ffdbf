// SPDX-License-Identifier: MIT
// The page's files. The game's data folder (/data) lives in the browser's
// storage (IndexedDB), so the high-score file survives reloads and closing
// the tab. The program's fsync waits until the storage has its changes
// (host/web/zelkaroo-fsync.js), so a save the storage refuses fails as on a
// full disk; every other change is written back after the file is closed,
// renamed or removed. The high-score file can be exported and imported. A folder of CD tracks
// dropped on the page is kept there too (/music, as the files came), and
// decoded by the browser into the drive's format (/cd) when the page starts.
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});

(function () {
  const DataDir = '/data', MusicDir = '/music', CdDir = '/cd';
  const ScoreFile = 'zelkaroo.001', ScoreBytes = 1500, ScoreNameMax = 12;
  let FS = null;

  // -------------------------------------------------------------------------
  // The storage: each stored folder is one IndexedDB database named after
  // the folder, one record a path ({timestamp, mode, contents}), as the page
  // has always kept them, so the scores of earlier visits stay readable.
  //
  // Every request and transaction answers: a refusal (a full storage, a
  // storage the browser withholds) and an abort end the sync with an error,
  // and a data folder's storage that does not answer at all counts as failed
  // after a while, so that a wait of the program on it always ends (a folder
  // of music may take its time). Syncs run one after another.

  const DbVersion = 21, StoreName = 'FILE_DATA';
  const AnswerMs = 10000;
  const databases = new Map();
  let queue = Promise.resolve();

  // One line for a storage error: what a player can act on.
  function storageProblem(error) {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return "the browser's storage for this page is full";
    if (name === 'TimeoutError') return "the browser's storage did not answer";
    return (error && error.message) || String(error);
  }

  // The promise of `request`'s result; its error or the transaction's abort
  // rejects it.
  function answer(request) {
    return new Promise((ok, fail) => {
      request.onsuccess = () => ok(request.result);
      request.onerror = event => {
        event.preventDefault();
        fail(request.error);
      };
    });
  }

  function withTimeout(promise, what) {
    let timer = 0;
    const late = new Promise((ok, fail) => {
      timer = setTimeout(() => fail(new DOMException(`${what} did not answer`, 'TimeoutError')), AnswerMs);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
  }

  function openDatabase(name) {
    if (databases.has(name)) return Promise.resolve(databases.get(name));
    return new Promise((ok, fail) => {
      let request;
      try {
        request = indexedDB.open(name, DbVersion);
      } catch (e) {
        fail(e);
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(StoreName) ?
          request.transaction.objectStore(StoreName) : db.createObjectStore(StoreName);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another tab that upgrades the database gets it; this one opens it again.
        db.onversionchange = () => {
          db.close();
          databases.delete(name);
        };
        databases.set(name, db);
        ok(db);
      };
      request.onerror = event => {
        event.preventDefault();
        fail(request.error);
      };
      request.onblocked = () => fail(new DOMException('the storage is held by another tab', 'TimeoutError'));
    });
  }

  // A transaction's end: complete, or its error (or abort) as a rejection.
  function finished(transaction) {
    return new Promise((ok, fail) => {
      transaction.oncomplete = () => ok();
      transaction.onerror = event => event.preventDefault();  // the abort follows
      transaction.onabort = () => fail(transaction.error || new DOMException('the storage gave up the write', 'AbortError'));
    });
  }

  // The files and folders under `root` in memory: path -> {timestamp, mode}.
  function localEntries(root) {
    const entries = new Map();
    const walk = dir => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = `${dir}/${name}`;
        const stat = FS.stat(path);
        entries.set(path, { timestamp: stat.mtime.getTime(), mode: stat.mode });
        if (FS.isDir(stat.mode)) walk(path);
      }
    };
    walk(root);
    return entries;
  }

  // The stored paths of `db`: path -> timestamp (ms).
  async function storedEntries(db) {
    const transaction = db.transaction([StoreName], 'readonly');
    const done = finished(transaction);
    const entries = new Map();
    await new Promise((ok, fail) => {
      const request = transaction.objectStore(StoreName).index('timestamp').openKeyCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) {
          ok();
          return;
        }
        entries.set(cursor.primaryKey, new Date(cursor.key).getTime());
        cursor.continue();
      };
      request.onerror = event => {
        event.preventDefault();
        fail(request.error);
      };
    });
    await done;
    return entries;
  }

  // Writes what changed in memory under `root` to its database, in one
  // transaction (all of it or nothing): removals first, so that a file
  // renamed over another needs no more room than before.
  async function persist(root) {
    const db = await openDatabase(root);
    const local = localEntries(root), stored = await storedEntries(db);
    const removed = [...stored.keys()].filter(path => !local.has(path)).sort().reverse();
    const changed = [...local.keys()].filter(path => stored.get(path) !== local.get(path).timestamp).sort();
    if (!removed.length && !changed.length) return;
    const transaction = db.transaction([StoreName], 'readwrite');
    const done = finished(transaction);
    const store = transaction.objectStore(StoreName);
    try {
      for (const path of removed) store.delete(path);
      for (const path of changed) {
        const { timestamp, mode } = local.get(path);
        const record = { timestamp: new Date(timestamp), mode };
        if (FS.isFile(mode)) record.contents = FS.readFile(path);
        store.put(record, path);
      }
    } catch (e) {
      try {
        transaction.abort();
      } catch (ignored) {
        // already over
      }
      done.catch(() => {});
      throw e;
    }
    await done;
  }

  // Loads the database of `root` into memory.
  async function populate(root) {
    const db = await openDatabase(root);
    const transaction = db.transaction([StoreName], 'readonly');
    const done = finished(transaction);
    const store = transaction.objectStore(StoreName);
    const [keys, records] = await Promise.all([answer(store.getAllKeys()), answer(store.getAll())]);
    await done;
    const order = keys.map((path, i) => [path, records[i]]).sort((a, b) => (a[0] < b[0] ? -1 : 1));
    for (const [path, record] of order) {
      if (!path.startsWith(root + '/')) continue;
      if (FS.isDir(record.mode)) {
        if (!FS.analyzePath(path).exists) FS.mkdirTree(path, record.mode);
      } else if (FS.isFile(record.mode)) {
        FS.writeFile(path, record.contents, { canOwn: true });
      } else {
        continue;
      }
      FS.chmod(path, record.mode);
      const when = new Date(record.timestamp).getTime();
      FS.utime(path, when, when);
    }
  }

  // One sync of `root` after the others: the promise of its end.
  function queued(root, task) {
    const run = queue.then(() => (root === DataDir ? withTimeout(task(), "the browser's storage") : task()));
    queue = run.catch(() => {});
    return run;
  }

  function sync(root) {
    return queued(root, () => persist(root));
  }

  // The mount's file system: the memory's, with the storage behind it
  // (the program's fsync and the page's own writes wait on syncfs).
  function storedFolderType(memory) {
    const type = Object.create(memory);
    type.syncfs = (mount, load, callback) => {
      const root = mount.mountpoint;
      const done = load ? queued(root, () => populate(root)) : sync(root);
      done.then(() => callback(null), error => {
        console.warn(`storage of ${mount.mountpoint}: ${storageProblem(error)}`);
        lastProblem = storageProblem(error);
        callback(error || new Error('storage failed'));
      });
    };
    return type;
  }
  let lastProblem = '';

  // After the page's own changes (an import, or a file the program closed
  // without committing it): written back, and a failure said in one line.
  function syncToStorage(dir = DataDir) {
    return sync(dir).then(() => true, error => {
      Zelkaroo.sayProblem(`The files could not be stored in this browser: ${storageProblem(error)}`);
      return false;
    });
  }

  function inStored(path) {
    return path.startsWith(DataDir + '/') || path.startsWith(MusicDir + '/');
  }

  function rootOf(path) {
    return path.startsWith(MusicDir + '/') ? MusicDir : DataDir;
  }

  // Mounts the stored folders; answers once their files are loaded (false:
  // this browser keeps nothing, said in one line).
  async function mount(fs, idbfs) {
    FS = fs;
    const type = storedFolderType(idbfs);
    for (const dir of [DataDir, MusicDir]) {
      FS.mkdir(dir);
      FS.mount(type, {}, dir);
    }
    // The program's file calls reach these three; each change of a stored
    // folder is written back (the program's own saves wait for it through
    // fsync; this covers the rest).
    const rename = FS.rename, close = FS.close, unlink = FS.unlink;
    FS.rename = (from, to) => {
      rename(from, to);
      if (inStored(from) || inStored(to)) syncToStorage(rootOf(inStored(to) ? to : from));
    };
    FS.close = stream => {
      const path = stream.path || '';
      close(stream);
      if (inStored(path)) syncToStorage(rootOf(path));
    };
    FS.unlink = path => {
      unlink(path);
      if (inStored(path)) syncToStorage(rootOf(path));
    };
    try {
      for (const dir of [DataDir, MusicDir]) await queued(dir, () => populate(dir));
      return true;
    } catch (e) {
      Zelkaroo.sayProblem(`This browser keeps no files for the page (${storageProblem(e)}); scores last until it closes`);
      return false;
    }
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

  // The best entries of each speed level of a table: [{speed, entries:
  // [{name, score}]}], empty names and zero scores left out.
  function tableEntries(bytes) {
    const levels = [];
    for (let speed = 0; speed < 10; ++speed) {
      const entries = [];
      for (let rank = 0; rank < 10; ++rank) {
        const at = 150 * rank + 15 * speed;
        const length = Math.min(bytes[at], ScoreNameMax);
        const score = bytes[at + 13] | (bytes[at + 14] << 8);
        if (length === 0 && score === 0) continue;
        entries.push({ name: String.fromCharCode(...bytes.subarray(at + 1, at + 1 + length)), score });
      }
      levels.push({ speed: speed + 1, entries });
    }
    return levels;
  }

  // A file offered for import: {bytes} to show and ask about, or {problem}.
  // Its size is looked at before anything is read: a file of another size
  // is no high-score file, however large.
  async function readImport(file) {
    if (file.size !== ScoreBytes)
      return { problem: `it has ${file.size} bytes; a high-score file has exactly ${ScoreBytes}` };
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = scoreFileProblem(bytes);
    return problem ? { problem } : { bytes };
  }

  // Replaces the stored table with `bytes`; true once the storage has it
  // (false: the old table stays, said in one line).
  async function importScores(bytes) {
    const path = DataDir + '/' + ScoreFile, old = readScores();
    FS.writeFile(path, bytes);
    try {
      await sync(DataDir);
      return true;
    } catch (e) {
      if (old) FS.writeFile(path, old); else FS.unlink(path);
      await sync(DataDir).catch(() => {});
      Zelkaroo.sayProblem(`The scores were not imported: ${storageProblem(e)}. The old table stays.`);
      return false;
    }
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
    try {
      await sync(MusicDir);
    } catch (e) {
      Zelkaroo.sayProblem(`The tracks could not be kept in this browser: ${storageProblem(e)}`);
      clearFolder(MusicDir);
      await sync(MusicDir).catch(() => {});
      return 0;
    }
    return tracks.size;
  }

  // Forgets the kept tracks (one that this browser cannot decode).
  async function removeTracks() {
    clearFolder(MusicDir);
    if (FS.analyzePath(CdDir).exists) clearFolder(CdDir);
    await sync(MusicDir);
  }

  // Decodes the kept tracks into the drive's folder; answers how many tracks
  // the drive has, and the name of one this browser cannot decode (the drive
  // then stays empty).
  async function decodeTracks() {
    const names = FS.readdir(MusicDir).filter(name => trackNumber(name));
    if (names.length === 0) return { count: 0 };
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
        clearFolder(CdDir);
        return { count: 0, undecodable: name };
      }
    }
    return { count: names.length };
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
    sync: () => sync(DataDir),
    lastProblem: () => lastProblem,
    exportScores,
    readImport,
    importScores,
    tableEntries,
    removeTracks,
    scoreFileProblem,
    readScores,
    download,
    storeTracks,
    decodeTracks,
    droppedFiles,
    trackNumber,
  };
})();
