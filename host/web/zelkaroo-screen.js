// The picture: the machine hands over 320x200 graphics or the 720x400 text
// screen; both fill a 4:3 screen, shown as large as the tab allows with
// black bars on the spare sides. Scaled sharp, as the window does: nearest
// to the largest whole multiple that fits, then smoothly the rest of the way,
// so pixels stay square-edged without uneven rows.
'use strict';
var Zelkaroo = window.Zelkaroo || (window.Zelkaroo = {});

(function () {
  let canvas = null, context = null;
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d');
  let image = null;
  let hasPicture = false;
  let frameDue = true;
  let frameWaiters = [];

  // The largest 4:3 rectangle in the canvas, centred.
  function pictureRect(width, height) {
    let w = width, h = Math.floor(width * 3 / 4);
    if (h > height) {
      h = height;
      w = Math.floor(height * 4 / 3);
    }
    return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
  }

  function draw() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!hasPicture) return;
    const r = pictureRect(canvas.width, canvas.height);
    const kx = Math.max(1, Math.floor(r.w / source.width));
    const ky = Math.max(1, Math.floor(r.h / source.height));
    if (sharp.width !== kx * source.width || sharp.height !== ky * source.height) {
      sharp.width = kx * source.width;
      sharp.height = ky * source.height;
    }
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(source, 0, 0, sharp.width, sharp.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(sharp, r.x, r.y, r.w, r.h);
  }

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      draw();
    }
  }

  function tick() {
    frameDue = true;
    const waiters = frameWaiters;
    frameWaiters = [];
    for (const waiter of waiters) waiter();
    requestAnimationFrame(tick);
  }

  Zelkaroo.screen = {
    install(element) {
      canvas = element;
      context = canvas.getContext('2d', { alpha: false });
      new ResizeObserver(fitCanvas).observe(canvas);
      fitCanvas();
      requestAnimationFrame(tick);
    },
    // True once the browser has drawn since the last picture.
    frameDue: () => frameDue,
    // Runs `task` at the browser's next animation frame.
    onNextFrame(task) {
      frameWaiters.push(task);
    },
    // RGBA bytes at `pointer` in the program's memory.
    show(heap, pointer, width, height) {
      if (source.width !== width || source.height !== height || !image) {
        source.width = width;
        source.height = height;
        image = sourceContext.createImageData(width, height);
      }
      image.data.set(heap.subarray(pointer, pointer + width * height * 4));
      sourceContext.putImageData(image, 0, 0);
      hasPicture = true;
      frameDue = false;
      draw();
    },
    // The picture as the player sees it, for tests: the 320x200 or 720x400
    // source in RGBA.
    pixels() {
      return hasPicture ? sourceContext.getImageData(0, 0, source.width, source.height) : null;
    },
    pictureRect,
  };
})();
