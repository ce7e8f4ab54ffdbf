// SPDX-License-Identifier: MIT
// The picture: the machine hands over 320x200 graphics or the 720x400 text
// screen; both fill a 4:3 screen, shown as large as the tab allows with
// black bars on the spare sides. Scaled as the window does, sharp unless
// the page's address asks for another scaler (?args=--scaler+crt or
// nearest; the program says which): nearest to the largest whole multiple
// that fits (drawn here), then smoothly the rest of the way (the browser's
// compositor stretches the canvas to its 4:3 box), so pixels stay
// square-edged without uneven rows; the CRT look then lays the program's
// own scanline and mask weights over the box's every pixel
// (zelkaroo-paint.js). Where the browser can, a worker draws
// (zelkaroo-draw.js) and the page's thread, which runs the machine, only
// hands it the pictures.
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});

(function () {
  let canvas = null, context = null, stage = null;
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  let image = null;
  let hasPicture = false;
  let frameDue = true;
  let frameWaiters = [];
  let box = { x: 0, y: 0, w: 1, h: 1 };
  let worker = null;
  // The last picture as it was handed over (for tests, and for the worker's
  // size changes).
  let last = null;
  // Questions to the worker about what its canvas shows, by number.
  const reads = new Map();
  let nextRead = 1;
  let scaler = 'sharp';
  // The CRT look's weights for the box and picture sizes named by weightsFor
  // (as bytes for the worker, or a canvas here).
  let weightsFor = '', weightsCanvas = null;
  const scratch = document.createElement('canvas');

  // The largest 4:3 rectangle in width x height, centred.
  function pictureRect(width, height) {
    let w = width, h = Math.floor(width * 3 / 4);
    if (h > height) {
      h = height;
      w = Math.floor(height * 4 / 3);
    }
    return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
  }

  // The canvas holds the picture at whole multiples of its pixels, as many
  // as the box on the screen has room for in each direction (or, for
  // nearest and the CRT look, the box's own size in the display's pixels).
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    return {
      scaleX: Math.max(1, Math.floor(box.w * ratio / last.width)),
      scaleY: Math.max(1, Math.floor(box.h * ratio / last.height)),
      boxWidth: Math.max(1, Math.round(box.w * ratio)),
      boxHeight: Math.max(1, Math.round(box.h * ratio)),
    };
  }

  // The CRT look's weights from the program, when the sizes changed:
  // {weights, weightsWidth, weightsHeight} (RGBA bytes), or {}.
  function newWeights(at) {
    const key = `${last.width}x${last.height} ${at.boxWidth}x${at.boxHeight}`;
    const program = window.Module;
    if (scaler !== 'crt' || key === weightsFor || !program || !program._WebCrtWeights) return {};
    weightsFor = key;
    const pointer = program._WebCrtWeights(last.width, last.height, at.boxWidth, at.boxHeight);
    const bytes = program.HEAPU8.slice(pointer, pointer + at.boxWidth * at.boxHeight * 4);
    return { weights: bytes, weightsWidth: at.boxWidth, weightsHeight: at.boxHeight };
  }

  function draw() {
    if (!hasPicture) return;
    const at = layout();
    const fresh = newWeights(at);
    if (worker) {
      worker.postMessage({ ...at, ...fresh }, fresh.weights ? [fresh.weights.buffer] : []);
      return;
    }
    paintHere(at, fresh);
  }

  function paintHere(at, fresh) {
    if (fresh.weights) {
      weightsCanvas = document.createElement('canvas');
      weightsCanvas.width = fresh.weightsWidth;
      weightsCanvas.height = fresh.weightsHeight;
      weightsCanvas.getContext('2d').putImageData(new ImageData(
        new Uint8ClampedArray(fresh.weights.buffer), fresh.weightsWidth, fresh.weightsHeight), 0, 0);
    }
    zelkarooPaint({ canvas, context, source, scaler, scaleX: at.scaleX, scaleY: at.scaleY,
      width: at.boxWidth, height: at.boxHeight, weights: weightsCanvas, scratch });
  }

  function fitCanvas() {
    box = pictureRect(stage.clientWidth, stage.clientHeight);
    Object.assign(canvas.style, {
      left: `${box.x}px`, top: `${box.y}px`, width: `${box.w}px`, height: `${box.h}px`,
    });
    draw();
  }

  function tick() {
    frameDue = true;
    const waiters = frameWaiters;
    frameWaiters = [];
    for (const waiter of waiters) waiter();
    requestAnimationFrame(tick);
  }

  // The worker, where the browser can hand a canvas to one (and the page
  // is served, as it must be for its files anyway).
  function startWorker() {
    if (!canvas.transferControlToOffscreen || !window.Worker || !window.OffscreenCanvas) return false;
    try {
      const offscreen = canvas.transferControlToOffscreen();
      worker = new Worker('zelkaroo-draw.js');
      worker.postMessage({ canvas: offscreen }, [offscreen]);
      worker.onmessage = ({ data }) => {
        const answer = reads.get(data.read);
        reads.delete(data.read);
        if (answer) answer(data.bytes ? new ImageData(data.bytes, data.width, data.height) : null);
      };
      return true;
    } catch (e) {
      console.warn(`drawing on the page's thread: ${e.message}`);
      worker = null;
      return false;
    }
  }

  Zelkaroo.screen = {
    install(element) {
      canvas = element;
      stage = canvas.parentElement;
      if (!startWorker()) context = canvas.getContext('2d', { alpha: false });
      new ResizeObserver(fitCanvas).observe(stage);
      fitCanvas();
      requestAnimationFrame(tick);
    },
    // True once the browser has drawn since the last picture.
    frameDue: () => frameDue,
    // Runs `task` at the browser's next animation frame.
    onNextFrame(task) {
      frameWaiters.push(task);
    },
    // The scaler the program was asked for: 'sharp', 'nearest' or 'crt'.
    useScaler(name) {
      scaler = name;
      if (worker) worker.postMessage({ scaler });
      draw();
    },
    // RGBA bytes at `pointer` in the program's memory.
    show(heap, pointer, width, height) {
      last = { width, height, bytes: heap.slice(pointer, pointer + width * height * 4) };
      hasPicture = true;
      frameDue = false;
      const at = layout();
      const fresh = newWeights(at);
      if (worker) {
        worker.postMessage({ picture: last.bytes, width, height, ...at, ...fresh },
                           fresh.weights ? [fresh.weights.buffer] : []);
        return;
      }
      if (source.width !== width || source.height !== height || !image) {
        source.width = width;
        source.height = height;
        image = sourceContext.createImageData(width, height);
      }
      image.data.set(last.bytes);
      sourceContext.putImageData(image, 0, 0);
      paintHere(at, fresh);
    },
    // The picture as the machine handed it over, for tests: the 320x200 or
    // 720x400 source in RGBA.
    pixels() {
      return last ? new ImageData(new Uint8ClampedArray(last.bytes), last.width, last.height) : null;
    },
    // What the canvas on the screen shows, for tests: the same size as
    // pixels(), one pixel of each whole-multiple block (a promise).
    drawn() {
      if (worker) {
        const read = nextRead++;
        return new Promise(answer => {
          reads.set(read, answer);
          worker.postMessage({ read });
        });
      }
      if (!last) return Promise.resolve(null);
      const kx = canvas.width / last.width, ky = canvas.height / last.height;
      const all = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const image = new ImageData(last.width, last.height);
      for (let y = 0; y < last.height; ++y) {
        for (let x = 0; x < last.width; ++x) {
          const from = (y * ky * canvas.width + x * kx) * 4;
          image.data.set(all.subarray(from, from + 4), (y * last.width + x) * 4);
        }
      }
      return Promise.resolve(image);
    },
    // Every pixel of the canvas, for tests (a promise of an ImageData).
    drawnWhole() {
      if (worker) {
        const read = nextRead++;
        return new Promise(answer => {
          reads.set(read, answer);
          worker.postMessage({ read, whole: true });
        });
      }
      if (!last) return Promise.resolve(null);
      return Promise.resolve(context.getImageData(0, 0, canvas.width, canvas.height));
    },
    pictureRect,
  };
})();
