// SPDX-License-Identifier: MIT
// The picture: the machine hands over 320x200 graphics or the 720x400 text
// screen; both fill a 4:3 screen, shown as large as the tab allows with
// black bars on the spare sides. Scaled sharp, as the window does: nearest
// to the largest whole multiple that fits (drawn here), then smoothly the
// rest of the way (the browser's compositor stretches the canvas to its 4:3
// box), so pixels stay square-edged without uneven rows, and the page's own
// thread only ever draws the whole-multiple picture.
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
  // as the box on the screen has room for in each direction.
  function draw() {
    if (!hasPicture) return;
    const ratio = window.devicePixelRatio || 1;
    const kx = Math.max(1, Math.floor(box.w * ratio / source.width));
    const ky = Math.max(1, Math.floor(box.h * ratio / source.height));
    if (canvas.width !== kx * source.width || canvas.height !== ky * source.height) {
      canvas.width = kx * source.width;
      canvas.height = ky * source.height;
    }
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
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

  Zelkaroo.screen = {
    install(element) {
      canvas = element;
      stage = canvas.parentElement;
      context = canvas.getContext('2d', { alpha: false });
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
    // The picture as the machine handed it over, for tests: the 320x200 or
    // 720x400 source in RGBA.
    pixels() {
      return hasPicture ? sourceContext.getImageData(0, 0, source.width, source.height) : null;
    },
    pictureRect,
  };
})();
